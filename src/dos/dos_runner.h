#pragma once
// How spawnl runs a DOS program. The DOS services tell a DOS program from a
// Linux one by its bytes; running one takes an emulator, which the program
// installs here (zkmenu's main installs the DOSBox run, dosbox/run_program.h).
// Where none is installed, spawnl gives -1 for a DOS program.

#include <string_view>

namespace zk {

// What became of a DOS program's run.
struct DosRunEnd {
  // spawnl's value: DOS's kind of ending in the high byte and the exit code
  // in the low byte, or -1 when the program could not run.
  int result = -1;
  // Whether the run left the screen the program ended on in the model, its
  // cursor included: then nothing needs asking of the terminal about where
  // the program left its cursor (follow_program_cursor).
  bool screen_restored = false;
};

// Runs `program` of the current directory (the name spawnl was given) with
// `tail`, DOS's command tail, byte for byte, and waits for its end.
using DosRunner = DosRunEnd (*)(std::string_view program, std::string_view tail);

// Installs `runner` (nullptr: none); returns the one before.
DosRunner set_dos_runner(DosRunner runner);

}  // namespace zk
