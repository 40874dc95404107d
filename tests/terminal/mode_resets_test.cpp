// The modes put back after a program and at the end, for real terminfo entries.

#include "terminal/mode_resets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/case_names.h"
#include "support/terminfo_entry.h"

namespace zk::terminal {
namespace {

// Searches the reset strings built from a terminal's capabilities for escape sequences they must
// or must not hold. A table of modes drives one parameterized test on xterm-256color, which looks
// at the full string and at its two parts, the resets that move the cursor and those that leave it
// in place. Single tests then cover entries whose resets differ. Matching is by substring, so the
// order of separate resets is not checked.
Capabilities entry(const char* term) { return testing::terminfo_entry(term); }

struct Mode {
  const char* name;
  const char* reset;
  // Picks the part that must hold the reset; the other part must lack it.
  bool moves_the_cursor;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Mode's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class PutBack : public ::testing::TestWithParam<Mode> {};

TEST_P(PutBack, OnAnXterm) {
  Capabilities xterm = entry("xterm-256color");
  const Mode& mode = GetParam();
  // The 25 rows must agree with ScrollRegion's "\033[1;25r" in the table.
  EXPECT_NE(mode_resets(xterm, 25).find(mode.reset), std::string::npos);
  std::string moving = resets_moving_the_cursor(xterm, 25);
  std::string in_place = resets_in_place(xterm);
  // CursorKeys, with false, must be in in_place and absent from moving.
  const std::string& own = mode.moves_the_cursor ? moving : in_place;
  const std::string& other = mode.moves_the_cursor ? in_place : moving;
  EXPECT_NE(own.find(mode.reset), std::string::npos) << ::testing::PrintToString(own);
  EXPECT_EQ(other.find(mode.reset), std::string::npos) << "put back twice: " << ::testing::PrintToString(other);
}

// Setting origin mode or the scroll region homes the cursor, hence true for both.
const Mode modes[] = {
    {"AlternateScreen", "\033[?1049l", true},
    {"OldAlternateScreen", "\033[?47l", true},
    {"OriginMode", "\033[?6l", true},
    {"ScrollRegion", "\033[1;25r", true},
    {"CursorKeys", "\033[?1l", false},
    {"Keypad", "\033>", false},
    {"Autowrap", "\033[?7h", false},
    {"MouseX10", "\033[?9l", false},
    {"MouseClicks", "\033[?1000l", false},
    {"MouseDrags", "\033[?1002l", false},
    {"MouseMoves", "\033[?1003l", false},
    {"MouseSgr", "\033[?1006l", false},
    {"MouseUrxvt", "\033[?1015l", false},
    {"MousePixels", "\033[?1016l", false},
    {"FocusReports", "\033[?1004l", false},
    {"BracketedPaste", "\033[?2004l", false},
    {"AsciiInG0", "\033(B", false},
    {"AsciiInG1", "\033)B", false},
    {"AsciiInG2", "\033*B", false},
    {"AsciiInG3", "\033+B", false},
    {"InsertMode", "\033[4l", false},
    {"ShiftIn", "\017", false},
    {"Attributes", "\033[m", false},
    {"CursorShown", "\033[?25h", false},
};

INSTANTIATE_TEST_SUITE_P(Modes, PutBack, ::testing::ValuesIn(modes), zk::testing::by_name<Mode>);

TEST(ModeResets, TheCursorShapeOnlyWhereTheTerminalTakesIt) {
  EXPECT_NE(mode_resets(entry("tmux-256color"), 25).find("\033[0 q"), std::string::npos);
  EXPECT_NE(mode_resets(entry("xterm-256color"), 25).find("\033[0 q"), std::string::npos);
  // Searching without the digit rules out every shape, not just 0.
  EXPECT_EQ(mode_resets(entry("screen"), 25).find(" q"), std::string::npos);
  EXPECT_EQ(mode_resets(entry("vt100"), 25).find(" q"), std::string::npos);
}

TEST(ModeResets, TheLineDrawingSetIsMadeReadyAgainWhereTheTerminalNeedsIt) {
  // G0 gets ASCII and G1 the line-drawing set, where xterm-256color gets ASCII in both.
  EXPECT_NE(resets_in_place(entry("screen")).find("\033(B\033)0"), std::string::npos);
}

// The Linux console keeps G0 and G1 alone, and shows the set's name after
// an ESC * or ESC + as a character.
TEST(ModeResets, OnlyG0AndG1OnTheLinuxConsole) {
  std::string resets = mode_resets(entry("linux"), 25);
  EXPECT_EQ(resets.find("\033*"), std::string::npos);
  EXPECT_EQ(resets.find("\033+"), std::string::npos);
  EXPECT_NE(resets.find("\033(B"), std::string::npos);
  EXPECT_NE(resets.find("\033[4l"), std::string::npos) << "insert mode stays on";
}

TEST(ModeResets, TheScrollRegionIsTheWholeWindow) {
  // A height other than 25 shows that the bottom margin follows the argument.
  EXPECT_NE(resets_moving_the_cursor(entry("xterm-256color"), 40).find("\033[1;40r"), std::string::npos);
}

}  // namespace
}  // namespace zk::terminal
