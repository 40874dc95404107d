/*
 * Works out how cells of a PC text screen look on a terminal: colours become styles, character
 * codes become glyph plans, and a window of the wrong size gets a wrapped notice. StyleTable holds
 * the style of each colour pair, worked out once by terminal_style, and row_styles looks cells up
 * there before it evens out the blanks between words. Two further helpers work on terminfo
 * strings: one strips padding marks, the other finds a lower bound for the bytes a filled-in
 * string sends. The functions keep no state between calls, so they can be called in any order.
 */
#include "terminal/render_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "screen/cp437.h"

namespace zk {

// Red and blue swap places between the two orders, and so do cyan and yellow (DOS brown); the
// bright bit is carried over. Bright blue, 9, has low bits 1, which give 4, and plus 8 makes 12.
// Values outside 0 to 15 are clamped first, which keeps the index within the table.
int ansi_colour(int dos_colour) {
  // DOS: black blue green cyan red magenta brown light-gray.
  // ANSI: black red green yellow blue magenta cyan white.
  constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};
  int colour = std::clamp(dos_colour, 0, 15);
  return ansi_of_dos[static_cast<std::size_t>(colour & 7)] + (colour & 8);
}

// Yellow on blue, 14 on 1, shows the three cases: with 16 colours it is foreground 11 on 4; with 8
// it is 3 on 4 in bold, as bold stands in for brightness; with fewer it is bold and reverse, and
// the colours stay at TerminalStyle's defaults.
TerminalStyle terminal_style(int dos_foreground, int dos_background, int colours) {
  int foreground = std::clamp(dos_foreground, 0, 15);
  int background = std::clamp(dos_background, 0, 7);
  bool bright = foreground >= 8;
  TerminalStyle style;
  if (colours >= 16) {
    style.foreground = static_cast<std::int8_t>(ansi_colour(foreground));
    style.background = static_cast<std::int8_t>(ansi_colour(background));
  } else if (colours >= 8) {
    style.foreground = static_cast<std::int8_t>(ansi_colour(foreground & 7));
    style.background = static_cast<std::int8_t>(ansi_colour(background));
    style.bold = bright;
  } else {
    style.bold = bright;
    style.reverse = background != black;
  }
  return style;
}

StyleTable::StyleTable(int colours) {
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      // The index is foreground * 8 + background, so 14 on 1 is entry 113 of 128. A lookup must
      // use the same formula.
      styles_[static_cast<std::size_t>(foreground * 8 + background)] = terminal_style(foreground, background, colours);
    }
  }
}

// Fills a whole table for one cell; for many cells, build the table once and pass it in.
TerminalStyle cell_style(const Cell& cell, int colours) { return cell_style(cell, StyleTable(colours)); }

std::vector<TerminalStyle> row_styles(const Cell* cells, int count, int colours) {
  std::vector<TerminalStyle> styles(static_cast<std::size_t>(std::max(count, 0)));
  row_styles(cells, count, StyleTable(colours), styles.data());
  return styles;
}

// `styles` must have room for `count` entries. Glyphs that are not blank keep the style of the
// first pass, so styles[i - 1] and styles[end] below are the words' own.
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
    // A run touching either edge of the row has a word on one side at most. The two bounds also
    // guard the reads of styles[i - 1] and styles[end].
    bool between_words = i > 0 && end < count && end - i <= longest_bridge;
    bool bridged = between_words && styles[end] == styles[i - 1];
    // A blank still shows its background and reverse video, so one blank that differs in either
    // stops the bridge for the whole run.
    for (int blank = i; bridged && blank < end; ++blank) {
      bridged = styles[blank].background == styles[i - 1].background && styles[blank].reverse == styles[i - 1].reverse;
    }
    if (bridged) {
      // The blanks take the word's foreground and boldness too, so the style stays the same from
      // one word to the next.
      std::fill(styles + i, styles + end, styles[i - 1]);
    } else {
      for (int blank = i; blank < end; ++blank) {
        TerminalStyle& own = styles[blank];
        auto beside = [&own](const TerminalStyle& word) {
          return word.foreground == own.foreground && word.background == own.background;
        };
        // A blank's foreground is not seen, so it is left open unless a neighbouring word has this
        // very colour pair.
        if (!between_words || !(beside(styles[i - 1]) || beside(styles[end]))) own.foreground = any_foreground;
      }
    }
    i = end;
  }
}

// "$<5/>" is dropped whole, while "$<" without a closing '>' or with other characters inside is
// kept as text.
std::string without_padding(std::string_view capability) {
  std::string bytes;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i, 2) == "$<") {
      std::size_t close = capability.find('>', i);
      bool padding = close != std::string_view::npos &&
                     capability.substr(i + 2, close - i - 2).find_first_not_of("0123456789.*/") ==
                         std::string_view::npos;
      if (padding) {
        i = close;
        continue;
      }
    }
    bytes += capability[i];
  }
  return bytes;
}

