#pragma once
// How the cells of the 80x25 screen are coloured on the terminal: DOS
// colours as terminal colours (with the fallbacks of terminals with fewer
// colours), the style of each cell, and of the blanks of a row.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "screen/screen.h"

namespace zk {

// The ANSI colour number (0-15) of a DOS colour number (0-15). The two
// count the same eight colours in a different order: DOS 1 is blue, ANSI
// 1 is red. 8-15 are the bright halves of both.
int ansi_colour(int dos_colour);

// How a cell's colours are shown. Three bytes: the renderer keeps one for
// every cell the terminal shows and compares thousands a frame.
struct TerminalStyle {
  std::int8_t foreground = -1;  // ANSI colour number; -1 on a terminal without colours
  std::int8_t background = -1;
  bool bold : 1 = false;
  bool reverse : 1 = false;
  bool underline : 1 = false;
  bool blink : 1 = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};
static_assert(sizeof(TerminalStyle) == 3);

// The style of DOS colours on a terminal of `colours` colours (0 when it
// has none). With 16 or more the bright foregrounds and backgrounds are
// colours of their own; with 8 bright text is the base colour in bold and
// a bright background is its base colour; without colours bright text is
// bold and a coloured background shows as reverse video.
TerminalStyle terminal_style(int dos_foreground, int dos_background, int colours);

// Which of a cell's marks the terminal shows: those its terminfo entry has
// (smul, blink). The others are left off.
struct TextMarks {
  bool underline = false;
  bool blink = false;
};

inline bool is_blank_glyph(std::uint8_t glyph) { return glyph == ' ' || glyph == 0; }

// Whether two styles have the same colours and underlining: all a blank
// shows (boldness and blinking aside, which show only on a glyph).
inline bool same_colours(const TerminalStyle& a, const TerminalStyle& b) {
  return a.foreground == b.foreground && a.background == b.background && a.reverse == b.reverse &&
         a.underline == b.underline;
}

// The styles of one row of cells. Every blank is drawn in its own colours,
// as the model holds them: on the PC the cursor shows in the colour of the
// cell it stands on, and a blank in the terminal's default colour would
// hide it where that colour is the background's. Boldness does not show on
// a blank, though: a short run of blanks between two glyphs of one style,
// in that style's colours, takes it, and the row goes out without
// switching bold off and on for every space between words.
std::vector<TerminalStyle> row_styles(const Cell* cells, int count, int colours);

// The style of every pair of DOS colours, worked out once for a terminal:
// the renderer looks up thousands of cells a frame.
class StyleTable {
 public:
  // The pairs of colours a cell may have, each with its own index.
  static constexpr std::size_t pairs = 16 * 16;
  static std::size_t index(const Cell& cell) {
    return static_cast<std::size_t>(std::min<int>(cell.foreground, 15) * 16 + std::min<int>(cell.background, 15));
  }

  explicit StyleTable(int colours, TextMarks marks = {});
  const TerminalStyle& of(const Cell& cell) const { return styles_[index(cell)]; }
  const TextMarks& marks() const { return marks_; }

 private:
  std::array<TerminalStyle, pairs> styles_{};
  TextMarks marks_;
};

// The style of a cell, with the marks the terminal shows. A blank shows
// no boldness nor blinking, so it never asks for them: blanks of one
// colour look alike and can be cleared together (unless underlined).
inline TerminalStyle cell_style(const Cell& cell, const StyleTable& table) {
  TerminalStyle style = table.of(cell);
  bool blank = is_blank_glyph(cell.glyph);
  if (blank) style.bold = false;
  style.underline = cell.underline && table.marks().underline;
  style.blink = cell.blink && !blank && table.marks().blink;
  return style;
}
TerminalStyle cell_style(const Cell& cell, int colours, TextMarks marks = {});

// row_styles into `styles` (room for `count`), from the table.
void row_styles(const Cell* cells, int count, const StyleTable& table, TerminalStyle* styles);

}  // namespace zk
