#pragma once
// The bytes that put the terminal's modes back to normal, whatever a
// program left on (it may have crashed): the alternate screen, origin
// mode, application cursor keys and keypad, autowrap, the scroll region,
// mouse and focus reports, bracketed paste, the character set, colours and
// attributes, the cursor's visibility and shape.

#include <string>

#include "terminal/terminfo.h"

namespace zk::terminal {

// For a window of `rows` rows. The cursor may stand anywhere afterwards.
std::string mode_resets(const Capabilities& capabilities, int rows);

}  // namespace zk::terminal
