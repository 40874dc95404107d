// zkmenu: the master menu in front of the game and its two companion
// programs, run in the game's directory.

#include <cstdio>
#include <string>

#include "dos/dos_runner.h"
#include "dosbox/run_program.h"
#include "menu/menu.h"
#include "terminal/terminal.h"

int main() {
  zk::set_dos_runner(zk::dosbox::run_dos_program);
  std::string error;
  if (!zk::start_terminal(error)) {
    std::fprintf(stderr, "zkmenu: %s\n", error.c_str());
    return 1;
  }
  int status = zk::main();
  zk::stop_terminal();
  return status;
}
