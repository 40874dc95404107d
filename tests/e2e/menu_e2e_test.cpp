// The master menu as a user sees it: the built zkmenu in an 80x25 xterm,
// read back cell by cell.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_names.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Spaced out like this it is 61 characters, which is why the tests read it back with a length of
// 61 from column 8, ending at column 68.
const std::string title = "* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *";
const std::string blank_message(14, ' ');

// ---------------------------------------------------------------------------
// The menu screen as it should stand, cell by cell
// ---------------------------------------------------------------------------

// What each cell should show, and in which foreground when it is not blank
// (a blank's foreground cannot be seen). Every background is Black.
class ExpectedScreen {
 public:
  // Starts as 2000 blank cells. The yellow given to every cell counts only where a glyph is put
  // later, since shows() skips the foreground of cells expected blank.
  ExpectedScreen() : glyphs_(80 * 25, " "), colours_(80 * 25, dos::yellow) {}

  // Gives each byte of the text a cell of its own, so the text must be plain ASCII. A box-drawing
  // character is three bytes in UTF-8 and would be spread over three cells; those go through
  // put_glyph().
  void put(int column, int row, std::string_view ascii, int colour = dos::yellow) {
    for (char letter : ascii) put_glyph(column++, row, std::string(1, letter), colour);
  }
  void put_glyph(int column, int row, const std::string& glyph, int colour) {
    glyphs_[index(column, row)] = glyph;
    colours_[index(column, row)] = colour;
  }
  const std::string& glyph(int column, int row) const { return glyphs_[index(column, row)]; }
  int colour(int column, int row) const { return colours_[index(column, row)]; }
  std::string row_text(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += glyph(column, row);
    return text;
  }

 private:
  // Columns and rows count from 1, as on the terminal: (67, 24) becomes 23 * 80 + 66 = 1906. There
  // is no range check, so column 81 would land on column 1 of the next row, and a text that is too
  // long runs on there.
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * 80 + (column - 1));
  }
  // Strings rather than chars, because a cell may hold a character of several UTF-8 bytes. Both
  // vectors share the same index().
  std::vector<std::string> glyphs_;
  std::vector<int> colours_;
};

// Builds the whole screen from fixed positions. The version mark is passed in because it differs
// from build to build; the callers read it from the terminal itself, so its text has to be checked
// separately by version_mark_in_place().
ExpectedScreen menu_screen(std::string_view version_mark) {
  ExpectedScreen screen;
  screen.put(67, 24, version_mark);
  screen.put(8, 3, title);
  screen.put(20, 7, "1 - Select Tile Set and Load Zandorik");
  screen.put(20, 9, "2 - List Tile Sets");
  screen.put(20, 11, "3 - Load Vindrel");
  screen.put(20, 13, "4 - Load Kalvimo");
  screen.put(20, 15, "5 - Change Parameters");
  screen.put(20, 17, "X - Exit to DOS");
  // The edges leave out the corners: columns 19-58 lie between the corners at 18 and 59, and rows
  // 6-18 between those at 5 and 19.
  for (int column = 19; column <= 58; ++column) {
    screen.put_glyph(column, 5, "═", dos::light_magenta);
    screen.put_glyph(column, 19, "═", dos::light_magenta);
  }
  for (int row = 6; row <= 18; ++row) {
    screen.put_glyph(18, row, "║", dos::light_magenta);
    screen.put_glyph(59, row, "║", dos::light_magenta);
  }
  screen.put_glyph(18, 5, "╔", dos::light_magenta);
  screen.put_glyph(59, 5, "╗", dos::light_magenta);
  screen.put_glyph(18, 19, "╚", dos::light_magenta);
  screen.put_glyph(59, 19, "╝", dos::light_magenta);
  // The prompt takes columns 20-22, trailing blank included, so column 23 is where the tests look
  // for "Invalid Choice".
  screen.put(20, 21, "-> ");
  return screen;
}

