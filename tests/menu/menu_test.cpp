/*
 * Runs the menu, the box drawing and the closing notice against a fake platform and compares the
 * resulting 80 by 25 screen with the expected text, colours and cursor. Keys are queued before the
 * call, because menu() comes back only once it has read an X or the input has ended. Afterwards
 * fake.screen() holds the final picture, while a message that stood only during a pause has to be
 * read from clock.pictures, next to the lengths kept in clock.sleeps.
 */
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/console.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

using testing::FakePlatform;

class MenuTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  // Must stay declared after fake: members are initialised in declaration order, and this
  // reference is bound to a part of it.
  testing::RecordingClock& clock = fake.clock;
};

// The count must not be negative: the cast would make it a huge size and the string constructor
// would throw.
std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Columns 67 to 80 are exactly 14 cells, the stretch in which the menu test looks for the mark.
TEST(VersionMark, IsFourteenCharacters) { EXPECT_EQ(version_mark().size(), 14u); }

TEST_F(MenuTest, DrawsTheMenuScreenAsTheUserSeesIt) {
  fake.keys.type("X");
  menu();
  const Screen& s = fake.screen();

  EXPECT_EQ(s.text_at(8, 3, 61), "* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *");
  struct Line { int row; std::string text; };
  for (const Line& line : std::vector<Line>{{7, "1 - Select Tile Set and Load Zandorik"},
                                            {9, "2 - List Tile Sets"},
                                            {11, "3 - Load Vindrel"},
                                            {13, "4 - Load Kalvimo"},
                                            {15, "5 - Change Parameters"},
                                            {17, "X - Exit to DOS"}}) {
    EXPECT_EQ(s.text_at(20, line.row, static_cast<int>(line.text.size())), line.text) << "row " << line.row;
    // Colour strings hold one hexadecimal digit per column and count from 0, so column 20 is index
    // 19, and E is 14, Yellow.
    EXPECT_EQ(s.row_foregrounds(line.row).substr(19, line.text.size()), std::string(line.text.size(), 'E'));
  }

  // The frame, Light Magenta, corners at (18, 5) and (59, 19).
  std::string edge;
  for (int i = 0; i < 40; ++i) edge += "═";
  // Widths count cells, not bytes: columns 18 to 59 are 42 cells, two corners and 40 edge glyphs,
  // though each glyph takes several bytes in the expected string.
  EXPECT_EQ(s.text_at(18, 5, 42), "╔" + edge + "╗");
  EXPECT_EQ(s.text_at(18, 19, 42), "╚" + edge + "╝");
  for (int row = 6; row <= 18; ++row) {
    EXPECT_EQ(s.text_at(18, row, 1), "║") << row;
    EXPECT_EQ(s.text_at(59, row, 1), "║") << row;
    EXPECT_EQ(s.cell(18, row).foreground, light_magenta);
    EXPECT_EQ(s.cell(59, row).foreground, light_magenta);
  }
  EXPECT_EQ(s.row_foregrounds(5).substr(17, 42), std::string(42, 'D'));
  EXPECT_EQ(s.row_foregrounds(19).substr(17, 42), std::string(42, 'D'));
  // Nothing inside the frame but the choices, and nothing left of it.
  EXPECT_EQ(s.text_at(19, 6, 40), spaces(40));
  EXPECT_EQ(s.text_at(1, 12, 17), spaces(17));

  // The prompt with the echoed key after it.
  EXPECT_EQ(s.text_at(20, 21, 4), "-> X");

  // The version mark scrolled up to row 24; row 25 blank.
  EXPECT_EQ(s.text_at(67, 24, 14), version_mark());
  EXPECT_EQ(s.text_at(1, 24, 66), spaces(66));
  EXPECT_EQ(s.row_text(25), spaces(80));
  EXPECT_EQ(s.row_backgrounds(25), std::string(80, '0'));

  // Yellow on Black everywhere outside the frame.
  for (int row : {1, 3, 21, 24, 25}) {
    EXPECT_EQ(s.row_foregrounds(row), std::string(80, 'E')) << row;
    EXPECT_EQ(s.row_backgrounds(row), std::string(80, '0')) << row;
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(MenuTest, LeavesOnUpperAndLowerCaseX) {
  for (std::string key : {"x", "X"}) {
    fake.keys.type(key);
    EXPECT_EQ(menu(), 0);
    EXPECT_TRUE(fake.keys.empty());
    // Ended input also makes menu() return 0, so this check is what proves that the key itself was
    // the reason for leaving.
    EXPECT_FALSE(input_ended()) << "left on " << key << " without reading past it";
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

// Every key that is not a choice: one "Invalid Choice" in Light Red at
// column 23 for two seconds, then the menu again for a fresh key.
TEST_F(MenuTest, ReportsEveryOtherKeyAsInvalid) {
  // The choices 1 to 5, x and X are left out; a key that arrives as two codes has its own test
  // below.
  std::string invalid_keys = "abwyzAQZ0 6789-\r\x03\x1b\x7f";
  invalid_keys += static_cast<char>(130);
  invalid_keys += static_cast<char>(200);
  invalid_keys += static_cast<char>(255);
  for (char key : invalid_keys) {
    // Going through unsigned char keeps the trace readable: where char is signed, 200 would
    // otherwise show as -56.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(key)));
    // One fixture serves the whole loop, so the records of the previous key must go before sleeps
    // and front() can speak for this one.
    clock.sleeps.clear();
    clock.pictures.clear();
    fake.keys.type(std::string(1, key) + "x");
    menu();
    // An assertion that stops the test, since front() on an empty vector is undefined.
    ASSERT_EQ(clock.sleeps, std::vector<unsigned>{2});
    const Screen& shown = clock.pictures.front();
    EXPECT_EQ(shown.text_at(23, 21, 14), "Invalid Choice");
    EXPECT_EQ(shown.row_foregrounds(21).substr(22, 14), std::string(14, 'C'));
    EXPECT_EQ(shown.text_at(20, 21, 3), "-> ");
    // The text colour is Yellow again afterwards.
    EXPECT_EQ(fake.screen().foreground(), yellow);
    EXPECT_EQ(fake.screen().text_at(20, 21, 4), "-> x");
  }
}

TEST_F(MenuTest, AFunctionKeyIsOneInvalidChoice) {
  fake.keys.press_special(59);  // F1
  fake.keys.type("x");
  menu();
  // The key delivers two codes. Were the second read as a key of its own, there would be two
  // pauses here instead of one.
  EXPECT_EQ(clock.sleeps, std::vector<unsigned>{2});
  EXPECT_EQ(clock.pictures.front().text_at(23, 21, 14), "Invalid Choice");
  EXPECT_TRUE(fake.keys.empty());
}

TEST_F(MenuTest, AFunctionKeyEchoesABlankAndItsSecondCode) {
  // What the echo leaves is seen by the pause that follows only as far as
  // "Invalid Choice" does not cover it; look at it before then.
  fake.keys.press_special(59);
  getche();
  getche();
  // Text shows glyph 0 as a blank, so the cell is looked at directly; the second code, 59, is the
  // character ';'.
  EXPECT_EQ(fake.screen().cell(1, 1).glyph, 0);
  EXPECT_EQ(fake.screen().text_at(1, 1, 2), " ;");
}

TEST_F(MenuTest, EnterMovesTheCursorYetTheMessageStandsAtColumn23) {
  fake.keys.type("\rx");
  menu();
  ASSERT_EQ(clock.pictures.size(), 1u);
  // The echoed carriage return takes the cursor away from column 23, so the message has to be
  // positioned explicitly. The 17 columns are 3 of prompt and 14 of message.
  EXPECT_EQ(clock.pictures.front().text_at(20, 21, 17), "-> Invalid Choice");
}

TEST_F(MenuTest, KeysTypedDuringThePauseAnswerTheNextPrompt) {
  fake.keys.type("qqx");
  menu();
  // One pause for each q: the second was still queued after the first pause, and the x then ended
  // the menu.
  EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{2, 2}));
}

TEST_F(MenuTest, EndedInputLeavesAsForX) {
  // No key is queued, which counts as ended input; menu() must return rather than report invalid
  // choices for ever.
  EXPECT_EQ(menu(), 0);
  EXPECT_TRUE(input_ended());
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(MenuTest, DrawsTheMenuAfreshAfterAnInvalidChoice) {
  fake.keys.type("qx");
  menu();
  // Covers the same 17 columns as the prompt with its message, so the 13 blanks after the x show
  // that "Invalid Choice" was erased.
  EXPECT_EQ(fake.screen().text_at(20, 21, 17), "-> x             ");
}

// A frame to draw, where the cursor should end up, and whether drawing the last corner scrolls the
// screen up by one row.
struct BoxCase {
  int left, top, right, bottom;
  int cursor_column, cursor_row;
  bool scrolled;
  friend void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << box.left << "," << box.top << " to " << box.right << "," << box.bottom;
  }
};

// GoogleTest accepts only letters, digits and underscores in these names, so the commas of PrintTo
// cannot be used; the first case becomes From18x5To59x19.
std::string box_name(const ::testing::TestParamInfo<BoxCase>& info) {
  const BoxCase& box = info.param;
  return "From" + std::to_string(box.left) + "x" + std::to_string(box.top) + "To" + std::to_string(box.right) +
         "x" + std::to_string(box.bottom);
}

class DrawBoxTest : public ::testing::TestWithParam<BoxCase> {
 protected:
  FakePlatform fake;
};

TEST_P(DrawBoxTest, DrawsAClosedFrameAndLeavesTheCursorAfterTheLastCorner) {
  const BoxCase& box = GetParam();
  // Differs from both colours passed to drawbox(), so the White found at the end must have been
  // set by the call.
  textcolor(yellow);
  drawbox(box.left, box.top, box.right, box.bottom, light_magenta, white);
  const Screen& s = fake.screen();
  // After a scroll the whole frame stands one row higher: the box from row 3 to row 25 is found on
  // rows 2 to 24.
  int shift = box.scrolled ? 1 : 0;
  int top = box.top - shift;
  int bottom = box.bottom - shift;
  EXPECT_EQ(s.text_at(box.left, top, 1), box.scrolled && top < 1 ? " " : "╔");
  EXPECT_EQ(s.text_at(box.right, bottom, 1), "╝");
  EXPECT_EQ(s.text_at(box.left, bottom, 1), "╚");
  EXPECT_EQ(s.text_at(box.left + 1, bottom, 1), "═");
  EXPECT_EQ(s.text_at(box.right, bottom - 1, 1), "║");
  EXPECT_EQ(s.cell(box.right, bottom).foreground, light_magenta);
  EXPECT_EQ(s.cursor_column(), box.cursor_column);
  EXPECT_EQ(s.cursor_row(), box.cursor_row);
  EXPECT_EQ(s.foreground(), white);
}

// The first frame leaves the cursor just right of its corner, at column 60. The second ends in
// column 80, so the cursor wraps to column 1 of row 11. The third fills the last cell of the
// screen, which scrolls it and leaves the cursor at column 1 of row 25.
INSTANTIATE_TEST_SUITE_P(Frames, DrawBoxTest,
                         ::testing::Values(BoxCase{18, 5, 59, 19, 60, 19, false},
                                           BoxCase{1, 1, 80, 10, 1, 11, false},
                                           BoxCase{2, 3, 80, 25, 1, 25, true}),
                         box_name);

TEST(EndScreen, ShowsTheClosingNoticeAtColumn30) {
  FakePlatform fake;
  textcolor(yellow);
  // Puts text on row 1, so that finding the row blank later shows that endscreen() clears the
  // screen.
  fake.screen().write_text("left over");
  endscreen();
  const Screen& s = fake.screen();
  for (int row : {1, 2, 3, 4, 5, 9, 25}) EXPECT_EQ(s.row_text(row), spaces(80)) << row;
  for (int row : {6, 7, 8}) {
    EXPECT_EQ(s.text_at(1, row, 29), spaces(29)) << row;
    // Only the starting column of the notice is fixed here, not its wording.
    EXPECT_NE(s.text_at(30, row, 1), " ") << row;
  }
  EXPECT_EQ(s.cursor_row(), 8);
  EXPECT_TRUE(fake.keys.empty());
}

}  // namespace
}  // namespace zk
