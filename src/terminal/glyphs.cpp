#include "terminal/glyphs.h"

#include <cwchar>

#include "screen/cp437.h"
#include "terminal/render_rules.h"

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
    case LineGlyph::none: break;
  }
  return '\0';
}

// What the line-drawing set sends for each VT100 name. Only printable
// ASCII counts: an eight-bit byte would be a glyph of some code page the
// locale does not say the terminal shows.
std::array<char, 128> parse_line_drawing_map(std::string_view map) {
  std::array<char, 128> sent{};
  for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
    auto name = static_cast<unsigned char>(map[i]);
    auto byte = static_cast<unsigned char>(map[i + 1]);
    if (name < 128 && byte > 0x20 && byte < 0x7f) sent[name] = static_cast<char>(byte);
  }
  return sent;
}

}  // namespace

bool fills_one_cell(char32_t character) { return ::wcwidth(static_cast<wchar_t>(character)) == 1; }

GlyphTable::GlyphTable(bool utf8, std::string_view line_drawing_map, bool can_switch,
                       bool (*single_width)(char32_t)) {
  std::array<char, 128> line_drawing = parse_line_drawing_map(can_switch ? line_drawing_map : "");
  for (int byte = 0; byte < 256; ++byte) {
    auto glyph = static_cast<std::uint8_t>(byte);
    GlyphBytes& out = glyphs_[glyph];
    if (is_blank_glyph(glyph)) {
      out.bytes = " ";
      continue;
    }
    char32_t unicode = cp437_to_unicode(glyph);
    GlyphPlan plan = plan_glyph(glyph, utf8 && single_width(unicode));
    if (plan.unicode != 0) {
      append_utf8(out.bytes, plan.unicode);
      continue;
    }
    char name = vt100_name(plan.line);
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