// Every cell of the top-left 80x25 against the expected screen: glyph,
// foreground of what is not blank, Black behind everything. `glyph_ok`
// lets a test accept other glyphs where the terminal cannot show ours.
::testing::AssertionResult shows(
    const Terminal& term, const ExpectedScreen& expected,
    const std::function<bool(const std::string& expected, const std::string& shown)>& glyph_ok =
        [](const std::string& want, const std::string& shown) { return want == shown; }) {
  std::ostringstream wrong;
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      Cell shown = term.cell(column, row);
      const std::string& want = expected.glyph(column, row);
      std::ostringstream problem;
      // Only the glyph comparison can be replaced by the caller; the colour checks below hold for
      // every test.
      if (!glyph_ok(want, shown.text)) {
        problem << " glyph \"" << shown.text << "\" not \"" << want << "\"";
      }
      // The test is on the wanted glyph, not the shown one. A stray character where a blank
      // belongs is therefore reported by its glyph alone, without a colour complaint.
      if (want != " " && shown.fg != expected.colour(column, row)) {
        problem << " fg " << shown.fg << " not " << expected.colour(column, row);
      }
      // Checked for blanks too, since a background shows even where there is no character.
      if (shown.bg != dos::black) problem << " bg " << shown.bg << " not 0";
      if (problem.str().empty()) continue;
      // Counting goes on past 20 while the listing stops, so the failure gives the true total
      // without up to 2000 lines of detail.
      if (++count <= 20) wrong << "  (" << column << ", " << row << ")" << problem.str() << "\n";
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  std::ostringstream expected_text;
  for (int row = 1; row <= 25; ++row) {
    // Rows 1-9 get an extra blank so that the bars line up with those of the two-digit rows.
    expected_text << (row < 10 ? " " : "") << row << " |" << expected.row_text(row) << "|\n";
  }
  return ::testing::AssertionFailure()
         << count << " cells differ from the menu screen, the first of them:\n"
         << wrong.str() << "expected:\n" << expected_text.str() << "shown:\n"
         << term.dump() << term.colour_dump();
}

