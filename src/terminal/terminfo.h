#pragma once
// What the terminal can do, as its terminfo entry says: the capabilities
// the renderer uses, read once at start. Only terminfo.cpp includes the
// terminfo header; everything else sees this plain record.

#include <optional>
#include <string>

namespace zk::terminal {

struct Capabilities {
  // Strings as the terminal gets them, padding marks taken out; empty
  // where the terminal lacks one.
  std::string cursor_address;       // cup, two parameters: row, column (0-based)
  std::string cursor_forward;       // cuf, one parameter
  std::string cursor_down_one;      // cud1: one row down, same column
  std::string cursor_left_one;      // cub1: one column left
  std::string clear_screen;         // clear: home and erase
  std::string clear_to_line_end;    // el
  std::string attributes_off;       // sgr0
  std::string bold;
  std::string reverse;
  std::string underline_on;         // smul
  std::string underline_off;        // rmul where it ends underlining alone; else empty (sgr0 does)
  std::string blink;
  std::string foreground;           // setaf, one parameter
  std::string background;           // setab, one parameter
  std::string enable_line_drawing;  // enacs
  std::string line_drawing_on;      // smacs
  std::string line_drawing_off;     // rmacs
  std::string line_drawing_map;     // acsc: pairs of (VT100 name, character to send)
  std::string cursor_hidden;        // civis
  std::string cursor_normal;        // cnorm
  std::string cursor_style;         // Ss (DECSCUSR), one parameter
  std::string scroll_region;        // csr, two parameters
  std::string wrap_on;              // smam
  std::string wrap_off;             // rmam
  std::string keypad_off;           // rmkx
  std::string insert_off;           // rmir
  std::string cursor_question;      // u7
  std::string bell;

  bool erases_in_background = false;  // bce
  bool wraps_at_margin = false;       // am
  bool defers_wrap = false;           // xenl: the wrap waits for the next glyph
  int colours = 0;                    // 0 without colours
  // A terminal multiplexer (screen, tmux): what its line-drawing set shows
  // beyond lines and corners depends on the terminal outside it.
  bool multiplexer = false;
  bool direct_colour = false;         // RGB or Tc: 24-bit colours (for a program's picture)
  // Whether the terminal keeps four character sets, G0 to G3, as ISO 2022
  // has them: every terminal that speaks ECMA-48 but the Linux console,
  // which keeps two and would show the byte after an ESC * or ESC +.
  bool four_character_sets = false;

  // Whether the terminal speaks ECMA-48 (its cursor address is CSI ...):
  // it then takes DEC private mode settings, and ignores those it lacks.
  bool speaks_ansi() const { return cursor_address.rfind("\033[", 0) == 0; }
};

// Reads the entry of `term` (TERM's value; nullptr when it is not set) for
// the terminal on `fd`. nullopt, with a line for the user in `error`, when
// there is no entry or the terminal cannot place its cursor.
std::optional<Capabilities> load_capabilities(const char* term, int fd, std::string& error);

// The terminal answered that it has sixteen colours though its entry
// gives eight: colours 8-15 are set as aixterm's bright ones (SGR 90-97
// and 100-107), which such terminals take.
void use_sixteen_colours(Capabilities& capabilities);

// A parameterised capability filled in; empty when `capability` is.
std::string with_parameters(const std::string& capability, int first, int second = 0);

}  // namespace zk::terminal
