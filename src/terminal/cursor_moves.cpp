#include "terminal/cursor_moves.h"

#include <algorithm>
#include <array>

namespace zk::terminal {

CursorMoves::CursorMoves(const Capabilities& capabilities, const GlyphTable& glyphs, const WindowSize& window,
                         ShownScreen& shown, const Pen& pen, std::string& out)
    : capabilities_(capabilities),
      glyphs_(glyphs),
      window_(window),
      shown_(shown),
      pen_(pen),
      out_(out),
      jumps_(capabilities) {}

// The cells from..to of `row` sent again as they stand, which moves the
// cursor over them; nothing when that would need other attributes, or
// would take `shorter_than` bytes or more.
std::optional<std::string> CursorMoves::rewrite_of_gap(int from, int to, int row, std::size_t shorter_than) const {
  std::string bytes;
  if (!pen_.known() || !pen_.charset_known()) return std::nullopt;
  if (static_cast<std::size_t>(to - from + 1) >= shorter_than) return std::nullopt;
  for (int column = from; column <= to; ++column) {
    const ShownCell& cell = shown_.at(column, row);
    if (!cell.known) return std::nullopt;
    bool blank = is_blank_glyph(cell.glyph);
    const GlyphBytes& glyph = glyphs_.of(cell.glyph);
    if (!looks_same(cell.style, blank ? any_blank_style(pen_.style()) : pen_.style(), blank)) return std::nullopt;
    if (!blank && glyph.line_drawing != pen_.line_drawing()) return std::nullopt;
    bytes += glyph.bytes;
    if (bytes.size() >= shorter_than) return std::nullopt;
  }
  return bytes;
}

// The shortest way from where the cursor stands, short of its address. Of
// ways equally short, the first tried. nullopt where none leads there.
std::optional<CursorMoves::Way> CursorMoves::relative_way(int column, int row) {
  if (!cursor_.known) return std::nullopt;
  struct Start {
    std::string_view prefix;
    int from;  // the column it starts in
  };
  std::array<Start, 3> starts;
  std::size_t count = 0;
  if (row == cursor_.row && column > cursor_.column && !cursor_.wrap_pending) starts[count++] = {"", cursor_.column};
  if (row == cursor_.row) starts[count++] = {"\r", 1};
  if (row == cursor_.row + 1 && cursor_.row < window_.rows) starts[count++] = {"\r\n", 1};
  // Writing the cells again is tried only as far as it could be as short
  // as the shortest way without it; the jumps are kept, so that comes cheap.
  std::size_t without_rewrite = std::string::npos;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = starts[i].prefix.size();
    if (starts[i].from != column) {
      const std::string& jump = jumps_.forward(column - starts[i].from);
      if (jump.empty()) continue;
      length += jump.size();
    }
    without_rewrite = std::min(without_rewrite, length);
  }
  std::optional<Way> best;
  auto consider = [&best](std::string_view prefix, std::string_view bytes, int rewritten_from) {
    if (best && prefix.size() + bytes.size() >= best->bytes.size()) return;
    best = Way{std::string(prefix).append(bytes), rewritten_from};
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Start& start = starts[i];
    if (start.from == column) {
      consider(start.prefix, "", 0);
      continue;
    }
    std::size_t bound = std::min(best ? best->bytes.size() : std::string::npos,
                                 without_rewrite == std::string::npos ? without_rewrite : without_rewrite + 1);
    if (bound > start.prefix.size()) {
      if (std::optional<std::string> again = rewrite_of_gap(start.from, column - 1, row, bound - start.prefix.size())) {
        consider(start.prefix, *again, start.from);
      }
    }
    const std::string& jump = jumps_.forward(column - start.from);
    if (!jump.empty()) consider(start.prefix, jump, 0);
  }
  return best;
}

void CursorMoves::move_to(int column, int row, bool for_glyph) {
  if (cursor_.known && cursor_.wrap_pending && for_glyph && column == 1 && row == cursor_.row + 1 &&
      row <= window_.rows) {
    stands_at(1, row);  // the glyph itself wraps there
    return;
  }
  if (cursor_.known && !cursor_.wrap_pending && column == cursor_.column && row == cursor_.row) return;
  std::optional<Way> best = relative_way(column, row);
  // The cursor address is taken where no other way is shorter; it is
  // filled in only where it may be that short.
  if (!best || jumps_.fewest_address_bytes() <= best->bytes.size()) {
    std::string address = jumps_.address(column, row);
    if (!best || address.size() <= best->bytes.size()) best = Way{std::move(address), 0};
  }
  out_ += best->bytes;
  // Blanks written again take the foreground in force.
  for (int again = best->rewritten_from; again > 0 && again < column; ++again) {
    ShownCell cell = shown_.at(again, row);
    if (!is_blank_glyph(cell.glyph)) continue;
    cell.style = pen_.style();
    shown_.set(again, row, cell);
  }
  stands_at(column, row);
}

void CursorMoves::advance_after_glyph() {
  if (cursor_.column < window_.columns) {
    ++cursor_.column;
  } else if (!capabilities_.wraps_at_margin) {
    // stays in the last column
  } else if (capabilities_.defers_wrap) {
    cursor_.wrap_pending = true;
  } else if (cursor_.row < window_.rows) {
    stands_at(1, cursor_.row + 1);
  } else {
    cursor_.known = false;  // the window scrolled
  }
}

}  // namespace zk::terminal
