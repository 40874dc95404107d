#pragma once
// Starting another program and waiting for it, the way every program the
// menu starts is run: a native one directly, DOSBox for a DOS one.

#include <string>
#include <vector>

#include "dos/signals.h"

namespace zk {

// How a started program gets its standard streams and its environment.
struct ChildSetup {
  int standard_input = -1;  // descriptors it gets as 0, 1 and 2; -1: the menu's own
  int standard_output = -1;
  int standard_error = -1;
  std::vector<std::string> environment;  // "NAME=value", set or replaced in its copy
  // Who has the terminal while it runs: the program itself (a Linux
  // program), or the menu beside it (DOSBox, in a window of its own).
  TerminalHolder holder = TerminalHolder::program;
};

// Starts `path` with `argv` (argument 0 first) and waits for its end. While
// it runs, a signal that would end the menu (SIGTERM, SIGHUP; SIGINT and
// SIGQUIT unless they are ignored at that moment) is passed on to it as
// the signal owner passes it on for its holder (dos/signals.h). Returns
// (kind << 8) | code: kind 0 for a normal end with its exit code, 1 for a
// program killed by a signal, whose number is then the code; -1 when it
// could not be started at all.
int run_child(const std::string& path, const std::vector<std::string>& argv,
              const ChildSetup& setup = {});

// Called once a started program has ended and everything made for it is
// cleaned up: when a signal that ends the menu came meanwhile, the menu ends
// now, as that signal ends it (terminal restored, status 128 + signal).
void end_if_signalled();

}  // namespace zk
