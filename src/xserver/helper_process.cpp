/*
 * Runs a helper program in its own process group and ends that group as a whole. start registers
 * the pid for the run, end signals the group and reap collects the exit status; ended only polls
 * the descriptor and leaves the process to be reaped.
 */
#include "xserver/helper_process.h"

#include "process/signals.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk::xserver {

namespace {

bool readable_within(int descriptor, int timeout_ms) {
  pollfd watched{descriptor, POLLIN, 0};
  for (;;) {
    int ready = ::poll(&watched, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

}  // namespace

std::unique_ptr<HelperProcess> HelperProcess::start(const std::vector<std::string>& argv, ChildSetup setup) {
  setup.own_process_group = true;
  setup.parent_death_signal = SIGKILL;
  setup.ignored_signals = {SIGTTOU, SIGTTIN, SIGPIPE};
  pid_t pid = start_child(argv.front(), argv, setup);
  if (pid < 0) return nullptr;
  int end_descriptor = end_descriptor_or_end_group(pid);
  if (end_descriptor < 0) return nullptr;
  add_run_helper(pid);
  return std::unique_ptr<HelperProcess>(new HelperProcess(pid, end_descriptor));
}

bool HelperProcess::ended() { return reaped_ || readable_within(end_descriptor_, 0); }

void HelperProcess::reap() {
  // Taken off before waitpid, since the number may belong to another process afterwards.
  remove_run_helper(pid_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  ::close(end_descriptor_);
}

// Its group is signalled only while it is not reaped: until then the
// group's number cannot be another's.
void HelperProcess::end() {
  // The destructor calls end again after an explicit one; the flag makes that second call do
  // nothing.
  if (reaped_) return;
  ::kill(-pid_, SIGTERM);
  ::kill(-pid_, SIGCONT);  // a stopped group takes its SIGTERM
  readable_within(end_descriptor_, grace_ms);
  ::kill(-pid_, SIGKILL);
  reap();
}

}  // namespace zk::xserver
