#pragma once
// DOSBox as the menu runs it: in a process group of its own, ended when
// the menu dies (the parent-death signal), watched through a descriptor
// that becomes readable when it has ended, and ended as a group, as a
// shell's job control ends a job: SIGTERM, then SIGKILL after a grace.
// While it runs, the signal owner knows it (menu_beside_program): a stop
// of the menu stops its group, a continue continues it.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "process/signals.h"

namespace zk::dosbox {

class DosboxProcess {
 public:
  // How long DOSBox has to end after SIGTERM before its group is killed.
  static constexpr int grace_ms = 3000;

  // Starts `argv[0]` with `argv` and `setup` (its streams, environment and
  // working directory; the rest is this class's). nullptr, with errno
  // saying why, when it could not be started.
  static std::unique_ptr<DosboxProcess> start(const std::vector<std::string>& argv, ChildSetup setup);
  // Ends it (end()) when it still runs.
  ~DosboxProcess();
  DosboxProcess(const DosboxProcess&) = delete;
  DosboxProcess& operator=(const DosboxProcess&) = delete;

  // DOSBox's pid, which is also its process group's.
  pid_t group() const { return pid_; }
  // Readable once DOSBox has ended (a pidfd).
  int end_descriptor() const { return end_descriptor_; }

  // Waits for DOSBox's end through the platform's wait (Clock::wait_for),
  // while the terminal acts on signals; a signal that ends the menu ends
  // DOSBox (end()). What is left of its group is asked to end too
  // (SIGTERM), so that nothing it started outlives the run. Returns its
  // wait status.
  int wait();
  // Ends the whole group: SIGTERM (with SIGCONT, so that a stopped group
  // hears it); SIGKILL once DOSBox has ended or after grace_ms, whichever
  // comes first (a second ending signal cuts the grace short). Returns once
  // DOSBox has ended and is reaped.
  void end();
  // The wait status once it has ended; nullopt while it runs.
  std::optional<int> status() const { return status_; }

 private:
  DosboxProcess(pid_t pid, int end_descriptor);
  void signal_group(int signal_number) const;
  void reap();

  pid_t pid_;
  int end_descriptor_;
  std::optional<int> status_;
  std::optional<ProgramRun> run_;  // until it is reaped
};

}  // namespace zk::dosbox
