#pragma once
// How the parts of the real terminal meet: the curses display, the watch on
// signals, the key sources and the clock. Nothing here needs curses.h; only
// terminal_curses.cpp includes it.

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace zk::terminal {

using Instant = std::chrono::steady_clock::time_point;

// ---- The display (terminal_curses.cpp) -------------------------------------

class TerminalDisplay : public Display {
 public:
  // The window changed its size: draw the model anew to fit it.
  virtual void follow_window_size() = 0;
  // The last frame, left showing with the cursor on a line of its own
  // below it; the terminal's modes as they were found. Nothing is drawn
  // afterwards.
  virtual void finish() = 0;
  // The bytes that set the terminal's colours and cursor back to normal,
  // for a crash, where curses cannot be used.
  virtual std::string reset_bytes() const = 0;
  // Whether the terminal sends and shows UTF-8 (the locale says so).
  virtual bool utf8() const = 0;
};

// Starts curses on `tty`, the terminal opened for reading and writing.
// nullptr, with the reason in `error`, when the terminal cannot be driven.
std::unique_ptr<TerminalDisplay> open_display(int tty, std::string& error);

// ---- Signals (terminal_signals.cpp) ----------------------------------------

// Catches window resizes and the signals that end the program; on a crash
// puts `tty` back into `shell_modes` before the crash goes on.
bool watch_signals(int tty, const termios& shell_modes, std::string& error);
// What a crash sends to the terminal besides restoring its modes.
void set_crash_reset(const std::string& bytes);
// The signals as they were before watch_signals.
void stop_watching_signals();

// Waits until `fd` has input to read (true) or `deadline` passes (false);
// fd -1 waits for the deadline only. Meanwhile a resized window is drawn
// anew on `display`, and a signal that ends the program ends it here, with
// the terminal restored.
bool wait_for_input(int fd, std::optional<Instant> deadline, TerminalDisplay& display);

// ---- Keys and time (terminal_keys.cpp) -------------------------------------

// Keys typed at the terminal, decoded into the PC's codes.
std::unique_ptr<KeySource> terminal_keys(int tty, TerminalDisplay& display);
// The bytes of redirected standard input, as they stand.
std::unique_ptr<KeySource> redirected_keys(int input, TerminalDisplay& display);
std::unique_ptr<zk::Clock> terminal_clock(TerminalDisplay& display);

struct CursorPosition {
  int column;  // 1-based
  int row;
};

// Where the terminal's cursor stands, asked of the terminal itself with
// `question` (terminfo's u7); keys typed meanwhile are kept for the key
// reads. nullopt when no answer comes in time.
std::optional<CursorPosition> ask_cursor_position(int tty, const std::string& question);

}  // namespace zk::terminal
