#pragma once
// A private X server for one DOS run without a window (Debian's Xvfb): it
// gives DOSBox a display to draw the program's graphics on, which
// zkpicture reads and the terminal shows, and it takes the keys and the
// mouse the terminal reports (XTEST).
//
// Only this run's programs can use it: it listens on no TCP port and on
// no socket file (the abstract socket alone, which leaves nothing behind
// in /tmp/.X11-unix however it ends), and it lets in only clients with
// the run's cookie, kept in a file of the run's directory that only the
// user can read. It tells its display number itself (-displayfd), so
// that no number is guessed, and it writes no lock file then.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xserver/helper_process.h"

namespace zk::xserver {

// The Xvfb to start: the one ZKMENU_XVFB names (a path, or a name looked
// up along the PATH), else Xvfb along the PATH; nullopt when that is no
// executable file.
std::optional<std::string> find_xvfb();

// The bytes of an X authority file (as xauth writes it) with one
// MIT-MAGIC-COOKIE-1 entry for `cookie` that holds for any display of
// this machine: the server reads it with -auth, its clients through
// XAUTHORITY.
std::string authority_file_bytes(std::string_view cookie);

class PrivateDisplay {
 public:
  // How long Xvfb has to tell its display number before the run goes on
  // without it.
  static constexpr int start_timeout_ms = 5000;

  // Starts `xvfb` with its cookie file and log in `directory` (the run's
  // own), and returns while it comes up: what else the run needs can be
  // done meanwhile. nullptr when it cannot be started.
  static std::unique_ptr<PrivateDisplay> start(const std::string& xvfb, const std::string& directory);
  // Until Xvfb has told its number (at most start_timeout_ms). False when
  // it ended or said nothing usable: the run goes on as without Xvfb.
  bool wait_until_ready();
  // Ends the server and removes its cookie file.
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N" once ready.
  const std::string& name() const { return name_; }
  const std::string& authority_path() const { return authority_path_; }
  // DISPLAY and XAUTHORITY for its clients.
  std::vector<std::string> client_environment() const;
  pid_t pid() const { return process_->pid(); }

 private:
  PrivateDisplay(std::unique_ptr<HelperProcess> process, int told, std::string authority_path);

  std::unique_ptr<HelperProcess> process_;
  int told_;  // where Xvfb tells its number; -1 once read
  std::string name_;
  std::string authority_path_;
};

}  // namespace zk::xserver
