#pragma once
// DOSBox as the menu runs it: in a process group of its own, ended when
// the menu dies (the parent-death signal, and the run's keeper for
// whatever else is in its group: run_keeper.h), watched through a
// descriptor that becomes readable when it has ended, and ended as a
// group, as a shell's job control ends a job: SIGTERM, then SIGKILL after
// a grace. The group is ended also when DOSBox (or a wrapper script in its
// place) has ended by itself and left something running.
// While it runs, the signal owner knows it (menu_beside_program): a stop
// of the menu stops its group, a continue continues it.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "process/signals.h"
#include "dosbox/run_keeper.h"

namespace zk::dosbox {

class DosboxProcess {
 public:
  // How long DOSBox has to end after SIGTERM before its group is killed.
  static constexpr int grace_ms = 3000;
  // The same when the user ends the program: DOSBox may ignore SIGTERM for
  // a while (as it starts), and the user waits.
  static constexpr int user_grace_ms = 250;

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
  // DOSBox (end()). What is left of its group is ended too (SIGTERM, then
  // SIGKILL after grace_ms for what is still there), so that nothing it
  // started outlives the run. Returns its wait status.
  int wait();
  // Ends the whole group: SIGTERM (with SIGCONT, so that a stopped group
  // hears it); SIGKILL once DOSBox has ended or after `grace` ms, whichever
  // comes first (a second ending signal cuts the grace short). Returns once
  // DOSBox has ended and is reaped.
  void end(int grace = grace_ms);
  // The wait status once it has ended; nullopt while it runs.
  std::optional<int> status() const { return status_; }

 private:
  DosboxProcess(pid_t pid, int end_descriptor, std::unique_ptr<RunKeeper> keeper);
  void signal_group(int signal_number) const;
  void reap();
  void end_what_is_left();

  pid_t pid_;
  int end_descriptor_;
  std::optional<int> status_;
  std::optional<ProgramRun> run_;  // until it is reaped
  std::unique_ptr<RunKeeper> keeper_;  // until the group has ended
};

}  // namespace zk::dosbox
