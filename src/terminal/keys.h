#pragma once
// Keys typed at the terminal or read from redirected input, and the clock
// whose waits keep the screen drawn.

#include <memory>

#include "screen/platform.h"
#include "terminal/display.h"

namespace zk::terminal {

// Keys typed at the terminal, decoded into the PC's codes. Also answers
// the display's question where the cursor is.
class TerminalKeySource : public KeySource, public CursorQuestion {};
std::unique_ptr<TerminalKeySource> terminal_keys(int tty, TerminalDisplay& display);
// The bytes of redirected standard input, as they stand.
std::unique_ptr<KeySource> redirected_keys(int input, TerminalDisplay& display);
// Where the cursor is, when keys come from redirected input: the
// terminal is read for its answer only.
std::unique_ptr<CursorQuestion> terminal_answers(int tty, TerminalDisplay& display);
std::unique_ptr<zk::Clock> terminal_clock(TerminalDisplay& display);

}  // namespace zk::terminal
