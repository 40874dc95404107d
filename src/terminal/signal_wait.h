#pragma once
// The terminal's waits, which act on what the signal owner (process/signals.h)
// recorded: a resized window drawn anew, a stop and continue, the end of
// the program by a signal.

#include <chrono>
#include <optional>

#include "terminal/display.h"

namespace zk::terminal {

using Instant = std::chrono::steady_clock::time_point;

// Waits until `fd` has input to read (true) or `deadline` passes (false);
// fd -1 waits for the deadline only. Meanwhile a resized window is drawn
// anew on `display`, a stop and continue give the terminal back and take
// it again, and a signal that ends the program ends it here, with the
// terminal restored. While the display holds the program, nothing ends
// the wait but its end.
bool wait_for_input(int fd, std::optional<Instant> deadline, TerminalDisplay& display);

// The wait for a program that runs beside the menu (Clock::wait_for): as
// wait_for_input, but a window too small holds nothing here (the menu is
// held at its next wait instead), and a signal that ends the menu while a
// program runs beside it ends the wait (false), once for each signal.
bool wait_for_descriptor(int fd, std::optional<Instant> deadline, TerminalDisplay& display);

}  // namespace zk::terminal
