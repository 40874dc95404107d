#pragma once
// Keys typed at the terminal or read from redirected input, and the clock
// whose waits keep the screen drawn.

#include <memory>

#include "screen/platform.h"
#include "terminal/display.h"

namespace zk::terminal {

// Keys typed at the terminal, decoded into the PC's codes; also the
// display's input (the answer where the cursor is, dropping what was typed).
class TerminalKeySource : public KeySource, public TerminalInput {};
std::unique_ptr<TerminalKeySource> terminal_keys(int tty, TerminalDisplay& display);
// The bytes of redirected standard input, as they stand.
std::unique_ptr<KeySource> redirected_keys(int input, TerminalDisplay& display);
// The display's input when keys come from redirected input: the terminal
// is read for its answers only.
std::unique_ptr<TerminalInput> terminal_answers(int tty, TerminalDisplay& display);
std::unique_ptr<zk::Clock> terminal_clock(TerminalDisplay& display);

}  // namespace zk::terminal
