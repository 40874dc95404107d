// The tile-set listing, the game start and the companion programs as the
// user meets them: the built zkmenu in a terminal, with the stand-ins for
// the game, the editor and the statistics generator in its directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin_game.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

namespace fs = std::filesystem;

const std::string all_options = "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ";

// A game directory with the options stored and the three stand-ins in it.
class TilesetsE2E : public StandInGame {
 protected:
  TilesetsE2E() : StandInGame(all_options) {}

  // The menu up and waiting for its key.
  Terminal start() {
    Terminal term = start_zkmenu(game);
    EXPECT_TRUE(wait_for_menu(term));
    return term;
  }

  // Leaves through "X" and checks the terminal came back as it was.
  static void leave(Terminal& term) {
    ASSERT_TRUE(wait_for_menu(term));
    term.send("x");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.modes_restored());
  }

  // Once the menu is back and nothing more comes, no key was left over for
  // it: the prompt is still empty.
  static ::testing::AssertionResult menu_got_no_key(Terminal& term) {
    if (auto quiet = term.wait_for_quiet(); !quiet) return quiet;
    if (term.text_at(23, 21, 14) != std::string(14, ' ')) {
      return ::testing::AssertionFailure() << "a key reached the menu:\n" << term.dump();
    }
    return ::testing::AssertionSuccess();
  }

  // The row `text` stands on, from column `column`, or 0.
  static int row_of(const Terminal& term, const std::string& text, int column = 1) {
    std::optional<std::pair<int, int>> at = term.find_text(text);
    return at && at->first == column ? at->second : 0;
  }
};

TEST_F(TilesetsE2E, ChoiceTwoListsTheTileSetsUntilAKey) {
  for (const char* name : {"CASTLE.TIL", "FOREST.TIL", "HARBOR.TIL", "SWAMP.TIL"}) {
    game.write(name, "tiles");
  }
  game.write("README.TXT", "");
  std::vector<std::string> order;
  for (const fs::directory_entry& entry : fs::directory_iterator(game.path())) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".TIL")) order.push_back(name);
  }
  Terminal term = start();

  term.send("2");
  ASSERT_TRUE(term.wait_for_text(16, 1, "These are the 4 *.TIL files that you have in"));
  std::string directory_line = "your " + fs::canonical(game.path()).string() + " directory.";
  EXPECT_TRUE(term.wait_for_text(16, 2, directory_line));
  ASSERT_TRUE(term.wait_for_text(5, 3 + static_cast<int>(order.size()), order.back()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    int row = 4 + static_cast<int>(i);
    EXPECT_EQ(term.text_at(5, row, 12), order[i] + std::string(12 - order[i].size(), ' '))
        << term.dump();
    EXPECT_EQ(term.cell(5, row).fg, dos::yellow);
  }
  EXPECT_EQ(term.row_text(8), std::string(80, ' '));
  EXPECT_EQ(term.cell(16, 1).fg, dos::yellow);
  EXPECT_FALSE(term.cursor_visible());

  // A function key ends the listing with one press.
  term.send_key(Key::f5);
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_TRUE(menu_got_no_key(term));
  leave(term);
}

TEST_F(TilesetsE2E, ChoiceOneStartsTheGameWithTheStoredOptionsAndComesBack) {
  game.write("CASTLE.TIL", "tiles");
  Terminal term = start();

  term.send("1");
  ASSERT_TRUE(term.wait_for_text(30, 1, "Select a tile set"));
  ASSERT_TRUE(term.wait_for_cursor(33, 2));
  EXPECT_EQ(term.text_at(30, 2, 3), "-> ");
  EXPECT_EQ(term.text_at(5, 4, 10), "CASTLE.TIL");
  EXPECT_TRUE(term.cursor_visible());
  term.send("CASTLE.TIL\r");

  // What the game was given, shown by its stand-in.
  ASSERT_TRUE(term.wait_for([&] { return row_of(term, "Press any key to return to the menu") > 0; },
                            "the game stand-in waiting"));
  EXPECT_GT(row_of(term, "Started as:    \"zandorik.exe\""), 0) << term.dump();
  EXPECT_GT(row_of(term, "Command line:  \" " + all_options + " -uCASTLE.TIL\""), 0)
      << term.dump();
  EXPECT_GT(row_of(term, "Arguments:     1"), 0) << term.dump();

  // A cursor key at the game's wait: the game takes all of it.
  term.send_key(Key::up);
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(term.row_text(1), std::string(80, ' ')) << "nothing of the game is left";
  EXPECT_EQ(term.cell(8, 3).fg, dos::yellow);
  EXPECT_EQ(term.cell(18, 5).fg, dos::light_magenta);
  EXPECT_TRUE(menu_got_no_key(term));
  leave(term);
}

TEST_F(TilesetsE2E, ChoiceOneWithoutTheConfigurationExplainsOverTheMenu) {
  Terminal term = start();
  fs::remove(game / "zkmenu.cfg");

  term.send("1");
  ASSERT_TRUE(term.wait_for_text(19, 21, "ERROR: Cannot Find ZKMENU.CFG File"));
  ASSERT_TRUE(term.wait_for_text(9, 22, "Select 5 - Change Parameters to Create ZKMENU.CFG File"));
  EXPECT_EQ(term.cell(19, 21).fg, dos::light_red);
  EXPECT_EQ(term.cell(9, 22).fg, dos::light_red);
  EXPECT_EQ(term.cell(16, 22).fg, dos::yellow);   // "5 - Change Parameters"
  EXPECT_EQ(term.cell(36, 22).fg, dos::yellow);
  EXPECT_EQ(term.cell(37, 22).fg, dos::light_red);
  // The menu is still there around the message.
  EXPECT_EQ(term.text_at(8, 3, 15), "* * * Z A N D O");
  EXPECT_EQ(term.text_at(20, 7, 37), "1 - Select Tile Set and Load Zandorik");

  // Five seconds later the menu is drawn afresh; nothing was started.
  ASSERT_TRUE(term.wait_for_text_gone(19, 21, "ERROR", 10000ms));
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(term.row_text(22), std::string(80, ' '));
  EXPECT_EQ(row_of(term, "ZANDORIK - stand-in for the game"), 0);
  leave(term);
}

