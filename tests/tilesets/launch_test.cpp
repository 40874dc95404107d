/*
 * Plays the user at the three menu choices that start another program: the game, the tile set
 * editor and the statistics generator. Keys are queued in the fake keyboard before the call,
 * because a choice reads its answer and any later key within one call. In place of the real
 * program a recorder stands in the test directory, and the arguments it noted are read back
 * afterwards. Pictures of the screen and the counts of hand-overs and take-backs show what the
 * user saw and whether the terminal was lent out and returned. The last section swaps the program
 * runner itself, so that path and arguments can be checked without a start.
 */
#include "tilesets/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "dos/spawn_seam.h"
#include "menu/menu.h"
#include "screen/console.h"
#include "support/utf8_locale.h"
#include "tilesets/tileset_fixture.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing::TilesetTest;
using Arguments = std::vector<std::string>;

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// What a row holds from `column` to its end, trailing blanks left off.
std::string text_from(const Screen& screen, int column, int row) {
  // Columns count from 1 to 80, so 81 - column is what is left of the row: from column 30 that is
  // 51 characters.
  std::string text = screen.text_at(column, row, 81 - column);
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is "".
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The option texts the questionnaire writes: the answers I, n, y, 1, 14, y
// with the example path; E with nothing else; and every option at its
// longest with a path of 49 characters.
const std::string all_options = "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ";
// The trailing blank belongs to the stored text. The game's line adds " -u" after it, which is why
// the expected lines have two blanks before -u.
const std::string fewest_options = "-e -f ";
const std::string long_path = "C:\\ZANDORIK\\SAVED\\STATISTICS\\ZANDORIK\\PLAYER1.STA";
// 25 characters of options, 49 of path and a blank make 75. This stays under the 110 at which
// stored options are cut, so it must arrive whole.
const std::string longest_options = "-li -n -m -c15 -d15 -y -f" + long_path + " ";

// ---- The game ------------------------------------------------------------------

class ZandorikTest : public TilesetTest {
 protected:
  // Yellow is set here because the colour checks below expect it, as 'E', in the prompt and again
  // after the error message.
  ZandorikTest() {
    install_recorder("zandorik.exe");
    textcolor(yellow);
  }

  // Runs choice "1" with `line` typed at the prompt (nullopt: input has
  // ended before any line) and gives what the game received.
  std::optional<Arguments> start_game(const std::optional<std::string>& line) {
    // An empty string still types Enter, so an empty answer and ended input stay two different
    // cases.
    if (line) fake.keys.type(*line + "\r");
    zandorik();
    return recorded_arguments("zandorik.exe");
  }
};

// The game gets its whole command line as a single argument, blanks included, so one string per
// case is enough to compare.
struct GameCase {
  const char* what;
  std::string config;
  std::optional<std::string> typed;
  std::string command_line;
};

TEST_F(ZandorikTest, GivesTheGameTheStoredOptionsAndTheTypedTileSet) {
  // The typed name is cut to 12 characters, leading blanks counted: "  Swamp.til x" keeps its two
  // blanks and loses the x. Stored options are cut to 110, so the longest line is 110 + 3 for "
  // -u" + 12 = 125. The case with a zero byte gives its length, 7, because a plain literal would
  // end at the zero.
  const std::vector<GameCase> cases = {
      {"all options", all_options, "CASTLE.TIL", all_options + " -uCASTLE.TIL"},
      {"fewest options", fewest_options, "forest", "-e -f  -uforest"},
      {"empty name", all_options, "", all_options + " -u"},
      {"20-character name", fewest_options, "ABCDEFGHIJKLMNOPQRST", "-e -f  -uABCDEFGHIJKL"},
      {"name as typed", fewest_options, "  Swamp.til x", "-e -f  -u  Swamp.til "},
      {"empty configuration", "", "CASTLE.TIL", " -uCASTLE.TIL"},
      {"longest options", longest_options, "DUNGEON1.TIL", longest_options + " -uDUNGEON1.TIL"},
      // With the blank before it, the command line is then DOS's 126 at most.
      {"a megabyte of options", std::string(1 << 20, 'o'), "ABCDEFGHIJKLM",
       std::string(110, 'o') + " -uABCDEFGHIJKL"},
      {"carriage returns dropped", "-e \r\n-fX\r ", "A", "-e \n-fX  -uA"},
      {"Ctrl-Z ends the options", "-e -f \x1a-n ", "A", "-e -f  -uA"},
      {"a zero byte ends the options", std::string("-e \0-n ", 7), "A", "-e  -uA"},
      {"nothing but zero bytes", std::string(1000, '\0'), "A", " -uA"},
      {"nothing but carriage returns", std::string(1000, '\r'), "A", " -uA"},
      // Last: once input has ended it stays ended.
      {"input ended", fewest_options, std::nullopt, "-e -f  -u"},
  };
  for (const GameCase& c : cases) {
    SCOPED_TRACE(c.what);
    directory.write(config_file_name, c.config);
    // Without this a game that failed to start would pass on the arguments left by the case
    // before.
    fs::remove(directory.path() / "zandorik.exe.args");
    EXPECT_EQ(start_game(c.typed), Arguments{c.command_line});
    EXPECT_FALSE(paramfile.is_open()) << "the stream is closed after the game";
  }
  // One loan of the terminal and one return per case: a start that kept the terminal would show up
  // as a difference here.
  EXPECT_EQ(display.hand_overs, static_cast<int>(cases.size()));
  EXPECT_EQ(display.take_backs, static_cast<int>(cases.size()));
}

TEST_F(ZandorikTest, ShowsTheTileSetsAndAsksForOne) {
  directory.write(config_file_name, fewest_options);
  directory.write("CASTLE.TIL", "");
  directory.write("HARBOR.TIL", "");
  fake.screen().write_text("the menu");
  start_game("HARBOR.TIL");

  const Screen& asking = display.pictures.front();
  EXPECT_EQ(text_from(asking, 1, 1), blanks(29) + "Select a tile set");
  EXPECT_EQ(text_from(asking, 1, 2), blanks(29) + "->");
  // The arrow stands in columns 30 and 31 with a blank after it, so typing begins in column 33.
  EXPECT_EQ(asking.cursor_column(), 33);
  EXPECT_EQ(asking.cursor_row(), 2);
  EXPECT_TRUE(asking.cursor_visible());
  EXPECT_EQ(text_from(asking, 1, 3), "");
  // The listing keeps directory order, which need not be the order the files were made in, so the
  // names are sorted before comparing.
  std::vector<std::string> names = {asking.text_at(5, 4, 10), asking.text_at(5, 5, 10)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CASTLE.TIL", "HARBOR.TIL"}));
  // Strings count from 0 and columns from 1: offset 29 is column 30, where the 17 characters of
  // the title begin.
  EXPECT_EQ(asking.row_foregrounds(1).substr(29, 17), std::string(17, 'E'));

  // The game starts over the selection with the typed name on it.
  EXPECT_EQ(text_from(display.last(), 30, 2), "-> HARBOR.TIL");
}

TEST_F(ZandorikTest, PassesTypedTextOnAsItsOwnCharacters) {
  directory.write(config_file_name, fewest_options);
  // Each text is shorter than 12 characters, so the cut for the name cannot hide a character that
  // was changed or lost.
  for (const std::string typed : {"a;rm -rf x", "$(touch y)", "`touch y`", "x\" 'y"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(start_game(typed), Arguments{"-e -f  -u" + typed});
  }
  // A shell that ran either touch would have left this file behind.
  EXPECT_FALSE(fs::exists(directory.path() / "y"));
}

TEST_F(ZandorikTest, WithoutAConfigurationFileExplainsOverTheMenuAndStartsNothing) {
  struct MissingCase {
    const char* what;
    void (*make)(const fs::path& name);
  };
  // Existing is not enough: the name must be an ordinary file. The pipe has no writer, so a plain
  // blocking open for reading would hang the test.
  const std::vector<MissingCase> cases = {
      {"no file", [](const fs::path&) {}},
      {"a directory", [](const fs::path& name) { fs::create_directory(name); }},
      {"a pipe", [](const fs::path& name) { mkfifo(name.c_str(), 0600); }},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(directory.path() / config_file_name);
    c.make(directory.path() / config_file_name);
    // Emptied for each case, so that front() below is this case's picture and the sleep counted is
    // its own.
    clock.pictures.clear();
    clock.sleeps.clear();
    fake.keys.type("1X");
    menu();

    // One pause of five seconds is expected, during which the message can be read. ASSERT leaves
    // the test if it did not happen, before its picture is looked at.
    ASSERT_EQ(clock.sleeps, std::vector<unsigned>{5});
    const Screen& s = clock.pictures.front();
    EXPECT_EQ(s.text_at(20, 7, 37), "1 - Select Tile Set and Load Zandorik") << "the menu stays";
    EXPECT_EQ(s.text_at(19, 21, 35), "ERROR: Cannot Find ZKMENU.CFG File ");
    EXPECT_EQ(s.row_foregrounds(21).substr(18, 34), std::string(34, 'C'));
    EXPECT_EQ(text_from(s, 1, 22), blanks(8) + "Select 5 - Change Parameters to Create ZKMENU.CFG File");
    // Three colour runs cover the 54 characters: "Select " is 7 in colour C, "5 - Change
    // Parameters" 21 in yellow, and the rest 26 in C again.
    EXPECT_EQ(s.row_foregrounds(22).substr(8, 54),
              std::string(7, 'C') + std::string(21, 'E') + std::string(26, 'C'));
    // The message changes the text colour and has to put the menu's back.
    EXPECT_EQ(s.foreground(), yellow);
    EXPECT_FALSE(recorded_arguments("zandorik.exe"));
    EXPECT_FALSE(paramfile.is_open());
  }
}

// The menu comes back whatever became of the game.
TEST_F(ZandorikTest, ComesBackWhenTheGameCannotRunOrCrashes) {
  directory.write(config_file_name, fewest_options);
  struct BadGame {
    const char* what;
    void (*make)(const fs::path& file);
  };
  const std::vector<BadGame> cases = {
      {"missing", [](const fs::path&) {}},
      {"not executable",
       [](const fs::path& file) {
         // A script that would run if it were allowed to, so the missing execute permission is
         // what stops it.
         std::ofstream(file) << "#!/bin/sh\n";
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a directory", [](const fs::path& file) { fs::create_directory(file); }},
      {"not a program",
       [](const fs::path& file) {
         // Execute permission is given, but the contents are neither a Linux binary nor a script
         // with a #! line.
         std::ofstream(file) << "MZ\x90\x00 this is a DOS program";
         fs::permissions(file, fs::perms::owner_all);
       }},
      {"crashing",
       [](const fs::path& file) {
         // The shell kills itself, so this game does start and then ends by a signal instead of an
         // exit code.
         std::ofstream(file) << "#!/bin/sh\nkill -SEGV $$\n";
         fs::permissions(file, fs::perms::owner_all);
       }},
  };
  for (const BadGame& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all, because the entry may be a directory; in the first pass it takes away the
    // recorder the constructor installed.
    fs::remove_all(directory.path() / "zandorik.exe");
    c.make(directory.path() / "zandorik.exe");
    fake.keys.type("CASTLE.TIL\r");
    EXPECT_EQ(zandorik(), 0);
    EXPECT_FALSE(paramfile.is_open());
    // Compared with each other and not with a number, since a program that is missing never gets
    // the terminal at all.
    EXPECT_EQ(display.hand_overs, display.take_backs);
    EXPECT_EQ(fake.keys.pending(), 0u);
  }
}

// ---- The editor -------------------------------------------------------------------

TEST_F(TilesetTest, TheEditorStartsWithNothingAskedOrShown) {
  install_recorder("vindrel.exe");
  fake.screen().write_text("the menu");
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(fake.screen().row_text(row));

  start_editor();

  // An empty list means the editor ran without arguments; had it not run, there would be no list
  // to compare.
  EXPECT_EQ(recorded_arguments("vindrel.exe"), Arguments{});
  EXPECT_EQ(display.hand_overs, 1);
  EXPECT_EQ(display.take_backs, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fake.screen().row_text(row), before[static_cast<std::size_t>(row - 1)]);
  EXPECT_EQ(text_from(display.last(), 1, 1), "the menu") << "the editor starts over the menu";
  // "the menu" is 8 characters, so the cursor is back in column 9, where it stood before the
  // editor.
  EXPECT_EQ(fake.screen().cursor_column(), 9);
}

TEST_F(TilesetTest, AMissingEditorIsNotReported) {
  fake.screen().write_text("the menu");
  // The result is 0 and the screen stays as it was, so a caller cannot tell a missing editor from
  // one that ended normally.
  EXPECT_EQ(start_editor(), 0);
  EXPECT_EQ(text_from(fake.screen(), 1, 1), "the menu");
  EXPECT_EQ(display.hand_overs, 0);
}

// ---- The statistics generator -------------------------------------------------------

class KalvimoTest : public TilesetTest {
 protected:
  // No recorder is installed here, so a test that wants the generator to run must install it; the
  // others see it missing.
  KalvimoTest() { textcolor(yellow); }

  // Runs choice "4" with `line` typed (nullopt: input has ended) and a
  // key for the wait afterwards.
  void run(const std::optional<std::string>& line) {
    if (line) fake.keys.type(*line + "\r");
    // Queued ahead because kalvimo() waits for a key before it returns, even when the generator is
    // missing.
    fake.keys.type(" ");
    kalvimo();
  }
};

TEST_F(KalvimoTest, AsksForTheStatisticsFileWithItsOwnExample) {
  fake.screen().write_text("the menu");
  run("C:\\STATS");
  const Screen& asking = display.pictures.front();
  EXPECT_EQ(text_from(asking, 1, 1), "What is the drive:path\\filename of your statistics file?");
  EXPECT_EQ(text_from(asking, 1, 2), "(i.e. C:\\ZANDORIK\\ZANSTATS)");
  EXPECT_EQ(text_from(asking, 1, 3), "->");
  EXPECT_EQ(asking.cursor_column(), 4);
  EXPECT_EQ(asking.cursor_row(), 3);
  EXPECT_EQ(asking.row_foregrounds(1).substr(0, 56), std::string(56, 'E'));
}

// Empty arguments mean that the generator is started with none, not with one empty string.
struct PathCase {
  const char* what;
  std::optional<std::string> typed;
  Arguments arguments;
};

TEST_F(KalvimoTest, GivesTheGeneratorTheFirstWordOfTheAnswer) {
  install_recorder("kalvimo.exe");
  // Longer than the 49 characters the answer has room for: 60 go in and 49 come out.
  const std::string long_word(60, 'p');
  const std::vector<PathCase> cases = {
      {"a path", "C:\\ZANDORIK\\ZANSTATS", {"C:\\ZANDORIK\\ZANSTATS"}},
      {"leading blanks and several words", "   D:\\GAMES\\STATS.DAT  and more", {"D:\\GAMES\\STATS.DAT"}},
      {"a tab before it", "\tstats", {"stats"}},
      {"lower case", "c:\\zandorik\\zanstats", {"c:\\zandorik\\zanstats"}},
      {"49 characters", long_path, {long_path}},
      {"longer than the answer's room", long_word, {long_word.substr(0, 49)}},
      {"shell characters", "$(touch${IFS}y);x", {"$(touch${IFS}y);x"}},
      {"empty", "", {}},
      {"only blanks", "    ", {}},
      {"input ended", std::nullopt, {}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(directory.path() / "kalvimo.exe.args");
    run(c.typed);
    EXPECT_EQ(recorded_arguments("kalvimo.exe"), c.arguments);
  }
  // "$(touch${IFS}y);x" has no blank, so it passes whole as the first word; a shell would have
  // turned ${IFS} into one and made this file.
  EXPECT_FALSE(fs::exists(directory.path() / "y"));
}

TEST_F(KalvimoTest, WaitsForAKeyUnderWhatTheGeneratorLeft) {
  install_recorder("kalvimo.exe");
  fake.keys.type("STATS\r");
  // One press delivers two codes. The wait has to take both, or the scan code would be left over
  // and read by the menu as a key of its own.
  fake.keys.press_special(68);  // F10: 0, then its scan code
  fake.keys.type("2");
  kalvimo();

  // The console's cursor stands where the generator left it; here, with
  // no real terminal, that is where the cleared screen put it.
  const Screen& waiting = display.last();
  EXPECT_EQ(text_from(waiting, 1, 1), "Press any key to continue...");
  EXPECT_EQ(text_from(waiting, 1, 2), "");
  // The message is 28 characters long and the cursor waits right after it.
  EXPECT_EQ(waiting.cursor_column(), 29);
  EXPECT_EQ(display.hand_overs, 1);
  // One press of F10 ended the wait; "2" is left for the menu.
  EXPECT_EQ(fake.keys.pending(), 1u);
}

TEST_F(KalvimoTest, AMissingGeneratorStillEndsInTheKeyWait) {
  run("STATS");
  EXPECT_EQ(text_from(fake.screen(), 1, 1), "Press any key to continue...");
  EXPECT_EQ(text_from(fake.screen(), 1, 3), "");
  EXPECT_EQ(display.hand_overs, 0);
  EXPECT_TRUE(fake.keys.empty());
}

// ---- Characters handed to the programs --------------------------------------------
//
// The menu keeps text in code page 437, as typed (the keyboard delivers
// "ü" as 0x81) and as zkmenu.cfg holds it; a Linux program gets its
// arguments in the locale's character set.

// What spawnl was asked to run, caught at the seam instead of being started.
struct Started {
  std::string path;
  Arguments argv;
};
// catch_start is a plain function with no object to write to, so the starts it catches are kept
// here. They outlast a test, hence the clearing in the fixture and before each case.
std::vector<Started> started;

// Answers 0, as a program that ran and ended well would, so the caller carries on as usual.
int catch_start(const std::string& path, const std::vector<std::string>& argv) {
  started.push_back({path, argv});
  return 0;
}

class CharactersTest : public TilesetTest {
 protected:
  CharactersTest() {
    started.clear();
    textcolor(yellow);
    for (const char* program : {"zandorik.exe", "kalvimo.exe"}) {
      write_program(program, "#!/bin/sh\nexit 0\n");
    }
  }
  // Runs even when an ASSERT has left the test early, so later tests get the real runner back.
  ~CharactersTest() override { set_program_runner(previous_runner_); }

  // To be called once in a test: a second call would store catch_start as the previous runner, and
  // the destructor would then leave it in place.
  void catch_starts() { previous_runner_ = set_program_runner(catch_start); }

  // Starts as the current runner, so the destructor changes nothing in a test that never calls
  // catch_starts.
  ProgramRunner previous_runner_ = program_runner();
};

struct ArgumentCase {
  const char* what;
  bool utf8_locale;
  std::string config;  // zkmenu.cfg, in the PC's bytes
  std::string typed;   // the codes the keyboard delivered
  Arguments game;      // what the game gets after argument 0
  Arguments generator; // what the statistics generator gets
};

TEST_F(CharactersTest, NativeProgramsGetTheirArgumentsInTheLocalesCharacterSet) {
  // Cutting comes before converting: "/home/j\x81rgen/stats" is cut to 12 of the PC's codes,
  // ending at the n, and becomes 13 bytes when 0x81 turns into two. A cut made after the
  // conversion would lose the n.
  const std::vector<ArgumentCase> cases = {
      {"UTF-8: typed name, path and stored options", true, "-fC:\\J\x9aRGEN ",
       "/home/j\x81rgen/stats",
       {"-fC:\\J\xC3\x9CRGEN  -u/home/j\xC3\xBCrgen"}, {"/home/j\xC3\xBCrgen/stats"}},
      {"UTF-8: the house glyph and box drawing", true, "-f\xC9 ", "\x7f\xCD",
       {"-f\xE2\x95\x94  -u\xE2\x8C\x82\xE2\x95\x90"}, {"\xE2\x8C\x82\xE2\x95\x90"}},
      {"UTF-8: a tab stays a tab", true, "-e ", "a\tb",
       {"-e  -ua\tb"}, {"a"}},
      {"C locale: as they stand", false, "-fC:\\J\x9aRGEN ", "/home/j\x81rgen/stats",
       {"-fC:\\J\x9aRGEN  -u/home/j\x81rgen"}, {"/home/j\x81rgen/stats"}},
  };
  catch_starts();
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Held for one pass of the loop, so that the C locale case does not run in the UTF-8 locale of
    // the one before.
    std::optional<testing::Utf8Locale> utf8;
    if (c.utf8_locale) {
      utf8.emplace();
      ASSERT_TRUE(utf8->active());
    }
    started.clear();
    directory.write(config_file_name, c.config);
    fake.keys.type(c.typed + "\r");
    zandorik();
    // The blank after Enter answers the key wait that follows the generator.
    fake.keys.type(c.typed + "\r ");
    kalvimo();
    // The lines below index both starts, the game's first, so the test must stop here if one is
    // missing.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].path, "./zandorik.exe");
    // Argument 0 is left out; the table lists what comes after it.
    EXPECT_EQ(Arguments(started[0].argv.begin() + 1, started[0].argv.end()), c.game);
    EXPECT_EQ(started[1].path, "./kalvimo.exe");
    EXPECT_EQ(Arguments(started[1].argv.begin() + 1, started[1].argv.end()), c.generator);
    // zkmenu.cfg is the PC's file still.
    EXPECT_EQ(directory.read(config_file_name), c.config);
  }
  EXPECT_EQ(display.hand_overs, 0) << "nothing was started";
}

// The same through a real start: the bytes the program finds in its argv.
TEST_F(CharactersTest, AStartedProgramReadsUtf8InAUtf8Locale) {
  testing::Utf8Locale utf8;
  ASSERT_TRUE(utf8.active());
  // Replaces the script that does nothing. catch_starts is not called here, so the program really
  // runs and notes the bytes it was given.
  install_recorder("kalvimo.exe");
  fake.keys.type("/home/j\x81rgen/stats\r ");
  kalvimo();
  EXPECT_EQ(recorded_arguments("kalvimo.exe"), Arguments{"/home/j\xC3\xBCrgen/stats"});
}

}  // namespace
}  // namespace zk