// The version mark as shown: 14 characters at columns 67-80 of row 24,
// made from the project's version.
::testing::AssertionResult version_mark_in_place(const Terminal& term) {
  std::string mark = term.text_at(67, 24, 14);
  // Blank end cells would mean a mark shorter than 14 characters or one that is shifted. The
  // version may stand anywhere inside the mark.
  if (term.cell(67, 24).text == " " || term.cell(80, 24).text == " " ||
      mark.find(ZK_E2E_VERSION) == std::string::npos) {
    return ::testing::AssertionFailure()
           << "no 14-character version mark with " << ZK_E2E_VERSION
           << " at columns 67-80 of row 24: \"" << mark << "\"\n" << term.dump();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_the_menu(const Terminal& term) {
  ::testing::AssertionResult mark = version_mark_in_place(term);
  // Has to come first: the next line feeds the mark on the screen into the expected screen, so a
  // wrong mark would match itself there and only its colours would be tested.
  if (!mark) return mark;
  return shows(term, menu_screen(term.text_at(67, 24, 14)));
}

::testing::AssertionResult shows_closing_notice(const Terminal& term) {
  // Problems are gathered rather than returned one by one, so a single failure tells everything
  // that is wrong with the notice.
  std::ostringstream wrong;
  // The notice is expected on rows 6-8 starting exactly at column 30: something in that column and
  // 29 blanks before it. Its wording is not compared.
  for (int row = 6; row <= 8; ++row) {
    if (term.cell(30, row).text == " ") wrong << " nothing at (30, " << row << ");";
    if (term.text_at(1, row, 29) != std::string(29, ' ')) {
      wrong << " text before column 30 on row " << row << ";";
    }
  }
  // These rows held parts of the menu or lie around the notice and must be empty. Rows 10-19, 22
  // and 23 are not looked at.
  for (int row : {1, 2, 3, 4, 5, 9, 20, 21, 24, 25}) {
    if (term.row_text(row) != std::string(80, ' ')) wrong << " row " << row << " not blank;";
  }
  // The first cell of the notice stands for the colours of all of it.
  if (term.cell(30, 6).fg != dos::yellow || term.cell(30, 6).bg != dos::black) {
    wrong << " not Yellow on Black;";
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "closing notice:" << wrong.str() << "\n" << term.dump()
                                       << term.colour_dump();
}

// A program that has left as it should: its last screen readable, the
// terminal as it was before.
void expect_left_cleanly(Terminal& term) {
  // Call this after wait_exit(), when the program has finished writing. EXPECT rather than ASSERT
  // lets all four checks report, whichever of them fails.
  EXPECT_TRUE(shows_closing_notice(term));
  EXPECT_TRUE(term.modes_restored());
  EXPECT_TRUE(term.cursor_visible()) << "the cursor stays hidden after the program";
  EXPECT_FALSE(term.alternate_screen()) << "the terminal is left on its alternate screen";
}

// ---------------------------------------------------------------------------
// Fixture: a configured game directory, zkmenu started in it
// ---------------------------------------------------------------------------

class MenuEndToEnd : public ::testing::Test {
 protected:
  // The configuration must be there before the program starts, or the questionnaire would come in
  // place of the menu. The two tile sets differ in the case of their names.
  MenuEndToEnd() {
    game.write("zkmenu.cfg", minimal_configuration);
    game.write("CASTLE.TIL", "castle");
    game.write("forest.til", "forest");
  }

  // The returned reference stays good until the next start() or the end of the test, since
  // emplace() destroys the terminal held before.
  Terminal& start(Options options = {}) {
    term.emplace(start_zkmenu(game, std::move(options)));
    return *term;
  }
  // ASSERT_TRUE cannot be used in a function that returns a value, so a menu that never appears is
  // recorded as a failure and the test still goes on.
  Terminal& start_at_menu(Options options = {}) {
    Terminal& started = start(std::move(options));
    EXPECT_TRUE(wait_for_menu(started));
    return started;
  }

  // Declared before the terminal on purpose: members are destroyed in reverse order, so the
  // terminal goes first and the directory the program was started in goes last.
  GameDirectory game;
  // Empty until start(), because each test chooses its own options before the program runs.
  std::optional<Terminal> term;
};

TEST_F(MenuEndToEnd, TheMenuStandsAsDrawnOnThePc) {
  Terminal& t = start_at_menu();
  EXPECT_TRUE(shows_the_menu(t));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cell(23, 21).text, " ");
}

TEST_F(MenuEndToEnd, TheMenuComesFirstWhenTheConfigurationIsThere) {
  Terminal& t = start_at_menu();
  // Read once while the menu stands and once after leaving, so that a write at startup can be told
  // from one at exit.
  EXPECT_EQ(game.read("zkmenu.cfg"), std::string(minimal_configuration));
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(game.read("zkmenu.cfg"), std::string(minimal_configuration))
      << "the menu changed the file";
}

// ---------------------------------------------------------------------------
// Keys that are no choice
// ---------------------------------------------------------------------------

struct InvalidKey {
  const char* name;
  // A function rather than a string, because the keys are sent in three ways: as raw bytes, as a
  // named key and with Alt.
  std::function<void(Terminal&)> press;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const InvalidKey& key, std::ostream* out) { *out << key.name; }

// WithParamInterface is added to the fixture instead of using TestWithParam, which would bring in
// ::testing::Test a second time.
class InvalidKeyAtTheMenu : public MenuEndToEnd,
                            public ::testing::WithParamInterface<InvalidKey> {};

TEST_P(InvalidKeyAtTheMenu, ShowsInvalidChoiceInLightRedForTwoSecondsThenTheMenu) {
  Terminal& t = start_at_menu();
  // Output left over from startup must be finished before the clock starts.
  ASSERT_TRUE(t.wait_for_quiet(100ms));
  // Taken before the key is sent, so the measured delay covers the whole way from key to message.
  auto pressed = SteadyClock::now();
  GetParam().press(t);

  // Soon (Esc too: no long escape delay), and once.
  ASSERT_TRUE(t.wait_for_text(23, 21, "Invalid Choice", 1500ms));
  auto shown = SteadyClock::now();
  EXPECT_LT(shown - pressed, 1000ms) << "the message came late";
  // "Invalid Choice" is 14 characters, columns 23-36. The blank at column 30 must carry the colour
  // as well.
  for (int column = 23; column <= 36; ++column) {
    EXPECT_EQ(t.cell(column, 21).fg, dos::light_red)
        << "column " << column << "\n" << t.colour_dump();
    EXPECT_EQ(t.cell(column, 21).bg, dos::black) << "column " << column;
  }
  EXPECT_EQ(t.text_at(20, 21, 3), "-> ");
  EXPECT_EQ(t.text_at(8, 3, 61), title) << "the menu must stay while the message shows";
  // Nothing may follow the message, such as an echo of the key.
  EXPECT_EQ(t.text_at(37, 21, 10), std::string(10, ' '));

  ASSERT_TRUE(t.wait_for_text_gone(23, 21, "Invalid Choice"));
  auto gone = SteadyClock::now();
  // The bounds are wide around two seconds because both moments are when the test noticed the
  // change, not when the program made it. A message noticed late makes the interval look shorter.
  EXPECT_GE(gone - shown, 1500ms) << "the message went too soon";
  EXPECT_LE(gone - shown, 3500ms) << "the message stayed too long";

  ASSERT_TRUE(wait_for_menu(t));
  EXPECT_TRUE(shows_the_menu(t));
  EXPECT_TRUE(t.running());
  // One key, one message: a key of two codes must not count twice.
  EXPECT_FALSE(t.wait_for_text(23, 21, "Invalid Choice", 700ms));

  // Leaving with status 0 shows that the menu still takes a valid choice after the invalid one.
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0);
}

// Some of these could easily be taken for something else: Ctrl+C must arrive as a key and not end
// the program, the two bytes of é must count as one key, and Alt+X must not pass for the x that
// leaves.
const InvalidKey invalid_keys[] = {
    {"OtherLetter", [](Terminal& term) { term.send("q"); }},
    {"DigitSix", [](Terminal& term) { term.send("6"); }},
    {"DigitZero", [](Terminal& term) { term.send("0"); }},
    {"Enter", [](Terminal& term) { term.send_key(Key::enter); }},
    {"CtrlC", [](Terminal& term) { term.send("\x03"); }},
    {"Escape", [](Terminal& term) { term.send_key(Key::escape); }},
    {"NonAscii", [](Terminal& term) { term.send("\xc3\xa9"); }},  // é, code 130
    {"F1", [](Terminal& term) { term.send_key(Key::f1); }},
    {"CursorUp", [](Terminal& term) { term.send_key(Key::up); }},
    {"AltX", [](Terminal& term) { term.send_alt('x'); }},
};

INSTANTIATE_TEST_SUITE_P(Keys, InvalidKeyAtTheMenu, ::testing::ValuesIn(invalid_keys),
                         zk::testing::by_name<InvalidKey>);

TEST_F(MenuEndToEnd, AKeyTypedDuringTheMessageAnswersTheNextPrompt) {
  Terminal& t = start_at_menu();
  t.send("q");
  ASSERT_TRUE(t.wait_for_text(23, 21, "Invalid Choice"));
  // Sent while the message is still up. If the program threw away waiting input before prompting
  // again, this key would be lost and the exit would never come.
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
  EXPECT_TRUE(shows_closing_notice(t));
}

TEST_F(MenuEndToEnd, TheRedrawAfterAMessageSendsOnlyWhatChanged) {
  Terminal& t = start_at_menu();
  ASSERT_TRUE(t.wait_for_quiet(200ms));
  // Everything received up to the first quiet moment, startup sequences included, serves as the
  // measure of a full paint. The mark is taken before the key is sent so that the message counts
  // too.
  std::size_t whole_screen = t.bytes_received();
  std::size_t before_key = t.mark();
  t.send("q");
  ASSERT_TRUE(t.wait_for_text(23, 21, "Invalid Choice"));
  ASSERT_TRUE(wait_for_menu(t));
  // Without this wait the tail of the redraw could arrive after the count, making it look smaller
  // than it is.
  ASSERT_TRUE(t.wait_for_quiet(200ms));
  // The message in, then blanks over it: a few dozen bytes, nowhere near
  // the frame and texts of a full repaint.
  EXPECT_LT(t.bytes_since(before_key), whole_screen / 4)
      << "first screen " << whole_screen << " bytes; message and redraw "
      << t.bytes_since(before_key) << " bytes:\n"
      << ::testing::PrintToString(t.output_since(before_key));
  // Few bytes alone prove little; the cells must also be right after the partial redraw.
  EXPECT_TRUE(shows_the_menu(t));
}

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

TEST_F(MenuEndToEnd, ASmallWindowAsksForALargerOneAndTheMenuReturnsIntact) {
  Terminal& t = start_at_menu();
  t.resize(60, 20);
  EXPECT_TRUE(t.wait_for(
      [&t] {
        // Requiring some text keeps the wait from ending on a screen that has only just been
        // cleared.
        bool any_text = false;
        for (int row = 1; row <= 20; ++row) {
          any_text = any_text || t.row_text(row) != std::string(60, ' ');
        }
        // Both texts lie inside 60x20, at columns 14-28 of row 3 and 24-34 of row 17, so a menu
        // that was merely cut off would still show them.
        return any_text && !t.find_text("Z A N D O R I K") && !t.find_text("Exit to DOS");
      },
      "a notice in place of the cut menu"));
  EXPECT_TRUE(t.running());

  t.resize(80, 25);
  ASSERT_TRUE(wait_for_menu(t));
  EXPECT_TRUE(shows_the_menu(t));
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_left_cleanly(t);
}

TEST_F(MenuEndToEnd, InALargerWindowTheScreenStandsAtTheTopLeft) {
  Terminal& t = start_at_menu();
  t.resize(100, 30);
  // The menu was already standing before the resize, so waiting for it alone could succeed on the
  // old picture.
  ASSERT_TRUE(t.wait_for_quiet(300ms));
  ASSERT_TRUE(wait_for_menu(t));
  EXPECT_TRUE(shows_the_menu(t));
  for (int row = 1; row <= 30; ++row) {
    // Covers what shows() does not reach: beside the menu the 20 columns from 81 to 100, and below
    // it, on rows 26-30, the full 100 columns.
    int from = row <= 25 ? 81 : 1;
    int length = 100 - from + 1;
    EXPECT_EQ(t.text_at(from, row, length), std::string(static_cast<std::size_t>(length), ' '))
        << "row " << row << "\n" << t.dump();
  }
}

// ---------------------------------------------------------------------------
// The command line: --help and --version answer and end, in a directory
// without zkmenu.cfg too, where the questionnaire would come first
// ---------------------------------------------------------------------------

struct Answered {
  const char* argument;
  // Compared as a prefix of row 1, so whatever follows it on that row is left unchecked.
  std::string first_line;
};

void PrintTo(const Answered& answered, std::ostream* out) { *out << answered.argument; }

class AnsweredOnTheCommandLine : public ::testing::TestWithParam<Answered> {};

TEST_P(AnsweredOnTheCommandLine, PrintsItsAnswerAndEndsWithoutTheQuestionnaire) {
  // A bare directory instead of the MenuEndToEnd fixture, which would write a configuration and so
  // hide a questionnaire that came up wrongly.
  GameDirectory empty;
  Terminal t = start_zkmenu(empty, Options{.args = {GetParam().argument}});
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.row_text(1).substr(0, GetParam().first_line.size()), GetParam().first_line) << t.dump();
  EXPECT_FALSE(t.find_text("CONFIGURATION MENU")) << t.dump();
  EXPECT_EQ(empty.names(), std::vector<std::string>{}) << "the answer made a file";
  EXPECT_TRUE(t.modes_restored());
  EXPECT_FALSE(t.alternate_screen());
}

