// What the terminal is sent for each code-page-437 glyph, by locale and by
// what the terminal's line-drawing set holds.

#include "terminal/glyphs.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "screen/byte_charset.h"
#include "screen/cp437.h"
#include "support/case_names.h"
#include "support/terminfo_entry.h"
#include "support/utf8_locale.h"

namespace zk::terminal {
namespace {

// xterm's acsc: every VT100 line-drawing character as itself.
constexpr const char* vt100_set = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// The PC console's (TERM=ansi): code-page-437 bytes, which no locale here
// says the terminal shows.
constexpr const char* code_page_set = "j\331k\277l\332m\300q\304x\263";

bool every_glyph_fills_a_cell(char32_t) { return true; }

TEST(PlanGlyph, ShowsTheUnicodeCharacterWhereTheTerminalCan) {
  EXPECT_EQ(plan_glyph(201, true).unicode, U'╔');
  EXPECT_EQ(plan_glyph(130, true).unicode, U'é');
  EXPECT_EQ(plan_glyph('A', true).unicode, U'A');
  EXPECT_EQ(plan_glyph(0, true).unicode, U' ');
  EXPECT_EQ(plan_glyph(1, true).unicode, U'☺');
}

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

TEST(GlyphTable, InAUtf8LocaleTheFrameIsDrawnWithItsOwnCharacters) {
  GlyphTable glyphs(true, vt100_set, true, every_glyph_fills_a_cell);
  EXPECT_EQ(glyphs.of(0xC9).bytes, "╔");
  EXPECT_EQ(glyphs.of(0xCD).bytes, "═");
  EXPECT_EQ(glyphs.of(0xBA).bytes, "║");
  EXPECT_EQ(glyphs.of(0xDA).bytes, "┌");
  EXPECT_EQ(glyphs.of(0x82).bytes, "é");
  EXPECT_FALSE(glyphs.of(0xC9).line_drawing);
  EXPECT_FALSE(glyphs.uses_line_drawing());
}

TEST(GlyphTable, AGlyphTheLocaleCannotShowInOneCellFallsBack) {
  GlyphTable glyphs(true, vt100_set, true, [](char32_t c) { return c < 0x80; });
  EXPECT_EQ(glyphs.of(0xC9).bytes, "l");
  EXPECT_TRUE(glyphs.of(0xC9).line_drawing);
}

struct LineCase {
  const char* name;
  const char* map;
  bool can_switch;
  const char* top_left;
  const char* horizontal;
  const char* vertical;
  bool line_drawing;  // the set is used at all
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class WithoutUtf8 : public ::testing::TestWithParam<LineCase> {};

// Double lines become the single ones of the line-drawing set (it has no
// others), never letters; without such a set, plain ASCII.
TEST_P(WithoutUtf8, TheFrameIsDrawnWithWhatTheTerminalHas) {
  const LineCase& c = GetParam();
  GlyphTable glyphs(false, c.map, c.can_switch, every_glyph_fills_a_cell);
  for (std::uint8_t corner : {std::uint8_t{0xC9}, std::uint8_t{0xDA}}) {
    EXPECT_EQ(glyphs.of(corner).bytes, c.top_left);
    EXPECT_EQ(glyphs.of(corner).line_drawing, std::string(c.top_left) != "+");
  }
  for (std::uint8_t line : {std::uint8_t{0xCD}, std::uint8_t{0xC4}}) EXPECT_EQ(glyphs.of(line).bytes, c.horizontal);
  for (std::uint8_t line : {std::uint8_t{0xBA}, std::uint8_t{0xB3}}) EXPECT_EQ(glyphs.of(line).bytes, c.vertical);
  EXPECT_EQ(glyphs.uses_line_drawing(), c.line_drawing);
}

const LineCase line_cases[] = {
    {"Vt100Set", vt100_set, true, "l", "q", "x", true},
    {"NoSwitchToIt", vt100_set, false, "+", "-", "|", false},
    {"NoSet", "", true, "+", "-", "|", false},
    {"CodePageBytes", code_page_set, true, "+", "-", "|", false},
    {"PartOfTheSet", "qqxx", true, "+", "q", "x", true},
};

INSTANTIATE_TEST_SUITE_P(Sets, WithoutUtf8, ::testing::ValuesIn(line_cases), zk::testing::by_name<LineCase>);

// screen and tmux list the whole VT100 set but draw its characters with
// what the terminal outside them has: under them only lines, corners,
// tees and crosses go through the set, the rest as plain ASCII.
TEST(GlyphTable, UnderAMultiplexerOnlyLinesAndCornersUseTheLineDrawingSet) {
  struct Case {
    std::uint8_t byte;
    const char* whole_set;   // what the whole set sends
    const char* lines_only;  // and under a multiplexer
    bool line_drawing;       // under a multiplexer
  };
  // screen's acsc: the VT100 set with the block and the arrows.
  constexpr const char* screen_set = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  GlyphTable whole(false, screen_set, true, every_glyph_fills_a_cell);
  GlyphTable lines(false, screen_set, true, every_glyph_fills_a_cell, nullptr, LineDrawingUse::lines_only);
  for (const Case& c : std::vector<Case>{{0xC9, "l", "l", true},  {0xCD, "q", "q", true},
                                         {0xBA, "x", "x", true},  {0xBC, "j", "j", true},
                                         {0xC3, "t", "t", true},  {0xC5, "n", "n", true},
                                         {0xDB, "0", "#", false}, {0xB1, "a", "#", false},
                                         {0x1A, "+", ">", false}, {0x1B, ",", "<", false},
                                         {0x18, "-", "^", false}, {0x19, ".", "v", false},
                                         {0xF8, "f", "?", false}, {0x04, "`", "?", false}}) {
    EXPECT_EQ(whole.of(c.byte).bytes, c.whole_set) << int{c.byte};
    EXPECT_TRUE(whole.of(c.byte).line_drawing) << int{c.byte};
    EXPECT_EQ(lines.of(c.byte).bytes, c.lines_only) << int{c.byte};
    EXPECT_EQ(lines.of(c.byte).line_drawing, c.line_drawing) << int{c.byte};
  }
}

TEST(Capabilities, ScreenAndTmuxAreMultiplexers) {
  for (const char* term : {"screen", "screen-256color", "screen.xterm-256color", "tmux", "tmux-256color"}) {
    EXPECT_TRUE(zk::testing::terminfo_entry(term).multiplexer) << term;
  }
  for (const char* term : {"xterm", "xterm-256color", "linux", "vt100", "rxvt-unicode"}) {
    EXPECT_FALSE(zk::testing::terminfo_entry(term).multiplexer) << term;
  }
}

TEST(GlyphTable, WithoutUtf8NoByteOfTheCodePageIsSentAsItStands) {
  for (const char* map : {vt100_set, code_page_set, ""}) {
    GlyphTable glyphs(false, map, true, every_glyph_fills_a_cell);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string& sent = glyphs.of(static_cast<std::uint8_t>(byte)).bytes;
      ASSERT_EQ(sent.size(), 1u) << byte;
      EXPECT_TRUE(sent[0] >= 0x20 && sent[0] < 0x7f) << byte;
    }
  }
}

// In an 8-bit locale a glyph the locale's set holds is drawn as itself;
// the frame, which Latin-1 lacks, with the line-drawing set; the rest as
// plain ASCII.
TEST(GlyphTable, InAnEightBitLocaleTheSetsOwnCharactersAreDrawn) {
  std::optional<ByteCharset> latin1 = byte_charset("ISO-8859-1");
  ASSERT_TRUE(latin1.has_value());
  GlyphTable glyphs(false, vt100_set, true, every_glyph_fills_a_cell, &*latin1);
  EXPECT_EQ(glyphs.of(0x81).bytes, "\xFC");  // ü
  EXPECT_EQ(glyphs.of(0xE1).bytes, "\xDF");  // ß
  EXPECT_EQ(glyphs.of(0xF8).bytes, "\xB0") << "°, rather than the line-drawing set's";
  EXPECT_FALSE(glyphs.of(0xF8).line_drawing);
  EXPECT_EQ(glyphs.of(0xC9).bytes, "l");
  EXPECT_TRUE(glyphs.of(0xC9).line_drawing);
  EXPECT_EQ(glyphs.of(0xE9).bytes, "?") << "Θ";
  EXPECT_EQ(glyphs.of('A').bytes, "A");
}

// KOI8-R has the double lines itself, but no byte from 0x80 to 0x9F is
// sent: many 8-bit terminals take those for control characters.
TEST(GlyphTable, NoControlByteOfTheSetIsSent) {
  std::optional<ByteCharset> koi8 = byte_charset("KOI8-R");
  ASSERT_TRUE(koi8.has_value());
  GlyphTable glyphs(false, vt100_set, true, every_glyph_fills_a_cell, &*koi8);
  EXPECT_EQ(glyphs.of(0xC9).bytes, "\xA5");  // ╔
  EXPECT_FALSE(glyphs.of(0xC9).line_drawing);
  EXPECT_EQ(glyphs.of(0xC4).bytes, "q") << "─ is 0x80 in KOI8-R";
  for (int byte = 0; byte < 256; ++byte) {
    for (char sent : glyphs.of(static_cast<std::uint8_t>(byte)).bytes) {
      auto code = static_cast<unsigned char>(sent);
      EXPECT_TRUE((code >= 0x20 && code < 0x7f) || code >= 0xA0) << byte;
    }
  }
}

TEST(GlyphTable, BlanksAreSpacesEverywhere) {
  GlyphTable glyphs(true, vt100_set, true, every_glyph_fills_a_cell);
  EXPECT_EQ(glyphs.of(0).bytes, " ");
  EXPECT_EQ(glyphs.of(' ').bytes, " ");
}

// What the program takes without loading the locale is what the C
// library's width table of a UTF-8 locale says, glyph for glyph.
TEST(FillsOneCell, AsAUtf8LocalesWidthTableSaysForEveryGlyphOfCodePage437) {
  zk::testing::Utf8Locale utf8;
  ASSERT_TRUE(utf8.active());
  for (int byte = 1; byte < 256; ++byte) {
    char32_t character = cp437_to_unicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(fills_one_cell(character), ::wcwidth(static_cast<wchar_t>(character)) == 1) << byte;
  }
}

}  // namespace
}  // namespace zk::terminal
