/*
 * Checks how DOS colours 0-15 become what a terminal can show, first for a colour pair, then for
 * one cell, then for a row. The last argument is the number of colours the terminal has, with 0
 * for none. A TerminalStyle literal lists foreground, background, bold and reverse in that order.
 * In a row, neighbours matter too: a blank between words may take on their bold, so its style can
 * differ from the one cell_style gives it alone.
 */
#include "terminal/cell_styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

// Bits 0 and 2 change places and bit 3 stays: red 4 becomes 1, brown 6 becomes 3, and light red
// 12, which is 8 + 4, becomes 9. Magenta 5 has both bits set and keeps its number.
TEST(AnsiColour, SwapsRedAndBlueAndKeepsTheBrightHalf) {
  // DOS: black blue green cyan red magenta brown light-gray, then bright.
  const std::vector<int> expected = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansi_colour(dos), expected[static_cast<std::size_t>(dos)]) << dos;
}

TEST(TerminalStyle, BrightForegroundsAreColoursOfTheirOwnWithSixteenColours) {
  EXPECT_EQ(terminal_style(yellow, black, 256), (TerminalStyle{11, 0, false, false}));
  EXPECT_EQ(terminal_style(light_magenta, blue, 16), (TerminalStyle{13, 4, false, false}));
  EXPECT_EQ(terminal_style(light_red, black, 16), (TerminalStyle{9, 0, false, false}));
  EXPECT_EQ(terminal_style(brown, cyan, 256), (TerminalStyle{3, 6, false, false}));
}

// The 8 of a bright colour turns into bold and the rest is converted as usual: yellow 14 is 8 + 6,
// so it gives colour 3 and bold.
TEST(TerminalStyle, BrightForegroundsAreBoldOnEightColours) {
  EXPECT_EQ(terminal_style(yellow, black, 8), (TerminalStyle{3, 0, true, false}));
  EXPECT_EQ(terminal_style(light_magenta, black, 8), (TerminalStyle{5, 0, true, false}));
  EXPECT_EQ(terminal_style(dark_gray, black, 8), (TerminalStyle{0, 0, true, false}));
  EXPECT_EQ(terminal_style(red, light_gray, 8), (TerminalStyle{1, 7, false, false}));
}

// Colour -1 stands for no colour set.
TEST(TerminalStyle, WithoutColoursBrightIsBoldAndABackgroundIsReverse) {
  EXPECT_EQ(terminal_style(yellow, black, 0), (TerminalStyle{-1, -1, true, false}));
  EXPECT_EQ(terminal_style(light_gray, black, 0), (TerminalStyle{-1, -1, false, false}));
  EXPECT_EQ(terminal_style(black, light_gray, 0), (TerminalStyle{-1, -1, false, true}));
}

// A PC with blinking off shows backgrounds 8-15 bright.
TEST(TerminalStyle, BrightBackgroundsAreColoursOfTheirOwnWithSixteenColoursElseTheirBaseColour) {
  EXPECT_EQ(terminal_style(white, light_red, 256), (TerminalStyle{15, 9, false, false}));
  EXPECT_EQ(terminal_style(black, white, 16), (TerminalStyle{0, 15, false, false}));
  EXPECT_EQ(terminal_style(black, dark_gray, 16), (TerminalStyle{0, 8, false, false}));
  // Bold can only brighten the foreground, so white 15 becomes 7 with bold, while the background
  // 12 drops its 8 and becomes 1.
  EXPECT_EQ(terminal_style(white, light_red, 8), (TerminalStyle{7, 1, true, false}));
  EXPECT_EQ(terminal_style(black, light_blue, 8), (TerminalStyle{0, 4, false, false}));
  EXPECT_EQ(terminal_style(black, white, 0), (TerminalStyle{-1, -1, false, true}));
  // Dark gray's base colour is black, yet it still reverses: the full number 8 decides, not the
  // base.
  EXPECT_EQ(terminal_style(yellow, dark_gray, 0), (TerminalStyle{-1, -1, true, true}));
}

TEST(TerminalStyle, ColourNumbersOutOfRangeAreClamped) {
  EXPECT_EQ(terminal_style(99, 99, 16), terminal_style(white, white, 16));
  EXPECT_EQ(terminal_style(-3, -3, 16), terminal_style(black, black, 16));
}

