#pragma once
// The private temporary directory one DOSBox run works in, and the command
// line that starts DOSBox on it:
//
//   <root>/c/ZANDORIK   a link to the game directory; c is mounted as C:,
//                       so the game's own paths ("C:\ZANDORIK\ZANSTATS")
//                       land in the game directory whatever its Linux name
//   <root>/d/           drive D: the start program ZKSTART.COM, its requests
//                       and its reports
//   <root>/zkmenu.conf  DOSBox settings of ours (none that override the
//                       user's)
//   <root>/dosbox.log   what DOSBox writes to its standard output and error
//
// The only text DOSBox's shell ever reads is fixed text and these paths,
// which zkmenu made itself: a command tail never passes through it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/report.h"

namespace zk::dos_detail {

// Where the game directory appears inside DOSBox; the program starts there.
inline constexpr std::string_view game_dos_directory = "C:\\ZANDORIK";

// The DOS path of a program of the game directory: "zandorik.exe" is
// "C:\ZANDORIK\ZANDORIK.EXE".
std::string dos_program_path(std::string_view program);

// Settings files DOSBox reads, in this order; later ones win.
struct DosboxSettings {
  // The user's own (-userconf: DOSBox reads ~/.dosbox/dosbox-0.74-3.conf,
  // and writes a settings file of its own there when there is none).
  bool user_settings = false;
  std::optional<std::string> game_settings;  // the game directory's dosbox.conf
};

class DosboxSession {
 public:
  // Lays the directory out for `game_directory` (an absolute path) under
  // `temporary_base`; ready() says whether that worked.
  DosboxSession(const std::string& temporary_base, const std::string& game_directory);
  // Removes the directory with everything in it (never the game directory,
  // which is only linked).
  ~DosboxSession();
  DosboxSession(const DosboxSession&) = delete;
  DosboxSession& operator=(const DosboxSession&) = delete;

  bool ready() const { return !root_.empty(); }
  const std::string& root() const { return root_; }
  std::string log_path() const { return root_ + "/dosbox.log"; }

  // Adds the next request for the start program, which runs them in turn
  // (at most 10). False when it cannot be written.
  bool add_request(std::string_view dos_path, std::string_view tail);
  // The report of request `index` (0 first); nullopt when the start program
  // left none, or none whole.
  std::optional<DosReport> report(std::size_t index) const;

  // DOSBox's arguments after its own name.
  std::vector<std::string> dosbox_arguments(const DosboxSettings& settings) const;

 private:
  bool lay_out(const std::string& game_directory);

  std::string root_;
  std::size_t requests_ = 0;
};

// The base for the temporary directory: TMPDIR when it is an absolute path
// that DOSBox's shell reads as one word and nothing else, else /tmp.
std::string temporary_base();

}  // namespace zk::dos_detail
