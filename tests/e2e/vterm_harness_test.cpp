// The harness proven on its own, against /bin/sh and a probe program of
// ours: if these fail, an end-to-end failure of the menu means nothing.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "vterm_harness.h"

namespace zk::e2e {
namespace {

// Runs short shell scripts and a probe program inside Terminal, then checks what the emulator
// shows, which bytes the program received and how it ended. Scripts start through shell(), which
// leaves the program running, or through printed(), which waits for status 0 so that the whole
// output is on the screen before a cell is read. Where a test talks to a live program, it waits
// for a text that shows the program is ready, sends input, then waits for the answer or the exit
// status. The probe takes its task from its first argument, such as keys, query, stdin or raw.
const std::filesystem::path probe = ZK_E2E_PROBE;

// Replaces whatever args the caller put in options; the other settings (size, environment,
// standard input) are kept.
Terminal shell(const std::string& script, Options options = {}) {
  options.args = {"-c", script};
  return Terminal("/bin/sh", std::move(options));
}

// Runs a script that only prints, and waits until it has ended so the
// whole of its output is on the screen.
Terminal printed(const std::string& script, Options options = {}) {
  // A script that ends with another status fails the test but does not stop it: the terminal is
  // still returned, so the checks after it run and may fail too.
  Terminal term = shell(script, std::move(options));
  EXPECT_EQ(term.wait_exit(), 0) << term.dump();
  return term;
}

// --- Colours ----------------------------------------------------------------

struct ColourCase {
  // May hold several parameters, as in "33;44" for a foreground and a background together.
  const char* sgr;  // parameters of one SGR sequence before the letter
  int fg;
  int bg;
  bool fg_default;
  bool bg_default;
};

TEST(HarnessColours, AnsiColoursReadBackAsDosNumbers) {
  const std::vector<ColourCase> cases = {
      {"31", dos::red, dos::black, false, true},           // ANSI 1 is DOS 4
      {"34", dos::blue, dos::black, false, true},          // ANSI 4 is DOS 1
      {"33", dos::brown, dos::black, false, true},
      {"36", dos::cyan, dos::black, false, true},
      {"91", dos::light_red, dos::black, false, true},
      {"94", dos::light_blue, dos::black, false, true},
      {"93", dos::yellow, dos::black, false, true},
      {"38;5;13", dos::light_magenta, dos::black, false, true},
      {"38;5;8", dos::dark_gray, dos::black, false, true},
      {"38;5;200", no_dos_colour, dos::black, false, true},
      {"38;2;1;2;3", no_dos_colour, dos::black, false, true},
      {"33;44", dos::brown, dos::blue, false, false},
      {"97;40", dos::white, dos::black, false, false},
      {"48;5;6", dos::light_gray, dos::cyan, true, false},
      {"0", dos::light_gray, dos::black, true, true},
      {"33;44;7", dos::blue, dos::brown, false, false},    // reverse: shown swapped
  };
  // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns \033 into
  // the escape byte.
  std::string script = "printf '";
  // Each sequence starts with 0, which clears the colours of the case before it. "31" becomes
  // ESC[0;31m and then an X, so case i stands alone in column i + 1 of row 1; all the cases must
  // fit in one row of 80.
  for (const ColourCase& c : cases) script += std::string("\\033[0;") + c.sgr + "mX";
  script += "\\033[0m'";
  Terminal term = printed(script);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Cell cell = term.cell(static_cast<int>(i) + 1, 1);
    SCOPED_TRACE(std::string("SGR ") + cases[i].sgr);
    EXPECT_EQ(cell.text, "X");
    EXPECT_EQ(cell.fg, cases[i].fg);
    EXPECT_EQ(cell.bg, cases[i].bg);
    EXPECT_EQ(cell.fg_default, cases[i].fg_default);
    EXPECT_EQ(cell.bg_default, cases[i].bg_default);
  }
}

// Dark yellow (33) with bold reads as 6, and bright_fg() makes it 6 + 8 = 14. Code 93 is 14
// already, and bright_fg() leaves colours above 7 alone, so adding bold in the third cell keeps it
// at 14.
TEST(HarnessColours, BoldOfADarkColourCountsAsBrightOnEightColourTerminals) {
  Terminal term = printed("printf '\\033[1;33mB\\033[0;93mY\\033[0;1;93mZ'");
  EXPECT_TRUE(term.cell(1, 1).bold);
  EXPECT_EQ(term.cell(1, 1).fg, dos::brown);
  EXPECT_EQ(term.cell(1, 1).bright_fg(), dos::yellow);
  EXPECT_FALSE(term.cell(2, 1).bold);
  EXPECT_EQ(term.cell(2, 1).bright_fg(), dos::yellow);
  EXPECT_EQ(term.cell(3, 1).bright_fg(), dos::yellow);
}

// --- Text, cursor, screen ---------------------------------------------------

TEST(HarnessScreen, CellsRowsAndSearchReadUtf8Glyphs) {
  // The escape sequence names the row first, the harness the column first: ESC[5;18H is cell (18,
  // 5). The octal bytes are the UTF-8 of the two box characters, three bytes each.
  Terminal term = printed("printf '\\033[5;18H\\342\\225\\224\\342\\225\\220ab\\033[25;80HZ'");
  EXPECT_EQ(term.cell(18, 5).text, "╔");
  EXPECT_EQ(term.cell(19, 5).text, "═");
  // The length counts cells, not bytes: these 4 cells hold 8 bytes.
  EXPECT_EQ(term.text_at(18, 5, 4), "╔═ab");
  EXPECT_EQ(term.cell(1, 1).text, " ");
  // Writing in the last column of the last row does not scroll, because a terminal wraps only when
  // the next character comes.
  EXPECT_EQ(term.cell(80, 25).text, "Z");
  // 17 blanks, 4 glyphs and 59 blanks make up the 80 columns.
  EXPECT_EQ(term.row_text(5), std::string(17, ' ') + "╔═ab" + std::string(59, ' '));
  EXPECT_EQ(term.find_text("═ab"), (std::pair{19, 5}));
  EXPECT_EQ(term.find_text("absent"), std::nullopt);
  // Off the screen: an empty cell, never a crash.
  EXPECT_EQ(term.cell(0, 1).text, " ");
  EXPECT_EQ(term.cell(81, 25).text, " ");
  EXPECT_EQ(term.cell(1, 26).text, " ");
}

TEST(HarnessScreen, CursorPositionAndVisibilityFollowTheProgram) {
  Terminal term = shell("printf '\\033[?25l\\033[10;20H'; read line");
  // The read in the script keeps the program alive while the screen is checked; the condition is
  // evaluated again as output arrives.
  ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); }, "a hidden cursor"));
  EXPECT_TRUE(term.wait_for_cursor(20, 10));
  // The line discipline turns the carriage return into the newline that read waits for.
  term.send("\r");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(HarnessScreen, WhatAProgramDrewOnTheAlternateScreenGoesWhenItLeavesIt) {
  // 1049h switches to the alternate screen and 1049l back, so "main" must reappear and "ALT" must
  // be gone.
  Terminal term = printed("printf 'main\\033[?1049hALT'; printf '\\033[?1049l'");
  EXPECT_FALSE(term.alternate_screen());
  EXPECT_EQ(term.text_at(1, 1, 4), "main");
  EXPECT_EQ(term.find_text("ALT"), std::nullopt);
}

