#pragma once
// The built zkmenu under the harness: what every *_e2e_test.cpp needs to
// start it in a game directory and to know that its menu is up.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "vterm_harness.h"

namespace zk::e2e {

inline std::filesystem::path zkmenu_program() { return ZK_E2E_ZKMENU; }

// The shortest configuration the dialogue writes (EGA, nothing else, no
// statistics file): with it in the directory the menu comes up first.
inline constexpr std::string_view minimal_configuration = "-e -f ";

// Starts zkmenu with the game directory as its working directory.
inline Terminal start_zkmenu(const GameDirectory& game, Options options = {}) {
  options.directory = game.path();
  return Terminal(zkmenu_program(), std::move(options));
}

// Until the master menu stands complete and waits for its key: title,
// prompt, and the cursor after the prompt.
inline ::testing::AssertionResult wait_for_menu(Terminal& term,
                                                Duration timeout = default_timeout) {
  return term.wait_for(
      [&term] {
        return term.text_at(8, 3, 15) == "* * * Z A N D O" &&
               term.text_at(20, 17, 15) == "X - Exit to DOS" &&
               term.text_at(20, 21, 3) == "-> " &&
               term.text_at(23, 21, 14) == std::string(14, ' ') &&
               term.cursor_column() == 23 && term.cursor_row() == 21;
      },
      "the master menu waiting at its prompt", timeout);
}

}  // namespace zk::e2e
