#include "terminal/frame_writer.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zk::terminal {

namespace {

TerminalStyle any_blank_style(TerminalStyle style) {  // a blank of this background
  style.foreground = any_foreground;
  return style;
}

}  // namespace

FrameWriter::FrameWriter(const Capabilities& capabilities, const GlyphTable& glyphs)
    : capabilities_(capabilities),
      glyphs_(glyphs),
      jumps_(capabilities),
      pen_(capabilities, out_) {}

void FrameWriter::set_window(int columns, int rows) {
  window_columns_ = std::max(columns, 1);
  window_rows_ = std::max(rows, 1);
  forget();
}

void FrameWriter::forget() {
  set_all_shown(ShownCell{});
  forget_state();
}

void FrameWriter::forget_state() {
  cursor_ = Cursor{};
  pen_.forget();
  visibility_known_ = false;
}

bool FrameWriter::erases_in_background() const {
  return capabilities_.erases_in_background && capabilities_.colours > 0;
}

bool FrameWriter::writing_scrolls(int column, int row) const {
  return capabilities_.wraps_at_margin && !capabilities_.defers_wrap && column == window_columns_ &&
         row == window_rows_;
}

ShownCell& FrameWriter::shown(int column, int row) {
  return shown_[static_cast<std::size_t>((row - 1) * screen_columns + (column - 1))];
}

void FrameWriter::set_all_shown(const ShownCell& cell) { shown_.fill(cell); }

bool FrameWriter::sends_the_same(std::uint8_t glyph, std::uint8_t other) const {
  return glyphs_.of(glyph).bytes == glyphs_.of(other).bytes;
}

// ---- The cursor ----------------------------------------------------------

// The cells from..to of `row` sent again as they stand, which moves the
// cursor over them; nothing when that would need other attributes, or
// would take `shorter_than` bytes or more.
std::optional<std::string> FrameWriter::rewrite_of_gap(int from, int to, int row, std::size_t shorter_than) const {
  std::string bytes;
  if (!pen_.known() || !pen_.charset_known()) return std::nullopt;
  if (static_cast<std::size_t>(to - from + 1) >= shorter_than) return std::nullopt;
  for (int column = from; column <= to; ++column) {
    const ShownCell& cell = shown(column, row);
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

// The shortest way from where the cursor stands, short of its address:
// onwards along the row, or from the row's start (CR) or the next row's
// (CR LF), each by writing the cells between again or by a jump. Of ways
// equally short, the first tried. nullopt where none leads there.
std::optional<FrameWriter::Way> FrameWriter::relative_way(int column, int row) {
  if (!cursor_.known) return std::nullopt;
  struct Start {
    std::string_view prefix;
    int from;  // the column it starts in
  };
  std::array<Start, 3> starts;
  std::size_t count = 0;
  if (row == cursor_.row && column > cursor_.column && !cursor_.wrap_pending) starts[count++] = {"", cursor_.column};
  if (row == cursor_.row) starts[count++] = {"\r", 1};
  if (row == cursor_.row + 1 && cursor_.row < window_rows_) starts[count++] = {"\r\n", 1};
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

void FrameWriter::move_to(int column, int row, bool for_glyph) {
  if (cursor_.known && cursor_.wrap_pending && for_glyph && column == 1 && row == cursor_.row + 1 &&
      row <= window_rows_) {
    cursor_ = Cursor{1, row, true, false};  // the glyph itself wraps there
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
    ShownCell& cell = shown(again, row);
    if (is_blank_glyph(cell.glyph)) cell.style = pen_.style();
  }
  cursor_ = Cursor{column, row, true, false};
}

void FrameWriter::advance_after_glyph() {
  if (cursor_.column < window_columns_) {
    ++cursor_.column;
  } else if (!capabilities_.wraps_at_margin) {
    // stays in the last column
  } else if (capabilities_.defers_wrap) {
    cursor_.wrap_pending = true;
  } else if (cursor_.row < window_rows_) {
    cursor_ = Cursor{1, cursor_.row + 1, true, false};
  } else {
    cursor_.known = false;  // the window scrolled
  }
}

void FrameWriter::place_cursor(int column, int row) { move_to(column, row, false); }

void FrameWriter::set_cursor_visible(bool visible) {
  if (visibility_known_ && cursor_visible_ == visible) return;
  pen_.send(visible ? capabilities_.cursor_normal : capabilities_.cursor_hidden);
  cursor_visible_ = visible;
  visibility_known_ = true;
}

// ---- Drawing ---------------------------------------------------------------

void FrameWriter::write_glyph(std::uint8_t glyph, const TerminalStyle& style) {
  bool blank = is_blank_glyph(glyph);
  const GlyphBytes& bytes = glyphs_.of(glyph);
  pen_.use(style, blank);
  if (!blank) pen_.use_line_drawing(bytes.line_drawing);
  out_ += bytes.bytes;
  if (cursor_.column <= screen_columns && cursor_.row <= screen_rows) {
    shown(cursor_.column, cursor_.row) = ShownCell{blank ? std::uint8_t{' '} : glyph, blank ? pen_.style() : style, true};
  }
  advance_after_glyph();
}

void FrameWriter::put(int column, int row, std::uint8_t glyph, const TerminalStyle& style) {
  if (writing_scrolls(column, row)) {
    // The window's last cell, on a terminal that wraps at once: written
    // with wrapping off, or left as it is where it cannot be turned off.
    if (capabilities_.wrap_off.empty() || capabilities_.wrap_on.empty()) return;
    move_to(column, row, true);
    out_ += capabilities_.wrap_off;
    write_glyph(glyph, style);
    out_ += capabilities_.wrap_on;
    cursor_ = Cursor{column, row, true, false};
    return;
  }
  move_to(column, row, true);
  write_glyph(glyph, style);
}

void FrameWriter::clear(const TerminalStyle& blank) {
  bool in_background = erases_in_background() && !blank.reverse && blank.background >= 0;
  if (in_background) {
    pen_.use(any_blank_style(blank), true);
  } else if (!pen_.known() || pen_.style().background >= 0 || pen_.style().reverse) {
    pen_.reset();
  }
  pen_.send(capabilities_.clear_screen);
  TerminalStyle cleared{};
  cleared.background = in_background ? pen_.style().background : -1;
  set_all_shown(ShownCell{' ', cleared, true});
  cursor_ = Cursor{1, 1, true, false};
}

void FrameWriter::erase_to_line_end(int column, int row, const TerminalStyle& blank) {
  move_to(column, row, false);
  TerminalStyle plain = any_blank_style(blank);
  plain.reverse = false;
  pen_.use(plain, true);
  pen_.send(capabilities_.clear_to_line_end);
  for (int erased = column; erased <= screen_columns; ++erased) shown(erased, row) = ShownCell{' ', pen_.style(), true};
}

void FrameWriter::put_text(int column, int row, std::string_view text) {
  move_to(column, row, false);
  if (!pen_.known() || !(pen_.style() == TerminalStyle{})) pen_.reset();
  pen_.use_line_drawing(false);
  for (char byte : text) {
    out_ += byte;
    if (cursor_.column <= screen_columns && cursor_.row <= screen_rows) shown(cursor_.column, cursor_.row) = ShownCell{};
    advance_after_glyph();
  }
}

std::string FrameWriter::take() {
  std::string frame;
  frame.swap(out_);
  pen_.start_frame();
  return frame;
}

}  // namespace zk::terminal