TEST(HarnessScreen, BellsAreCounted) {
  Terminal term = printed("printf 'a\\007b\\007'");
  EXPECT_EQ(term.bells(), 2);
  // A bell takes up no cell, so the two letters stand side by side.
  EXPECT_EQ(term.text_at(1, 1, 2), "ab");
}

TEST(HarnessScreen, DumpsShowNumberedRowsAndColours) {
  Terminal term = printed("printf '\\033[3;2H\\033[91;44mhi'");
  std::string dump = term.dump();
  // The text starts in column 2, hence the blank before "hi"; after two characters the cursor is
  // in column 4.
  EXPECT_NE(dump.find(" 3 | hi"), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursor at (4, 3)"), std::string::npos) << dump;
  std::string colours = term.colour_dump();
  // Light red is 12, the hex digit c, and blue is 1. The dots are the default-coloured cells
  // around the two letters.
  EXPECT_NE(colours.find(" 3 .cc"), std::string::npos) << colours;
  EXPECT_NE(colours.find(".11."), std::string::npos) << colours;
}

// --- Exit, waiting ------------------------------------------------------------

TEST(HarnessExit, StatusOfTheProgram) {
  EXPECT_EQ(shell("exit 7").wait_exit(), 7);
  // $$ is the shell's own process number, so the shell ends by signal 15 and the status reads 143.
  EXPECT_EQ(shell("kill -TERM $$").wait_exit(), 128 + 15);
  Terminal missing("/nonexistent/program");
  EXPECT_EQ(missing.wait_exit(), 127);
  EXPECT_TRUE(missing.find_text("cannot start the program")) << missing.dump();
}

TEST(HarnessExit, WaitExitGivesUpOnARunningProgram) {
  Terminal term = shell("read line");
  // Taken before the wait, so the time measured covers at least the whole of the timeout.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(term.wait_exit(300ms), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_TRUE(term.running());
  // The destructor ends the program.
}

TEST(HarnessWaiting, AFailedWaitShowsTheScreenAndEndsEarlyWhenTheProgramHasEnded) {
  Terminal term = shell("printf 'hello'");
  auto start = std::chrono::steady_clock::now();
  ::testing::AssertionResult result = term.wait_for_text(1, 1, "goodbye", 10s);
  EXPECT_FALSE(result);
  // Half the 10 s deadline: only a wait that noticed the program's end can pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  std::string message = result.message();
  EXPECT_NE(message.find("goodbye"), std::string::npos) << message;
  EXPECT_NE(message.find(" 1 |hello"), std::string::npos) << message;
}

TEST(HarnessWaiting, AWaitGivesUpAtItsDeadline) {
  Terminal term = shell("read line");
  EXPECT_FALSE(term.wait_for_text(1, 1, "never", 200ms));
  // The text was never there, so waiting for it to go succeeds where waiting for it to come fails.
  EXPECT_TRUE(term.wait_for_text_gone(1, 1, "never", 200ms));
}

TEST(HarnessWaiting, ByteCountsShowWhatCameAfterAMark) {
  // Echo is switched off before "abc" is printed, so once "abc" is seen the Enter sent later
  // cannot be echoed and counted as output.
  Terminal term = shell("stty -echo; printf abc; read line; printf defg");
  ASSERT_TRUE(term.wait_for_text(1, 1, "abc"));
  // The output has to be quiet before the mark is taken, or late bytes would count as coming after
  // it.
  ASSERT_TRUE(term.wait_for_quiet(100ms));
  std::size_t mark = term.mark();
  EXPECT_EQ(term.bytes_since(mark), 0u);
  term.send("\r");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.output_since(mark), "defg");
  EXPECT_EQ(term.bytes_since(mark), 4u);
  // 3 bytes of "abc" before the mark and 4 of "defg" after it.
  EXPECT_EQ(term.bytes_received(), 7u);
}

