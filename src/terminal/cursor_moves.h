#pragma once
// Where the terminal's cursor stands, as far as this program knows, and
// the cheapest way to move it: onwards along the row, from the row's start
// (CR) or the next row's (CR LF), each by a jump or by writing the cells
// between again as they stand, or else by the cursor address.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/cursor_jumps.h"
#include "terminal/glyphs.h"
#include "terminal/pen.h"
#include "terminal/shown_screen.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

struct WindowSize {
  int columns = screen_columns;
  int rows = screen_rows;
};

class CursorMoves {
 public:
  // Moves append to `out`; cells written again are what `shown` shows, in
  // the attributes `pen` has in force.
  CursorMoves(const Capabilities& capabilities, const GlyphTable& glyphs, const WindowSize& window,
              ShownScreen& shown, const Pen& pen, std::string& out);

  // Moves the cursor to (column, row); `for_glyph`: a glyph is written
  // there next, so a wrap that waits may take the cursor there by itself.
  void move_to(int column, int row, bool for_glyph);
  // A glyph was written where the cursor stood.
  void advance_after_glyph();
  // The cursor stands at (column, row), whatever was sent.
  void stands_at(int column, int row) { cursor_ = Cursor{column, row, true, false}; }
  // Nothing is known of where the cursor stands.
  void forget() { cursor_ = Cursor{}; }

  bool known() const { return cursor_.known; }
  int column() const { return cursor_.column; }
  int row() const { return cursor_.row; }

 private:
  struct Cursor {
    int column = 1;
    int row = 1;
    bool known = false;
    bool wrap_pending = false;  // written into the last column; the wrap waits
  };

  // A way to move the cursor: its bytes, and the first column of the row
  // it writes the cells again from (0: none).
  struct Way {
    std::string bytes;
    int rewritten_from = 0;
  };

  std::optional<Way> relative_way(int column, int row);
  std::optional<std::string> rewrite_of_gap(int from, int to, int row, std::size_t shorter_than) const;

  const Capabilities& capabilities_;
  const GlyphTable& glyphs_;
  const WindowSize& window_;
  ShownScreen& shown_;
  const Pen& pen_;
  std::string& out_;
  CursorJumps jumps_;
  Cursor cursor_;
};

}  // namespace zk::terminal
