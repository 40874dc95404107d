/*
 * Finds the user's data and cache directories from the environment, shortens paths for messages,
 * and copies a log into the cache. An environment variable counts only when it holds an absolute
 * path; an unset, empty or relative one is passed over. keep_log builds on the rest: it looks up
 * the cache directory, makes what is lacking below it, and puts the copy in place by a rename.
 */
#include "dosbox/user_places.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "io/descriptors.h"

namespace zk::dosbox {

namespace {

std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> xdg_place(const char* variable, const char* under_home) {
  if (std::optional<std::string> set = absolute_variable(variable)) return set;
  std::optional<std::string> home = absolute_variable("HOME");
  if (!home) return std::nullopt;
  return *home + "/" + under_home;
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::optional<std::string> data_home() { return xdg_place("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> cache_home() { return xdg_place("XDG_CACHE_HOME", ".cache"); }

std::string shown_path(const std::string& path) {
  std::optional<std::string> home = absolute_variable("HOME");
  while (home && home->size() > 1 && home->back() == '/') home->pop_back();
  if (!home || *home == "/" || path.compare(0, home->size(), *home) != 0) return path;
  if (path.size() == home->size()) return "~";
  // The home directory must end at a slash in the path: with HOME=/home/u, "/home/u2/x" begins
  // with the same characters but stays as it is, while "/home/u/x" becomes "~/x".
  if (path[home->size()] != '/') return path;
  return "~" + path.substr(home->size());
}

std::optional<PlaceProblem> make_private_directories(const std::string& path) {
  if (is_directory(path)) return std::nullopt;
  // The search starts at 1 to skip the root's slash. "/a/b" gives "/a", then, once no slash is
  // left, the whole path, so each parent is there before its child.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty() && !is_directory(part)) {
      // EEXIST is no failure if a directory stands there now, as when another process made it
      // since the check.
      if (::mkdir(part.c_str(), 0700) != 0 && (errno != EEXIST || !is_directory(part))) {
        return PlaceProblem{part, errno == EEXIST ? ENOTDIR : errno};
      }
    }
    if (slash == std::string::npos) return std::nullopt;
  }
}

std::optional<std::string> keep_log(const std::string& log) {
  std::optional<std::string> cache = cache_home();
  if (!cache) return std::nullopt;
  std::string directory = *cache + "/zkmenu";
  if (make_private_directories(directory)) return std::nullopt;
  std::string kept = directory + "/dosbox.log";
  // The process id keeps two menus from writing to the same unfinished copy; the rename then
  // replaces the old log in one step, so a failed copy leaves it whole.
  std::string fresh = kept + "." + std::to_string(::getpid());
  int from = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return std::nullopt;
  int to = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool copied = to >= 0 && copy_all(from, to);
  ::close(from);
  // close comes before `copied` in the condition so that the descriptor is closed even after a
  // failed copy; an error it reports counts as a failed write.
  copied = to >= 0 && ::close(to) == 0 && copied;
  if (!copied || std::rename(fresh.c_str(), kept.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return std::nullopt;
  }
  return kept;
}

}  // namespace zk::dosbox
