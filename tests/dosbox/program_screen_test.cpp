// A DOS program's text screen in the 80x25 model, as the PC would show it:
// which of its cells land where, the colours and marks of each attribute
// in each mode, and the cursor.

#include "dosbox/program_screen.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_names.h"

namespace zk::dosbox {
namespace {

// Checks the conversion between a DOS program's text screen and the 80x25 model, in both
// directions. The table-driven tests fill a ProgramScreen, have show_program_screen draw it over a
// model already full of other colours, and compare the outcome with cells built by this helper.
// The last group goes the other way: program_screen_of turns a model into a ProgramScreen, which
// is then drawn on a fresh model. The two sides count differently, the program's cursor from 0 and
// the model's columns and rows from 1, so expected positions differ by one.
Cell cell(std::uint8_t glyph, int foreground, int background, bool blink = false, bool underline = false) {
  Cell made{glyph, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
  made.blink = blink;
  made.underline = underline;
  return made;
}

// A model that shows something everywhere, its cursor at (5, 5), so that
// whatever the program's screen leaves alone shows.
Screen busy_model() {
  Screen model;
  model.set_foreground(yellow);
  model.set_background(magenta);
  // The colours must be set before this, since clearing fills the cells with the current ones;
  // cleared first, the model would keep its default colours and a cell left untouched could pass
  // for a blank one.
  model.clear();
  model.move_cursor(5, 5);
  return model;
}

// ---- Where the program's cells land ---------------------------------------------

struct LayoutCase {
  const char* name;
  int mode;
  int columns;
  int rows;
  int cursor_column;  // the program's, 0-based
  int cursor_row;
  // 0-based, so with 50 rows the bottom window starts at 50 - 25 = 25, and with 43 rows at 18.
  int first_row;      // the program's row on the model's row 1
  int model_cursor_column;  // 0: hidden, and where it was
  int model_cursor_row;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name for a failing
  // parameter instead of the raw bytes of the struct.
  friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramScreenLayout : public ::testing::TestWithParam<LayoutCase> {};

// Cell n of the program's screen holds 'A' + n % 26: a wrong row, column
// or row width shows in the glyphs.
TEST_P(ProgramScreenLayout, ShowsTheRowsThatHoldTheCursorInTheLeftColumns) {
  const LayoutCase& c = GetParam();
  ProgramScreen screen;
  screen.video_mode = c.mode;
  screen.columns = c.columns;
  screen.rows = c.rows;
  screen.cursor_column = c.cursor_column;
  screen.cursor_row = c.cursor_row;
  for (int n = 0; n < c.columns * c.rows; ++n) {
    // Cells lie row after row with no gaps, two bytes each: the glyph at n * 2 and its attribute
    // right after it.
    screen.cells[static_cast<std::size_t>(n * 2)] = static_cast<std::uint8_t>('A' + n % 26);
    screen.cells[static_cast<std::size_t>(n * 2 + 1)] = 0x07;
  }
  Screen model = busy_model();
  show_program_screen(model, screen);
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      // The model's cell traced back to the program's: with first_row 25 and 80 columns, the
      // model's (1, 1) is n = 25 * 80 = 2000, and 2000 % 26 = 24 gives 'Y'.
      int n = (c.first_row + row - 1) * c.columns + column - 1;
      // Right of a 40-column text the model must hold default cells, not the yellow on magenta it
      // had before.
      Cell expected = column <= c.columns ? cell(static_cast<std::uint8_t>('A' + n % 26), light_gray, black) : Cell{};
      ASSERT_EQ(model.cell(column, row), expected) << "column " << column << ", row " << row;
    }
  }
  // A cursor that falls outside the shown text is hidden without being moved, so it stays where
  // busy_model put it.
  if (c.model_cursor_column == 0) {
    EXPECT_FALSE(model.cursor_visible());
    EXPECT_EQ(model.cursor_column(), 5);
    EXPECT_EQ(model.cursor_row(), 5);
  } else {
    // The case sets no cursor lines, so this rests on ProgramScreen's default lines drawing an
    // underline.
    EXPECT_EQ(model.cursor_shape(), CursorShape::underline);
    EXPECT_EQ(model.cursor_column(), c.model_cursor_column);
    EXPECT_EQ(model.cursor_row(), c.model_cursor_row);
  }
  EXPECT_EQ(model.foreground(), yellow) << "the console's own colours stay";
  EXPECT_EQ(model.background(), magenta);
}

// The bottom 25 rows show whenever they hold the cursor or it is parked below them; otherwise the
// top 25 do. With 43 rows the bottom window starts at row 18, so a cursor on row 20, which both
// windows hold, gives the bottom one and lands on 20 - 18 + 1 = 3, while row 17 gives the top one
// and lands on 18. With 50 rows the windows do not overlap: row 24 is the last of the top, row 25
// the first of the bottom.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgramScreenLayout,
    ::testing::Values(LayoutCase{"EightyByTwentyFive", 3, 80, 25, 40, 12, 0, 41, 13},
                      LayoutCase{"Monochrome", 7, 80, 25, 79, 24, 0, 80, 25},
                      LayoutCase{"FortyColumns", 1, 40, 25, 39, 24, 0, 40, 25},
                      LayoutCase{"FortyColumnsModeZero", 0, 40, 25, 0, 0, 0, 1, 1},
                      // The cursor past column 40: no cell of the model shows it.
                      LayoutCase{"FortyColumnsCursorOffTheText", 1, 40, 25, 50, 3, 0, 0, 0},
                      // A 50-line report: its bottom, with the cursor under it.
                      LayoutCase{"FiftyRowsCursorOnTheLastRow", 3, 80, 50, 0, 49, 25, 1, 25},
                      LayoutCase{"FiftyRowsCursorInTheTopRows", 3, 80, 50, 7, 3, 0, 8, 4},
                      LayoutCase{"FiftyRowsCursorOnRow25", 3, 80, 50, 0, 24, 0, 1, 25},
                      LayoutCase{"FiftyRowsCursorOnRow26", 3, 80, 50, 10, 25, 25, 11, 1},
                      LayoutCase{"FiftyRowsCursorMidway", 3, 80, 50, 10, 30, 25, 11, 6},
                      LayoutCase{"FortyThreeRowsCursorInBoth", 3, 80, 43, 0, 20, 18, 1, 3},
                      LayoutCase{"FortyThreeRowsCursorAboveTheBottom", 3, 80, 43, 0, 17, 0, 1, 18},
                      LayoutCase{"FortyThreeRowsCursorLow", 3, 80, 43, 0, 42, 18, 1, 25},
                      // Parked below the screen to hide it: the bottom shows.
                      LayoutCase{"FiftyRowsCursorParkedBelow", 3, 80, 50, 0, 60, 25, 0, 0},
                      LayoutCase{"CursorParkedBelow", 3, 80, 25, 0, 25, 0, 0, 0}),
    zk::testing::by_name<LayoutCase>);

TEST(ProgramScreen, OfNoShapeShowsBlanksAndNeverReadsPastItsCells) {
  // Zero and negative sizes must not turn into huge counts, and 255 by 255 would take 130050 bytes
  // of cells.
  for (auto [columns, rows] : {std::pair{0, 25}, std::pair{-3, 25}, std::pair{255, 255}, std::pair{80, -1}}) {
    ProgramScreen screen;
    screen.columns = columns;
    screen.rows = rows;
    // This fills the attribute bytes too: 'x' is 0x78, dark gray on light gray, so a light gray
    // background marks a cell that came from the program.
    screen.cells.fill('x');
    Screen model = busy_model();
    show_program_screen(model, screen);  // the sanitizers watch the reads
    // Only the 255-column shape still shows program cells here; the others must leave a default
    // black one, not the magenta from before.
    EXPECT_EQ(model.cell(80, 1).background, columns == 255 ? light_gray : black) << columns << "x" << rows;
  }
}

TEST(ProgramScreen, InAGraphicsModeLeavesTheModelAsItIs) {
  // The first five are graphics modes of the PC's BIOS; 0xFF and -1 are not text modes either and
  // must be treated the same way.
  for (int mode : {4, 6, 0x0D, 0x12, 0x13, 0xFF, -1}) {
    ProgramScreen screen;
    screen.video_mode = mode;
    screen.cells.fill('x');
    Screen model = busy_model();
    const Screen before = model;
    show_program_screen(model, screen);
    for (int row = 1; row <= screen_rows; ++row) EXPECT_EQ(model.row_text(row), before.row_text(row)) << mode;
    // row_text compares glyphs only, so this one cell stands for the colours.
    EXPECT_EQ(model.cell(1, 1), before.cell(1, 1));
    EXPECT_EQ(model.cursor_column(), 5);
    EXPECT_TRUE(model.cursor_visible());
    EXPECT_FALSE(is_text_mode(mode));
  }
  for (int mode : {0, 1, 2, 3, 7}) EXPECT_TRUE(is_text_mode(mode)) << mode;
}

// ---- What each attribute shows -----------------------------------------------------

struct AttributeCase {
  const char* name;
  int mode;
  bool blink;  // bit 7 blinks; else it brightens the background
  int attribute;
  Cell shown;  // of the glyph 'G'
  friend void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramScreenAttribute : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ProgramScreenAttribute, ShowsAsThePcShowsIt) {
  const AttributeCase& c = GetParam();
  ProgramScreen screen;
  screen.video_mode = c.mode;
  screen.blink = c.blink;
  screen.cells[0] = 'G';
  // Only the first cell is written; the rest of the program's screen keeps its defaults and is not
  // looked at.
  screen.cells[1] = static_cast<std::uint8_t>(c.attribute);
  Screen model = busy_model();
  show_program_screen(model, screen);
  EXPECT_EQ(model.cell(1, 1), c.shown);
}

// On a monochrome screen attributes 00, 08, 80 and 88 show nothing at all, so the expected cell is
// a default one, without the 'G' and without blinking.
const Cell blank{};

// In colour, the low four bits are the foreground and bits 4 to 6 the background. Bit 7 either
// blinks or brightens: 0xCE is yellow on red, blinking, or with blink off yellow on colour 12,
// light red. In monochrome the colours fall away: low three bits of 001 underline, bit 3 turns
// light gray into white, and 0x70 reverses. So 0x11 underlines although its background bits are
// set, and 0x87 with blink off is plain text, since only the reverse attribute gets a bright
// background.
INSTANTIATE_TEST_SUITE_P(
    Attributes, ProgramScreenAttribute,
    ::testing::Values(
        AttributeCase{"ColourText", 3, true, 0x1E, cell('G', yellow, blue)},
        AttributeCase{"ColourBlinking", 3, true, 0xCE, cell('G', yellow, red, true)},
        AttributeCase{"ColourBrightBackground", 3, false, 0xCE, cell('G', yellow, light_red)},
        AttributeCase{"ColourWhiteBackground", 3, false, 0xF0, cell('G', black, white)},
        AttributeCase{"ColourFortyColumns", 1, false, 0x9F, cell('G', white, light_blue)},
        AttributeCase{"ColourUnderlineAttributeIsBlue", 3, true, 0x01, cell('G', blue, black)},
        AttributeCase{"MonoNormal", 7, true, 0x07, cell('G', light_gray, black)},
        AttributeCase{"MonoUnderline", 7, true, 0x01, cell('G', light_gray, black, false, true)},
        AttributeCase{"MonoIntenseUnderline", 7, true, 0x09, cell('G', white, black, false, true)},
        AttributeCase{"MonoIntense", 7, true, 0x0F, cell('G', white, black)},
        AttributeCase{"MonoReverse", 7, true, 0x70, cell('G', black, light_gray)},
        AttributeCase{"MonoBlank00", 7, true, 0x00, blank},
        AttributeCase{"MonoBlank08", 7, true, 0x08, blank},
        AttributeCase{"MonoBlank80", 7, true, 0x80, blank},
        AttributeCase{"MonoBlank88", 7, false, 0x88, blank},
        AttributeCase{"MonoBlinking", 7, true, 0x87, cell('G', light_gray, black, true)},
        AttributeCase{"MonoBlinkingUnderline", 7, true, 0x81, cell('G', light_gray, black, true, true)},
        AttributeCase{"MonoBlinkOffHighBitNoBlink", 7, false, 0x87, cell('G', light_gray, black)},
        AttributeCase{"MonoBlinkingReverse", 7, true, 0xF0, cell('G', black, light_gray, true)},
        AttributeCase{"MonoBrightReverse", 7, false, 0xF0, cell('G', black, white)},
        // Colour attributes on a monochrome screen: normal text, by bit 3.
        AttributeCase{"MonoColourAttribute", 7, true, 0x1E, cell('G', white, black)},
        AttributeCase{"MonoUnderlineOnBlue", 7, true, 0x11, cell('G', light_gray, black, false, true)}),
    zk::testing::by_name<AttributeCase>);

// ---- The cursor's shape ---------------------------------------------------------------

struct CursorCase {
  const char* name;
  int mode;
  // The first and last scan line of the cursor within a character cell; bit 5 of the first one
  // hides it.
  int start;
  int end;
  CursorShape shape;
  friend void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramScreenCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ProgramScreenCursor, TakesTheShapeThePcDraws) {
  const CursorCase& c = GetParam();
  ProgramScreen screen;
  screen.video_mode = c.mode;
  screen.cursor_column = 9;
  screen.cursor_row = 2;
  screen.cursor_start = c.start;
  screen.cursor_end = c.end;
  Screen model = busy_model();
  show_program_screen(model, screen);
  EXPECT_EQ(model.cursor_shape(), c.shape);
  // Unlike a cursor outside the text, one hidden by its lines still moves the model's: the
  // program's column 9 becomes 10 instead of staying at 5.
  EXPECT_EQ(model.cursor_column(), 10) << "its place kept, hidden or not";
}

// The same lines mean different shapes by mode, as a monochrome cell is taller: 11 to 12 is its
// underline, where colour has 6 to 7. Bit 5 wins over usable lines, so 0x26 to 7 is hidden
// although 0x26 without the bit is 6. A start below the end line draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgramScreenCursor,
    ::testing::Values(CursorCase{"Usual", 3, 6, 7, CursorShape::underline},
                      CursorCase{"OneLine", 3, 7, 7, CursorShape::underline},
                      CursorCase{"Block", 3, 0, 7, CursorShape::block},
                      CursorCase{"HalfBlock", 3, 4, 7, CursorShape::block},
                      CursorCase{"HiddenByBit5", 3, 0x20, 0x00, CursorShape::hidden},
                      CursorCase{"HiddenUsualLines", 3, 0x26, 0x07, CursorShape::hidden},
                      CursorCase{"StartAfterEnd", 3, 7, 6, CursorShape::hidden},
                      CursorCase{"MonochromeUsual", 7, 11, 12, CursorShape::underline},
                      CursorCase{"MonochromeBlock", 7, 0, 13, CursorShape::block}),
    zk::testing::by_name<CursorCase>);