// --- Input ------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::function<void(Terminal&)> press;
  // In hexadecimal, separated by blanks, as the probe prints them.
  const char* bytes;
};

// Starts a new probe for each key, so no bytes of an earlier key can be in the row that is
// compared.
TEST(HarnessInput, KeysArriveAsAnXtermSendsThem) {
  const std::vector<KeyCase> cases = {
      {"text", [](Terminal& t) { t.send("a\xc3\xa9"); }, "61 c3 a9"},
      {"F1", [](Terminal& t) { t.send_key(Key::f1); }, "1b 4f 50"},
      {"F5", [](Terminal& t) { t.send_key(Key::f5); }, "1b 5b 31 35 7e"},
      {"F12", [](Terminal& t) { t.send_key(Key::f12); }, "1b 5b 32 34 7e"},
      {"Up", [](Terminal& t) { t.send_key(Key::up); }, "1b 5b 41"},
      {"Home", [](Terminal& t) { t.send_key(Key::home); }, "1b 5b 48"},
      {"PgDn", [](Terminal& t) { t.send_key(Key::page_down); }, "1b 5b 36 7e"},
      {"Del", [](Terminal& t) { t.send_key(Key::del); }, "1b 5b 33 7e"},
      {"Enter", [](Terminal& t) { t.send_key(Key::enter); }, "0d"},
      {"Backspace", [](Terminal& t) { t.send_key(Key::backspace); }, "7f"},
      {"Tab", [](Terminal& t) { t.send_key(Key::tab); }, "09"},
      {"Esc", [](Terminal& t) { t.send_key(Key::escape); }, "1b"},
      {"Alt+a", [](Terminal& t) { t.send_alt('a'); }, "1b 61"},
      {"Ctrl-C", [](Terminal& t) { t.send("\x03"); }, "03"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal term(probe, Options{.args = {"keys"}});
    // The size line shows that the probe is up; a key pressed earlier could meet a terminal it has
    // not yet set up.
    ASSERT_TRUE(term.wait_for_text(1, 1, "size 80x25"));
    c.press(term);
    // For Up this is "keys 1b 5b 41 ", looked for in row 2.
    std::string expected = std::string("keys ") + c.bytes + " ";
    EXPECT_TRUE(term.wait_for_text(1, 2, expected));
    term.send("q");
    // On q the probe ends with status 3, which tells a regular end from a plain success or a death
    // by signal (128 and up).
    EXPECT_EQ(term.wait_exit(), 3);
  }
}

TEST(HarnessInput, CtrlCInterruptsAProgramInTheForeground) {
  // With exec, sleep takes the shell's place, so the status is that of sleep itself and no shell
  // stands between it and the signal.
  Terminal term = shell("printf ready; exec sleep 30");
  ASSERT_TRUE(term.wait_for_text(1, 1, "ready"));
  // "ready" is printed before the exec, so seeing it does not show that sleep has started; the
  // quiet time gives it room to.
  ASSERT_TRUE(term.wait_for_quiet(100ms));
  term.send("\x03");
  // The terminal turns the byte 03 into SIGINT, signal 2, so the status is 130.
  EXPECT_EQ(term.wait_exit(), 128 + 2);
}

TEST(HarnessInput, ResizeReachesTheProgramAndTheEmulator) {
  Terminal term(probe, Options{.args = {"keys"}});
  ASSERT_TRUE(term.wait_for_text(1, 1, "size 80x25"));
  term.resize(60, 20);
  // The emulator's size is checked without a wait, as resize() changes it directly. The program
  // learns of it by signal and needs time to print, so its line is waited for.
  EXPECT_EQ(term.columns(), 60);
  EXPECT_EQ(term.rows(), 20);
  EXPECT_TRUE(term.wait_for_text(1, 1, "size 60x20"));
  term.resize(100, 30);
  EXPECT_TRUE(term.wait_for_text(1, 1, "size 100x30"));
  // size() counts bytes; it equals the columns here because row 30 holds only ASCII blanks.
  EXPECT_EQ(term.row_text(30).size(), 100u);
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 3);
}

