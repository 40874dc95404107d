#pragma once
// The private temporary directory one DOSBox run works in, and the command
// line that starts DOSBox on it:
//
//   <root>/c            a link to the game directory's kept drive C:
//                       (kept_drive.h), whose C:\ZANDORIK is the game
//                       directory: the game's own paths
//                       ("C:\ZANDORIK\ZANSTATS") land there whatever its
//                       Linux name
//   <root>/d/           drive D: the start program ZKSTART.COM, its requests
//                       and its reports, and what programs of the game
//                       directory wrote on D: before (kept_drive_d), which
//                       goes back there with what they write now
//   <root>/zkmenu.conf  DOSBox settings of ours (none that override the
//                       user's)
//   <root>/link.conf    COM1 connected to the live link (link_listener.h),
//                       read after the user's and the game's settings so
//                       that it holds: COM1 is the menu's while a program
//                       runs
//   <root>/display.conf for a run on the private X server (xserver/): no
//                       mouse capture, a window of the program's own size,
//                       read last so that it holds
//   <root>/xauthority   the private X server's cookie, xvfb.log its
//                       messages, zkpicture.log the picture reader's
//   <root>/dosbox.log   what DOSBox writes to its standard output and error
//   <root>/zkmenu.lock  locked by the menu for as long as the run lasts: a
//                       later menu that finds it unlocked removes the
//                       directory a dead menu left (remove_abandoned_runs)
//
// The only text DOSBox's shell ever reads is fixed text and these paths,
// which zkmenu made itself: a command tail never passes through it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/program_screen.h"
#include "dosbox/report.h"
#include "dosbox/user_places.h"

namespace zk::dosbox {

// Where the game directory appears inside DOSBox; the program starts there.
inline constexpr std::string_view game_dos_directory = "C:\\ZANDORIK";

// The DOS path of a program of the game directory: "zandorik.exe" is
// "C:\ZANDORIK\ZANDORIK.EXE".
std::string dos_program_path(std::string_view program);

// Settings files DOSBox reads, in this order; later ones win. Each is
// passed by its name (-conf) and only where it exists: DOSBox's -userconf
// would write a settings file of its own into the user's home.
struct DosboxSettings {
  std::optional<std::string> user_settings;  // the user's own, in ~/.dosbox
  std::optional<std::string> game_settings;  // the game directory's dosbox.conf
};

class DosboxSession {
 public:
  // Lays the directory out under `temporary_base`, with drive C: at
  // `drive_c` (an absolute path); ready() says whether that worked, and
  // error() why not.
  DosboxSession(const std::string& temporary_base, const std::string& drive_c);
  // Removes the directory with everything in it (never drive C: or the
  // game directory, which are only linked), and then lets go of its lock.
  ~DosboxSession();
  DosboxSession(const DosboxSession&) = delete;
  DosboxSession& operator=(const DosboxSession&) = delete;

  bool ready() const { return !root_.empty(); }
  // The errno of what could not be made; 0 when ready.
  int error() const { return error_; }
  const std::string& root() const { return root_; }
  std::string log_path() const { return root_ + "/dosbox.log"; }

  // Adds the next request for the start program, which runs them in turn
  // (at most 10), with the live link's token and the screen the program
  // starts on where there is a link. False, with error() saying why, when
  // it cannot be written.
  bool add_request(std::string_view dos_path, std::string_view tail, std::string_view link_token = {},
                   const std::optional<ProgramScreen>& start_screen = std::nullopt);
  // COM1 goes to the live link's listener on `port`. False, with error()
  // saying why, when the settings cannot be written.
  bool add_link_settings(int port);
  // DOSBox draws on the private X server: settings for that. False, with
  // error() saying why, when they cannot be written.
  bool add_private_display_settings();
  // The report of request `index` (0 first); nullopt when the start program
  // left none, or none whole.
  std::optional<DosReport> report(std::size_t index) const;

  // DOSBox's arguments after its own name.
  std::vector<std::string> dosbox_arguments(const DosboxSettings& settings) const;

  // Drive D: gets what `kept` holds, before DOSBox starts; and after it has
  // ended, `kept` gets what D: then holds but the start program's own
  // files, in place of what it held (in one step: a failure halfway leaves
  // it as it was). Nullopt, or where and why it could not be done.
  std::optional<PlaceProblem> bring_in_drive_d(const std::string& kept);
  std::optional<PlaceProblem> keep_drive_d(const std::string& kept) const;

 private:
  bool lay_out(const std::string& drive_c);
  bool lock();

  std::string root_;
  int error_ = 0;
  int lock_ = -1;
  std::size_t requests_ = 0;
  bool link_settings_ = false;
  bool private_display_settings_ = false;
};

// ZKSTART.COM, its requests and its reports, and the live link's file
// (link_file.h), in any case: the files on drive D: that are the run's
// alone.
bool is_start_program_file(std::string_view name);

// Where a run's directory may be made, in the order to try: TMPDIR where
// DOSBox can use it (an absolute path that DOSBox's shell reads as one
// word and nothing else, short enough for DOSBox's MOUNT), then /tmp.
std::vector<std::string> temporary_bases();

// What a run's request and settings carry for the live link: the token
// the start program sends first, the listener's port, and the screen the
// program starts on.
struct RequestLink {
  std::string token;
  int port = 0;
  ProgramScreen start_screen;
};

// A run's directory with drive C: at `drive_c` and the request for
// `dos_path` with `tail` in it (and `link`'s part, where there is a link),
// under the first of `bases` where it can be made whole: a missing,
// unwritable or full TMPDIR gives way to /tmp. What dead menus left under
// each base tried goes first. nullptr, with `problem` saying where and why
// for the last base, when none will do.
std::unique_ptr<DosboxSession> open_session(const std::vector<std::string>& bases, const std::string& drive_c,
                                            std::string_view dos_path, std::string_view tail,
                                            PlaceProblem& problem, const RequestLink* link = nullptr);

// Removes the run directories under `temporary_base` that a menu which is
// gone left behind (killed, crashed): ours, whose lock nobody holds. Those
// of living menus stay, and so do those of other users.
void remove_abandoned_runs(const std::string& temporary_base);

}  // namespace zk::dosbox
