#include "terminal/mode_resets.h"

namespace zk::terminal {

namespace {

// DEC private modes a program may leave set, reset in one sequence:
// application cursor keys (1), origin mode (6), the mouse reports (9, 1000,
// 1002, 1003, 1006, 1015), focus reports (1004), bracketed paste (2004) and
// both alternate screens (47, 1049). A terminal ignores those it lacks.
constexpr const char* private_modes_off = "\033[?1;6;9;47;1000;1002;1003;1004;1006;1015;1049;2004l";
constexpr const char* autowrap_on = "\033[?7h";
// G0 the ASCII set, and G0 shifted in.
constexpr const char* ascii_shifted_in = "\033(B\017";

}  // namespace

std::string mode_resets(const Capabilities& c, int rows) {
  std::string bytes;
  if (c.speaks_ansi()) {
    bytes += private_modes_off;
    bytes += c.wrap_on.empty() ? autowrap_on : c.wrap_on;
    bytes += ascii_shifted_in;
  } else {
    bytes += c.wrap_on;
  }
  bytes += c.keypad_off;
  bytes += with_parameters(c.scroll_region, 0, rows - 1);
  // The line-drawing set back where the frame expects it.
  bytes += c.enable_line_drawing;
  bytes += c.attributes_off;
  bytes += c.cursor_normal;
  // The terminal's own cursor shape, where it takes DECSCUSR.
  if (!c.cursor_style.empty()) bytes += with_parameters(c.cursor_style, 0);
  return bytes;
}

}  // namespace zk::terminal