// ---- The model as a program starts on it -------------------------------------------------

TEST(ProgramScreenOfModel, IsMode3WithTheModelsCellsAndCursor) {
  Screen model = busy_model();
  // The blinking cell makes bit 7 carry information in the far corner, at byte (24 * 80 + 79) * 2
  // = 3998.
  model.set_cell(80, 25, cell('#', light_cyan, blue, true));
  model.move_cursor(41, 13);
  ProgramScreen screen = program_screen_of(model);
  EXPECT_EQ(screen.video_mode, 3);
  EXPECT_EQ(screen.columns, 80);
  EXPECT_EQ(screen.rows, 25);
  EXPECT_TRUE(screen.blink);
  EXPECT_EQ(screen.cells[0], ' ');
  // Magenta is 5 and yellow 14, hence 0x5E.
  EXPECT_EQ(screen.cells[1], 0x5E);
  EXPECT_EQ(screen.cells[3998], '#');
  // 0x80 for the blink, blue (1) in bits 4 to 6 and light cyan (11) below: 0x9B.
  EXPECT_EQ(screen.cells[3999], 0x9B);
  EXPECT_EQ(screen.cursor_column, 40);
  EXPECT_EQ(screen.cursor_row, 12);

  // And back: the model as it was.
  Screen again;
  show_program_screen(again, screen);
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      ASSERT_EQ(again.cell(column, row), model.cell(column, row)) << column << ", " << row;
    }
  }
  EXPECT_EQ(again.cursor_column(), 41);
  EXPECT_EQ(again.cursor_row(), 13);
  EXPECT_EQ(again.cursor_shape(), CursorShape::underline);
}

