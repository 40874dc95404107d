#include "terminal/frame_writer.h"

#include <algorithm>

namespace zk::terminal {

FrameWriter::FrameWriter(const Capabilities& capabilities, const GlyphTable& glyphs)
    : capabilities_(capabilities),
      glyphs_(glyphs),
      pen_(capabilities, out_),
      cursor_(capabilities, glyphs, window_, shown_, pen_, out_) {}

void FrameWriter::set_window(int columns, int rows) {
  window_ = WindowSize{std::max(columns, 1), std::max(rows, 1)};
  forget();
}

void FrameWriter::forget() {
  shown_.fill(ShownCell{});
  forget_state();
}

void FrameWriter::forget_state() {
  cursor_.forget();
  pen_.forget();
  visibility_known_ = false;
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

void FrameWriter::write_glyph(std::uint8_t glyph, const TerminalStyle& style) {
  bool blank = is_blank_glyph(glyph);
  const GlyphBytes& bytes = glyphs_.of(glyph);
  pen_.use(style, blank);
  if (!blank) pen_.use_line_drawing(bytes.line_drawing);
  out_ += bytes.bytes;
  shown_.set(cursor_.column(), cursor_.row(),
             ShownCell{blank ? std::uint8_t{' '} : glyph, blank ? pen_.style() : style, true});
  cursor_.advance_after_glyph();
}

void FrameWriter::put(int column, int row, std::uint8_t glyph, const TerminalStyle& style) {
  if (writing_scrolls(column, row)) {
    // The window's last cell, on a terminal that wraps at once: written
    // with wrapping off, or left as it is where it cannot be turned off.
    if (capabilities_.wrap_off.empty() || capabilities_.wrap_on.empty()) return;
    cursor_.move_to(column, row, true);
    out_ += capabilities_.wrap_off;
    write_glyph(glyph, style);
    out_ += capabilities_.wrap_on;
    cursor_.stands_at(column, row);
    return;
  }
  cursor_.move_to(column, row, true);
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
  shown_.fill(ShownCell{' ', cleared, true});
  cursor_.stands_at(1, 1);
}

void FrameWriter::erase_to_line_end(int column, int row, const TerminalStyle& blank) {
  cursor_.move_to(column, row, false);
  TerminalStyle plain = any_blank_style(blank);
  plain.reverse = false;
  pen_.use(plain, true);
  pen_.send(capabilities_.clear_to_line_end);
  for (int erased = column; erased <= screen_columns; ++erased) shown_.set(erased, row, ShownCell{' ', pen_.style(), true});
}

void FrameWriter::put_text(int column, int row, std::string_view text) {
  cursor_.move_to(column, row, false);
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
