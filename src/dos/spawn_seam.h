#pragma once
// Where spawnl would start a Linux program. A test, or a fuzzer that runs
// the whole menu, puts a runner of its own here: spawnl then finds the
// program file and builds its argument list as always, and hands both to
// the runner instead of starting anything (the terminal is not handed over
// either). A DOS program does not pass here: spawnl gives it to the DOS
// runner (dos_runner.h), which tests replace the same way.

#include <string>
#include <utility>
#include <vector>

namespace zk {

// Given the program's path and its argv (argument 0 first, as the program
// would get them); returns what spawnl returns.
using ProgramRunner = int (*)(const std::string& path, const std::vector<std::string>& arguments);

// The runner in place; nullptr (the default) starts programs for real.
inline ProgramRunner& program_runner() {
  static ProgramRunner runner = nullptr;
  return runner;
}

// Installs `runner` (nullptr: start programs for real again); returns the
// one before.
inline ProgramRunner set_program_runner(ProgramRunner runner) {
  return std::exchange(program_runner(), runner);
}

}  // namespace zk
