#pragma once
// Starting another program, the way every program the menu starts is run:
// a Linux one directly, with a wait for its end; DOSBox for a DOS one, in a
// process group of its own (dosbox/dosbox_process.h).

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// How a started program gets its standard streams, its environment and
// where it stands.
struct ChildSetup {
  int standard_input = -1;  // descriptors it gets as 0, 1 and 2; -1: the menu's own
  int standard_output = -1;
  int standard_error = -1;
  std::vector<std::string> environment;  // "NAME=value", set or replaced in its copy
  std::string working_directory;         // empty: the menu's
  // A process group of its own, which the terminal's signals (and the
  // shell's job control) do not reach: the menu stops, continues and ends
  // it as a whole.
  bool own_process_group = false;
  // Sent to it when the menu dies first, however it dies; 0: none.
  int parent_death_signal = 0;
  // Ignored from its start, besides those the menu found ignored.
  std::vector<int> ignored_signals;
};

// An ordinary file this user may run. Root may run anything with some
// execute bit; access() alone says yes to root for a file with none.
bool is_executable_file(const std::string& path);

// `name` as execvp looks it up: each PATH entry in turn, an empty one being
// the current directory; nullopt where no entry has it as an executable file.
std::optional<std::string> along_path(std::string_view name);

// Starts `path` with `argv` (argument 0 first) and returns once it runs
// (its exec done): its pid, or -1 with errno saying why it could not be
// started. The caller waits for it; ending signals stay the caller's to
// hold back (EndingSignalsHeld) until it has noted the program
// (ProgramRun).
pid_t start_child(const std::string& path, const std::vector<std::string>& argv, const ChildSetup& setup);

// For a child started in a process group of its own and not reaped yet: a
// descriptor that becomes readable once it has ended (its pidfd). Where
// none can be had, the child's group is killed and the child reaped, and
// -1 returned with errno saying why: a program the menu cannot watch is
// not left running.
int end_descriptor_or_end_group(pid_t pid);

// spawnl's value for a wait status (ending.h): a normal end with its exit
// code, or broken off by the signal that killed the program, its number
// then the code.
int ending_of(int wait_status);

// Starts `path` as start_child does and waits for its end, the program
// having the terminal meanwhile: a signal that would end the menu
// (SIGTERM, SIGHUP; SIGINT and SIGQUIT unless they are ignored at that
// moment) is passed on to it. Returns ending_of its status, or -1 when it
// could not be started at all.
int run_child(const std::string& path, const std::vector<std::string>& argv,
              const ChildSetup& setup = {});

}  // namespace zk
