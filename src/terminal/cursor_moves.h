#pragma once
// Where the terminal's cursor stands, as far as this program knows, and
// the cheapest way to move it: along the row, from the row's start (CR),
// straight down a row or from the next row's start (CR LF), each by a jump
// or by writing the cells between again as they stand, or else by the
// cursor address.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/cursor_jumps.h"
#include "terminal/glyphs.h"
#include "terminal/shown_screen.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

struct WindowSize {
  int columns = screen_columns;
  int rows = screen_rows;
};

// The attributes in force on the terminal, which cells written again over
// the way go out in.
struct PenState {
  TerminalStyle style{};
  bool line_drawing = false;
};

class CursorMoves {
 public:
  // Cells written again are what `shown` shows.
  CursorMoves(const Capabilities& capabilities, const GlyphTable& glyphs, const WindowSize& window,
              const ShownScreen& shown);

  // The bytes that take the cursor to (column, row), sent in `pen`
  // (nullopt: attributes not known, and no cell is written again); empty
  // when it stands there. `for_glyph`: a glyph is written there next, so
  // a wrap that waits may take the cursor there by itself. Once they are
  // sent, the cursor stands there (stands_at).
  std::string way_to(int column, int row, bool for_glyph, const std::optional<PenState>& pen);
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

  // The bytes of the shortest way there from where the cursor stands,
  // short of its address; nullopt where none leads there.
  const std::string& along_row(int from, int to);
  std::optional<std::string> relative_way(int column, int row, const std::optional<PenState>& pen);
  std::optional<std::string> rewrite_of_gap(int from, int to, int row, std::size_t shorter_than,
                                            const PenState& pen) const;

  const Capabilities& capabilities_;
  const GlyphTable& glyphs_;
  const WindowSize& window_;
  const ShownScreen& shown_;
  CursorJumps jumps_;
  Cursor cursor_;
};

}  // namespace zk::terminal