// The version is joined to "zkmenu " as adjacent string literals, so ZK_E2E_VERSION must be
// defined as a quoted string.
INSTANTIATE_TEST_SUITE_P(
    Options, AnsweredOnTheCommandLine,
    ::testing::Values(Answered{"--version", "zkmenu " ZK_E2E_VERSION},
                      Answered{"--help", "Usage: zkmenu [--help | --version]"}),
    [](const ::testing::TestParamInfo<Answered>& each) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the argument
      // itself cannot serve. Another case would need a name of its own here.
      return std::string(each.param.argument) == "--help" ? "Help" : "Version";
    });

TEST_F(MenuEndToEnd, OtherArgumentsAreIgnored) {
  // The last argument is a real option, but behind the others and "--" it must not bring up the
  // help.
  Terminal& t = start_at_menu(Options{.args = {"-h", "-v", "CASTLE.TIL", "--", "--help"}});
  EXPECT_TRUE(shows_the_menu(t));
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0);
}

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

class LeavingTheMenu : public MenuEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(LeavingTheMenu, LeavesTheClosingNoticeAndAWorkingTerminal) {
  Terminal& t = start_at_menu();
  t.send(GetParam());
  EXPECT_EQ(t.wait_exit(), 0);
  // The menu itself must be gone, not just have the notice written over part of it.
  EXPECT_FALSE(t.find_text("Z A N D O R I K")) << t.dump();
  expect_left_cleanly(t);
}

