#include "terminal/cursor_jumps.h"

#include "terminal/capability_text.h"

namespace zk::terminal {

CursorJumps::CursorJumps(const Capabilities& capabilities)
    : capabilities_(capabilities), fewest_address_bytes_(fewest_bytes_filled(capabilities.cursor_address)) {}

std::string CursorJumps::address(int column, int row) const {
  return with_parameters(capabilities_.cursor_address, row - 1, column - 1);
}

const std::string& CursorJumps::forward(int columns) {
  if (columns < 1 || columns >= screen_columns) {
    uncommon_forward_ = with_parameters(capabilities_.cursor_forward, columns);
    return uncommon_forward_;
  }
  std::string& kept = forward_[static_cast<std::size_t>(columns)];
  if (kept.empty()) kept = with_parameters(capabilities_.cursor_forward, columns);
  return kept;
}

}  // namespace zk::terminal
