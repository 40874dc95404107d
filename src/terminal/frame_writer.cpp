#include "terminal/frame_writer.h"

#include <algorithm>

namespace zk::terminal {

FrameWriter::FrameWriter(const Capabilities& capabilities, const GlyphTable& glyphs)
    : capabilities_(capabilities),
      glyphs_(glyphs),
      pen_(capabilities, out_),
      cursor_(capabilities, glyphs, window_, shown_) {}

void FrameWriter::set_window(int columns, int rows) {
  window_ = WindowSize{std::max(columns, 1), std::max(rows, 1)};
  forget();
}

void FrameWriter::forget() {
  shown_.fill(ShownCell{});
  forget_state();
}

void FrameWriter::colours_changed() {
  pen_.forget_colour_settings();
  forget();
}

void FrameWriter::forget_state() {
  cursor_.forget();
  pen_.forget();
  visibility_known_ = false;
  cursor_shape_known_ = false;
}

bool FrameWriter::erases_in_background() const {
  return capabilities_.erases_in_background && capabilities_.colours > 0;
}

bool FrameWriter::writing_scrolls(int column, int row) const {
  return capabilities_.wraps_at_margin && !capabilities_.defers_wrap && column == window_.columns &&
         row == window_.rows;
}

bool FrameWriter::sends_the_same(std::uint8_t glyph, std::uint8_t other) const {
  return glyphs_.of(glyph).bytes == glyphs_.of(other).bytes;
}

void FrameWriter::set_cursor_visible(bool visible) {
  if (visibility_known_ && cursor_visible_ == visible) return;
  pen_.send(visible ? capabilities_.cursor_normal : capabilities_.cursor_hidden);
  cursor_visible_ = visible;
  visibility_known_ = true;
}

// Once another program has had the terminal, a block set before may be
// gone (the terminal's modes put back set its own shape): it is set again.
// The terminal's own shape needs nothing: only this program sets another.
void FrameWriter::set_cursor_block(bool block) {
  if (capabilities_.cursor_style.empty()) return;
  bool shown = cursor_block_ == block && (cursor_shape_known_ || !block);
  if (!shown) pen_.send(with_parameters(capabilities_.cursor_style, block ? blinking_block : terminal_own_shape));
  cursor_block_ = block;
  cursor_shape_known_ = true;
}

std::optional<PenState> FrameWriter::pen_state() const {
  if (!pen_.known() || !pen_.charset_known()) return std::nullopt;
  return PenState{pen_.style(), pen_.line_drawing()};
}

void FrameWriter::move_to(int column, int row, bool for_glyph) {
  out_ += cursor_.way_to(column, row, for_glyph, pen_state());
  cursor_.stands_at(column, row);
}

// A blank too goes out with the line-drawing set off: in the set it is a
// glyph of its own, which some terminals (mlterm) show as a missing one.
void FrameWriter::use_pen_for(std::uint8_t glyph, const TerminalStyle& style) {
  pen_.use(style, is_blank_glyph(glyph));
  pen_.use_line_drawing(glyphs_.of(glyph).line_drawing);
}

// The attributes the glyph needs are set before the cursor moves there
// where the move is then shorter: it may write the cells between again in
// them. Otherwise they are set after it, and the move may write them again
// in the attributes in force.
void FrameWriter::move_and_use_pen_for(int column, int row, std::uint8_t glyph, const TerminalStyle& style) {
  bool blank = is_blank_glyph(glyph);
  std::optional<PenState> now = pen_state();
  PenState then{pen_.style_for(style, blank), glyphs_.of(glyph).line_drawing};
  std::string way = cursor_.way_to(column, row, true, now);
  bool pen_changes = !now || !(now->style == then.style) || now->line_drawing != then.line_drawing;
  if (pen_changes && !way.empty()) {
    std::string way_in_new_pen = cursor_.way_to(column, row, true, then);
    if (way_in_new_pen.size() < way.size()) {
      use_pen_for(glyph, style);
      way = std::move(way_in_new_pen);
    }
  }
  out_ += way;
  cursor_.stands_at(column, row);
  use_pen_for(glyph, style);
}

void FrameWriter::write_glyph(std::uint8_t glyph, const TerminalStyle& style) {
  bool blank = is_blank_glyph(glyph);
  out_ += glyphs_.of(glyph).bytes;
  shown_.set(cursor_.column(), cursor_.row(),
             ShownCell{blank ? std::uint8_t{' '} : glyph, blank ? pen_.style() : style, true});
  cursor_.advance_after_glyph();
}

void FrameWriter::put(int column, int row, std::uint8_t glyph, const TerminalStyle& style) {
  if (writing_scrolls(column, row)) {
    // The window's last cell, on a terminal that wraps at once: written
    // with wrapping off, or left as it is where it cannot be turned off.
    if (capabilities_.wrap_off.empty() || capabilities_.wrap_on.empty()) return;
    move_and_use_pen_for(column, row, glyph, style);
    out_ += capabilities_.wrap_off;
    write_glyph(glyph, style);
    out_ += capabilities_.wrap_on;
    cursor_.stands_at(column, row);
    return;
  }
  move_and_use_pen_for(column, row, glyph, style);
  write_glyph(glyph, style);
}

// A clear or an erase draws no underline.
void FrameWriter::clear(const TerminalStyle& blank) {
  bool in_background = erases_in_background() && !blank.reverse && blank.background >= 0;
  if (in_background) {
    TerminalStyle plain = blank;
    plain.underline = false;
    pen_.use(plain, true);
  } else if (!pen_.known() || pen_.style().background >= 0 || pen_.style().reverse) {
    pen_.reset();
  }
  pen_.send(capabilities_.clear_screen);
  shown_.fill(ShownCell{' ', in_background ? pen_.style() : TerminalStyle{}, true, true});
  cursor_.stands_at(1, 1);
}

void FrameWriter::erase_to_line_end(int column, int row, const TerminalStyle& blank) {
  move_to(column, row, false);
  TerminalStyle plain = blank;
  plain.reverse = false;
  plain.underline = false;
  pen_.use(plain, true);
  pen_.send(capabilities_.clear_to_line_end);
  for (int erased = column; erased <= screen_columns; ++erased) shown_.set(erased, row, ShownCell{' ', pen_.style(), true, true});
}

// The cursor takes the colours of the cell it stands on only where that
// cell was written: a blank the terminal cleared shows the cursor in the
// terminal's default colours (urxvt), black on black in the menu where
// they are black on white.
void FrameWriter::write_cell_under_cursor(int column, int row, const TerminalStyle& blank) {
  const ShownCell& cell = shown_.at(column, row);
  if (!cell.known || !cell.erased || !is_blank_glyph(cell.glyph)) return;
  put(column, row, ' ', blank);
}

void FrameWriter::put_text(int column, int row, std::string_view text) {
  move_to(column, row, false);
  if (!pen_.known() || !(pen_.style() == TerminalStyle{})) pen_.reset();
  pen_.use_line_drawing(false);
  for (char byte : text) {
    out_ += byte;
    shown_.set(cursor_.column(), cursor_.row(), ShownCell{});
    cursor_.advance_after_glyph();
  }
}

std::string FrameWriter::take() {
  std::string frame;
  frame.swap(out_);
  pen_.start_frame();
  return frame;
}

}  // namespace zk::terminal