TEST(HarnessInput, TheSizeAtStartIsConfigurable) {
  // Designated initialisers must stand in the order in which Options declares its members.
  Terminal term(probe, Options{.args = {"keys"}, .columns = 90, .rows = 30});
  EXPECT_TRUE(term.wait_for_text(1, 1, "size 90x30"));
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 3);
}

TEST(HarnessInput, QueriesOfTheProgramAreAnswered) {
  Terminal term(probe, Options{.args = {"query"}});
  // A cursor position report gives the row first: row 3, column 5. The reply has gone from the
  // emulator to the probe's input and come back as printed text.
  EXPECT_TRUE(term.wait_for_text(1, 1, "reply ESC[3;5R"));
  EXPECT_EQ(term.wait_exit(), 0);
}

// --- Standard input ---------------------------------------------------------

TEST(HarnessStdin, ATerminalByDefault) {
  Terminal term(probe, Options{.args = {"stdin"}});
  ASSERT_TRUE(term.wait_for_text(1, 1, "stdin tty leader foreground"));
  // On an empty line this byte makes the read return 0 bytes, which a program takes as end of
  // input.
  term.send("\x04");  // end of input at the terminal
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.wait_for_text(1, 2, "stdin 0 bytes"));
}

TEST(HarnessStdin, FromAFileWhileTheScreenStaysOnTheTerminal) {
  GameDirectory dir;
  dir.write("input.txt", "x\n");
  Terminal term(probe, Options{.args = {"stdin"}, .stdin_file = dir / "input.txt"});
  EXPECT_EQ(term.wait_exit(), 0);
  // The words take 34 columns; the 3 blanks after them show that nothing follows.
  EXPECT_EQ(term.text_at(1, 1, 37), "stdin redirected leader foreground   ");
  EXPECT_EQ(term.text_at(1, 2, 15), "stdin 2 bytes: ");
  // The label fills 15 columns, so the file's first byte stands in column 16. The second byte is
  // the newline.
  EXPECT_EQ(term.cell(16, 2).text, "x");
}

TEST(HarnessStdin, FromAPipeTheTestFeeds) {
  Terminal term(probe, Options{.args = {"stdin"}, .stdin_pipe = true});
  ASSERT_TRUE(term.wait_for_text(1, 1, "stdin redirected"));
  term.send_stdin("abc");
  // Without the close the probe would go on waiting for more input and never report its count.
  term.close_stdin();
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.text_at(1, 2, 17), "stdin 3 bytes: ab");
}

