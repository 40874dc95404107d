/*
 * Pins down how an 80 by 25 text screen reacts to bytes, colours, cursor moves and scrolling.
 * Positions count from 1, and written bytes go through the same path: control codes 7, 8, 10 and
 * 13 act, the other tested bytes become glyphs in the current colours and move the cursor on,
 * wrapping or scrolling at the edges. Later tests place cells directly, with blinking, underlining
 * and bright backgrounds that the colour calls do not produce. Every test builds its own Screen,
 * so they are independent of one another.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "support/case_names.h"

namespace zk {
namespace {

// ---- One byte at a time ----------------------------------------------------------

struct ByteRule {
  int byte;
  // Where the cursor must stand after the byte, having started at column 10, row 5.
  int column_after;
  int row_after;
  bool shows_glyph;  // the byte lands as a glyph in the cell under the cursor
  // The screen only counts its beeps; a new one starts from 0.
  unsigned long bells;
  friend void PrintTo(const ByteRule& rule, std::ostream* out) { *out << "byte " << rule.byte; }
};

// gtest accepts only letters, digits and underscores in such names and needs them to be unique, so
// the byte's number is used, as in "Byte205".
std::string byte_rule_name(const ::testing::TestParamInfo<ByteRule>& info) {
  return "Byte" + std::to_string(info.param.byte);
}

class ByteRuleTest : public ::testing::TestWithParam<ByteRule> {};

// The cursor stands at (10, 5) on a 'Q', with a 'P' to its left, so that
// a rule that erased anything would show.
TEST_P(ByteRuleTest, MovesTheCursorAndWritesOnlyGlyphs) {
  const ByteRule& rule = GetParam();
  Screen screen;
  screen.move_cursor(9, 5);
  // Written in the default colours, before the change below, so a cell that was touched differs
  // from an untouched one in colour as well as glyph.
  screen.write_text("PQ");
  screen.move_cursor(10, 5);
  screen.set_foreground(white);
  screen.set_background(blue);

  screen.write_byte(static_cast<std::uint8_t>(rule.byte));

  EXPECT_EQ(screen.cursor_column(), rule.column_after);
  EXPECT_EQ(screen.cursor_row(), rule.row_after);
  EXPECT_EQ(screen.bells(), rule.bells);
  // Guards the backspace rule above all: moving back to column 9 must leave the letter there.
  EXPECT_EQ(screen.cell(9, 5).glyph, 'P');
  if (rule.shows_glyph) {
    EXPECT_EQ(screen.cell(10, 5), (Cell{static_cast<std::uint8_t>(rule.byte), white, blue}));
  } else {
    // Still light gray on black: a control byte must not even recolour the cell under the cursor.
    EXPECT_EQ(screen.cell(10, 5), (Cell{'Q', light_gray, black}));
  }
  // The line feed moves to this row, and must not write anything into it.
  EXPECT_EQ(screen.cell(10, 6).glyph, ' ');
}

// Tab, form feed, Ctrl-Z and Esc expect the same as "A": one glyph, one column on, from 10 to 11.
// Text passed to the screen therefore cannot carry escape sequences.
INSTANTIATE_TEST_SUITE_P(
    PcRules, ByteRuleTest,
    ::testing::Values(ByteRule{7, 10, 5, false, 1},     // beep, cursor stays
                      ByteRule{8, 9, 5, false, 0},      // back one, nothing erased
                      ByteRule{10, 10, 6, false, 0},    // down one, same column
                      ByteRule{13, 1, 5, false, 0},     // column 1, same row
                      ByteRule{0, 11, 5, true, 0},      // 0 is a glyph
                      ByteRule{9, 11, 5, true, 0},      // tab is a glyph, no tab stops
                      ByteRule{12, 11, 5, true, 0},     // form feed is a glyph
                      ByteRule{26, 11, 5, true, 0},     // Ctrl-Z is a glyph
                      ByteRule{27, 11, 5, true, 0},     // Esc is a glyph: no sequences
                      ByteRule{'A', 11, 5, true, 0},
                      ByteRule{127, 11, 5, true, 0},
                      ByteRule{205, 11, 5, true, 0},    // box drawing
                      ByteRule{255, 11, 5, true, 0}),
    byte_rule_name);

// ---- The edges ------------------------------------------------------------------------

TEST(ScreenEdges, BackSpaceStopsAtColumnOneAndNeverGoesUp) {
  Screen screen;
  screen.move_cursor(1, 7);
  screen.write_byte(8);
  // Byte 8 in column 1 does nothing; going to column 80 of row 6 would be wrong.
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 7);
}

TEST(ScreenEdges, GlyphInColumn80WrapsAtOnce) {
  Screen screen;
  screen.move_cursor(80, 3);
  screen.write_byte('Z');
  EXPECT_EQ(screen.cell(80, 3).glyph, 'Z');
  // The wrap comes with the glyph itself and does not wait for the next one, so the cursor is
  // never found beyond column 80.
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 4);
}

TEST(ScreenEdges, TextRunsOnPastColumn80IntoTheNextRow) {
  Screen screen;
  screen.move_cursor(78, 2);
  screen.write_text("abcde");
  // Columns 78, 79 and 80 take "abc"; "d" and "e" go to columns 1 and 2 of row 3, leaving the
  // cursor in column 3.
  EXPECT_EQ(screen.text_at(78, 2, 3), "abc");
  EXPECT_EQ(screen.text_at(1, 3, 2), "de");
  EXPECT_EQ(screen.cursor_column(), 3);
  EXPECT_EQ(screen.cursor_row(), 3);
}

TEST(ScreenEdges, GlyphInTheBottomRightCellScrollsAtOnce) {
  Screen screen;
  screen.move_cursor(1, 1);
  screen.write_text("top row");
  screen.move_cursor(1, 2);
  screen.write_text("second row");
  // Set after the first rows were written, so that blue marks just the new glyph and the row that
  // scrolling brings in.
  screen.set_background(blue);
  screen.move_cursor(80, 25);

  screen.write_byte('#');

  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.text_at(1, 1, 10), "second row");
  // Written at row 25 and then moved up with it, which is why it is found on row 24.
  EXPECT_EQ(screen.cell(80, 24), (Cell{'#', light_gray, blue}));
  EXPECT_EQ(screen.row_text(25), std::string(80, ' '));
  // One hexadecimal digit per cell: blue is 1. The row that scrolls in takes the current
  // background, not the default black.
  EXPECT_EQ(screen.row_backgrounds(25), std::string(80, '1'));
  // The 79 cells left of the "#" were on row 25 before the scroll and keep their black, shown as
  // 0.
  EXPECT_EQ(screen.row_backgrounds(24).substr(0, 79), std::string(79, '0'));
}

TEST(ScreenEdges, LineFeedOnRow25ScrollsAndKeepsTheColumn) {
  Screen screen;
  screen.move_cursor(5, 25);
  screen.write_text("last");
  screen.move_cursor(40, 25);
  screen.write_byte(10);
  // A line feed alone never touches the column; starting the next row at its left edge takes a
  // carriage return as well.
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.text_at(5, 24, 4), "last");
  EXPECT_EQ(screen.row_text(25), std::string(80, ' '));
}

TEST(ScreenEdges, CarriageReturnAndLineFeedStartTheNextRow) {
  Screen screen;
  screen.move_cursor(30, 10);
  screen.write_text("one\r\ntwo");
  EXPECT_EQ(screen.text_at(30, 10, 3), "one");
  EXPECT_EQ(screen.text_at(1, 11, 3), "two");
}

TEST(ScreenEdges, PositionsOffTheScreenAreIgnored) {
  Screen screen;
  screen.move_cursor(12, 6);
  // Each edge is overstepped once, then both at a time. The pair (80, 26) has a valid column,
  // which must not be taken over when the row is refused.
  for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}, {80, 26}}) {
    screen.move_cursor(column, row);
    EXPECT_EQ(screen.cursor_column(), 12) << column << "," << row;
    EXPECT_EQ(screen.cursor_row(), 6) << column << "," << row;
  }
  screen.move_cursor(80, 25);
  EXPECT_EQ(screen.cursor_column(), 80);
  EXPECT_EQ(screen.cursor_row(), 25);
  // Reading outside the screen gives a blank cell, so callers need no range check of their own.
  EXPECT_EQ(screen.cell(0, 0).glyph, ' ');
  EXPECT_EQ(screen.cell(81, 26).glyph, ' ');
}

// A run of cells reads blanks where it leaves the screen, holds at most a
// row's 80 cells, and is empty for a length below 1, whatever the numbers:
// nothing near the ends of int overflows.
struct TextRunCase {
  const char* name;
  // Column and row may lie anywhere in the range of int, off the screen included.
  int column, row, length;
  std::string text;
  friend void PrintTo(const TextRunCase& run, std::ostream* out) { *out << run.name; }
};

class TextRuns : public ::testing::TestWithParam<TextRunCase> {};

TEST_P(TextRuns, ReadCellsOnTheScreenAndBlanksOffIt) {
  Screen screen;
  // Row 2 gets "abc" in columns 1 to 3 and "xyz" in 78 to 80, so both edges have text next to
  // them.
  screen.move_cursor(1, 2);
  screen.write_text("abc");
  screen.move_cursor(78, 2);
  screen.write_text("xyz");
  const TextRunCase& run = GetParam();
  EXPECT_EQ(screen.text_at(run.column, run.row, run.length), run.text);
}

// From column -1 a run of 4 covers -1, 0, 1 and 2: two blanks, then "ab". A length of INT_MAX is
// cut to one row, 3 letters, 74 blanks and 3 letters making 80. Starting at INT_MAX - 1 with
// length 3 would step past the largest int if columns were simply added up.
INSTANTIATE_TEST_SUITE_P(
    Runs, TextRuns,
    ::testing::Values(
        TextRunCase{"WithinTheRow", 1, 2, 3, "abc"},
        TextRunCase{"PastTheRightEdge", 78, 2, 5, "xyz  "},
        TextRunCase{"FromLeftOfTheScreen", -1, 2, 4, "  ab"},
        TextRunCase{"ZeroLength", 1, 2, 0, ""},
        TextRunCase{"NegativeLength", 1, 2, -5, ""},
        TextRunCase{"LongestLengthGivesOneRow", 1, 2, INT_MAX, "abc" + std::string(74, ' ') + "xyz"},
        TextRunCase{"LastColumnAndLongestLength", INT_MAX, 2, INT_MAX, std::string(80, ' ')},
        TextRunCase{"NearTheLastColumn", INT_MAX - 1, 2, 3, "   "},
        TextRunCase{"FirstColumnOfInt", INT_MIN, 2, 80, std::string(80, ' ')},
        TextRunCase{"LowestLength", INT_MAX, INT_MAX, INT_MIN, ""},
        TextRunCase{"RowOffTheScreen", 1, INT_MIN, 3, "   "}),
    zk::testing::by_name<TextRunCase>);

TEST(ScreenColours, ClearUsesTheCurrentColoursAndSendsTheCursorHome) {
  Screen screen;
  screen.write_text("old");
  screen.set_foreground(yellow);
  screen.set_background(red);
  screen.move_cursor(30, 12);
  screen.clear();
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.row_text(row), std::string(80, ' '));
    // Yellow is 14, hence E, and red is 4. The blanks carry the foreground too, although it cannot
    // be seen on them.
    EXPECT_EQ(screen.row_foregrounds(row), std::string(80, 'E'));
    EXPECT_EQ(screen.row_backgrounds(row), std::string(80, '4'));
  }
}

TEST(ScreenColours, ColourChangesAffectOnlyLaterOutput) {
  Screen screen;
  screen.set_foreground(light_red);
  screen.write_text("ab");
  screen.set_foreground(yellow);
  screen.write_text("c");
  // The letters keep the colour they were written in: C, C, then E. The 7 is the default light
  // gray of the fourth cell, which was never written.
  EXPECT_EQ(screen.row_foregrounds(1).substr(0, 4), "CCE7");
}

TEST(ScreenColours, ColoursOutOfRangeAreClamped) {
  Screen screen;
  // The ranges differ: a foreground goes from 0 to 15, a background from 0 to 7, so 12 comes down
  // to 7 and negative numbers come up to 0.
  screen.set_foreground(99);
  screen.set_background(12);
  EXPECT_EQ(screen.foreground(), 15);
  EXPECT_EQ(screen.background(), 7);
  screen.set_foreground(-4);
  screen.set_background(-1);
  EXPECT_EQ(screen.foreground(), 0);
  EXPECT_EQ(screen.background(), 0);
}

// ---- What another program leaves: bright backgrounds, blinking, underlining ------------

Cell marked(std::uint8_t glyph, int background, bool blink, bool underline) {
  // Takes a background above 7, which set_background would clamp; a cell built directly has no
  // such limit.
  Cell cell{glyph, white, static_cast<std::uint8_t>(background)};
  cell.blink = blink;
  cell.underline = underline;
  return cell;
}

TEST(ScreenCells, KeepWhatAnotherProgramLeftBrightBackgroundsAndMarksIncluded) {
  Screen screen;
  screen.set_cell(1, 1, marked('a', light_red, false, false));
  screen.set_cell(2, 1, marked('b', red, true, false));
  screen.set_cell(3, 1, marked('c', black, false, true));
  // Light red is 12 and stays C, so set_cell does not clamp as set_background does. The final 0 is
  // the untouched fourth cell.
  EXPECT_EQ(screen.row_backgrounds(1).substr(0, 4), "C400");
  EXPECT_TRUE(screen.cell(2, 1).blink);
  EXPECT_FALSE(screen.cell(2, 1).underline);
  EXPECT_TRUE(screen.cell(3, 1).underline);
  // The two cells agree in glyph and colours and differ in one flag, so the comparison must take
  // that flag in.
  EXPECT_NE(screen.cell(2, 1), marked('b', red, false, false)) << "blinking counts in a comparison";
  EXPECT_NE(screen.cell(3, 1), marked('c', black, false, false)) << "underlining counts in a comparison";
}

TEST(ScreenCells, TheConsoleWritesPlainCellsOverMarkedOnes) {
  Screen screen;
  screen.set_cell(1, 1, marked('a', light_red, true, true));
  screen.set_foreground(yellow);
  screen.write_byte('z');
  // The expected cell leaves both marks at their defaults: writing replaces the whole cell, so
  // blinking or underlining does not shine through under new text.
  EXPECT_EQ(screen.cell(1, 1), (Cell{'z', yellow, black}));
}

TEST(ScreenCells, MarkedCellsScrollUpWithTheirRow) {
  Screen screen;
  screen.set_cell(7, 2, marked('m', light_blue, true, true));
  screen.scroll_up();
  EXPECT_EQ(screen.cell(7, 1), marked('m', light_blue, true, true));
  // The marks must move, not be copied: row 2 now holds what was in the blank row 3.
  EXPECT_EQ(screen.cell(7, 2), Cell{});
}

TEST(ScreenCursor, HasTheShapesOfAPcCursor) {
  Screen screen;
  EXPECT_EQ(screen.cursor_shape(), CursorShape::underline);
  screen.set_cursor_shape(CursorShape::block);
  EXPECT_TRUE(screen.cursor_visible());
  screen.set_cursor_shape(CursorShape::hidden);
  EXPECT_FALSE(screen.cursor_visible());
  screen.set_cursor_visible(true);
  // The block set earlier is not remembered: hiding overwrites the shape, so showing the cursor
  // again has to pick one, and it picks the underline.
  EXPECT_EQ(screen.cursor_shape(), CursorShape::underline) << "shown: the usual cursor";
  screen.set_cursor_shape(CursorShape::block);
  screen.set_cursor_visible(false);
  EXPECT_EQ(screen.cursor_shape(), CursorShape::hidden);
}

}  // namespace
}  // namespace zk
