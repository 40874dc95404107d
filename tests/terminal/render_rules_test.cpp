/*
 * Checks how cells holding DOS colours and code-page-437 bytes are turned into what a terminal can
 * show, along with a few helpers for capability strings and the notice for a small window. Styles
 * are tested in layers: ansi_colour renumbers one colour, terminal_style fits a colour pair to the
 * number of colours there are, cell_style adds the rule for blanks, and row_styles settles blanks
 * by their neighbours. The expected values build on each other in that order, so a change to a
 * lower layer shows up in the tests of those above.
 */
#include "terminal/render_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

// Red and blue trade places because DOS has blue in bit 0 and red in bit 2, while ANSI has them
// the other way round. DOS 3 (binary 011) becomes 6 (110), and 9 (1001) becomes 12 (1100); bit 3,
// the bright half, stays.
TEST(AnsiColour, SwapsRedAndBlueAndKeepsTheBrightHalf) {
  // DOS: black blue green cyan red magenta brown light-gray, then bright.
  const std::vector<int> expected = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansi_colour(dos), expected[static_cast<std::size_t>(dos)]) << dos;
}

// The expected fields are foreground, background, bold and reverse. Yellow is DOS 14, so ANSI 11,
// and needs no bold to look bright.
TEST(TerminalStyle, BrightForegroundsAreColoursOfTheirOwnWithSixteenColours) {
  EXPECT_EQ(terminal_style(yellow, black, 256), (TerminalStyle{11, 0, false, false}));
  EXPECT_EQ(terminal_style(light_magenta, blue, 16), (TerminalStyle{13, 4, false, false}));
  EXPECT_EQ(terminal_style(light_red, black, 16), (TerminalStyle{9, 0, false, false}));
  EXPECT_EQ(terminal_style(brown, cyan, 256), (TerminalStyle{3, 6, false, false}));
}

// Only numbers 0 to 7 exist here, so a bright colour drops to its dark partner and bold stands in
// for the rest: yellow, 11, becomes 3 with bold.
TEST(TerminalStyle, BrightForegroundsAreBoldOnEightColours) {
  EXPECT_EQ(terminal_style(yellow, black, 8), (TerminalStyle{3, 0, true, false}));
  EXPECT_EQ(terminal_style(light_magenta, black, 8), (TerminalStyle{5, 0, true, false}));
  EXPECT_EQ(terminal_style(dark_gray, black, 8), (TerminalStyle{0, 0, true, false}));
  EXPECT_EQ(terminal_style(red, light_gray, 8), (TerminalStyle{1, 7, false, false}));
}

// A colour of -1 means none is set. Light gray on black is the plain look, with neither attribute.
TEST(TerminalStyle, WithoutColoursBrightIsBoldAndABackgroundIsReverse) {
  EXPECT_EQ(terminal_style(yellow, black, 0), (TerminalStyle{-1, -1, true, false}));
  EXPECT_EQ(terminal_style(light_gray, black, 0), (TerminalStyle{-1, -1, false, false}));
  EXPECT_EQ(terminal_style(black, light_gray, 0), (TerminalStyle{-1, -1, false, true}));
}

// The two limits differ: a foreground of 99 stops at white, 15, but a background of 99 stops at
// light gray, 7, as backgrounds have no bright half.
TEST(TerminalStyle, ColourNumbersOutOfRangeAreClamped) {
  EXPECT_EQ(terminal_style(99, 99, 16), terminal_style(white, light_gray, 16));
  EXPECT_EQ(terminal_style(-3, -3, 16), terminal_style(black, black, 16));
}

// Byte 0 counts as a blank just as a space does. The background still matters, since it is all
// that a blank shows.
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

// The gaps of one and three blanks are bridged and stay bold, but the nine before the X are not,
// nor are the blanks at either end of the row.
TEST(RowStyles, SpacesBetweenWordsKeepTheWordsStyle) {
  std::vector<Cell> row = cells_of("  ZKMENU v 3.3.0   * *         X  ", yellow, black);
  EXPECT_EQ(boldness(row_styles(row.data(), static_cast<int>(row.size()), 8)),
            "NNBBBBBBBBBBBBBBBBBBBBNNNNNNNNNBNN");
}

