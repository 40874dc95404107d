#pragma once
// A small process of the run's own that outlives the menu for as long as
// the run's processes do: the parent-death signal reaches only the menu's
// own child, so a DOSBox started by a wrapper script (ZKMENU_DOSBOX), or
// anything DOSBox or the wrapper left running, would outlive a menu that
// was killed. The keeper holds one end of a pipe whose other end only the
// menu holds: when it closes without a word (the menu is gone, however it
// went: kill -9 included) the keeper ends the run's process group as the
// menu would have (SIGTERM, then SIGKILL after a grace) and ends too. When
// the menu has ended the run itself, it tells the keeper, which then just
// ends.
//
// A keeper rather than a cgroup: it needs nothing of the system (a cgroup
// needs one delegated to this user, which many systems give no program run
// from a terminal), and still ends whoever stays in the run's process
// group, which is where a wrapper's processes and DOSBox's stay.

#include <sys/types.h>

#include <chrono>
#include <memory>

namespace zk::dosbox {

class RunKeeper {
 public:
  // How long the group has, once the menu is gone, between SIGTERM and
  // SIGKILL.
  static constexpr std::chrono::milliseconds grace{1000};

  // Starts the keeper, which waits to be told the run's group (keep()).
  // nullptr, with errno saying why, when it cannot be started.
  static std::unique_ptr<RunKeeper> start();
  // Says the run is over and waits for the keeper's end.
  ~RunKeeper();
  RunKeeper(const RunKeeper&) = delete;
  RunKeeper& operator=(const RunKeeper&) = delete;

  // The process group the keeper ends if the menu goes first.
  void keep(pid_t group);
  pid_t pid() const { return pid_; }

 private:
  RunKeeper(pid_t pid, int lifeline) : pid_(pid), lifeline_(lifeline) {}

  pid_t pid_;
  int lifeline_;  // the menu's end of the pipe
};

}  // namespace zk::dosbox
