#pragma once
// A program that serves one DOS run (the private X server, the picture
// reader): in a process group of its own, so that the terminal's signals
// do not reach it and it ends as a whole; killed when the menu dies
// (the parent-death signal), however the menu dies; ended with the run:
// SIGTERM, then SIGKILL after a grace.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "process/child_process.h"

namespace zk::xserver {

class HelperProcess {
 public:
  static constexpr int grace_ms = 1000;

  // Starts `argv[0]` with `argv` and `setup` (streams, environment); the
  // group and the parent-death signal are this class's. nullptr, with errno
  // saying why, when it could not be started.
  static std::unique_ptr<HelperProcess> start(const std::vector<std::string>& argv, ChildSetup setup);
  ~HelperProcess() { end(); }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Readable once it has ended (a pidfd).
  int end_descriptor() const { return end_descriptor_; }
  bool ended();
  // SIGTERM to its group; SIGKILL once it has ended or after grace_ms;
  // returns once it is reaped.
  void end();

 private:
  HelperProcess(pid_t pid, int end_descriptor) : pid_(pid), end_descriptor_(end_descriptor) {}
  void reap();

  pid_t pid_;
  int end_descriptor_;
  bool reaped_ = false;
};

}  // namespace zk::xserver
