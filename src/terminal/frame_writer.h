#pragma once
// Puts a frame together for the terminal, byte by byte, keeping a copy of
// what the terminal then shows: the 80x25 cells with their glyphs and
// colours (shown_screen.h), where the cursor is (cursor_moves.h), the
// attributes in force and whether the line-drawing set is on (pen.h).
// Whatever the copy says the terminal shows already is not sent again, and
// each move of the cursor takes the cheapest way the terminal has.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "terminal/cell_styles.h"
#include "terminal/cursor_moves.h"
#include "terminal/glyphs.h"
#include "terminal/pen.h"
#include "terminal/shown_screen.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

class FrameWriter {
 public:
  FrameWriter(const Capabilities& capabilities, const GlyphTable& glyphs);

  // The window's size; nothing is known of what it shows afterwards.
  void set_window(int columns, int rows);
  int window_columns() const { return window_.columns; }
  int window_rows() const { return window_.rows; }
  // Another program has had the terminal: nothing of it is known.
  void forget();
  // The capabilities' colour settings have changed.
  void colours_changed();

  // Whether (column, row) of the 80x25 screen shows `glyph` in `style`.
  // Inline: the painter asks for every cell of the screen.
  bool shows(int column, int row, std::uint8_t glyph, const TerminalStyle& style) const {
    const ShownCell& cell = shown_.at(column, row);
    if (!cell.known) return false;
    bool blank = is_blank_glyph(glyph);
    if (blank != is_blank_glyph(cell.glyph)) return false;
    if (!blank && glyph != cell.glyph && !sends_the_same(glyph, cell.glyph)) return false;
    return looks_same(cell.style, style, blank);
  }
  // Clears the whole window; to blanks in `blank`'s colours where the
  // terminal clears in the current ones, else in the terminal's own.
  void clear(const TerminalStyle& blank);
  // Writes a glyph of the 80x25 screen at its place. The window's last
  // cell is left alone where writing it would scroll the window.
  void put(int column, int row, std::uint8_t glyph, const TerminalStyle& style);
  // Blanks (column, row) to the end of the line in `blank`'s colours:
  // only where the terminal erases in the current ones.
  void erase_to_line_end(int column, int row, const TerminalStyle& blank);
  // Writes the blank at (column, row) in `blank`'s colours where a clear
  // or an erase left it: for the cell the cursor is to stand on.
  void write_cell_under_cursor(int column, int row, const TerminalStyle& blank);
  // Plain text (ASCII) from (column, row) in the terminal's own colours.
  void put_text(int column, int row, std::string_view text);
  // Where the cursor is to stand when the frame has been drawn.
  void place_cursor(int column, int row) { move_to(column, row, false); }
  void set_cursor_visible(bool visible);
  // A block cursor (as a PC's blinking one) where the terminal can set the
  // cursor's shape (Ss); else the terminal's own cursor, which this program
  // leaves alone until it sets a block.
  void set_cursor_block(bool block);
  // Sends bytes whose effect on the terminal the caller accounts for.
  void append_raw(std::string_view bytes) { out_ += bytes; }
  // Attributes, character set and cursor no longer known, the cells still
  // taken to show what was drawn last (after bytes of another program).
  void forget_state();

  bool erases_in_background() const;

  // The frame put together so far; the writer starts the next one empty.
  std::string take();

 private:
  // Writing into (column, row) would scroll the window: its bottom-right
  // cell on a terminal that wraps as soon as the last column is written.
  bool writing_scrolls(int column, int row) const;
  bool sends_the_same(std::uint8_t glyph, std::uint8_t other) const;
  std::optional<PenState> pen_state() const;
  void move_to(int column, int row, bool for_glyph);
  void use_pen_for(std::uint8_t glyph, const TerminalStyle& style);
  void move_and_use_pen_for(int column, int row, std::uint8_t glyph, const TerminalStyle& style);
  // Writes the glyph where the cursor stands, in the attributes in force.
  void write_glyph(std::uint8_t glyph, const TerminalStyle& style);

  const Capabilities& capabilities_;
  const GlyphTable& glyphs_;
  std::string out_;
  ShownScreen shown_;
  WindowSize window_;
  Pen pen_;              // writes into out_
  CursorMoves cursor_;
  bool cursor_visible_ = true;
  bool visibility_known_ = false;
  bool cursor_block_ = false;  // a block was set last, not the terminal's own shape
  bool cursor_shape_known_ = true;
  // Ss's parameters.
  static constexpr int terminal_own_shape = 0;
  static constexpr int blinking_block = 1;
};

}  // namespace zk::terminal
