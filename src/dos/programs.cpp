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
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_detail.h"
#include "dos/dos_runner.h"
#include "dos/program_format.h"
#include "dos/spawn_seam.h"
#include "dos/start_problem.h"
#include "process/child_process.h"
#include "process/ending.h"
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

bool wait_readable(int descriptor, std::optional<int> timeout_ms) {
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

void end_if_signalled() {
  if (int signal_number = take_ending_signal(); signal_number != 0) end_for_signal(signal_number);
}

// ---- The cursor a program left ----------------------------------------------------

namespace {

DosRunner dos_runner = nullptr;

// Whether the program spawnl started last left its screen in the model.
bool last_screen_restored = false;

}  // namespace

DosRunner set_dos_runner(DosRunner runner) { return std::exchange(dos_runner, runner); }

void follow_program_cursor() {
  if (last_screen_restored) return;
  if (Display* display = platform().display) display->follow_program_cursor();
}

int spawnl(int mode, std::string_view program, std::initializer_list<std::string_view> args) {
  if (mode != P_WAIT) return -1;
  std::optional<std::string> path = program_file(program);
  if (!path) return -1;
  last_screen_restored = false;
  // A DOS program copied from a PC usually has no execute bit, and needs
  // none: the emulator runs it.
  switch (program_format(*path)) {
    case ProgramFormat::dos: {
      if (dos_runner == nullptr) return -1;
      DosRunEnd end = dos_runner(program, dos_command_tail(args));
      last_screen_restored = end.screen_restored;
      return end.result;
    }
    case ProgramFormat::unloadable:
      show_start_problem(std::string(program) + " is not a program DOS can load");
      return -1;
    case ProgramFormat::native: break;
  }
  if (!is_executable_file(*path)) {
    show_start_problem(std::string(program) + " is not executable");
    return -1;
  }
  std::vector<std::string> arguments = argument_list(program, args);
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
  end_if_signalled();
  return result;
}

// ---- Ending ------------------------------------------------------------------------------

namespace {

[[noreturn]] void end_with(int status) {
  if (platform().end_program) platform().end_program(status);
  std::exit(status);
}

}  // namespace

// The last screen is drawn before the terminal is given back, so that what
// the program wrote last (a "^C", the closing notice) stays readable.
void exit(int status) {
  present_screen();
  end_with(status);
}

// Nothing is drawn: the screen is as the last wait showed it, and the
// terminal may be gone.
void end_for_signal(int signal_number) { end_with(signal_exit_status(signal_number)); }

}  // namespace zk
