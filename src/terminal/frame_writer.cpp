#include "terminal/frame_writer.h"

#include <algorithm>
#include <optional>

namespace zk::terminal {

namespace {

// The most settings one attribute sequence carries: terminals keep a
// limited number of parameters (16 in some), so longer runs start anew.
constexpr std::size_t most_merged_parameters = 8;

// Whether a cell shown in `shown` looks as one wanted in `wanted`. A
// blank shows its background, and its foreground only where that counts.
bool looks_same(const TerminalStyle& shown, const TerminalStyle& wanted, bool blank) {
  if (!blank) return shown == wanted;
  return shown.background == wanted.background && shown.reverse == wanted.reverse &&
         (wanted.foreground == any_foreground || shown.foreground == wanted.foreground);
}

TerminalStyle any_blank_style(TerminalStyle style) {
  style.foreground = any_foreground;
  return style;
}

// The length of the SGR setting `bytes` starts with; 0 when it starts
// with none.
std::size_t leading_attribute_setting(std::string_view bytes) {
  if (bytes.substr(0, 2) != "\033[") return 0;
  std::size_t end = bytes.find_first_not_of("0123456789;", 2);
  if (end == std::string_view::npos || bytes[end] != 'm') return 0;
  return end + 1;
}

// Where the SGR setting `bytes` ends with begins; npos when it ends with none.
std::size_t trailing_attribute_setting(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != 'm') return std::string_view::npos;
  std::size_t start = bytes.rfind("\033[");
  if (start == std::string_view::npos) return start;
  return leading_attribute_setting(bytes.substr(start)) == bytes.size() - start ? start : std::string_view::npos;
}

}  // namespace

bool is_attribute_setting(std::string_view bytes) {
  return !bytes.empty() && leading_attribute_setting(bytes) == bytes.size();
}

FrameWriter::FrameWriter(const Capabilities& capabilities, const GlyphTable& glyphs)
    : capabilities_(capabilities), glyphs_(glyphs) {}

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
  pen_known_ = false;
  charset_known_ = false;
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

const ShownCell& FrameWriter::shown(int column, int row) const {
  static const ShownCell unknown{};
  if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return unknown;
  return shown_[static_cast<std::size_t>((row - 1) * screen_columns + (column - 1))];
}

void FrameWriter::set_all_shown(const ShownCell& cell) { shown_.fill(cell); }

bool FrameWriter::shows(int column, int row, std::uint8_t glyph, const TerminalStyle& style) const {
  const ShownCell& cell = shown(column, row);
  if (!cell.known) return false;
  bool blank = is_blank_glyph(glyph);
  if (blank != is_blank_glyph(cell.glyph)) return false;
  if (!blank && glyphs_.of(glyph).bytes != glyphs_.of(cell.glyph).bytes) return false;
  return looks_same(cell.style, style, blank);
}

// ---- Attributes and character set --------------------------------------

// Consecutive attribute settings go out as one: "ESC[0m" and "ESC[1m"
// become "ESC[0;1m", as every terminal that takes SGR reads them.
void FrameWriter::append_capability(const std::string& capability) {
  if (capability.empty()) return;
  std::size_t leading = leading_attribute_setting(capability);
  std::size_t start = out_.size();
  std::size_t previous = leading > 0 && sgr_end_ == out_.size() ? trailing_attribute_setting(out_) : std::string::npos;
  if (previous != std::string::npos) {
    std::string_view parameters(capability.data() + 2, leading - 3);
    std::string_view before(out_.data() + previous + 2, out_.size() - previous - 3);
    if (static_cast<std::size_t>(std::count(before.begin(), before.end(), ';')) < most_merged_parameters) {
      std::string merged_parameters = before.empty() ? "0" : std::string(before);
      merged_parameters += ';';
      merged_parameters += parameters.empty() ? "0" : std::string(parameters);
      out_.resize(previous);
      out_ += "\033[" + merged_parameters + "m";
      out_.append(capability, leading);
      start = previous;
    } else {
      out_ += capability;
    }
  } else {
    out_ += capability;
  }
  std::size_t trailing = trailing_attribute_setting(std::string_view(out_).substr(start));
  sgr_end_ = trailing != std::string::npos ? out_.size() : std::string::npos;
}

void FrameWriter::reset_attributes() {
  append_capability(capabilities_.attributes_off);
  pen_ = TerminalStyle{};
  pen_known_ = true;
  const std::string& off = capabilities_.line_drawing_off;
  if (off.empty() || capabilities_.attributes_off.find(off) != std::string::npos) {
    line_drawing_ = false;
    charset_known_ = true;
  }
}

// A blank shows its background only: it takes whatever foreground and
// boldness are in force, and the row goes out without switching back and
// forth for every space between words.
void FrameWriter::use_style(const TerminalStyle& style, bool blank) {
  if (!pen_known_) reset_attributes();
  TerminalStyle want = style;
  bool any_colour = blank && want.foreground == any_foreground;
  // Bold shows on a blank only in reverse video.
  bool any_weight = blank && !want.reverse;
  bool reset = (pen_.reverse && !want.reverse) || (want.background < 0 && pen_.background >= 0) ||
               (!any_weight && pen_.bold && !want.bold) ||
               (!any_colour && want.foreground < 0 && pen_.foreground >= 0);
  if (reset) reset_attributes();
  if (any_colour) want.foreground = pen_.foreground;
  if (any_weight) want.bold = pen_.bold;
  if (want == pen_) return;
  if (want.bold && !pen_.bold) append_capability(capabilities_.bold);
  if (want.reverse && !pen_.reverse) append_capability(capabilities_.reverse);
  if (want.foreground >= 0 && want.foreground != pen_.foreground) {
    append_capability(with_parameters(capabilities_.foreground, want.foreground));
  }
  if (want.background >= 0 && want.background != pen_.background) {
    append_capability(with_parameters(capabilities_.background, want.background));
  }
  pen_ = want;
}

