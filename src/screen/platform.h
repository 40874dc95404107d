#pragma once
// What stands behind the console and DOS calls: the screen model, a display
// that shows it, a source of keys and a clock. The real program installs the
// terminal's; tests install fakes and read the model.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace zk {

// Shows the screen model to the user.
class Display {
 public:
  virtual ~Display() = default;
  // Bring what the user sees up to date with the model (only what changed).
  virtual void present(const Screen& screen) = 0;
  // Give the terminal to another program in its normal mode, the screen as
  // last presented left showing; and take it back afterwards. take_back
  // alone ends a program that ran beside the menu (DOSBox, with a window
  // of its own or without one) while the menu kept the terminal: whatever
  // was set or written there meanwhile is undone (every mode put back, the
  // whole screen drawn anew), and what was typed into the terminal is
  // dropped.
  virtual void hand_over() = 0;
  virtual void take_back() = 0;
  // After a program has run: the model's cursor goes to where the
  // terminal's cursor now stands (the terminal is asked).
  virtual void follow_program_cursor() {}
  // At the start of a run whose picture the terminal is to show: what it
  // draws (pixels or character cells, colours, cell size), asked of it now,
  // as the picture program's arguments. Empty where there is no terminal
  // to ask.
  virtual std::vector<std::string> picture_arguments() { return {}; }
};

// Keys as the PC delivers them: a byte 1-255, or 0 followed by a scan code.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next code. nullopt: input has ended for good (redirected
  // input that has run out); no key can ever come.
  virtual std::optional<int> read_key() = 0;
  // True for a person at a keyboard, whose lines are edited on the screen;
  // false for redirected input, whose lines are read as they stand.
  virtual bool interactive() const = 0;
  // While a program runs beside the menu (DOSBox), what is typed is the
  // program's: waits as Clock::wait_for does until `descriptor` is readable
  // (true) or `timeout_ms` has passed or a signal that ends the menu came
  // (false), and returns sooner with the codes typed meanwhile added to
  // `typed`, as read_key gives them. Redirected input is the menu's: it is
  // left for the menu, and only the descriptor is waited for.
  // What was typed for the program and not handed over yet is dropped
  // once it has ended, when the display takes the terminal back.
  virtual bool wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed);
};

// The platform's waits; tests record them instead of waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  // A pause in whole seconds, for the user to read what the screen says.
  virtual void sleep_seconds(unsigned seconds) = 0;
  // Waits until `descriptor` is readable (true), or until `timeout_ms` has
  // passed (false; nullopt waits for as long as it takes): the menu's wait
  // for a program that runs beside it (DOSBox's end). Meanwhile the
  // terminal acts on signals: a resize is drawn, a stop gives the terminal
  // back and a continue takes it again. A signal that ends the menu ends
  // the wait at once (false), once for each such signal, so that the
  // program can be ended and its files removed first.
  virtual bool wait_for(int descriptor, std::optional<int> timeout_ms) = 0;
};

struct Platform {
  Screen screen;
  Display* display = nullptr;
  KeySource* keys = nullptr;
  Clock* clock = nullptr;
  // Set once a key read found the input ended.
  bool keys_ended = false;
  // Set by Ctrl-Z at a line prompt or by ended input: every later line
  // read delivers nothing.
  bool lines_ended = false;
  // Ends the program with a status in place of std::exit (whose exit
  // handlers give the terminal back): tests make it throw so that they can
  // look at what was left. Empty: std::exit.
  std::function<void(int)> end_program;
};

Platform& platform();

// Keys that are not a person's (redirected input) stay the menu's: the
// program beside it gets none, and only the descriptor is waited for.
inline bool KeySource::wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>&) {
  Clock* clock = platform().clock;
  return clock != nullptr && clock->wait_for(descriptor, timeout_ms);
}

// Draw the model now; done before every wait, so the user always sees the
// screen as the program left it.
void present_screen();

}  // namespace zk
