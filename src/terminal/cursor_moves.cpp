#include "terminal/cursor_moves.h"

#include <algorithm>
#include <array>

namespace zk::terminal {

CursorMoves::CursorMoves(const Capabilities& capabilities, const GlyphTable& glyphs, const WindowSize& window,
                         const ShownScreen& shown)
    : capabilities_(capabilities), glyphs_(glyphs), window_(window), shown_(shown), jumps_(capabilities) {}

// The cells from..to of `row` sent again as they stand, which moves the
// cursor over them; nothing when that would need other attributes, or
// would take `shorter_than` bytes or more.
std::optional<std::string> CursorMoves::rewrite_of_gap(int from, int to, int row, std::size_t shorter_than,
                                                       const PenState& pen) const {
  std::string bytes;
  if (static_cast<std::size_t>(to - from + 1) >= shorter_than) return std::nullopt;
  for (int column = from; column <= to; ++column) {
    const ShownCell& cell = shown_.at(column, row);
    if (!cell.known) return std::nullopt;
    bool blank = is_blank_glyph(cell.glyph);
    const GlyphBytes& glyph = glyphs_.of(cell.glyph);
    if (!looks_same(cell.style, pen.style, blank)) return std::nullopt;
    if (glyph.line_drawing != pen.line_drawing) return std::nullopt;
    bytes += glyph.bytes;
    if (bytes.size() >= shorter_than) return std::nullopt;
  }
  return bytes;
}

// A jump along the row from column `from` to `to`; empty where there is none.
const std::string& CursorMoves::along_row(int from, int to) {
  return to > from ? jumps_.forward(to - from) : jumps_.backward(from - to);
}

// The shortest way from where the cursor stands, short of its address:
// along the row, from the row's start (CR), straight down a row or from
// the next row's start (CR LF); each by a jump or by writing the cells
// between again. Of ways equally short, the first tried. nullopt where
// none leads there.
std::optional<std::string> CursorMoves::relative_way(int column, int row, const std::optional<PenState>& pen) {
  if (!cursor_.known) return std::nullopt;
  struct Start {
    std::string_view prefix;
    int from;  // the column it starts in
  };
  std::array<Start, 4> starts;
  std::size_t count = 0;
  bool wrap_pending = cursor_.wrap_pending;
  bool row_below = row == cursor_.row + 1 && cursor_.row < window_.rows;
  if (row == cursor_.row && column != cursor_.column && !wrap_pending) starts[count++] = {"", cursor_.column};
  if (row == cursor_.row) starts[count++] = {"\r", 1};
  if (row_below && !wrap_pending && !jumps_.down().empty()) starts[count++] = {jumps_.down(), cursor_.column};
  if (row_below) starts[count++] = {"\r\n", 1};
  // Writing the cells again is tried only as far as it could be as short
  // as the shortest way without it; the jumps are kept, so that comes cheap.
  std::size_t without_rewrite = std::string::npos;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = starts[i].prefix.size();
    if (starts[i].from != column) {
      const std::string& jump = along_row(starts[i].from, column);
      if (jump.empty()) continue;
      length += jump.size();
    }
    without_rewrite = std::min(without_rewrite, length);
  }
  std::optional<std::string> best;
  auto consider = [&best](std::string_view prefix, std::string_view bytes) {
    if (best && prefix.size() + bytes.size() >= best->size()) return;
    best = std::string(prefix).append(bytes);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Start& start = starts[i];
    if (start.from == column) {
      consider(start.prefix, "");
      continue;
    }
    std::size_t bound = std::min(best ? best->size() : std::string::npos,
                                 without_rewrite == std::string::npos ? without_rewrite : without_rewrite + 1);
    if (pen && column > start.from && bound > start.prefix.size()) {
      if (std::optional<std::string> again =
              rewrite_of_gap(start.from, column - 1, row, bound - start.prefix.size(), *pen)) {
        consider(start.prefix, *again);
      }
    }
    const std::string& jump = along_row(start.from, column);
    if (!jump.empty()) consider(start.prefix, jump);
  }
  return best;
}

std::string CursorMoves::way_to(int column, int row, bool for_glyph, const std::optional<PenState>& pen) {
  // The glyph itself wraps there.
  if (cursor_.known && cursor_.wrap_pending && for_glyph && column == 1 && row == cursor_.row + 1 &&
      row <= window_.rows) {
    return {};
  }
  if (cursor_.known && !cursor_.wrap_pending && column == cursor_.column && row == cursor_.row) return {};
  std::optional<std::string> best = relative_way(column, row, pen);
  // The cursor address is taken where no other way is shorter; it is
  // filled in only where it may be that short.
  if (!best || jumps_.fewest_address_bytes() <= best->size()) {
    std::string address = jumps_.address(column, row);
    if (!best || address.size() <= best->size()) best = std::move(address);
  }
  return *best;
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
