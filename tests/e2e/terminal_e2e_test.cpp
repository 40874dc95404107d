// The menu on the terminals people have: the built zkmenu under each TERM,
// in a UTF-8 locale and in plain C, read back through the emulator; and
// what the terminal layer promises beyond one frame: a type it cannot
// drive refused, job control, a window too small, the modes a started
// program leaves behind, late answers to the cursor question.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "standin_game.h"
#include "support/latin1_locale.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

namespace fs = std::filesystem;

// The frame's corners and sides as the terminal shows them.
struct FrameGlyphs {
  const char* top_left;
  const char* horizontal;
  const char* top_right;
  const char* vertical;
  const char* bottom_left;
  const char* bottom_right;
};

// Code page 437's double lines as themselves.
constexpr FrameGlyphs double_lines{"╔", "═", "╗", "║", "╚", "╝"};
// The terminal's line-drawing set, which has single lines only.
constexpr FrameGlyphs single_lines{"┌", "─", "┐", "│", "└", "┘"};
// A terminal without a line-drawing set of its own.
constexpr FrameGlyphs plain_lines{"+", "-", "+", "|", "+", "+"};

struct TerminalType {
  const char* name;  // for the test's name
  const char* term;
  const char* lang;
  FrameGlyphs frame;
  bool colours;
  // Writing the window's last cell would scroll it (am without xenl or
  // rmam): that cell is left as the clear made it.
  bool last_cell_left_alone = false;
};

void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.term << " " << type.lang; }

const TerminalType terminal_types[] = {
    {"Xterm256colorUtf8", "xterm-256color", "C.UTF-8", double_lines, true},
    {"Xterm256colorC", "xterm-256color", "C", single_lines, true},
    {"XtermUtf8", "xterm", "C.UTF-8", double_lines, true},
    {"XtermC", "xterm", "C", single_lines, true},
    {"ScreenUtf8", "screen", "C.UTF-8", double_lines, true},
    {"ScreenC", "screen", "C", single_lines, true},
    {"Tmux256colorUtf8", "tmux-256color", "C.UTF-8", double_lines, true},
    {"Tmux256colorC", "tmux-256color", "C", single_lines, true},
    {"LinuxUtf8", "linux", "C.UTF-8", double_lines, true},
    {"LinuxC", "linux", "C", single_lines, true},
    {"Vt100Utf8", "vt100", "C.UTF-8", double_lines, false},
    {"Vt100C", "vt100", "C", single_lines, false},
    {"Vt220Utf8", "vt220", "C.UTF-8", double_lines, false},
    {"Vt220C", "vt220", "C", single_lines, false},
    {"AnsiUtf8", "ansi", "C.UTF-8", double_lines, true, true},
    {"AnsiC", "ansi", "C", plain_lines, true, true},
};

// A game directory with a configuration and the three stand-ins.
class TerminalE2E : public StandInGame {
 protected:
  TerminalE2E() : StandInGame(minimal_configuration) {}

  Terminal start(Options options = {}) {
    Terminal term = start_zkmenu(game, std::move(options));
    EXPECT_TRUE(wait_for_menu(term));
    return term;
  }

  // The stand-in written by the test marks that it ran.
  ::testing::AssertionResult program_ran(Terminal& term) {
    return term.wait_for([this] { return game.exists("ran"); }, "the started program");
  }
};