TEST(ProgramScreenOfModel, WithBrightBackgroundsTurnsBlinkingOff) {
  Screen model;
  model.set_cell(2, 1, cell('b', white, light_red));
  ProgramScreen screen = program_screen_of(model);
  EXPECT_FALSE(screen.blink);
  // Column 2 is cell 1, its attribute at byte 3. Light red is 12, so bit 7 is needed for the
  // background; were blink still on, 0xCF would come back as white blinking on red.
  EXPECT_EQ(screen.cells[3], 0xCF);
  Screen again;
  show_program_screen(again, screen);
  EXPECT_EQ(again.cell(2, 1), cell('b', white, light_red));
}

TEST(ProgramScreenOfModel, KeepsTheCursorsShape) {
  // The shape travels as scan lines, so this checks that the lines chosen by program_screen_of are
  // read back as the same shape, whichever lines they are.
  for (CursorShape shape : {CursorShape::hidden, CursorShape::underline, CursorShape::block}) {
    Screen model;
    model.move_cursor(3, 4);
    model.set_cursor_shape(shape);
    Screen again;
    show_program_screen(again, program_screen_of(model));
    EXPECT_EQ(again.cursor_shape(), shape) << static_cast<int>(shape);
  }
}

}  // namespace
}  // namespace zk::dosbox