// Taking over the words' style here would paint the blue cell black.
TEST(RowStyles, OnlyBlanksOfTheSameBackgroundAreBridged) {
  std::vector<Cell> row = cells_of("A B", yellow, black);
  row[1].background = blue;
  std::vector<TerminalStyle> styles = row_styles(row.data(), 3, 8);
  EXPECT_FALSE(styles[1].bold);
  EXPECT_EQ(styles[1].background, 4);
}

// The blank is yellow like the A before it, and stays so although the B after it is light red.
TEST(RowStyles, BlanksBetweenTwoStylesKeepTheirOwn) {
  std::vector<Cell> row = cells_of("A B", yellow, black);
  row[2].foreground = light_red;
  std::vector<TerminalStyle> styles = row_styles(row.data(), 3, 16);
  EXPECT_EQ(styles[1], terminal_style(yellow, black, 16));
  // Now both words are yellow and only the blank is white, so it takes the words' style.
  row[1].foreground = white;
  row[2].foreground = yellow;
  EXPECT_EQ(row_styles(row.data(), 3, 16)[1], terminal_style(yellow, black, 16))
      << "a blank's own foreground does not show";
}

// Where a blank's foreground cannot be seen it takes whatever is in force;
// beside a word of its own colour it keeps its own, so that the colour
// changes where the text's colour changes.
TEST(RowStyles, ABlanksForegroundCountsOnlyBesideAWordOfItsOwnColour) {
  // Cell 2 is the yellow "5", cells 4 and 5 the light red "to", and cell 3 the blank between them.
  // Cells 0 and 7 have their nearest word's colour too, yet give any_foreground because they lie
  // at the row's ends.
  std::vector<Cell> row = cells_of("  5 to  ", yellow, black);
  for (std::size_t i = 3; i < row.size(); ++i) row[i].foreground = light_red;
  std::vector<TerminalStyle> styles = row_styles(row.data(), static_cast<int>(row.size()), 16);
  EXPECT_EQ(styles[0].foreground, any_foreground) << "leading blanks";
  EXPECT_EQ(styles[3].foreground, ansi_colour(light_red)) << "the blank before \"to\"";
  EXPECT_EQ(styles[7].foreground, any_foreground) << "trailing blanks";
  row[3].foreground = white;
  EXPECT_EQ(row_styles(row.data(), static_cast<int>(row.size()), 16)[3].foreground, any_foreground)
      << "a blank of neither word's colour";
}

// A mark needs a number, optionally followed by * and /, and a closing bracket; anything else,
// such as "$<b>", is ordinary text and must survive.
TEST(WithoutPadding, DropsOnlyPaddingMarks) {
  EXPECT_EQ(without_padding("\033[m\017$<2>"), "\033[m\017");
  EXPECT_EQ(without_padding("$<5*/>\033[H$<1.5>"), "\033[H");
  EXPECT_EQ(without_padding("a$<b>c"), "a$<b>c");
  EXPECT_EQ(without_padding("$<"), "$<");
  EXPECT_EQ(without_padding(""), "");
}

