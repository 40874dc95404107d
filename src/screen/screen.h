#pragma once
// The PC's 80x25 colour text screen as plain data: cells of code-page-437
// bytes with their colours, a cursor, the current colours and the cursor
// shape. It knows nothing of terminals; the renderer draws it and the tests
// read it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// DOS colour numbers, 0-15. Text takes all sixteen; the console's
// background is 0-7, and a cell's background may be 8-15 too: a PC shows
// those bright backgrounds once a program has turned blinking off.
enum DosColour : int {
  black = 0, blue, green, cyan, red, magenta, brown, light_gray,
  dark_gray, light_blue, light_green, light_cyan, light_red, light_magenta,
  yellow, white
};

// Four bytes: the painter compares thousands of cells a frame.
struct Cell {
  std::uint8_t glyph = ' ';        // code-page-437 byte
  std::uint8_t foreground = light_gray;
  std::uint8_t background = black;  // 0-15
  bool blink : 1 = false;           // the PC blinks the glyph
  bool underline : 1 = false;       // as a monochrome screen underlines
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 4);

// The text cursor as a PC draws it: none, its usual line under the
// character, or a block filling the cell.
enum class CursorShape : std::uint8_t { hidden, underline, block };

class Screen {
 public:
  Screen();

  // Positions are 1-based, column first. A cell off the screen reads as a
  // harmless blank.
  const Cell& cell(int column, int row) const;
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool cursor_visible() const { return cursor_shape_ != CursorShape::hidden; }
  CursorShape cursor_shape() const { return cursor_shape_; }

  void set_foreground(int colour);   // clamped to 0-15
  void set_background(int colour);   // clamped to 0-7
  // Shown: the usual underline cursor.
  void set_cursor_visible(bool visible);
  void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
  void move_cursor(int column, int row);  // ignored when off the screen
  // One cell as another program left it; ignored when off the screen.
  void set_cell(int column, int row, const Cell& cell);

  // Every cell a blank in the current colours, cursor home.
  void clear();
  // Writes one byte by the PC's rules: 7 beeps, 8 steps left, 10 goes down,
  // 13 goes to column 1, every other byte is a glyph.
  void write_byte(std::uint8_t byte);
  void write_text(std::string_view bytes);

  // The single rules write_byte is made of.
  void put_glyph(std::uint8_t glyph);
  void line_feed();
  void carriage_return();
  void back_space();
  void scroll_up();
  void bell() { ++bells_; }

  // How many beeps have been asked for; the renderer sounds the new ones.
  unsigned long bells() const { return bells_; }
  // Grows on every clear; the renderer uses it to repaint in full when
  // another program has written over the terminal.
  unsigned long clears() const { return clears_; }

  // For tests and text renderings: a row's glyphs as UTF-8, and its
  // colours as one hex digit a cell.
  std::string row_text(int row) const;
  std::string row_foregrounds(int row) const;
  std::string row_backgrounds(int row) const;
  // The text of `length` cells from (column, row), as UTF-8; at most a
  // row's 80 cells, none for a length below 1. Cells off the screen read as
  // blanks.
  std::string text_at(int column, int row, int length) const;

 private:
  Cell blank_cell() const;
  Cell& at(int column, int row);

  std::array<Cell, screen_columns * screen_rows> cells_{};
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  int foreground_ = light_gray;
  int background_ = black;
  CursorShape cursor_shape_ = CursorShape::underline;
  unsigned long bells_ = 0;
  unsigned long clears_ = 0;
};

}  // namespace zk
