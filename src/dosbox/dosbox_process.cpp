#include "dosbox/dosbox_process.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "dos/dos.h"

namespace zk::dosbox {

namespace {

// Through syscall(): the C library's declaration of pidfd_open is not
// usable from C++ in every version.
int open_end_descriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Whether anyone is left in `group`, whose leader has been reaped: until
// its last member is gone, no other process can be given its number.
bool group_lives(pid_t group) { return ::kill(-group, 0) == 0; }

void pause_briefly() {
  timespec pause{0, 10'000'000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

std::unique_ptr<DosboxProcess> DosboxProcess::start(const std::vector<std::string>& argv, ChildSetup setup) {
  setup.own_process_group = true;
  // SIGKILL: once the menu is gone nobody is left to give a grace.
  setup.parent_death_signal = SIGKILL;
  // In a group of its own DOSBox is a background job of the terminal: a
  // wrapper that touches the terminal's modes would be stopped for it and
  // hang the run. Let it go on; the menu puts the modes back afterwards.
  setup.ignored_signals = {SIGTTOU, SIGTTIN};
  // Before DOSBox, so that no moment of the run is without it. Without one
  // (no process left to make) the run goes on as before: the parent-death
  // signal still ends DOSBox itself.
  std::unique_ptr<RunKeeper> keeper = RunKeeper::start();
  pid_t pid = start_child(argv.front(), argv, setup);
  if (pid < 0) return nullptr;
  if (keeper) keeper->keep(pid);
  int end_descriptor = open_end_descriptor(pid);
  if (end_descriptor < 0) {
    int error = errno;
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<DosboxProcess>(new DosboxProcess(pid, end_descriptor, std::move(keeper)));
}

DosboxProcess::DosboxProcess(pid_t pid, int end_descriptor, std::unique_ptr<RunKeeper> keeper)
    : pid_(pid), end_descriptor_(end_descriptor), keeper_(std::move(keeper)) {
  run_.emplace(pid, TerminalHolder::menu_beside_program);
}

DosboxProcess::~DosboxProcess() {
  end();
  ::close(end_descriptor_);
}

// Only while DOSBox is not reaped: until then its pid, and so its group's
// number, cannot be given to another process.
void DosboxProcess::signal_group(int signal_number) const {
  if (!status_) ::kill(-pid_, signal_number);
}

void DosboxProcess::reap() {
  int wait_status = 0;
  while (::waitpid(pid_, &wait_status, 0) < 0) {
    if (errno != EINTR) break;
  }
  status_ = wait_status;
  run_.reset();
}

int DosboxProcess::wait() {
  while (!status_) {
    if (wait_readable(end_descriptor_, std::nullopt)) {
      reap();
      end_what_is_left();
    } else if (ending_signal() != 0) {
      end();
    }
  }
  return *status_;
}

void DosboxProcess::end(int grace) {
  if (status_) return;
  signal_group(SIGTERM);
  signal_group(SIGCONT);
  wait_readable(end_descriptor_, grace);
  signal_group(SIGKILL);
  reap();
  keeper_.reset();
}

// DOSBox, or a wrapper in its place, has ended by itself: what it left in
// its group (a DOSBox the wrapper started, a job in the background) is
// ended as the whole group would have been.
void DosboxProcess::end_what_is_left() {
  if (group_lives(pid_)) {
    ::kill(-pid_, SIGTERM);
    ::kill(-pid_, SIGCONT);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    while (group_lives(pid_) && std::chrono::steady_clock::now() < deadline) {
      pause_briefly();
    }
    ::kill(-pid_, SIGKILL);
  }
  keeper_.reset();
}

}  // namespace zk::dosbox
