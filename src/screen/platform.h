#pragma once
// What stands behind the console and DOS calls: the screen model, a display
// that shows it, a source of keys and a clock. The real program installs the
// terminal's; tests install fakes and read the model.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace zk {

// Where the terminal reports the mouse in pixels (1016), the size of a cell
// in them; 0 where it reports cells.
struct MousePositions {
  int cell_width = 0;
  int cell_height = 0;
  bool in_pixels() const { return cell_width > 0 && cell_height > 0; }
};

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

  // For a DOS program's graphics on the private X server: the picture
  // program's arguments that say what the terminal draws (pixels or
  // cells, its colours, its cells' size), asked of the terminal now.
  // Empty: nothing is known, and the picture program draws cells.
  virtual std::vector<std::string> picture_arguments() { return {}; }
  // Bytes that draw the program's picture, written as they come. The
  // terminal then shows something other than the model: the next present
  // draws the whole model anew, and the cursor stays hidden until then.
  virtual void show_picture(std::string_view bytes) { (void)bytes; }
  // While a program runs on the private X server, the terminal reports
  // the mouse (its buttons, its moves over the screen) with the keys, and
  // where it can, the keys' releases; off again at the program's end, so
  // that the terminal's own selection works at the menu. Says in what the
  // reports' positions come.
  virtual MousePositions report_mouse_and_releases(bool on) {
    (void)on;
    return {};
  }
  // How many times the whole model has been drawn anew for the window's
  // sake (a resize, a continue after a stop): a picture shown before is
  // gone then, and is to be drawn again.
  virtual unsigned long redraws() const { return 0; }
};

// A mouse report from the terminal, among the codes of the keys while the
// mouse is reported (Display::report_mouse_and_releases): where the
// pointer is, in cells (1-based), and what the buttons did.
struct MouseReport {
  enum class Button { left, middle, right, none, wheel_up, wheel_down };
  Button button = Button::none;
  bool pressed = false;  // a press; else a release, or a move (moved)
  bool moved = false;    // a move, with `button` held or none
  int column = 1;
  int row = 1;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// A mouse report as one code: above every key's code (bit 30 set), so
// that nothing takes one for a key.
inline constexpr int mouse_code_flag = 1 << 30;
inline constexpr int mouse_most_position = 0xFFF;

inline int mouse_code_of(const MouseReport& report) {
  auto clamp = [](int value) { return value < 1 ? 1 : value > mouse_most_position ? mouse_most_position : value; };
  return mouse_code_flag | (report.moved ? 1 << 28 : 0) | (report.pressed ? 1 << 27 : 0) |
         static_cast<int>(report.button) << 24 | clamp(report.row) << 12 | clamp(report.column);
}

inline std::optional<MouseReport> mouse_report_of(int code) {
  if ((code & mouse_code_flag) == 0) return std::nullopt;
  int button = (code >> 24) & 7;
  if (button > static_cast<int>(MouseReport::Button::wheel_down)) return std::nullopt;
  return MouseReport{static_cast<MouseReport::Button>(button), ((code >> 27) & 1) != 0, ((code >> 28) & 1) != 0,
                     code & mouse_most_position, (code >> 12) & mouse_most_position};
}

// A key pressed or let go, as terminals with the kitty keyboard protocol
// report them while the program's keys are reported with their releases
// (Display::report_mouse_and_releases): a key of the PC's keyboard by its
// set 1 scan code (E0h keys marked extended), or a key that types a
// character by that character, unshifted (the US layout tells its key).
struct KeyReport {
  bool character = false;  // `value` is a character code, not a scan code
  int value = 0;           // 1-0xFFFF
  bool extended = false;
  bool released = false;   // a release; else a press (or the key's repeat)
  bool ctrl = false;       // with Ctrl held
  friend bool operator==(const KeyReport&, const KeyReport&) = default;
};

// A key report as one code: bit 29 set, above every key's code and below
// the mouse's.
inline constexpr int key_report_flag = 1 << 29;

inline int key_report_code(const KeyReport& report) {
  return key_report_flag | (report.released ? 1 << 28 : 0) | (report.character ? 1 << 27 : 0) |
         (report.extended ? 1 << 26 : 0) | (report.ctrl ? 1 << 25 : 0) | (report.value & 0xFFFF);
}

inline std::optional<KeyReport> key_report_of(int code) {
  if ((code & mouse_code_flag) != 0 || (code & key_report_flag) == 0) return std::nullopt;
  return KeyReport{((code >> 27) & 1) != 0, code & 0xFFFF, ((code >> 26) & 1) != 0, ((code >> 28) & 1) != 0,
                   ((code >> 25) & 1) != 0};
}

// How a wait for a descriptor ended: it became readable, the time ran out
// (or keys came first), or a signal that ends the menu came.
enum class WaitEnd { readable, not_yet, ending };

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
  // program's: waits as Clock::wait_for does, and returns sooner (not_yet,
  // or readable when `descriptor` is readable by then) with the codes typed
  // meanwhile added to `typed`, as read_key gives them. Redirected input is the menu's: it is
  // left for the menu, and only the descriptor is waited for.
  // What was typed for the program and not handed over yet is dropped
  // once it has ended, when the display takes the terminal back.
  virtual WaitEnd wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed);
};

// The platform's waits; tests record them instead of waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  // A pause in whole seconds, for the user to read what the screen says.
  virtual void sleep_seconds(unsigned seconds) = 0;
  // Waits until `descriptor` is readable, or until `timeout_ms` has passed
  // (not_yet; nullopt waits for as long as it takes): the menu's wait for a
  // program that runs beside it (DOSBox's end). Meanwhile the terminal acts
  // on signals: a resize is drawn, a stop gives the terminal back and a
  // continue takes it again. A signal that ends the menu ends the wait at
  // once (ending), once for each such signal, so that the program can be
  // ended and its files removed before the menu ends.
  virtual WaitEnd wait_for(int descriptor, std::optional<int> timeout_ms) = 0;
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
inline WaitEnd KeySource::wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>&) {
  Clock* clock = platform().clock;
  return clock != nullptr ? clock->wait_for(descriptor, timeout_ms) : WaitEnd::not_yet;
}

// Draw the model now; done before every wait, so the user always sees the
// screen as the program left it.
void present_screen();

}  // namespace zk
