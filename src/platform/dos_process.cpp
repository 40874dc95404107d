// The process side of DOS: the current directory, waits, starting another
// program and waiting for it, and the end of the program.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_detail.h"
#include "platform/platform.h"
#include "platform/spawn_seam.h"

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

// ---- Starting another program -----------------------------------------------------

namespace {

// The status of a child that could not be made to run.
constexpr int exec_failed_status = 127;
// DOS's kind of ending in the high byte: 0 a normal end; 1 ended by a
// break, which stands here for any signal that killed the program (its
// number in the low byte).
constexpr int normal_ending = 0;
constexpr int broken_off_ending = 1;

// The program file: in the current directory only, in any case, and one
// that can be run. Looked at before anything starts, so that a missing or
// unrunnable program gives -1 without touching the terminal.
std::optional<std::string> program_path(std::string_view program) {
  if (!dos_detail::is_plain_name(program)) return std::nullopt;
  std::string path = "./" + resolve_dos_name(program);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Root may run anything with some execute bit; access() alone says yes
  // to root for a file with none.
  if ((status.st_mode & 0111) == 0 || ::access(path.c_str(), X_OK) != 0) return std::nullopt;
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

// While the child runs, Ctrl-C and Ctrl-\ belong to it: the menu ignores
// them, as system() does, and has its own ways back afterwards.
class BreakSignalsIgnored {
 public:
  BreakSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~BreakSignalsIgnored() {
    ::sigaction(SIGINT, &old_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  BreakSignalsIgnored(const BreakSignalsIgnored&) = delete;
  BreakSignalsIgnored& operator=(const BreakSignalsIgnored&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
};

// The highest descriptor worth marking when close_range is missing.
int descriptor_limit() {
  long limit = ::sysconf(_SC_OPEN_MAX);
  return static_cast<int>(std::clamp(limit, 256L, 65536L));
}

// In the child between fork and exec: only calls that are safe there.
// Signals the menu changed go back to their defaults and nothing stays
// blocked; none of the menu's descriptors beyond the standard three reach
// the program.
[[noreturn]] void become_program(const char* path, char* const argv[], int report_descriptor,
                                 int highest_descriptor) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE}) ::sigaction(signal_number, &standard, nullptr);
  sigset_t nothing;
  sigemptyset(&nothing);
  ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int descriptor = 3; descriptor < highest_descriptor; ++descriptor) {
      ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
  }
  ::execv(path, argv);
  int error = errno;
  ssize_t ignored = ::write(report_descriptor, &error, sizeof error);
  static_cast<void>(ignored);
  ::_exit(exec_failed_status);
}

int ending_of(int status) {
  if (WIFEXITED(status)) return (normal_ending << 8) | (WEXITSTATUS(status) & 0xFF);
  if (WIFSIGNALED(status)) return (broken_off_ending << 8) | (WTERMSIG(status) & 0xFF);
  return -1;
}

// The report pipe stays silent and closes when exec succeeds; a child that
// could not exec (not a program the system can load) writes its errno.
int wait_for(pid_t child, int report_descriptor) {
  int exec_error = 0;
  ssize_t reported = 0;
  do {
    reported = ::read(report_descriptor, &exec_error, sizeof exec_error);
  } while (reported < 0 && errno == EINTR);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (reported > 0) return -1;
  return ending_of(status);
}

int run_program(const std::string& path, std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int highest_descriptor = descriptor_limit();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  BreakSignalsIgnored ignored;
  pid_t child = ::fork();
  if (child == 0) become_program(path.c_str(), argv.data(), report[1], highest_descriptor);
  ::close(report[1]);
  int result = child < 0 ? -1 : wait_for(child, report[0]);
  ::close(report[0]);
  return result;
}

}  // namespace

int spawnl(int mode, std::string_view program, std::initializer_list<std::string_view> args) {
  if (mode != P_WAIT) return -1;
  std::optional<std::string> path = program_path(program);
  if (!path) return -1;
  std::vector<std::string> arguments = argument_list(program, args);
  if (ProgramRunner runner = program_runner()) return runner(*path, arguments);

  present_screen();
  Display* display = platform().display;
  if (display != nullptr) display->hand_over();
  int result = run_program(*path, arguments);
  if (display != nullptr) display->take_back();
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