// Every glyph of the frame where it belongs, in Light Magenta (bright
// through bold on eight colours; bold alone without colours).
::testing::AssertionResult frame_stands(const Terminal& term, const FrameGlyphs& glyphs, bool colours) {
  std::ostringstream wrong;
  auto expect = [&](int column, int row, const char* glyph) {
    Cell cell = term.cell(column, row);
    if (cell.text != glyph) wrong << " (" << column << ", " << row << ") \"" << cell.text << "\" not \"" << glyph << "\";";
    bool magenta = colours ? cell.bright_fg() == dos::light_magenta : cell.bold;
    if (!magenta) wrong << " (" << column << ", " << row << ") not light magenta;";
  };
  expect(18, 5, glyphs.top_left);
  expect(59, 5, glyphs.top_right);
  expect(18, 19, glyphs.bottom_left);
  expect(59, 19, glyphs.bottom_right);
  for (int column = 19; column <= 58; ++column) {
    expect(column, 5, glyphs.horizontal);
    expect(column, 19, glyphs.horizontal);
  }
  for (int row = 6; row <= 18; ++row) {
    expect(18, row, glyphs.vertical);
    expect(59, row, glyphs.vertical);
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the frame:" << wrong.str() << "\n" << term.dump();
}

// The texts at their exact places, Yellow where there are colours.
::testing::AssertionResult texts_stand(const Terminal& term, bool colours) {
  struct Text {
    int column;
    int row;
    std::string text;
  };
  const std::vector<Text> texts = {
      {8, 3, "* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *"},
      {20, 7, "1 - Select Tile Set and Load Zandorik"},
      {20, 9, "2 - List Tile Sets"},
      {20, 11, "3 - Load Vindrel"},
      {20, 13, "4 - Load Kalvimo"},
      {20, 15, "5 - Change Parameters"},
      {20, 17, "X - Exit to DOS"},
      {20, 21, "-> "},
      {67, 24, std::string("ZKMENU v ") + ZK_E2E_VERSION},
  };
  std::ostringstream wrong;
  for (const Text& text : texts) {
    if (term.text_at(text.column, text.row, static_cast<int>(text.text.size())) != text.text) {
      wrong << " no \"" << text.text << "\" at (" << text.column << ", " << text.row << ");";
    }
    Cell first = term.cell(text.column, text.row);
    if (colours ? first.bright_fg() != dos::yellow : !first.bold) {
      wrong << " \"" << text.text << "\" not yellow;";
    }
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the texts:" << wrong.str() << "\n" << term.dump();
}

// The cells of the screen that `wrong` picks out (the bottom-right one
// only where the terminal type writes it): how many, and where the first
// stands.
struct WrongCells {
  int count = 0;
  std::string first;
};

template <typename Predicate>
WrongCells wrong_cells(const Terminal& term, const TerminalType& type, Predicate wrong) {
  WrongCells found;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (type.last_cell_left_alone && column == 80 && row == 25) continue;
      if (wrong(term.cell(column, row)) && found.count++ == 0) {
        found.first = "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
      }
    }
  }
  return found;
}