TEST(HarnessStdin, FeedingAPipeNobodyReadsIsHarmless) {
  Terminal term = shell("exit 0", Options{.stdin_pipe = true});
  // The program must be gone before the writes below, so that the pipe has no reader. By default
  // such a write raises SIGPIPE, which would end the whole test program.
  EXPECT_EQ(term.wait_exit(), 0);
  term.send_stdin("late");
  term.send("late");
  // Nothing wrote it: the harness neither echoed it nor fell over.
  EXPECT_FALSE(term.find_text("late").has_value());
  // The status can be asked for again after the program has been waited for.
  EXPECT_EQ(term.wait_exit(), 0);
}

// --- Environment, directory, modes ------------------------------------------

TEST(HarnessEnvironment, PredictableTerminalAndLocaleWithOverrides) {
  Options defaults;
  // ${NAME-unset} gives "unset" only for a variable that does not exist; one that is set but empty
  // would print nothing.
  Terminal plain = printed("printf '%s|%s|%s|%s' \"$TERM\" \"$LANG\" \"${LC_ALL-unset}\" "
                           "\"${LINES-unset}\"",
                           defaults);
  EXPECT_EQ(plain.text_at(1, 1, 34), "xterm-256color|C.UTF-8|unset|unset");
  Options changed;
  // nullopt removes TERM altogether, though the harness sets it by default.
  changed.env = {{"LANG", "C"}, {"TERM", std::nullopt}, {"ZK_SAMPLE", "yes"}};
  Terminal other = printed("printf '%s|%s|%s' \"${TERM-unset}\" \"$LANG\" \"$ZK_SAMPLE\"",
                           changed);
  EXPECT_EQ(other.text_at(1, 1, 13), "unset|C|yes  ");
}

TEST(HarnessEnvironment, RunsInTheGivenDirectory) {
  GameDirectory dir;
  dir.write_executable("hello.exe", "#!/bin/sh\nprintf 'in %s' \"$(basename \"$PWD\")\"\n");
  // The relative path exists only in the new directory, so the program is found only if the
  // directory is changed before it is started.
  Terminal term("./hello.exe", Options{.directory = dir.path()});
  EXPECT_EQ(term.wait_exit(), 0);
  std::string expected = "in " + dir.path().filename().string();
  EXPECT_TRUE(term.wait_for_text(1, 1, expected)) << expected;
}

TEST(HarnessModes, RestoredModesPassAndRawModesLeftBehindFail) {
  // stty -g prints the settings in a form that stty takes back, so the script goes into raw mode
  // and returns exactly.
  Terminal tidy = printed("saved=$(stty -g); stty raw -echo; stty \"$saved\"");
  EXPECT_TRUE(tidy.modes_restored());
  Terminal careless(probe, Options{.args = {"raw"}});
  EXPECT_EQ(careless.wait_exit(), 0);
  ::testing::AssertionResult result = careless.modes_restored();
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("ICANON off (was on)"), std::string::npos)
      << result.message();
  EXPECT_NE(std::string(result.message()).find("ECHO off"), std::string::npos)
      << result.message();
  // The modes belong to the pseudo-terminal, not to the program, so they can still be read after
  // its end.
  EXPECT_EQ(careless.modes().c_lflag & ICANON, 0u);
}

// A mode a program may leave behind, and what modes_sane calls it.
struct LeftMode {
  const char* name;
  const char* printed;  // printf's argument
  // A fragment that must occur in the failure message, not the whole message.
  const char* reported;
};

// GoogleTest finds this by its argument's namespace, so it has to stay beside LeftMode; failures
// then show the name instead of the raw bytes of the struct.
void PrintTo(const LeftMode& mode, std::ostream* out) { *out << mode.name; }

class HarnessSaneModes : public ::testing::TestWithParam<LeftMode> {};

// printed() has waited for the program's end, so modes_sane() looks at what was left behind and
// its own probing cannot mix with the program's output.
TEST_P(HarnessSaneModes, EachModeLeftOnIsReported) {
  Terminal term = printed(std::string("printf '") + GetParam().printed + "'");
  ::testing::AssertionResult result = term.modes_sane();
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(GetParam().reported), std::string::npos) << result.message();
}

