#pragma once
// What the terminal shows of the 80x25 screen, as far as this program
// knows: the copy against which a frame sends only what differs.

#include <array>
#include <cstdint>

#include "screen/screen.h"
#include "terminal/cell_styles.h"

namespace zk::terminal {

// A cell as the terminal shows it. A blank shows no boldness, so that does
// not count for it.
struct ShownCell {
  std::uint8_t glyph = ' ';
  TerminalStyle style{};
  bool known = false;
  // Blanked by a clear or an erase, not written: some terminals (urxvt)
  // keep only the background of such a cell, and draw the cursor on it in
  // their default colours.
  bool erased = false;
};

// Whether a cell shown in `shown` looks as one wanted in `wanted`. A
// blinking blank does not: some terminals show blinking as a bright
// background.
inline bool looks_same(const TerminalStyle& shown, const TerminalStyle& wanted, bool blank) {
  return blank ? same_colours(shown, wanted) && shown.blink == wanted.blink : shown == wanted;
}

class ShownScreen {
 public:
  // Inline: the painter asks for every cell of the screen. A cell off the
  // screen is one nothing is known of.
  const ShownCell& at(int column, int row) const {
    static constexpr ShownCell unknown{};
    if (!on_screen(column, row)) return unknown;
    return cells_[index(column, row)];
  }
  // What (column, row) shows now; ignored off the screen.
  void set(int column, int row, const ShownCell& cell) {
    if (on_screen(column, row)) cells_[index(column, row)] = cell;
  }
  void fill(const ShownCell& cell) { cells_.fill(cell); }

 private:
  static bool on_screen(int column, int row) {
    return column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows;
  }
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
  }

  std::array<ShownCell, screen_columns * screen_rows> cells_{};
};

}  // namespace zk::terminal
