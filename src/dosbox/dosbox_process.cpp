#include "dosbox/dosbox_process.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/dos.h"

namespace zk::dosbox {

namespace {

// Through syscall(): the C library's declaration of pidfd_open is not
// usable from C++ in every version.
int open_end_descriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::unique_ptr<DosboxProcess> DosboxProcess::start(const std::vector<std::string>& argv, ChildSetup setup) {
  setup.own_process_group = true;
  // SIGKILL: once the menu is gone nobody is left to give a grace.
  setup.parent_death_signal = SIGKILL;
  // In a group of its own DOSBox is a background job of the terminal: a
  // wrapper that touches the terminal's modes would be stopped for it and
  // hang the run. Let it go on; the menu puts the modes back afterwards.
  setup.ignored_signals = {SIGTTOU, SIGTTIN};
  pid_t pid = start_child(argv.front(), argv, setup);
  if (pid < 0) return nullptr;
  int end_descriptor = open_end_descriptor(pid);
  if (end_descriptor < 0) {
    int error = errno;
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<DosboxProcess>(new DosboxProcess(pid, end_descriptor));
}

DosboxProcess::DosboxProcess(pid_t pid, int end_descriptor)
    : pid_(pid), end_descriptor_(end_descriptor) {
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
      signal_group(SIGTERM);
      signal_group(SIGCONT);
      reap();
    } else if (ending_signal() != 0) {
      end();
    }
  }
  return *status_;
}

void DosboxProcess::end() {
  if (status_) return;
  signal_group(SIGTERM);
  signal_group(SIGCONT);
  wait_readable(end_descriptor_, grace_ms);
  signal_group(SIGKILL);
  reap();
}

}  // namespace zk::dosbox