// Both a space and byte 0 count as blank. Just the bold is dropped; the background still shows and
// is kept.
TEST(CellStyle, ABlankNeverAsksForBold) {
  EXPECT_FALSE(cell_style(Cell{' ', yellow, black}, 8).bold);
  EXPECT_FALSE(cell_style(Cell{0, yellow, black}, 8).bold);
  EXPECT_TRUE(cell_style(Cell{'A', yellow, black}, 8).bold);
  EXPECT_EQ(cell_style(Cell{' ', yellow, blue}, 8).background, 4);
}

std::vector<Cell> cells_of(std::string_view text, int foreground, int background) {
  std::vector<Cell> cells;
  for (char c : text) {
    cells.push_back(Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(foreground),
                         static_cast<std::uint8_t>(background)});
  }
  return cells;
}

// One letter a cell: B bold, N plain.
std::string boldness(const std::vector<TerminalStyle>& styles) {
  std::string marks;
  for (const TerminalStyle& style : styles) marks += style.bold ? 'B' : 'N';
  return marks;
}

TEST(RowStyles, SpacesBetweenWordsKeepTheWordsStyle) {
  std::vector<Cell> row = cells_of("  ZKMENU v 3.3.0   * *         X  ", yellow, black);
  // The gaps of one and three blanks inside the first 20 bold cells are bridged. The nine blanks
  // before X are not, nor are those at either end of the row, which have a word on one side only.
  EXPECT_EQ(boldness(row_styles(row.data(), static_cast<int>(row.size()), 8)),
            "NNBBBBBBBBBBBBBBBBBBBBNNNNNNNNNBNN");
}

TEST(RowStyles, OnlyBlanksOfTheSameBackgroundAreBridged) {
  std::vector<Cell> row = cells_of("A B", yellow, black);
  row[1].background = blue;
  std::vector<TerminalStyle> styles = row_styles(row.data(), 3, 8);
  // The blue blank differs in background from the words, so it stays plain although both
  // neighbours are bold.
  EXPECT_FALSE(styles[1].bold);
  EXPECT_EQ(styles[1].background, 4);
}

TEST(RowStyles, BlanksBetweenTwoStylesKeepTheirOwn) {
  std::vector<Cell> row = cells_of("A B", yellow, black);
  row[2].foreground = light_red;
  std::vector<TerminalStyle> styles = row_styles(row.data(), 3, 16);
  EXPECT_EQ(styles[1], terminal_style(yellow, black, 16));
  // Now both words are yellow and the blank is white: equal neighbours do not lend it their
  // colour.
  row[1].foreground = white;
  row[2].foreground = yellow;
  EXPECT_EQ(row_styles(row.data(), 3, 16)[1], terminal_style(white, black, 16))
      << "a blank keeps its own colours between words of another";
}

// A blank is drawn in its own colours, wherever it stands: the cursor
// shows in them when it stands there.
TEST(RowStyles, EveryBlankKeepsItsOwnColours) {
  std::vector<Cell> row = cells_of("  5 to  ", yellow, black);
  for (std::size_t i = 3; i < row.size(); ++i) row[i].foreground = light_red;
  row[7].foreground = light_cyan;
  std::vector<TerminalStyle> styles = row_styles(row.data(), static_cast<int>(row.size()), 16);
  EXPECT_EQ(styles[0], terminal_style(yellow, black, 16)) << "leading blanks";
  EXPECT_EQ(styles[3], terminal_style(light_red, black, 16)) << "the blank before \"to\"";
  EXPECT_EQ(styles[6], terminal_style(light_red, black, 16)) << "trailing blanks";
  EXPECT_EQ(styles[7], terminal_style(light_cyan, black, 16)) << "trailing blanks";
  std::vector<TerminalStyle> eight = row_styles(row.data(), static_cast<int>(row.size()), 8);
  // On eight colours yellow without its bold is the same style as brown, colour 3. These blanks
  // lead the row, so no bold reaches them.
  EXPECT_EQ(eight[0], terminal_style(brown, black, 8)) << "with no bold, on eight colours";
}

}  // namespace
}  // namespace zk
