// The process side of DOS: the current directory, waits, spawnl (which
// hands a DOS program to DOSBox and starts a Linux one), and the end of the
// program.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_detail.h"
#include "dos/program_format.h"
#include "dos/spawn_seam.h"
#include "dosbox/run_program.h"
#include "process/child_process.h"
#include "process/signals.h"
#include "screen/cp437.h"
#include "screen/platform.h"

namespace zk {

// ---- Current directory ----------------------------------------------------------

// A directory that was removed, or that lies outside what the process can
// see, has no path to tell.
std::optional<std::string> getcwd() {
  std::vector<char> buffer(256);
  constexpr std::size_t longest_tried = std::size_t{1} << 20;
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() >= longest_tried) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// ---- Time -----------------------------------------------------------------------------

void sleep(unsigned seconds) {
  if (seconds == 0) return;
  present_screen();
  if (Clock* clock = platform().clock) clock->sleep_seconds(seconds);
}

bool dos_detail::wait_for(int descriptor, std::optional<int> timeout_ms) {
  if (Clock* clock = platform().clock) return clock->wait_for(descriptor, timeout_ms);
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, timeout_ms.value_or(-1)) > 0;
}

// ---- Starting another program -----------------------------------------------------

namespace {

// The program file: in the current directory only, in any case. Looked at
// before anything starts, so that a missing program gives -1 without
// touching the terminal.
std::optional<std::string> program_file(std::string_view program) {
  if (!dos_detail::is_plain_name(program)) return std::nullopt;
  std::string path = "./" + resolve_dos_name(program);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return path;
}

// argv: argument 0 as given, then each further one up to an empty one, in
// the locale's character set, as a Linux program reads its arguments.
std::vector<std::string> argument_list(std::string_view program,
                                       std::initializer_list<std::string_view> args) {
  std::vector<std::string> arguments;
  const std::string_view* next = args.begin();
  arguments.emplace_back(next != args.end() ? *next++ : program);
  for (; next != args.end() && !next->empty(); ++next) arguments.push_back(cp437_to_locale(*next));
  return arguments;
}

}  // namespace

void dos_detail::end_if_signalled() {
  if (int signal_number = take_ending_signal(); signal_number != 0) exit(128 + signal_number);
}

// ---- The cursor a program left ----------------------------------------------------

namespace {
bool program_screen_restored = false;
}  // namespace

void dos_detail::note_program_screen_restored(bool restored) { program_screen_restored = restored; }

bool dos_detail::is_executable_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0 &&
         ::access(path.c_str(), X_OK) == 0;
}

void follow_program_cursor() {
  if (program_screen_restored) return;
  if (Display* display = platform().display) display->follow_program_cursor();
}

int spawnl(int mode, std::string_view program, std::initializer_list<std::string_view> args) {
  if (mode != P_WAIT) return -1;
  std::optional<std::string> path = program_file(program);
  if (!path) return -1;
  // A DOS program copied from a PC usually has no execute bit, and needs
  // none: DOSBox runs it.
  switch (program_format(*path)) {
    case ProgramFormat::dos:
      return dosbox::run_dos_program(program, dos_command_tail(args));
    case ProgramFormat::unloadable: return -1;
    case ProgramFormat::native: break;
  }
  if (!dos_detail::is_executable_file(*path)) return -1;
  std::vector<std::string> arguments = argument_list(program, args);
  dos_detail::note_program_screen_restored(false);
  if (ProgramRunner runner = program_runner()) return runner(*path, arguments);

  present_screen();
  remember_start_dispositions();  // before the menu ignores anything itself
  int result = -1;
  {
    BreakSignalsIgnored ignored;
    Display* display = platform().display;
    if (display != nullptr) display->hand_over();
    result = run_child(*path, arguments);
    if (display != nullptr) display->take_back();
  }
  dos_detail::end_if_signalled();
  return result;
}

// ---- Ending ------------------------------------------------------------------------------

// The last screen is drawn before the terminal is given back, so that what
// the program wrote last (a "^C", the closing notice) stays readable.
void exit(int status) {
  present_screen();
  if (platform().end_program) platform().end_program(status);
  std::exit(status);
}

}  // namespace zk
