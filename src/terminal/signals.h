#pragma once
// Signals as the real terminal meets them: resizes, job control, the
// signals that end the program and crashes.

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "terminal/display.h"

namespace zk::terminal {

using Instant = std::chrono::steady_clock::time_point;

// Catches window resizes, job control and the signals that end the
// program; on a crash puts `tty` back into `shell_modes` before the crash
// goes on.
bool watch_signals(int tty, const termios& shell_modes, std::string& error);
// What a crash sends to the terminal besides restoring its modes.
void set_crash_reset(const std::string& bytes);
// The signals as they were before watch_signals.
void stop_watching_signals();

// Waits until `fd` has input to read (true) or `deadline` passes (false);
// fd -1 waits for the deadline only. Meanwhile a resized window is drawn
// anew on `display`, a stop and continue give the terminal back and take
// it again, and a signal that ends the program ends it here, with the
// terminal restored. While the display holds the program, nothing ends
// the wait but its end.
bool wait_for_input(int fd, std::optional<Instant> deadline, TerminalDisplay& display);

}  // namespace zk::terminal
