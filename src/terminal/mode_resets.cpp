#include "terminal/mode_resets.h"

namespace zk::terminal {

namespace {

// DEC private modes a program may leave set, reset in one sequence each; a
// terminal ignores those it lacks. In place: application cursor keys (1),
// the mouse reports (9, 1000, 1002, 1003, 1006, 1015), focus reports (1004)
// and bracketed paste (2004). Moving the cursor: origin mode (6) and both
// alternate screens (47, 1049).
constexpr const char* private_modes_in_place = "\033[?1;9;1000;1002;1003;1004;1006;1015;2004l";
constexpr const char* private_modes_moving = "\033[?1049;47;6l";
constexpr const char* autowrap_on = "\033[?7h";
// G0 the ASCII set, and G0 shifted in.
constexpr const char* ascii_shifted_in = "\033(B\017";

}  // namespace

std::string resets_in_place(const Capabilities& c) {
  std::string bytes;
  if (c.speaks_ansi()) {
    bytes += private_modes_in_place;
    bytes += c.wrap_on.empty() ? autowrap_on : c.wrap_on;
    bytes += ascii_shifted_in;
  } else {
    bytes += c.wrap_on;
  }
  bytes += c.keypad_off;
  // The line-drawing set back where the frame expects it.
  bytes += c.enable_line_drawing;
  bytes += c.attributes_off;
  bytes += c.cursor_normal;
  // The terminal's own cursor shape, where it takes DECSCUSR.
  if (!c.cursor_style.empty()) bytes += with_parameters(c.cursor_style, 0);
  return bytes;
}

std::string resets_moving_the_cursor(const Capabilities& c, int rows) {
  std::string bytes;
  if (c.speaks_ansi()) bytes += private_modes_moving;
  bytes += with_parameters(c.scroll_region, 0, rows - 1);
  return bytes;
}

std::string mode_resets(const Capabilities& c, int rows) {
  return resets_moving_the_cursor(c, rows) + resets_in_place(c);
}

}  // namespace zk::terminal
