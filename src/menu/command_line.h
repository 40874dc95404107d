#pragma once
// What the command line asks of zkmenu before the menu starts. The menu
// itself takes no arguments; --help and --version are answered as other
// Linux programs answer them, on standard output, and the program ends.

#include <span>
#include <string>

namespace zk {

enum class CommandLineRequest { menu, help, version };

// The first of --help and --version among `arguments` (argv without the
// program's name), each also as an unambiguous start of it ("--vers"), up
// to a "--" that ends the options. Any other argument is ignored, as the
// menu always ignored its arguments.
CommandLineRequest command_line_request(std::span<const char* const> arguments);

// The texts, each ending with a newline.
std::string help_text();
std::string version_text();

}  // namespace zk
