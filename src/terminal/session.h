#pragma once
// How the parts of the real terminal meet: the display, the watch on
// signals, the key sources and the clock.

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "screen/platform.h"

namespace zk::terminal {

using Instant = std::chrono::steady_clock::time_point;

struct CursorPosition {
  int column;  // 1-based
  int row;
};

// Asks the terminal where its cursor stands with `question` (terminfo's
// u7); keys typed meanwhile are kept for the key reads, and an answer that
// comes too late is dropped whenever it comes. nullopt when no answer
// comes in time.
class CursorQuestion {
 public:
  virtual ~CursorQuestion() = default;
  virtual std::optional<CursorPosition> ask_cursor_position(const std::string& question) = 0;
};

// ---- The terminal's line modes (tty_modes.cpp) -----------------------------

class TtyModes {
 public:
  TtyModes(int tty, const termios& shell_modes);
  int tty() const { return tty_; }
  const termios& shell_modes() const { return shell_; }
  // Raw bytes in and out: no echo, no signals from keys, no line editing,
  // no output processing.
  void to_raw() const;
  void to_shell() const;

 private:
  int tty_;
  termios shell_;
  termios raw_;
};

// ---- The display (display.cpp) ---------------------------------------------

class TerminalDisplay : public Display {
 public:
  // The window changed its size: draw the model anew to fit it.
  virtual void follow_window_size() = 0;
  // While the window is too small for the screen the program is held:
  // no wait ends and no key counts until the window is large enough.
  virtual bool holding() const = 0;
  // The last frame, left showing with the cursor on a line of its own
  // below it, every mode put back. Nothing is drawn afterwards.
  virtual void finish() = 0;
  // Before the program stops for job control: the terminal as the shell
  // needs it. After it continues: the terminal taken back, everything drawn.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // The bytes that set the terminal's attributes and cursor back to
  // normal, for a crash, where nothing else can be done.
  virtual std::string reset_bytes() const = 0;
  // Whether the terminal sends and shows UTF-8 (the locale says so).
  virtual bool utf8() const = 0;
  virtual void set_cursor_question(CursorQuestion* question) = 0;
};

// The display on `tty`, whose modes `modes` switches. nullptr, with a line
// for the user in `error`, when the terminal cannot be driven.
std::unique_ptr<TerminalDisplay> open_display(const TtyModes& modes, std::string& error);

// ---- Signals (signals.cpp) ---------------------------------------------------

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

// ---- Keys and time (keys.cpp) ------------------------------------------------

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