// The count is a lower bound, so whatever might send nothing counts as nothing. In the first case
// ESC, [, one digit, ;, one digit and H make 6. In the conditional one only ESC, [ and m are
// certain, which makes 3.
TEST(FewestBytesFilled, CountsWhatEveryFillingInSends) {
  struct Case {
    const char* capability;
    std::size_t bytes;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"\033[%i%p1%d;%p2%dH", 6, "text and two numbers of a digit at least"},
      {"\033[%p1%dC", 4, "one number"},
      {"\033=%p1%' '%+%c%p2%' '%+%c", 4, "characters, and a constant that sends nothing"},
      {"\033[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", 3, "what the conditional sends is not certain"},
      {"%p1%:-3d%p2%.0d%p1%s", 1, "a precision may print nothing, and so may %s"},
      {"100%%", 4, "a percent sign"},
      {"%p1%{10}%/%d", 1, "arithmetic sends nothing"},
      {"", 0, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(fewest_bytes_filled(c.capability), c.bytes) << c.why;
}

// Bytes 0 and 1 are control codes elsewhere, but in a cell they are glyphs: a blank and a face.
TEST(PlanGlyph, ShowsTheUnicodeCharacterWhereTheTerminalCan) {
  EXPECT_EQ(plan_glyph(201, true).unicode, U'╔');
  EXPECT_EQ(plan_glyph(130, true).unicode, U'é');
  EXPECT_EQ(plan_glyph('A', true).unicode, U'A');
  EXPECT_EQ(plan_glyph(0, true).unicode, U' ');
  EXPECT_EQ(plan_glyph(1, true).unicode, U'☺');
}

// A unicode of 0 says there is no such character to send; line and ascii then hold the two
// fallbacks. Double and single lines, 205 and 196, share one horizontal glyph.
TEST(PlanGlyph, TheFrameFallsBackToLineDrawingOrAscii) {
  struct Case {
    std::uint8_t byte;
    LineGlyph line;
    char ascii;
  };
  for (const Case& c : std::vector<Case>{{201, LineGlyph::top_left, '+'},
                                         {205, LineGlyph::horizontal, '-'},
                                         {187, LineGlyph::top_right, '+'},
                                         {186, LineGlyph::vertical, '|'},
                                         {200, LineGlyph::bottom_left, '+'},
                                         {188, LineGlyph::bottom_right, '+'},
                                         {196, LineGlyph::horizontal, '-'},
                                         {197, LineGlyph::cross, '+'},
                                         {219, LineGlyph::block, '#'}}) {
    GlyphPlan plan = plan_glyph(c.byte, false);
    EXPECT_EQ(plan.unicode, 0u) << int{c.byte};
    EXPECT_EQ(plan.line, c.line) << int{c.byte};
    EXPECT_EQ(plan.ascii, c.ascii) << int{c.byte};
  }
}

// Covers all 256 bytes, so that no control code or 8-bit byte is ever the ASCII fallback.
// Printable ASCII must stay itself.
TEST(PlanGlyph, WithoutUnicodeEveryGlyphShowsSomethingPrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    GlyphPlan plan = plan_glyph(static_cast<std::uint8_t>(byte), false);
    EXPECT_TRUE(plan.ascii >= 0x20 && plan.ascii < 0x7f) << byte;
    if (byte >= 0x20 && byte < 0x7f) {
      EXPECT_EQ(plan.ascii, static_cast<char>(byte));
    }
  }
  EXPECT_EQ(plan_glyph(130, false).line, LineGlyph::none);
}

TEST(SizeNotice, TellsTheSizeNeededAndTheSizeThereIs) {
  EXPECT_EQ(size_notice(79, 25),
            (std::vector<std::string>{"zkmenu needs a window of at least 80x25; this one is 79x25."}));
}

// At 20 columns "zkmenu needs a window" would take 21, so the line breaks before "window". At 5
// columns a longer word is cut, "zkmenu" into "zkmen" and "u", and the rest shares a line with the
// next word if both fit, as in "w of".
TEST(SizeNotice, WrapsAtWordsToFitTheWindow) {
  EXPECT_EQ(size_notice(20, 10), (std::vector<std::string>{"zkmenu needs a", "window of at least",
                                                           "80x25; this one is", "20x10."}));
  EXPECT_EQ(size_notice(5, 24), (std::vector<std::string>{"zkmen", "u", "needs", "a", "windo", "w of",
                                                          "at", "least", "80x25", ";", "this", "one",
                                                          "is", "5x24."}));
}

// The text takes four lines at 20 columns, so with two rows the remainder is left out. No rows or
// no columns gives an empty list.
TEST(SizeNotice, KeepsToTheRowsThereAre) {
  EXPECT_EQ(size_notice(20, 2).size(), 2u);
  EXPECT_TRUE(size_notice(20, 0).empty());
  EXPECT_TRUE(size_notice(0, 20).empty());
}

}  // namespace
}  // namespace zk
