#pragma once
// Where a DOS run keeps what outlives it, in the user's own places as the
// XDG base directories name them: drive C: under the data home, DOSBox's
// log of the last run under the cache home.

#include <optional>
#include <string>
#include <string_view>

namespace zk::dosbox {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; nullopt
// without either (no HOME).
std::optional<std::string> data_home();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::optional<std::string> cache_home();

// A path as the user reads it in a message: under the home directory with
// "~" for it.
std::string shown_path(const std::string& path);

// Where something the run needs could not be made, and why (an errno).
struct PlaceProblem {
  std::string path;
  int error = 0;
};

// Makes `path` and whatever it lies in (0700 where it makes one, as the
// XDG base directories want); nullopt when all of it is there, a directory
// each.
std::optional<PlaceProblem> make_private_directories(const std::string& path);

// The last run's DOSBox log, copied from `log` to
// <cache home>/zkmenu/dosbox.log (replaced whole, readable by the user
// only); its path, or nullopt when it could not be kept.
std::optional<std::string> keep_log(const std::string& log);

}  // namespace zk::dosbox