void FrameWriter::use_line_drawing(bool on) {
  if (charset_known_ && line_drawing_ == on) return;
  append_capability(on ? capabilities_.line_drawing_on : capabilities_.line_drawing_off);
  line_drawing_ = on;
  charset_known_ = true;
}

// ---- The cursor ----------------------------------------------------------

// The cells from..to of `row` sent again as they stand, which moves the
// cursor over them; nothing when that would need other attributes.
std::optional<std::string> FrameWriter::rewrite_of_gap(int from, int to, int row) const {
  std::string bytes;
  if (!pen_known_ || !charset_known_) return std::nullopt;
  for (int column = from; column <= to; ++column) {
    const ShownCell& cell = shown(column, row);
    if (!cell.known) return std::nullopt;
    bool blank = is_blank_glyph(cell.glyph);
    const GlyphBytes& glyph = glyphs_.of(cell.glyph);
    if (!looks_same(cell.style, blank ? any_blank_style(pen_) : pen_, blank)) return std::nullopt;
    if (!blank && glyph.line_drawing != line_drawing_) return std::nullopt;
    bytes += glyph.bytes;
  }
  return bytes;
}

void FrameWriter::move_to(int column, int row, bool for_glyph) {
  if (cursor_.known && cursor_.wrap_pending && for_glyph && column == 1 && row == cursor_.row + 1 &&
      row <= window_rows_) {
    cursor_ = Cursor{1, row, true, false};  // the glyph itself wraps there
    return;
  }
  if (cursor_.known && !cursor_.wrap_pending && column == cursor_.column && row == cursor_.row) return;
  // Each way there, with the first column of `row` it writes the cells
  // again from (0: none).
  struct Way {
    std::string bytes;
    int rewritten_from = 0;
  };
  Way best{with_parameters(capabilities_.cursor_address, row - 1, column - 1)};
  auto consider = [&best](const Way& way) {
    if (way.bytes.size() < best.bytes.size()) best = way;
  };
  // From column 1 of `row`, rightwards.
  auto forward_from_start = [&](const std::string& before) {
    if (column == 1) return consider(Way{before});
    if (std::optional<std::string> again = rewrite_of_gap(1, column - 1, row)) consider(Way{before + *again, 1});
    std::string jump = with_parameters(capabilities_.cursor_forward, column - 1);
    if (!jump.empty()) consider(Way{before + jump});
  };
  if (cursor_.known) {
    if (row == cursor_.row && column > cursor_.column && !cursor_.wrap_pending) {
      if (std::optional<std::string> again = rewrite_of_gap(cursor_.column, column - 1, row)) {
        consider(Way{*again, cursor_.column});
      }
      std::string jump = with_parameters(capabilities_.cursor_forward, column - cursor_.column);
      if (!jump.empty()) consider(Way{jump});
    }
    if (row == cursor_.row) forward_from_start("\r");
    if (row == cursor_.row + 1 && cursor_.row < window_rows_) forward_from_start("\r\n");
  }
  out_ += best.bytes;
  // Blanks written again take the foreground in force.
  for (int again = best.rewritten_from; again > 0 && again < column; ++again) {
    ShownCell& cell = shown(again, row);
    if (is_blank_glyph(cell.glyph)) cell.style = pen_;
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
  append_capability(visible ? capabilities_.cursor_normal : capabilities_.cursor_hidden);
  cursor_visible_ = visible;
  visibility_known_ = true;
}

// ---- Drawing ---------------------------------------------------------------

void FrameWriter::write_glyph(std::uint8_t glyph, const TerminalStyle& style) {
  bool blank = is_blank_glyph(glyph);
  const GlyphBytes& bytes = glyphs_.of(glyph);
  use_style(style, blank);
  if (!blank) use_line_drawing(bytes.line_drawing);
  out_ += bytes.bytes;
  if (cursor_.column <= screen_columns && cursor_.row <= screen_rows) {
    shown(cursor_.column, cursor_.row) = ShownCell{blank ? std::uint8_t{' '} : glyph, blank ? pen_ : style, true};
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
    use_style(any_blank_style(blank), true);
  } else if (!pen_known_ || pen_.background >= 0 || pen_.reverse) {
    reset_attributes();
  }
  append_capability(capabilities_.clear_screen);
  TerminalStyle cleared{};
  cleared.background = in_background ? pen_.background : -1;
  set_all_shown(ShownCell{' ', cleared, true});
  cursor_ = Cursor{1, 1, true, false};
}

void FrameWriter::erase_to_line_end(int column, int row, const TerminalStyle& blank) {
  move_to(column, row, false);
  TerminalStyle plain = any_blank_style(blank);
  plain.reverse = false;
  use_style(plain, true);
  append_capability(capabilities_.clear_to_line_end);
  for (int erased = column; erased <= screen_columns; ++erased) shown(erased, row) = ShownCell{' ', pen_, true};
}

void FrameWriter::put_text(int column, int row, std::string_view text) {
  move_to(column, row, false);
  if (!pen_known_ || !(pen_ == TerminalStyle{})) reset_attributes();
  use_line_drawing(false);
  for (char byte : text) {
    out_ += byte;
    if (cursor_.column <= screen_columns && cursor_.row <= screen_rows) shown(cursor_.column, cursor_.row) = ShownCell{};
    advance_after_glyph();
  }
}

std::string FrameWriter::take() {
  std::string frame;
  frame.swap(out_);
  sgr_end_ = std::string::npos;
  return frame;
}

}  // namespace zk::terminal
