#pragma once
// The bytes that put the terminal's modes back to normal, whatever a
// program left on (it may have crashed): the alternate screen, origin
// mode, insert mode, application cursor keys and keypad, autowrap, the
// scroll region, mouse and focus reports, bracketed paste, the character
// sets G0 to G3 and which of them is in use, colours and attributes, the
// cursor's visibility and shape.

#include <string>

#include "terminal/terminfo.h"

namespace zk::terminal {

// The modes whose reset leaves the cursor where it stands.
std::string resets_in_place(const Capabilities& capabilities);
// The alternate screen, origin mode and the scroll region (for a window
// of `rows` rows): their reset moves the cursor.
std::string resets_moving_the_cursor(const Capabilities& capabilities, int rows);
// All of them; the cursor may stand anywhere afterwards.
std::string mode_resets(const Capabilities& capabilities, int rows);

}  // namespace zk::terminal
