/*
 * Supplies the strings that move the terminal's cursor. Steps left are built in the constructor,
 * jumps right on first use, and addresses anew on each call. The capabilities are held by
 * reference and must outlive this object.
 */
#include "terminal/cursor_jumps.h"

#include "terminal/capability_text.h"

namespace zk::terminal {

CursorJumps::CursorJumps(const Capabilities& capabilities)
    : capabilities_(capabilities), fewest_address_bytes_(fewest_bytes_filled(capabilities.cursor_address)) {
  if (capabilities.cursor_left_one.empty()) return;
  for (int columns = 1; columns <= most_steps_back; ++columns) {
    for (int step = 0; step < columns; ++step) backward_[static_cast<std::size_t>(columns)] += capabilities.cursor_left_one;
  }
}

std::string CursorJumps::address(int column, int row) const {
  // The row goes first and both count from 0: column 5, row 3 passes 2 and 4.
  return with_parameters(capabilities_.cursor_address, row - 1, column - 1);
}

const std::string& CursorJumps::forward(int columns) {
  if (columns < 1 || columns >= screen_columns) {
    // The next such call overwrites this string, so the returned reference must be used before
    // then.
    uncommon_forward_ = with_parameters(capabilities_.cursor_forward, columns);
    return uncommon_forward_;
  }
  std::string& kept = forward_[static_cast<std::size_t>(columns)];
  if (kept.empty()) kept = with_parameters(capabilities_.cursor_forward, columns);
  return kept;
}

const std::string& CursorJumps::backward(int columns) const {
  static const std::string none;
  if (columns < 1 || columns > most_steps_back) return none;
  return backward_[static_cast<std::size_t>(columns)];
}

}  // namespace zk::terminal
