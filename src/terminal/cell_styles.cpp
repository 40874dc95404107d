/*
 * Turns DOS colours into terminal styles, first for a pair of colours, then for a row.
 * terminal_style works out one pair, StyleTable runs it over all 256, and row_styles looks each
 * cell up there before it joins short gaps to the text around them. The overloads that take a
 * number of colours build a whole table on each call, so repeated work should share one table.
 */
#include "terminal/cell_styles.h"

#include <algorithm>
#include <array>

namespace zk {

int ansi_colour(int dos_colour) {
  // DOS: black blue green cyan red magenta brown light-gray.
  // ANSI: black red green yellow blue magenta cyan white.
  constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};
  int colour = std::clamp(dos_colour, 0, 15);
  // The low three bits choose the colour and bit 3 carries the brightness over: DOS 9, light blue,
  // gives 4 + 8 = 12.
  return ansi_of_dos[static_cast<std::size_t>(colour & 7)] + (colour & 8);
}

TerminalStyle terminal_style(int dos_foreground, int dos_background, int colours) {
  int foreground = std::clamp(dos_foreground, 0, 15);
  int background = std::clamp(dos_background, 0, 15);
  bool bright = foreground >= 8;
  TerminalStyle style;
  if (colours >= 16) {
    style.foreground = static_cast<std::int8_t>(ansi_colour(foreground));
    style.background = static_cast<std::int8_t>(ansi_colour(background));
  } else if (colours >= 8) {
    style.foreground = static_cast<std::int8_t>(ansi_colour(foreground & 7));
    style.background = static_cast<std::int8_t>(ansi_colour(background & 7));
    style.bold = bright;
  } else {
    style.bold = bright;
    // Both colour numbers stay -1 here, so different backgrounds other than black look alike.
    style.reverse = background != black;
  }
  return style;
}

StyleTable::StyleTable(int colours, TextMarks marks) : marks_(marks) {
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 16; ++background) {
      Cell cell{' ', static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
      styles_[index(cell)] = terminal_style(foreground, background, colours);
    }
  }
}

TerminalStyle cell_style(const Cell& cell, int colours, TextMarks marks) {
  return cell_style(cell, StyleTable(colours, marks));
}

std::vector<TerminalStyle> row_styles(const Cell* cells, int count, int colours) {
  std::vector<TerminalStyle> styles(static_cast<std::size_t>(std::max(count, 0)));
  row_styles(cells, count, StyleTable(colours), styles.data());
  return styles;
}

void row_styles(const Cell* cells, int count, const StyleTable& table, TerminalStyle* styles) {
  constexpr int longest_bridge = 8;
  for (int i = 0; i < count; ++i) styles[i] = cell_style(cells[i], table);
  int i = 0;
  while (i < count) {
    if (!is_blank_glyph(cells[i].glyph)) {
      ++i;
      continue;
    }
    int end = i;  // the run of blanks is [i, end)
    while (end < count && is_blank_glyph(cells[end].glyph)) ++end;
    // The cell before the run is a glyph, as the run starts at its first blank. Blanks at either
    // edge of the row lack a glyph on one side and keep their own style.
    bool bridged = i > 0 && end < count && end - i <= longest_bridge && styles[end] == styles[i - 1];
    // Only boldness and blinking may differ, so the fill changes nothing visible: a plain space
    // between two bold words becomes bold.
    for (int blank = i; bridged && blank < end; ++blank) bridged = same_colours(styles[blank], styles[i - 1]);
    if (bridged) std::fill(styles + i, styles + end, styles[i - 1]);
    i = end;
  }
}

}  // namespace zk