TEST_F(TilesetsE2E, ChoiceFourShowsTheGeneratorsReportAndWaitsUnderIt) {
  Terminal term = start();

  term.send("4");
  ASSERT_TRUE(term.wait_for_cursor(4, 3));
  ASSERT_TRUE(term.wait_for_text(1, 1, "What is the drive:path\\filename of your statistics file?"));
  EXPECT_EQ(term.text_at(1, 2, 27), "(i.e. C:\\ZANDORIK\\ZANSTATS)");
  EXPECT_EQ(term.text_at(1, 3, 3), "-> ");
  term.send("   c:\\zandorik\\zanstats  and more\r");

  ASSERT_TRUE(term.wait_for([&] { return row_of(term, "Press any key to continue...") > 0; },
                            "the prompt after the generator"));
  EXPECT_GT(row_of(term, "Command line:  \" c:\\zandorik\\zanstats\""), 0) << term.dump();
  int last_line = row_of(term, "  Tiles cleared:");
  ASSERT_GT(last_line, 0) << term.dump();
  // The report stays readable, the prompt under its last line.
  EXPECT_EQ(row_of(term, "Press any key to continue..."), last_line + 1) << term.dump();
  EXPECT_EQ(row_of(term, "KALVIMO - stand-in for the statistics generator"), 1) << term.dump();
  EXPECT_TRUE(term.wait_for_cursor(29, last_line + 1));

  term.send_key(Key::f2);
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_TRUE(menu_got_no_key(term));
  leave(term);
}

// Typed in a UTF-8 terminal, kept by the menu in code page 437, handed to
// the generator in UTF-8 again: "ü" reaches it as c3 bc, and "⌂" is a
// character of the line, not a key that erases one.
TEST_F(TilesetsE2E, ChoiceFourHandsTheTypedPathOnInTheTerminalsCharacters) {
  Terminal term = start();
  term.send("4");
  ASSERT_TRUE(term.wait_for_cursor(4, 3));
  term.send("/home/j\xC3\xBCrgen/\xE2\x8C\x82x");
  ASSERT_TRUE(term.wait_for_text(1, 3, "-> /home/j\xC3\xBCrgen/\xE2\x8C\x82x")) << term.dump();
  EXPECT_TRUE(term.wait_for_cursor(19, 3));
  term.send("\r");
  ASSERT_TRUE(term.wait_for([&] { return row_of(term, "Press any key to continue...") > 0; },
                            "the prompt after the generator"));
  EXPECT_GT(row_of(term, "Command line:  \" /home/j\xC3\xBCrgen/\xE2\x8C\x82x\""), 0) << term.dump();
  term.send(" ");
  leave(term);
}

TEST_F(TilesetsE2E, ChoiceFourWithoutTheGeneratorWaitsAtTheTop) {
  fs::remove(game / "kalvimo.exe");
  Terminal term = start();
  term.send("4");
  ASSERT_TRUE(term.wait_for_cursor(4, 3));
  term.send("STATS\r");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Press any key to continue..."));
  EXPECT_EQ(term.row_text(2), std::string(80, ' '));
  term.send(" ");
  leave(term);
}

TEST_F(TilesetsE2E, ChoiceThreeRunsTheEditorWithTheMenuStillShowing) {
  Terminal term = start();

  term.send("3");
  ASSERT_TRUE(term.wait_for(
      [&] { return row_of(term, "Press any key to return to the menu") > 0; }, "the editor stand-in"));
  EXPECT_GT(row_of(term, "VINDREL (tile-set editor stand-in): started as \"vindrel.exe\", "
                         "command line \"\""),
            0)
      << term.dump();
  EXPECT_EQ(term.text_at(8, 3, 15), "* * * Z A N D O") << term.dump();
  EXPECT_EQ(term.text_at(20, 15, 21), "5 - Change Parameters");
  EXPECT_EQ(term.text_at(20, 21, 4), "-> 3");

  term.send("q");
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(term.row_text(22), std::string(80, ' ')) << "the editor's lines are gone";
  leave(term);
}

// A program that leaves the terminal in a state of its own: colours,
// hidden cursor, the other screen, its own line modes, the screen cleared.
TEST_F(TilesetsE2E, TheMenuTakesTheTerminalBackFromAnUnrulyProgram) {
  game.write_executable("vindrel.exe",
                        "#!/bin/sh\n"
                        "printf '\\033[?1049h\\033[2J\\033[41;32m\\033[?25l\\033[5;5Hunruly'\n"
                        "stty -echo -icanon\n");
  Terminal term = start();
  term.send("3");
  ASSERT_TRUE(wait_for_menu(term, 10000ms));
  EXPECT_EQ(row_of(term, "unruly", 5), 0) << term.dump();
  EXPECT_EQ(term.cell(8, 3).fg, dos::yellow);
  EXPECT_EQ(term.cell(8, 3).bg, dos::black);
  EXPECT_EQ(term.cell(1, 1).bg, dos::black);
  EXPECT_TRUE(term.cursor_visible());
  leave(term);
}

}  // namespace
}  // namespace zk::e2e
