#include "terminal/glyphs.h"

#include <optional>

#include "screen/cp437.h"
#include "terminal/cell_styles.h"

namespace zk::terminal {

namespace {

// The VT100 name of a line-drawing character, as acsc lists it.
char vt100_name(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::horizontal: return 'q';
    case LineGlyph::vertical: return 'x';
    case LineGlyph::top_left: return 'l';
    case LineGlyph::top_right: return 'k';
    case LineGlyph::bottom_left: return 'm';
    case LineGlyph::bottom_right: return 'j';
    case LineGlyph::left_tee: return 't';
    case LineGlyph::right_tee: return 'u';
    case LineGlyph::top_tee: return 'w';
    case LineGlyph::bottom_tee: return 'v';
    case LineGlyph::cross: return 'n';
    case LineGlyph::block: return '0';
    case LineGlyph::checker_board: return 'a';
    case LineGlyph::degree: return 'f';
    case LineGlyph::plus_minus: return 'g';
    case LineGlyph::bullet: return '~';
    case LineGlyph::less_equal: return 'y';
    case LineGlyph::greater_equal: return 'z';
    case LineGlyph::pi: return '{';
    case LineGlyph::sterling: return '}';
    case LineGlyph::diamond: return '`';
    case LineGlyph::arrow_right: return '+';
    case LineGlyph::arrow_left: return ',';
    case LineGlyph::arrow_up: return '-';
    case LineGlyph::arrow_down: return '.';
    // No name: the '\0' returned below sends the caller on to plain ASCII.
    case LineGlyph::none: break;
  }
  return '\0';
}

// What the line-drawing set sends for each VT100 name. Only printable
// ASCII counts: an eight-bit byte would be a glyph of some code page the
// locale does not say the terminal shows.
std::array<char, 128> parse_line_drawing_map(std::string_view map) {
  // Zero marks a name the terminal has no character for; 0 can never be a stored byte, as the
  // range check below refuses it.
  std::array<char, 128> sent{};
  // The map is name and byte in turn: "qqx|" gives sent['q'] = 'q' and sent['x'] = '|'. An odd
  // last character has no partner and is ignored, and a name listed twice keeps its later byte.
  for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
    // Unsigned, so that a name from 0x80 up fails the range check instead of becoming a negative
    // index.
    auto name = static_cast<unsigned char>(map[i]);
    auto byte = static_cast<unsigned char>(map[i + 1]);
    if (name < 128 && byte > 0x20 && byte < 0x7f) sent[name] = static_cast<char>(byte);
  }
  return sent;
}

}  // namespace

// Single, double and mixed frame characters share one result per shape: 0xDA, 0xC9, 0xD5 and 0xD6
// are all top_left.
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

namespace {

// The locale's byte for a glyph, where the terminal shows it as a
// character: printable ASCII, or from 0xA0 up. 0x80 to 0x9F are control
// bytes to many 8-bit terminals, whatever the set says of them.
std::optional<std::uint8_t> shown_byte(const ByteCharset& charset, std::uint8_t glyph) {
  std::optional<std::uint8_t> byte = charset.from_cp437(glyph);
  if (!byte) return std::nullopt;
  bool shown = (*byte >= 0x20 && *byte < 0x7F) || *byte >= 0xA0;
  return shown ? byte : std::nullopt;
}

}  // namespace

// Exactly one route is filled in, and the fields of the others keep their defaults. Zero can stand
// for "not set" in locale_byte because shown_byte never returns a byte below 0x20.
GlyphPlan plan_glyph(std::uint8_t byte, bool unicode_shown, const ByteCharset* charset) {
  GlyphPlan plan;
  if (unicode_shown) {
    plan.unicode = cp437_to_unicode(byte);
    return plan;
  }
  if (charset != nullptr) {
    if (std::optional<std::uint8_t> own = shown_byte(*charset, byte)) {
      plan.locale_byte = *own;
      return plan;
    }
  }
  // Both are set, since only the caller knows whether the terminal can draw the line glyph.
  plan.line = line_glyph(byte);
  plan.ascii = cp437_to_ascii(byte);
  return plan;
}

// In a UTF-8 locale every character of code page 437 fills one cell, as
// the C library's width table (wcwidth) says in each of them; the program
// does not load that table (see start_terminal).
bool fills_one_cell(char32_t) { return true; }

bool is_line_or_corner(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::horizontal: case LineGlyph::vertical:
    case LineGlyph::top_left: case LineGlyph::top_right:
    case LineGlyph::bottom_left: case LineGlyph::bottom_right:
    case LineGlyph::left_tee: case LineGlyph::right_tee:
    case LineGlyph::top_tee: case LineGlyph::bottom_tee: case LineGlyph::cross:
      return true;
    default:
      return false;
  }
}

GlyphTable::GlyphTable(bool utf8, std::string_view line_drawing_map, bool can_switch,
                       bool (*single_width)(char32_t), const ByteCharset* charset, LineDrawingUse use) {
  std::array<char, 128> line_drawing = parse_line_drawing_map(can_switch ? line_drawing_map : "");
  for (int byte = 0; byte < 256; ++byte) {
    auto glyph = static_cast<std::uint8_t>(byte);
    GlyphBytes& out = glyphs_[glyph];
    if (is_blank_glyph(glyph)) {
      out.bytes = " ";
      continue;
    }
    char32_t unicode = cp437_to_unicode(glyph);
    GlyphPlan plan = plan_glyph(glyph, utf8 && single_width(unicode), utf8 ? nullptr : charset);
    if (plan.unicode != 0) {
      append_utf8(out.bytes, plan.unicode);
      continue;
    }
    if (plan.locale_byte != 0) {
      out.bytes = std::string(1, static_cast<char>(plan.locale_byte));
      continue;
    }
    bool in_set = use == LineDrawingUse::whole_set || is_line_or_corner(plan.line);
    char name = in_set ? vt100_name(plan.line) : '\0';
    if (name != '\0' && line_drawing[static_cast<unsigned char>(name)] != '\0') {
      out.bytes = std::string(1, line_drawing[static_cast<unsigned char>(name)]);
      out.line_drawing = true;
      uses_line_drawing_ = true;
      continue;
    }
    out.bytes = std::string(1, plan.ascii);
  }
}

}  // namespace zk::terminal