// Black behind every cell, set as a colour where the terminal has them.
::testing::AssertionResult black_behind_everything(const Terminal& term, const TerminalType& type) {
  WrongCells wrong = wrong_cells(term, type, [&](const Cell& cell) {
    return !(cell.bg == dos::black && (!type.colours || !cell.bg_default));
  });
  if (wrong.count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.count << " cells not on Black, the first at " << wrong.first << "\n"
                                       << term.colour_dump();
}

// Every blank of the menu in its own colours, Yellow on Black, as the
// model holds them: as on the PC, where the cursor takes the colour of the
// cell it stands on. Left in the terminal's default foreground, blanks
// hide the cursor on terminals whose default text is black (urxvt, mlterm).
::testing::AssertionResult blanks_in_their_own_colours(const Terminal& term, const TerminalType& type) {
  if (!type.colours) return ::testing::AssertionSuccess();
  WrongCells wrong = wrong_cells(term, type, [](const Cell& cell) {
    // Yellow, or its base colour on eight colours (a blank shows no bold).
    return cell.text == " " && (cell.fg_default || (cell.fg & 7) != (dos::yellow & 7));
  });
  if (wrong.count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.count << " blanks not in Yellow, the first at " << wrong.first << "\n"
                                       << term.colour_dump();
}

::testing::AssertionResult closing_notice_readable(const Terminal& term) {
  std::ostringstream wrong;
  if (term.text_at(30, 6, 31) != "Thank you for playing ZANDORIK.") wrong << " row 6;";
  if (term.text_at(30, 7, 32) != "Your settings stay in ZKMENU.CFG") wrong << " row 7;";
  if (term.text_at(30, 8, 18) != "for the next game.") wrong << " row 8;";
  // The shell goes on at the start of the line below it.
  if (term.cursor_column() != 1 || term.cursor_row() != 9) wrong << " cursor not at (1, 9);";
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the closing notice:" << wrong.str() << "\n" << term.dump();
}

class FirstFrame : public TerminalE2E, public ::testing::WithParamInterface<TerminalType> {};

TEST_P(FirstFrame, ShowsTheMenuAndLeavesTheTerminalSane) {
  const TerminalType& type = GetParam();
  Terminal term = start(Options{.env = {{"TERM", type.term}, {"LANG", type.lang}}});
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_TRUE(frame_stands(term, type.frame, type.colours));
  EXPECT_TRUE(texts_stand(term, type.colours));
  EXPECT_TRUE(black_behind_everything(term, type));
  EXPECT_TRUE(blanks_in_their_own_colours(term, type));
  EXPECT_EQ(term.cursor_column(), 23);
  EXPECT_EQ(term.cursor_row(), 21);
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(closing_notice_readable(term));
  EXPECT_TRUE(term.modes_restored());
  EXPECT_TRUE(term.modes_sane());
}

INSTANTIATE_TEST_SUITE_P(Terminals, FirstFrame, ::testing::ValuesIn(terminal_types), zk::testing::by_name<TerminalType>);

// TERM=xterm gives eight colours, yet xterm, mlterm and most terminals that
// call themselves xterm have sixteen: asked, a terminal that tells its
// sixteenth colour gets the bright ones as colours of their own (its bright
// backgrounds are then bright too), and one that does not, bold.
struct SixteenColours {
  const char* name;
  const char* term;
  bool tells_palette;
  int questions;      // for a colour of the palette
  bool bright_as_colours;
};

void PrintTo(const SixteenColours& c, std::ostream* out) { *out << c.name; }

class AskedForSixteenColours : public TerminalE2E, public ::testing::WithParamInterface<SixteenColours> {};

TEST_P(AskedForSixteenColours, TheBrightColoursAreColoursWhereTheTerminalSaysItHasThem) {
  const SixteenColours& c = GetParam();
  Terminal term = start(Options{.env = {{"TERM", c.term}}, .tells_palette = c.tells_palette});
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_EQ(term.palette_questions(), c.questions);
  for (auto [column, row, colour] : {std::tuple{8, 3, dos::yellow}, std::tuple{18, 5, dos::light_magenta}}) {
    Cell cell = term.cell(column, row);
    EXPECT_EQ(cell.bright_fg(), colour) << term.colour_dump();
    EXPECT_EQ(cell.fg, c.bright_as_colours ? colour : colour - 8) << term.colour_dump();
    EXPECT_EQ(cell.bold, !c.bright_as_colours) << "(" << column << ", " << row << ")";
  }
  EXPECT_TRUE(black_behind_everything(term, terminal_types[2]));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, AskedForSixteenColours,
    ::testing::Values(SixteenColours{"XtermThatTellsItsPalette", "xterm", true, 1, true},
                      SixteenColours{"XtermThatDoesNot", "xterm", false, 1, false},
                      SixteenColours{"Xterm256colorIsNotAsked", "xterm-256color", true, 0, true}),
    zk::testing::by_name<SixteenColours>);

// ---------------------------------------------------------------------------
// What the first frame costs, in one write
// ---------------------------------------------------------------------------

struct FrameBudget {
  const char* name;
  const char* term;
  std::size_t most_bytes;
};

void PrintTo(const FrameBudget& budget, std::ostream* out) { *out << budget.term; }

class FirstFrameBytes : public TerminalE2E, public ::testing::WithParamInterface<FrameBudget> {};

// xterm clears in the background colour; screen and tmux do not, and
// their black blanks are written one by one: at most 0.6 of whiptail's
// 4127 bytes for its menu there.
TEST_P(FirstFrameBytes, StayWithinTheirBudget) {
  Terminal term = start(Options{.env = {{"TERM", GetParam().term}}});
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_LE(term.bytes_received(), GetParam().most_bytes) << ::testing::PrintToString(term.output_since(0));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

const FrameBudget frame_budgets[] = {
    {"Xterm256color", "xterm-256color", 922},
    {"Screen", "screen", 2476},
    {"Tmux256color", "tmux-256color", 2476},
};

INSTANTIATE_TEST_SUITE_P(Terminals, FirstFrameBytes, ::testing::ValuesIn(frame_budgets), zk::testing::by_name<FrameBudget>);

// ---------------------------------------------------------------------------
// An 8-bit locale
// ---------------------------------------------------------------------------

// A Latin-1 terminal sends "ü" as fc: the menu shows it as it was typed
// (fc again, no "?"), and the statistics generator gets it in Latin-1.
TEST_F(TerminalE2E, AnEightBitLocaleShowsTypedCharactersAndPassesThemOn) {
  const std::optional<fs::path>& locales = zk::testing::latin1_locale_directory();
  if (!locales) GTEST_SKIP() << "no en_US.ISO-8859-1 locale could be made (Debian package locales)";
  game.write_executable("kalvimo.exe", "#!/bin/sh\nprintf '%s' \"$1\" > ran\n");
  Terminal term = start(Options{.env = {{"LANG", zk::testing::latin1_locale_name}, {"LOCPATH", locales->string()}}});
  term.send("4");
  ASSERT_TRUE(term.wait_for_cursor(4, 3));
  std::size_t before = term.mark();
  term.send("J\xFCrgen\r");
  ASSERT_TRUE(program_ran(term));
  std::string echoed = term.output_since(before);
  // Each character is followed by the blank the cursor then stands on,
  // written so that the cursor shows in its colours, and a step back.
  std::string characters = std::regex_replace(echoed, std::regex(" \b"), "");
  EXPECT_NE(characters.find("J\xFCrgen"), std::string::npos) << ::testing::PrintToString(echoed);
  EXPECT_EQ(game.read("ran"), "J\xFCrgen");
  ASSERT_TRUE(term.wait_for([&] { return term.find_text("Press any key to continue...").has_value(); },
                            "the prompt after the generator"));
  term.send(" ");
  ASSERT_TRUE(wait_for_menu(term));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

// ---------------------------------------------------------------------------
// A terminal it cannot drive
// ---------------------------------------------------------------------------

TEST_F(TerminalE2E, ATerminalThatCannotPlaceTheCursorIsRefusedWithOneLine) {
  Terminal term = start_zkmenu(game, Options{.env = {{"TERM", "dumb"}}});
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_EQ(term.output_since(0),
            "zkmenu: the terminal \"dumb\" cannot place the cursor; set TERM to your terminal's type\r\n");
  EXPECT_TRUE(term.modes_restored());
}

// ---------------------------------------------------------------------------
// Job control
// ---------------------------------------------------------------------------

TEST_F(TerminalE2E, AStopGivesTheTerminalBackAndTheMenuComesBackWhole) {
  Terminal term = start();
  term.send_signal(SIGTSTP);
  ASSERT_TRUE(term.wait_for_stop());
  term.pump();
  EXPECT_TRUE(term.modes_restored()) << "the shell gets its terminal as it was";
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_GT(term.cursor_row(), 24) << "the shell's lines come below the screen\n" << term.dump();
  term.feed("\033[2J\033[Hshell was here");

  term.send_signal(SIGCONT);
  ASSERT_TRUE(wait_for_menu(term));
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_FALSE(term.find_text("shell was here")) << term.dump();
  EXPECT_TRUE(frame_stands(term, double_lines, true));
  EXPECT_TRUE(texts_stand(term, true));
  EXPECT_EQ(term.modes().c_lflag & (ICANON | ECHO), 0u) << "raw and silent again";
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(closing_notice_readable(term));
}

// The terminal is the started program's then: the menu stops and goes on
// without a byte.
TEST_F(TerminalE2E, AStopWhileAProgramRunsLeavesTheTerminalToIt) {
  game.write_executable("vindrel.exe",
                        "#!/bin/sh\n: > running\nwhile [ ! -e go ]; do sleep 0.02; done\n: > ran\n");
  Terminal term = start();
  term.send("3");
  ASSERT_TRUE(term.wait_for([&] { return game.exists("running"); }, "the started program"));
  ASSERT_TRUE(term.wait_for_quiet());
  std::size_t before = term.mark();
  termios program_modes = term.modes();
  term.send_signal(SIGTSTP);
  ASSERT_TRUE(term.wait_for_stop());
  term.pump();
  EXPECT_EQ(term.bytes_since(before), 0u) << ::testing::PrintToString(term.output_since(before));
  EXPECT_EQ(term.modes().c_lflag, program_modes.c_lflag);
  term.send_signal(SIGCONT);
  game.write("go", "");
  ASSERT_TRUE(program_ran(term));
  ASSERT_TRUE(wait_for_menu(term));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(closing_notice_readable(term));
}

// ---------------------------------------------------------------------------
// A window too small
// ---------------------------------------------------------------------------

TEST_F(TerminalE2E, ASmallWindowHoldsTheMenuAndKeysTypedMeanwhileCountForNothing) {
  Terminal term = start();
  term.resize(60, 20);
  ASSERT_TRUE(term.wait_for_text(1, 1, "zkmenu needs a window of at least 80x25;"));
  term.send("3");
  term.send("x");
  ASSERT_TRUE(term.wait_for_quiet(500ms));
  EXPECT_TRUE(term.running()) << "\"x\" left the menu behind the notice";
  EXPECT_FALSE(term.find_text("VINDREL")) << "\"3\" started the editor behind the notice\n" << term.dump();

  term.resize(80, 25);
  ASSERT_TRUE(wait_for_menu(term));
  ASSERT_TRUE(term.wait_for_quiet(500ms));
  EXPECT_FALSE(term.find_text("VINDREL")) << term.dump();
  EXPECT_EQ(term.text_at(23, 21, 14), std::string(14, ' ')) << "no key reached the menu";
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

// ---------------------------------------------------------------------------
// What a started program leaves behind
// ---------------------------------------------------------------------------

struct LeftBehind {
  const char* name;
  const char* printed;  // what the program sends before it ends (printf)
};


// On xterm, and on screen, whose terminfo draws lines by shifting out.
struct LeftBehindOn {
  LeftBehind left;
  const char* term;
  const char* term_name;  // for the test's name
};

void PrintTo(const LeftBehindOn& left, std::ostream* out) { *out << left.left.name << " on " << left.term; }

class ModesLeftByAProgram : public TerminalE2E, public ::testing::WithParamInterface<LeftBehindOn> {};

TEST_P(ModesLeftByAProgram, AreUndoneForTheMenuAndAtTheEnd) {
  const LeftBehind& left = GetParam().left;
  const char* term_name = GetParam().term;
  game.write_executable("vindrel.exe", std::string("#!/bin/sh\nprintf '") + left.printed + "'\n: > ran\n");
  Terminal term = start(Options{.env = {{"TERM", term_name}}});
  term.send("3");
  ASSERT_TRUE(program_ran(term));
  ASSERT_TRUE(wait_for_menu(term, 10000ms));
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_TRUE(frame_stands(term, double_lines, true));
  EXPECT_TRUE(texts_stand(term, true));
  EXPECT_FALSE(term.alternate_screen());
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(closing_notice_readable(term));
  EXPECT_TRUE(term.modes_sane());
}

const LeftBehind left_behind[] = {
    {"AlternateScreen", "\\033[?1049h\\033[2Jon the other screen"},
    {"OldAlternateScreen", "\\033[?47h"},
    {"MouseReports", "\\033[?1000h\\033[?1002h\\033[?1006h"},
    {"OriginModeInARegion", "\\033[5;20r\\033[?6h"},
    {"ScrollRegion", "\\033[3;12r"},
    {"LineDrawingInG0", "\\033(0"},
    {"ShiftedOut", "\\033)0\\016"},
    {"AutowrapOff", "\\033[?7l"},
    {"ApplicationKeys", "\\033[?1h\\033="},
    {"BracketedPaste", "\\033[?2004h"},
    {"FocusReports", "\\033[?1004h"},
    {"InsertMode", "\\033[4h"},
    {"LineDrawingInG2AndG3ShiftedIn", "\\033*0\\033+0\\033n"},
    {"LineDrawingInG1ShiftedInAsGr", "\\033)0\\033~"},
    {"HiddenCursorAndColours", "\\033[?25l\\033[1;5;41;32m"},
};

std::vector<LeftBehindOn> left_behind_on_each_terminal() {
  std::vector<LeftBehindOn> cases;
  for (const LeftBehind& left : left_behind) {
    cases.push_back({left, "xterm-256color", "Xterm"});
    cases.push_back({left, "screen", "Screen"});
  }
  return cases;
}

std::string left_behind_name(const ::testing::TestParamInfo<LeftBehindOn>& left) {
  return std::string(left.param.left.name) + "On" + left.param.term_name;
}

INSTANTIATE_TEST_SUITE_P(Modes, ModesLeftByAProgram, ::testing::ValuesIn(left_behind_on_each_terminal()),
                         left_behind_name);

// ---------------------------------------------------------------------------
// The cursor question
// ---------------------------------------------------------------------------

TEST_F(TerminalE2E, OnlyTheStatisticsGeneratorIsFollowedByTheCursorQuestion) {
  game.write_executable("vindrel.exe", "#!/bin/sh\n: > ran\n");
  Terminal term = start();
  std::size_t before = term.mark();
  term.send("3");
  ASSERT_TRUE(program_ran(term));
  ASSERT_TRUE(wait_for_menu(term));
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_EQ(term.output_since(before).find("\033[6n"), std::string::npos);

  term.send("4");
  ASSERT_TRUE(term.wait_for_cursor(4, 3));
  before = term.mark();
  term.send("STATS\r");
  ASSERT_TRUE(term.wait_for([&] { return term.find_text("Press any key to continue...").has_value(); },
                            "the prompt after the generator"));
  EXPECT_NE(term.output_since(before).find("\033[6n"), std::string::npos);
  term.send(" ");
  ASSERT_TRUE(wait_for_menu(term));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

// The emulator's answer held back until after the menu gave up on it.
Terminal answered_late(GameDirectory& game) {
  Terminal term = start_zkmenu(game);
  EXPECT_TRUE(wait_for_menu(term));
  term.hold_answers();
  term.send("4");
  EXPECT_TRUE(term.wait_for_cursor(4, 3));
  term.send("STATS\r");
  EXPECT_TRUE(term.wait_for([&] { return term.find_text("Press any key to continue...").has_value(); },
                            "the prompt after the generator"));
  return term;
}

TEST_F(TerminalE2E, ALateAnswerDoesNotEndTheKeyWait) {
  Terminal term = answered_late(game);
  term.release_answers();
  ASSERT_TRUE(term.wait_for_quiet(500ms));
  EXPECT_TRUE(term.find_text("Press any key to continue...")) << "the answer read as a key\n" << term.dump();
  term.send(" ");
  ASSERT_TRUE(wait_for_menu(term));
  ASSERT_TRUE(term.wait_for_quiet(300ms));
  EXPECT_FALSE(term.find_text("Invalid Choice")) << term.dump();
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(TerminalE2E, AnAnswerThatComesAtTheMenuIsNoChoice) {
  Terminal term = answered_late(game);
  term.send(" ");
  ASSERT_TRUE(wait_for_menu(term));
  term.release_answers();
  ASSERT_TRUE(term.wait_for_quiet(500ms));
  EXPECT_FALSE(term.find_text("Invalid Choice")) << term.dump();
  EXPECT_TRUE(wait_for_menu(term));
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

}  // namespace
}  // namespace zk::e2e
