// Starting another program and waiting for its end: what the child does
// between fork and exec, and what its wait status means.

#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/ending.h"
#include "process/signals.h"

namespace zk {

namespace {

// The status of a child that could not be made to run.
constexpr int exec_failed_status = 127;

// The highest descriptor worth marking when close_range is missing.
int descriptor_limit() {
  long limit = ::sysconf(_SC_OPEN_MAX);
  return static_cast<int>(std::clamp(limit, 256L, 65536L));
}

// Everything the child needs, made before the fork: after it only calls
// that are safe there may run.
struct PreparedChild {
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  std::vector<std::string> environment;
  std::vector<char*> envp;
  int streams[3] = {-1, -1, -1};
  int highest_descriptor = 0;
  std::string working_directory;
  bool own_process_group = false;
  int parent_death_signal = 0;
  pid_t parent = 0;
  std::vector<int> ignored_signals;
};

bool same_variable(const std::string& entry, const std::string& setting) {
  std::size_t equals = setting.find('=');
  std::string_view name(setting.data(), equals == std::string::npos ? setting.size() : equals + 1);
  return entry.compare(0, name.size(), name) == 0;
}

std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string variable(*entry);
    bool replaced = std::any_of(settings.begin(), settings.end(),
                                [&](const std::string& setting) { return same_variable(variable, setting); });
    if (!replaced) environment.push_back(std::move(variable));
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

PreparedChild prepare_child(const std::vector<std::string>& argv, const ChildSetup& setup) {
  PreparedChild child;
  child.arguments = argv;
  child.argv = pointers_to(child.arguments);
  child.environment = environment_with(setup.environment);
  child.envp = pointers_to(child.environment);
  child.streams[0] = setup.standard_input;
  child.streams[1] = setup.standard_output;
  child.streams[2] = setup.standard_error;
  child.highest_descriptor = descriptor_limit();
  child.working_directory = setup.working_directory;
  child.own_process_group = setup.own_process_group;
  child.parent_death_signal = setup.parent_death_signal;
  child.parent = ::getpid();
  child.ignored_signals = setup.ignored_signals;
  return child;
}

[[noreturn]] void report_and_leave(int report_descriptor) {
  int error = errno;
  ssize_t written = ::write(report_descriptor, &error, sizeof error);
  static_cast<void>(written);
  ::_exit(exec_failed_status);
}

// The parent-death signal, without the race of a parent that died before
// it was set (the child has then been handed to another parent already).
void follow_parent(const PreparedChild& child) {
  if (child.parent_death_signal == 0) return;
  if (::prctl(PR_SET_PDEATHSIG, child.parent_death_signal) != 0 || ::getppid() != child.parent) {
    ::_exit(exec_failed_status);
  }
}

// In the child between fork and exec: only calls that are safe there.
// Signals the menu changed go back to their defaults, except those that
// were ignored when the menu started, which the program inherits ignored
// as it would have without the menu; nothing stays blocked; none of the
// menu's descriptors beyond the standard three reach the program.
[[noreturn]] void become_program(const char* path, const PreparedChild& child, int report_descriptor) {
  if (child.own_process_group) ::setpgid(0, 0);
  follow_parent(child);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal_number : remembered_signals) {
    if (!ignored_at_start(signal_number)) ::sigaction(signal_number, &standard, nullptr);
  }
  struct sigaction ignore = standard;
  ignore.sa_handler = SIG_IGN;
  for (int signal_number : child.ignored_signals) ::sigaction(signal_number, &ignore, nullptr);
  sigset_t nothing;
  sigemptyset(&nothing);
  ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
  for (int stream = 0; stream < 3; ++stream) {
    if (child.streams[stream] >= 0 && ::dup2(child.streams[stream], stream) < 0) report_and_leave(report_descriptor);
  }
  if (!child.working_directory.empty() && ::chdir(child.working_directory.c_str()) != 0) {
    report_and_leave(report_descriptor);
  }
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int descriptor = 3; descriptor < child.highest_descriptor; ++descriptor) {
      ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
  }
  ::execve(path, child.argv.data(), child.envp.data());
  report_and_leave(report_descriptor);
}

// The report pipe stays silent and closes when exec succeeds; a child that
// could not exec (not a program the system can load) writes its errno.
int exec_error(int report_descriptor) {
  int error = 0;
  ssize_t reported = 0;
  do {
    reported = ::read(report_descriptor, &error, sizeof error);
  } while (reported < 0 && errno == EINTR);
  return reported > 0 ? error : 0;
}

int wait_status(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0 &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> along_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    std::size_t end = entries.find(':');
    std::string_view entry = entries.substr(0, end);
    std::string candidate = (entry.empty() ? std::string(".") : std::string(entry)) + "/" +
                            std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(end + 1);
  }
}

pid_t start_child(const std::string& path, const std::vector<std::string>& argv, const ChildSetup& setup) {
  remember_start_dispositions();
  PreparedChild prepared = prepare_child(argv, setup);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) become_program(path.c_str(), prepared, report[1]);
  int error = errno;
  // Also here, so that the group exists before the caller signals it.
  if (child > 0 && setup.own_process_group) ::setpgid(child, child);
  ::close(report[1]);
  if (child > 0) error = exec_error(report[0]);
  ::close(report[0]);
  if (child > 0 && error != 0) {
    wait_status(child);
    child = -1;
  }
  errno = error;
  return child;
}

int ending_of(int status) {
  if (WIFEXITED(status)) return spawn_value(EndingKind::normal, WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return spawn_value(EndingKind::broken_off, WTERMSIG(status));
  return -1;
}

int run_child(const std::string& path, const std::vector<std::string>& argv, const ChildSetup& setup) {
  pid_t child = -1;
  std::optional<ProgramRun> run;
  {
    EndingSignalsHeld held;
    child = start_child(path, argv, setup);
    if (child > 0) run.emplace(child, TerminalHolder::program);
  }
  if (child < 0) return -1;
  int status = wait_status(child);
  return status < 0 ? -1 : ending_of(status);
}

// Through syscall(): the C library's declaration of pidfd_open is not
// usable from C++ in every version.
int end_descriptor_or_end_group(pid_t pid) {
  int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (descriptor >= 0) return descriptor;
  int error = errno;
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = error;
  return -1;
}

}  // namespace zk