// The last two character set entries reach the same state by different ways: one puts line drawing
// into G0, the other puts it into G1 and shifts to it with the byte \016. Names become part of
// test names, so they must be unique and free of blanks.
const LeftMode left_modes[] = {
    {"AlternateScreen", "\\033[?1049h", "alternate screen"},
    {"HiddenCursor", "\\033[?25l", "cursor hidden"},
    {"MouseReports", "\\033[?1000h", "mouse reports"},
    {"ApplicationCursorKeys", "\\033[?1h", "cursor keys"},
    {"ApplicationKeypad", "\\033=", "keypad"},
    {"BracketedPaste", "\\033[?2004h", "bracketed paste"},
    {"Bold", "\\033[1m", "bold on"},
    {"Colours", "\\033[31;44m", "foreground colour"},
    {"OriginMode", "\\033[?6h", "origin mode"},
    {"AutowrapOff", "\\033[?7l", "autowrap off"},
    {"LineDrawingInG0", "\\033(0", "ASCII shown as"},
    {"ShiftedOut", "\\033)0\\016", "ASCII shown as"},
    {"ScrollRegion", "\\033[5;20r", "scroll region"},
};

INSTANTIATE_TEST_SUITE_P(Modes, HarnessSaneModes, ::testing::ValuesIn(left_modes), zk::testing::by_name<LeftMode>);

TEST(HarnessModes, AProgramThatLeavesNothingOnIsSane) {
  Terminal term = printed("printf 'plain text\\n'");
  EXPECT_TRUE(term.modes_sane());
}

TEST(HarnessInput, HeldAnswersComeWhenReleased) {
  // ESC[6n asks for the cursor's position. The answer, ESC[1;1R, is the 6 bytes dd reads; it has
  // no newline, so the terminal must be raw for them to arrive. od -c shows the escape byte as
  // 033.
  Terminal term = shell("printf '\\033[6n'; stty raw -echo; dd bs=1 count=6 2>/dev/null | od -c | head -1");
  // Comes before the first wait, since waiting is what reads the question and lets the emulator
  // answer.
  term.hold_answers();
  ASSERT_TRUE(term.wait_for_quiet(300ms));
  EXPECT_FALSE(term.find_text("033")) << term.dump();
  term.release_answers();
  EXPECT_TRUE(term.wait_for([&] { return term.find_text("033").has_value(); }, "the answer, late"));
}

TEST(HarnessExit, AStoppedProgramIsSeenAndCanGoOn) {
  // The shell stops itself, so the echo can run only after SIGCONT.
  Terminal term = shell("kill -STOP $$; echo went on");
  ASSERT_TRUE(term.wait_for_stop());
  term.send_signal(SIGCONT);
  EXPECT_TRUE(term.wait_for_text(1, 1, "went on"));
  EXPECT_EQ(term.wait_exit(), 0);
}

// --- GameDirectory ----------------------------------------------------------

TEST(HarnessGameDirectory, FilesAreWrittenReadAndRemovedAfterwards) {
  // Declared outside the block so that the path can still be checked once the directory object is
  // destroyed.
  std::filesystem::path where;
  {
    GameDirectory dir;
    where = dir.path();
    EXPECT_TRUE(std::filesystem::is_directory(where));
    EXPECT_TRUE(dir.names().empty());
    dir.write("zkmenu.cfg", "-vE ");
    // A file with no content must still be created, as exists() and names() check below.
    dir.write("A.TIL", "");
    dir.make_directory("sub");
    EXPECT_EQ(dir.read("zkmenu.cfg"), "-vE ");
    EXPECT_EQ(dir.read("missing"), std::nullopt);
    EXPECT_TRUE(dir.exists("A.TIL"));
    EXPECT_FALSE(dir.exists("a.til"));
    // Capitals sort before small letters, and subdirectories are listed with the files.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.TIL", "sub", "zkmenu.cfg"}));
    // Without write and search permission the entries inside cannot be deleted by an ordinary
    // user, so the destructor has to cope with that to remove the directory.
    std::filesystem::permissions(where, std::filesystem::perms::owner_read);
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

// Both directories exist at the same time, so the second cannot simply reuse the name of a removed
// first one.
TEST(HarnessGameDirectory, EachIsFresh) {
  GameDirectory one;
  GameDirectory two;
  EXPECT_NE(one.path(), two.path());
}

}  // namespace
}  // namespace zk::e2e
