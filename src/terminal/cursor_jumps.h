#pragma once
// The terminal's cursor address (cup) and jump forward (cuf), filled in
// as seldom as may be: libtinfo takes over a thousand instructions for
// each, and a frame moves the cursor dozens of times. A jump forward is
// kept once filled in (a screen's row has 79 at most, and frames use a
// few of them again and again); the address, different for every cell,
// is filled in only when no other way is surely shorter.

#include <array>
#include <cstddef>
#include <string>

#include "screen/screen.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

class CursorJumps {
 public:
  explicit CursorJumps(const Capabilities& capabilities);

  // The cursor address of (column, row), 1-based.
  std::string address(int column, int row) const;
  // The fewest bytes any cursor address takes.
  std::size_t fewest_address_bytes() const { return fewest_address_bytes_; }
  // The jump `columns` to the right; empty where the terminal has none.
  const std::string& forward(int columns);
  // Steps `columns` to the left, one column each (cub1): few, so it pays
  // only for a short way; empty past that or where there are none.
  const std::string& backward(int columns) const;
  // One row down in the same column (cud1); empty where there is none.
  const std::string& down() const { return capabilities_.cursor_down_one; }

 private:
  const Capabilities& capabilities_;
  std::size_t fewest_address_bytes_;
  std::array<std::string, screen_columns> forward_{};  // by columns; empty: not filled in yet
  std::string uncommon_forward_;  // a jump past the screen's width, not kept
  static constexpr int most_steps_back = 4;
  std::array<std::string, most_steps_back + 1> backward_{};  // by columns
};

}  // namespace zk::terminal
