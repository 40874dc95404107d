/*
 * Decides from the arguments whether the program shows its help, its version or the menu, and
 * supplies the two texts. The request is found by one pass that stops at the first match.
 */
#include "menu/command_line.h"

#include <string_view>

#include "zk_version.h"

namespace zk {
namespace {

// getopt_long's rule: "--vers" is --version, as no other option starts so;
// "--" alone is no option.
bool names_option(std::string_view argument, std::string_view option) {
  // The length test keeps out "--", "-" and an empty argument, which also begin every option.
  // "--h" matches --help, but "--helpx" does not.
  return argument.size() > 2 && option.starts_with(argument);
}

}  // namespace

// "--vers" before "--help" gives version; "--help" after "--" gives menu.
CommandLineRequest command_line_request(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    std::string_view text = argument;
    if (text == "--") break;
    if (names_option(text, "--help")) return CommandLineRequest::help;
    if (names_option(text, "--version")) return CommandLineRequest::version;
  }
  return CommandLineRequest::menu;
}

std::string help_text() {
  return "Usage: zkmenu [--help | --version]\n"
         "The master menu of the tile game ZANDORIK. Run it in the game's directory:\n"
         "it keeps the game's settings in zkmenu.cfg there, lists the tile sets, and\n"
         "starts the game and its two companion programs.\n"
         "\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Other arguments are ignored. See zkmenu(1) for the menu and its keys.\n";
}

std::string version_text() {
  // ZKMENU_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  return "zkmenu " ZKMENU_VERSION "\n"
         "Copyright (c) 2026 the zkmenu authors.\n"
         "License MIT <https://opensource.org/license/mit>: you may change and share it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace zk
