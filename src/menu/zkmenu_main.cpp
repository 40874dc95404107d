// zkmenu: the master menu in front of the game and its two companion
// programs, run in the game's directory.

#include <cstdio>
#include <span>
#include <string>

#include "dos/dos_runner.h"
#include "dosbox/run_program.h"
#include "menu/command_line.h"
#include "menu/menu.h"
#include "terminal/terminal.h"

namespace {

// --help and --version answer on standard output, without a terminal; a
// failed write (a full disk, a closed pipe) is an error, as for any program.
int answer(const std::string& text) {
  bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) != 0 || !written) {
    std::perror("zkmenu: standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto arguments = std::span<const char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0);
  switch (zk::command_line_request(arguments)) {
    case zk::CommandLineRequest::help: return answer(zk::help_text());
    case zk::CommandLineRequest::version: return answer(zk::version_text());
    case zk::CommandLineRequest::menu: break;
  }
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
