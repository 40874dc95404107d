#include "terminal/mode_resets.h"

#include <string>

namespace zk::terminal {

namespace {

// DEC private modes a program may leave set; a terminal ignores those it
// lacks. Each is reset by a sequence of its own: not every terminal reads
// more than the first mode of one. In place: application cursor keys (1),
// the mouse reports (9, 1000, 1002, 1003, 1006, 1015, 1016), focus reports (1004)
// and bracketed paste (2004). Moving the cursor: both alternate screens
// (1049, 47) and origin mode (6).
constexpr int private_modes_in_place[] = {1, 9, 1000, 1002, 1003, 1004, 1006, 1015, 1016, 2004};
constexpr int private_modes_moving[] = {1049, 47, 6};

template <std::size_t count>
std::string reset_private_modes(const int (&modes)[count]) {
  std::string bytes;
  for (int mode : modes) bytes += "\033[?" + std::to_string(mode) + "l";
  return bytes;
}
constexpr const char* autowrap_on = "\033[?7h";
constexpr const char* cursor_shown = "\033[?25h";
// G0 and G1 the ASCII set, and G0 shifted in (also out of G2 or G3,
// which a locking shift may have put in its place).
constexpr const char* ascii_shifted_in = "\033(B\033)B\017";
// G2 and G3 the ASCII set, where the terminal has them: a single shift
// then shows ASCII too.
constexpr const char* ascii_in_g2_and_g3 = "\033*B\033+B";
constexpr const char* insert_off = "\033[4l";

}  // namespace

std::string resets_in_place(const Capabilities& c) {
  std::string bytes;
  if (c.speaks_ansi()) {
    bytes += reset_private_modes(private_modes_in_place);
    bytes += c.wrap_on.empty() ? autowrap_on : c.wrap_on;
    bytes += c.insert_off.empty() ? insert_off : c.insert_off;
    if (c.four_character_sets) bytes += ascii_in_g2_and_g3;
    bytes += ascii_shifted_in;
  } else {
    bytes += c.wrap_on;
    bytes += c.insert_off;
  }
  bytes += c.keypad_off;
  // The line-drawing set back where the frame expects it.
  bytes += c.enable_line_drawing;
  bytes += c.attributes_off;
  // A terminal without cnorm may still hide its cursor (a program or the
  // alternate screen's reset can do it): it is shown the ANSI way.
  bytes += c.cursor_normal.empty() && c.speaks_ansi() ? cursor_shown : c.cursor_normal;
  // The terminal's own cursor shape, where it takes DECSCUSR.
  if (!c.cursor_style.empty()) bytes += with_parameters(c.cursor_style, 0);
  return bytes;
}

std::string resets_moving_the_cursor(const Capabilities& c, int rows) {
  std::string bytes;
  if (c.speaks_ansi()) bytes += reset_private_modes(private_modes_moving);
  bytes += with_parameters(c.scroll_region, 0, rows - 1);
  return bytes;
}

std::string mode_resets(const Capabilities& c, int rows) {
  return resets_moving_the_cursor(c, rows) + resets_in_place(c);
}

}  // namespace zk::terminal
