/*
 * Keeps the 80x25 screen as one array of cells, row after row, and applies the PC's output rules
 * to it. Text goes byte by byte through write_byte, which moves the cursor, counts a beep or
 * stores a glyph; a glyph in the last column goes on to line_feed, and a line feed on the last row
 * to scroll_up. Clearing, scrolling and writing use the colours current at that moment, so these
 * must be set first. No operation takes the cursor off the screen, and put_glyph relies on that.
 */
#include "screen/screen.h"

#include <algorithm>

#include "screen/cp437.h"

namespace zk {

namespace {
bool on_screen(int column, int row) {
  return column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows;
}
// Handed out by reference, so it has to outlive the call. It has the default colours, light gray
// on black, whatever the current ones are.
const Cell off_screen_cell{};
char hex_digit(int value) { return "0123456789ABCDEF"[value & 15]; }
}  // namespace

Screen::Screen() { cells_.fill(blank_cell()); }

Cell Screen::blank_cell() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

// Does not check the position; callers must. Column 1 of row 2 is index 80, column 80 of row 25 is
// index 1999, the last.
Cell& Screen::at(int column, int row) {
  return cells_[static_cast<std::size_t>((row - 1) * screen_columns + (column - 1))];
}

const Cell& Screen::cell(int column, int row) const {
  if (!on_screen(column, row)) return off_screen_cell;
  return cells_[static_cast<std::size_t>((row - 1) * screen_columns + (column - 1))];
}

void Screen::set_foreground(int colour) { foreground_ = std::clamp(colour, 0, 15); }
void Screen::set_background(int colour) { background_ = std::clamp(colour, 0, 7); }

void Screen::set_cursor_visible(bool visible) {
  cursor_shape_ = visible ? CursorShape::underline : CursorShape::hidden;
}

void Screen::move_cursor(int column, int row) {
  if (!on_screen(column, row)) return;
  cursor_column_ = column;
  cursor_row_ = row;
}

void Screen::set_cell(int column, int row, const Cell& cell) {
  if (on_screen(column, row)) at(column, row) = cell;
}

void Screen::clear() {
  cells_.fill(blank_cell());
  cursor_column_ = 1;
  cursor_row_ = 1;
  ++clears_;
}

void Screen::write_byte(std::uint8_t byte) {
  switch (byte) {
    case 7: bell(); break;
    case 8: back_space(); break;
    case 10: line_feed(); break;
    case 13: carriage_return(); break;
    default: put_glyph(byte); break;
  }
}

void Screen::write_text(std::string_view bytes) {
  for (char byte : bytes) write_byte(static_cast<std::uint8_t>(byte));
}

// The PC wraps at once: a glyph in column 80 puts the cursor on the next
// row straight away (no deferred wrap as on a VT100), and on row 25 that
// scrolls the screen.
void Screen::put_glyph(std::uint8_t glyph) {
  Cell& target = at(cursor_column_, cursor_row_);
  // Replaces the whole cell, so a blink or underline that set_cell left there goes too.
  target = blank_cell();
  target.glyph = glyph;
  if (cursor_column_ < screen_columns) {
    ++cursor_column_;
    return;
  }
  // line_feed keeps the column, so the wrap has to reset it here.
  cursor_column_ = 1;
  line_feed();
}

void Screen::line_feed() {
  if (cursor_row_ < screen_rows) {
    ++cursor_row_;
  } else {
    scroll_up();
  }
}

void Screen::carriage_return() { cursor_column_ = 1; }

void Screen::back_space() {
  if (cursor_column_ > 1) --cursor_column_;
}

void Screen::scroll_up() {
  // Copying forwards is right for these overlapping ranges, as the target starts before the
  // source. The cursor stays where it is.
  std::move(cells_.begin() + screen_columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - screen_columns, cells_.end(), blank_cell());
}

// Counted from `column` in a wider type, so that no position near the ends
// of int can overflow; no run is longer than a row.
std::string Screen::text_at(int column, int row, int length) const {
  std::string text;
  int cells = std::clamp(length, 0, screen_columns);
  for (int i = 0; i < cells; ++i) {
    long long c = static_cast<long long>(column) + i;
    bool on_row = c >= 1 && c <= screen_columns;
    // The column is narrowed to int only once it is known to be on the row; cell() deals with a
    // row off the screen.
    text += cp437_to_utf8(on_row ? cell(static_cast<int>(c), row).glyph : off_screen_cell.glyph);
  }
  return text;
}

std::string Screen::row_text(int row) const { return text_at(1, row, screen_columns); }

std::string Screen::row_foregrounds(int row) const {
  std::string digits;
  for (int c = 1; c <= screen_columns; ++c) digits += hex_digit(cell(c, row).foreground);
  return digits;
}

std::string Screen::row_backgrounds(int row) const {
  std::string digits;
  for (int c = 1; c <= screen_columns; ++c) digits += hex_digit(cell(c, row).background);
  return digits;
}

}  // namespace zk
