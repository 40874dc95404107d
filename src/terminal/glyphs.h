#pragma once
// What the terminal is sent for each code-page-437 glyph: its Unicode
// character in a UTF-8 locale; in an 8-bit locale its character in the
// locale's set where the set has it; otherwise the terminal's line-drawing
// set for the frame (single lines, which is all that set has) and plain
// ASCII for the rest. A code-page-437 byte itself is never sent: no
// terminal is known here to show that code page.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/byte_charset.h"

namespace zk::terminal {

// The line-drawing characters every terminal has in some form (the VT100's
// set, as terminfo's acsc maps it). Code page 437's double lines become single ones.
enum class LineGlyph {
  none,
  horizontal, vertical,
  top_left, top_right, bottom_left, bottom_right,
  left_tee, right_tee, top_tee, bottom_tee, cross,  // ├ ┤ ┬ ┴ ┼
  block, checker_board,
  degree, plus_minus, bullet, less_equal, greater_equal, pi, sterling, diamond,
  arrow_right, arrow_left, arrow_up, arrow_down,
};
LineGlyph line_glyph(std::uint8_t byte);
// A line, a corner, a tee or a cross.
bool is_line_or_corner(LineGlyph glyph);

// How one glyph is drawn: as its Unicode character where the terminal
// shows them, else as its character in the locale's 8-bit set (`charset`,
// where there is one), else as a line-drawing character, else as plain
// ASCII. Never blank where the PC shows something.
struct GlyphPlan {
  char32_t unicode = 0;        // set when drawn as itself
  std::uint8_t locale_byte = 0;  // set when drawn as the locale's character
  LineGlyph line = LineGlyph::none;
  char ascii = ' ';            // when there is no line-drawing character
  friend bool operator==(const GlyphPlan&, const GlyphPlan&) = default;
};
GlyphPlan plan_glyph(std::uint8_t byte, bool unicode_shown, const ByteCharset* charset = nullptr);


struct GlyphBytes {
  std::string bytes;          // what is written for the glyph
  bool line_drawing = false;  // written with the line-drawing set switched on
};

// How much of the line-drawing set a terminal shows as its terminfo says.
// screen and tmux list the whole VT100 set, but draw each character with
// what the terminal outside them has: one without the full block or the
// arrows gets "0" and "+,-." in their place. Lines, corners, tees and
// crosses every terminal has.
enum class LineDrawingUse { whole_set, lines_only };

class GlyphTable {
 public:
  // `utf8`: the locale's character set is UTF-8; else `charset` is the
  // locale's 8-bit set, if it is one. `line_drawing_map`: terminfo's acsc;
  // `can_switch`: the terminal has smacs and rmacs. `single_width` tells
  // whether a character fills one cell (wcwidth).
  GlyphTable(bool utf8, std::string_view line_drawing_map, bool can_switch,
             bool (*single_width)(char32_t), const ByteCharset* charset = nullptr,
             LineDrawingUse use = LineDrawingUse::whole_set);
  const GlyphBytes& of(std::uint8_t glyph) const { return glyphs_[glyph]; }
  // Whether any glyph is drawn with the line-drawing set.
  bool uses_line_drawing() const { return uses_line_drawing_; }

 private:
  std::array<GlyphBytes, 256> glyphs_{};
  bool uses_line_drawing_ = false;
};

// Whether a character of code page 437 fills one cell in a UTF-8 terminal.
bool fills_one_cell(char32_t character);

}  // namespace zk::terminal