std::string leaving_key_name(const ::testing::TestParamInfo<const char*>& info) {
  // Made into a std::string first, since == between two const char* would compare addresses.
  return std::string(info.param) == "x" ? "LowerCase" : "UpperCase";
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingTheMenu, ::testing::Values("x", "X"), leaving_key_name);

class EndedByASignal : public MenuEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(EndedByASignal, RestoresTheTerminal) {
  Terminal& t = start_at_menu();
  t.send_signal(GetParam());
  // Only that the program ended matters here, not its status. The closing notice is not asked for
  // either, so expect_left_cleanly() is not used.
  EXPECT_TRUE(t.wait_exit().has_value()) << t.dump();
  EXPECT_TRUE(t.modes_restored());
  EXPECT_TRUE(t.cursor_visible());
}

std::string signal_name(const ::testing::TestParamInfo<int>& info) {
  // Any signal other than SIGTERM is called Hangup; a third one in the list would give a duplicate
  // name, which GoogleTest refuses.
  return info.param == SIGTERM ? "Term" : "Hangup";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedByASignal, ::testing::Values(SIGTERM, SIGHUP),
                         signal_name);

// ---------------------------------------------------------------------------
// A terminal without UTF-8
// ---------------------------------------------------------------------------

// A line-drawing character of the terminal or a plain ASCII stand-in; never
// a blank, a replacement character or a stray byte.
bool frame_glyph_ok(const std::string& want, const std::string& shown) {
  // One byte means ASCII; the frame characters of the expected screen are three bytes each, so the
  // size tells the two apart.
  if (want.size() == 1) return want == shown;  // texts and blanks as they are
  // A blank is also a single byte but is not in this list, so a missing frame is refused.
  if (shown.size() == 1) return std::string_view("+-=|#").find(shown[0]) != std::string_view::npos;
  // U+2500 to U+257F: box drawing.
  return shown.size() == 3 && shown[0] == '\xe2' && (shown[1] == '\x94' || shown[1] == '\x95');
}