namespace {

// How many bytes of a conversion's flags, width and precision ("#", " ",
// ":-", "3", ".2") follow a '%', as libtinfo reads them: a '-' is a flag
// only after a ':' (else it subtracts). `precision`: one was given, so a
// number may print nothing ("%.0d" of zero).
std::size_t conversion_prefix(std::string_view text, bool& precision) {
  // In "%:-3d" the prefix is the three bytes ":-3"; in "%-" it is empty, and the '-' is left as
  // the operator.
  bool minus_allowed = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') {
      minus_allowed = true;
    } else if (c == '.') {
      precision = true;
    } else if (!(c == '#' || c == ' ' || (c == '-' && minus_allowed) ||
                 std::isdigit(static_cast<unsigned char>(c)))) {
      break;
    }
  }
  return i;
}

}  // namespace

// "\033[%p1%dm" gives 4: ESC, '[', at least one digit and 'm'.
std::size_t fewest_bytes_filled(std::string_view capability) {
  std::size_t bytes = 0;
  int conditionals = 0;  // open %? ... %;
  auto sent = [&](std::size_t count) {
    // Text inside a conditional may not be sent, depending on the parameters, so it adds nothing.
    if (conditionals == 0) bytes += count;
  };
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      sent(1);
      continue;
    }
    bool precision = false;
    i += 1 + conversion_prefix(capability.substr(i + 1), precision);
    if (i >= capability.size()) break;
    switch (capability[i]) {
      case '%': case 'c': sent(1); break;  // libtinfo sends a zero character as 0200
      case 'd': case 'o': case 'x': case 'X': sent(precision ? 0 : 1); break;
      case '?': ++conditionals; break;
      case ';': conditionals = std::max(conditionals - 1, 0); break;
      case 'p': case 'P': case 'g': ++i; break;  // a parameter's or variable's name follows
      case '\'': i += 2; break;                  // %'c'
      case '{': i = std::min(capability.find('}', i), capability.size()); break;  // %{number}
      default: break;  // %s (maybe empty), arithmetic, %i, %t, %e: nothing for sure
    }
  }
  return bytes;
}

// Single, double and mixed lines share one glyph, and so do the three shades.
LineGlyph line_glyph(std::uint8_t byte) {
  switch (byte) {
    case 0xC4: case 0xCD: return LineGlyph::horizontal;
    case 0xB3: case 0xBA: return LineGlyph::vertical;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return LineGlyph::top_left;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return LineGlyph::top_right;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return LineGlyph::bottom_left;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return LineGlyph::bottom_right;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return LineGlyph::left_tee;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return LineGlyph::right_tee;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return LineGlyph::top_tee;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return LineGlyph::bottom_tee;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return LineGlyph::cross;
    case 0xDB: return LineGlyph::block;
    case 0xB0: case 0xB1: case 0xB2: return LineGlyph::checker_board;
    case 0xF8: return LineGlyph::degree;
    case 0xF1: return LineGlyph::plus_minus;
    case 0x07: case 0xF9: case 0xFA: return LineGlyph::bullet;
    case 0xF3: return LineGlyph::less_equal;
    case 0xF2: return LineGlyph::greater_equal;
    case 0xE3: return LineGlyph::pi;
    case 0x9C: return LineGlyph::sterling;
    case 0x04: return LineGlyph::diamond;
    case 0x10: case 0x1A: return LineGlyph::arrow_right;
    case 0x11: case 0x1B: return LineGlyph::arrow_left;
    case 0x18: case 0x1E: return LineGlyph::arrow_up;
    case 0x19: case 0x1F: return LineGlyph::arrow_down;
    default: return LineGlyph::none;
  }
}

GlyphPlan plan_glyph(std::uint8_t byte, bool unicode_shown) {
  GlyphPlan plan;
  if (unicode_shown) {
    plan.unicode = cp437_to_unicode(byte);
    return plan;
  }
  // Both are filled in, so a character without a line glyph still has its ASCII form.
  plan.line = line_glyph(byte);
  plan.ascii = cp437_to_ascii(byte);
  return plan;
}

std::vector<std::string> size_notice(int columns, int rows) {
  std::string text = "zkmenu needs a window of at least " + std::to_string(screen_columns) + "x" +
                     std::to_string(screen_rows) + "; this one is " + std::to_string(columns) + "x" +
                     std::to_string(rows) + ".";
  std::vector<std::string> lines;
  // Besides having no room to show, a width of 0 would keep the cutting loop below from ever
  // ending.
  if (columns <= 0 || rows <= 0) return lines;
  const auto width = static_cast<std::size_t>(columns);
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t space = text.find(' ', start);
    std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? text.size() : space + 1;
    while (word.size() > width) {  // a word wider than the window is cut
      // The line begun so far goes out first, to keep the words in order. At width 4, "zkmenu"
      // becomes "zkme", and "nu" starts the next line.
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  // In a window that is too low, the end of the notice is lost, not its beginning.
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

}  // namespace zk
