#pragma once
// The terminal put back when the menu crashes, from inside the crash
// handler (process/signals.h): its modes as the shell had them, and the
// bytes that set its attributes and cursor back to normal.

#include <string_view>

#include "terminal/tty_modes.h"

namespace zk::terminal {

// From now on a crash puts `modes`' terminal back in the shell's modes.
void restore_on_crash(const TtyModes& modes);
// And writes `reset` to it (cut to the room kept for it).
void set_crash_reset(std::string_view reset);

}  // namespace zk::terminal