TEST_F(MenuEndToEnd, WithoutUtf8TheFrameStillShows) {
  Terminal& t = start_at_menu(Options{.env = {{"LANG", "C"}}});
  // shows_the_menu() insists on the exact glyphs, so its two steps are done here by hand with the
  // looser comparison. Colours are still checked in full.
  ASSERT_TRUE(version_mark_in_place(t));
  EXPECT_TRUE(shows(t, menu_screen(t.text_at(67, 24, 14)), frame_glyph_ok));
  t.send("x");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_left_cleanly(t);
}

// ---------------------------------------------------------------------------
// Redirected input
// ---------------------------------------------------------------------------

struct RedirectedInput {
  const char* name;
  const char* content;
};

void PrintTo(const RedirectedInput& input, std::ostream* out) { *out << input.name; }

class MenuWithRedirectedInput : public MenuEndToEnd,
                                public ::testing::WithParamInterface<RedirectedInput> {};

TEST_P(MenuWithRedirectedInput, LeavesWhenTheInputSaysSoOrHasEnded) {
  game.write("keys.txt", GetParam().content);
  // start() and not start_at_menu(): with input that ends at once the program may be gone before
  // the menu could be waited for.
  Terminal& t = start(Options{.stdin_file = game / "keys.txt"});
  // An input that ends must not leave the menu waiting or spinning: at most
  // one "Invalid Choice" pause before it leaves.
  EXPECT_EQ(t.wait_exit(4500ms), 0) << t.dump();
  expect_left_cleanly(t);
}

// The three ways a file can end the menu: a key that leaves, no input at all, and an invalid key
// followed by the end of the input. All must give status 0.
const RedirectedInput redirected_inputs[] = {
    {"ExitKey", "x"},
    {"Empty", ""},
    {"InvalidKeyThenEnd", "q"},
};

INSTANTIATE_TEST_SUITE_P(Files, MenuWithRedirectedInput, ::testing::ValuesIn(redirected_inputs),
                         zk::testing::by_name<RedirectedInput>);

TEST_F(MenuEndToEnd, RedirectedInputStillDrawsTheMenuOnTheTerminal) {
  // Unlike a file, a pipe lets the test send one key, look at the screen and then send the next.
  // Keys go through send_stdin() here, not through the terminal.
  Terminal& t = start(Options{.stdin_pipe = true});
  ASSERT_TRUE(wait_for_menu(t));
  EXPECT_TRUE(shows_the_menu(t));
  t.send_stdin("q");
  EXPECT_TRUE(t.wait_for_text(23, 21, "Invalid Choice"));
  t.send_stdin("x");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_left_cleanly(t);
}

}  // namespace
}  // namespace zk::e2e
