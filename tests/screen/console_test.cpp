/*
 * Drives the console calls against a fake platform and checks what reaches its screen: text,
 * colours, cursor position and shape. Keys are queued on the fake first and then read with getch
 * or getche; a read with no key queued meets the end of input. gtest builds the fixture, and with
 * it the fake, anew for each test.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace zk {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  testing::FakePlatform fake;
  Screen& screen() { return fake.screen(); }
};

TEST_F(ConsoleTest, CprintfFormatsAtTheCursorByTheByteRules) {
  gotoxy(16, 1);
  cprintf("These are the %d *.TIL files that you have in", 42);
  gotoxy(16, 2);
  cprintf("your %s directory.\r\n", "/home/game");
  EXPECT_EQ(screen().text_at(16, 1, 45), "These are the 42 *.TIL files that you have in");
  EXPECT_EQ(screen().text_at(16, 2, 26), "your /home/game directory.");
  // The closing "\r\n" does this in two steps: carriage return to column 1, line feed from row 2
  // to row 3.
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 3);
}

TEST_F(ConsoleTest, CprintfOfALongTextWrapsAndScrolls) {
  gotoxy(1, 25);
  cprintf("%s", std::string(85, 'w').c_str());
  // 80 of the 85 letters fill row 25, and the last of them scrolls the screen, so the full row is
  // found on 24 and the other five on 25.
  EXPECT_EQ(screen().row_text(24), std::string(80, 'w'));
  EXPECT_EQ(screen().text_at(1, 25, 6), "wwwww ");
  EXPECT_EQ(screen().cursor_column(), 6);
}

TEST_F(ConsoleTest, ColoursAndClearGoThroughToTheScreen) {
  textcolor(light_magenta);
  textbackground(green);
  clrscr();
  cprintf("x");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'x', light_magenta, green}));
  EXPECT_EQ(screen().cell(80, 25), (Cell{' ', light_magenta, green}));
}

TEST_F(ConsoleTest, GotoxyOffTheScreenLeavesTheCursor) {
  gotoxy(23, 21);
  gotoxy(0, 21);
  gotoxy(23, 26);
  // A position with one bad coordinate is dropped whole; neither 21 nor 23 is taken from it
  // separately.
  EXPECT_EQ(screen().cursor_column(), 23);
  EXPECT_EQ(screen().cursor_row(), 21);
}

TEST_F(ConsoleTest, GetchReturnsTheCodeWithoutShowingIt) {
  fake.keys.type("a");
  gotoxy(5, 5);
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(screen().cell(5, 5).glyph, ' ');
  EXPECT_EQ(screen().cursor_column(), 5);
  EXPECT_GE(fake.display.frames, 1);  // the screen is shown before the wait
}

TEST_F(ConsoleTest, GetcheShowsTheByteByTheByteRules) {
  fake.keys.type("1\r\x82");
  gotoxy(23, 21);
  EXPECT_EQ(getche(), '1');
  EXPECT_EQ(screen().cell(23, 21).glyph, '1');
  EXPECT_EQ(screen().cursor_column(), 24);
  EXPECT_EQ(getche(), 13);  // Enter moves to column 1, writes nothing
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 21);
  EXPECT_EQ(getche(), 130);  // a code of 128 or more is its glyph
  EXPECT_EQ(screen().cell(1, 21).glyph, 130);
}

TEST_F(ConsoleTest, KeysWithoutACharacterCodeComeAsZeroThenScanCode) {
  fake.keys.press_special(59);  // F1
  gotoxy(23, 21);
  // One key press takes two reads: the zero announces that the next value is a scan code.
  EXPECT_EQ(getche(), 0);
  EXPECT_EQ(getche(), 59);
  // getche echoes both halves, since 0 and 59 are ordinary glyphs to the screen.
  EXPECT_EQ(screen().cell(23, 21).glyph, 0);
  EXPECT_EQ(screen().cell(24, 21).glyph, 59);
}

TEST_F(ConsoleTest, EndedInputGivesCtrlZAtOnceAndEndsLinesToo) {
  gotoxy(10, 10);
  EXPECT_FALSE(input_ended());
  EXPECT_EQ(getche(), 26);
  EXPECT_TRUE(input_ended());
  EXPECT_TRUE(platform().lines_ended);
  EXPECT_EQ(getch(), 26);
  // Byte 26 would show as a glyph if written, so the echo must be left out when the code stands
  // for the end of input.
  EXPECT_EQ(screen().cell(10, 10).glyph, ' ');  // nothing echoed for no key
  EXPECT_EQ(screen().cursor_column(), 10);
}

TEST_F(ConsoleTest, CursorShape) {
  _setcursortype(no_cursor);
  EXPECT_FALSE(screen().cursor_visible());
  _setcursortype(normal_cursor);
  EXPECT_TRUE(screen().cursor_visible());
}

}  // namespace
}  // namespace zk
