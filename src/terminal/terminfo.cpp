// The one file that includes the terminfo header: its macros name every
// capability (lines, columns, bell, ...), so nothing of it leaks further.

#include "terminal/terminfo.h"

#include <string_view>

#include "terminal/capability_text.h"

// Last: its macros would rename words of every header after it. They
// name the loaded entry's capabilities (read straight from it, where
// tigetstr would search the table by name for each); those that spell the
// record's own fields are read here and then go.
#include <term.h>

namespace {
const char* entry_bell() { return bell; }
const char* entry_clear_screen() { return clear_screen; }
const char* entry_cursor_address() { return cursor_address; }
const char* entry_cursor_normal() { return cursor_normal; }
}  // namespace

#undef bell
#undef clear_screen
#undef cursor_address
#undef cursor_normal

namespace zk::terminal {

namespace {

// Absent (null) and cancelled (-1) strings alike: empty.
std::string string_of(const char* value) {
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

// An extended capability, which only a search by name finds.
std::string string_capability(const char* name) { return string_of(tigetstr(name)); }

// Many entries (vt100, ansi) end underlining with "ESC[m", which ends
// every other attribute too: such a string is left out, and the
// attributes are then all switched off and the rest set again.
std::string ends_underlining_alone(std::string off) { return off == "\033[24m" ? off : std::string(); }

// Absent (-1) and cancelled (-2) alike: false, or 0.
bool flag_of(int value) { return value > 0; }
// A flag ncurses knows only as an extension ("RGB", tmux's "Tc").
bool flag_capability(const char* name) { return tigetflag(name) > 0; }
int number_of(int value) { return value > 0 ? value : 0; }

Capabilities read_entry() {
  Capabilities c;
  c.cursor_address = string_of(entry_cursor_address());
  c.cursor_forward = string_of(parm_right_cursor);
  c.cursor_down_one = string_of(cursor_down);
  c.cursor_left_one = string_of(cursor_left);
  c.clear_screen = string_of(entry_clear_screen());
  c.clear_to_line_end = string_of(clr_eol);
  c.attributes_off = string_of(exit_attribute_mode);
  c.bold = string_of(enter_bold_mode);
  c.reverse = string_of(enter_reverse_mode);
  c.underline_on = string_of(enter_underline_mode);
  c.underline_off = ends_underlining_alone(string_of(exit_underline_mode));
  c.blink = string_of(enter_blink_mode);
  c.foreground = string_of(set_a_foreground);
  c.background = string_of(set_a_background);
  c.enable_line_drawing = string_of(ena_acs);
  c.line_drawing_on = string_of(enter_alt_charset_mode);
  c.line_drawing_off = string_of(exit_alt_charset_mode);
  c.line_drawing_map = string_of(acs_chars);
  c.cursor_hidden = string_of(cursor_invisible);
  c.cursor_normal = string_of(entry_cursor_normal());
  c.cursor_style = string_capability("Ss");
  c.scroll_region = string_of(change_scroll_region);
  c.wrap_on = string_of(enter_am_mode);
  c.wrap_off = string_of(exit_am_mode);
  c.keypad_off = string_of(keypad_local);
  c.insert_off = string_of(exit_insert_mode);
  c.cursor_question = string_of(user7);
  c.bell = string_of(entry_bell());
  c.erases_in_background = flag_of(back_color_erase);
  c.wraps_at_margin = flag_of(auto_right_margin);
  c.defers_wrap = flag_of(eat_newline_glitch);
  c.colours = number_of(max_colors);
  c.direct_colour = flag_capability("RGB") || flag_capability("Tc");
  // Colours only where both can be set; fewer than eight cannot show the
  // PC's backgrounds.
  if (c.foreground.empty() || c.background.empty() || c.colours < 8) c.colours = 0;
  return c;
}

// screen's and tmux's own types, and their variants: "screen.xterm-256color",
// "tmux-256color".
bool is_multiplexer(std::string_view term) {
  for (std::string_view name : {"screen", "tmux"}) {
    if (term == name || (term.starts_with(name) && (term[name.size()] == '-' || term[name.size()] == '.'))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Capabilities> load_capabilities(const char* term, int fd, std::string& error) {
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the type of terminal is unknown";
    return std::nullopt;
  }
  int status = 0;
  if (setupterm(term, fd, &status) != 0) {  // OK
    error = std::string("cannot draw on a terminal of type \"") + term + "\"";
    return std::nullopt;
  }
  Capabilities capabilities = read_entry();
  capabilities.multiplexer = is_multiplexer(term);
  capabilities.four_character_sets = capabilities.speaks_ansi() && std::string_view(term).rfind("linux", 0) != 0;
  // Everything needed is copied out; filling in parameters needs no entry.
  del_curterm(cur_term);
  if (capabilities.cursor_address.empty()) {
    error = std::string("the terminal \"") + term +
            "\" cannot place the cursor; set TERM to your terminal's type";
    return std::nullopt;
  }
  if (capabilities.clear_screen.empty()) {
    error = std::string("the terminal \"") + term +
            "\" cannot clear its screen; set TERM to your terminal's type";
    return std::nullopt;
  }
  return capabilities;
}

// As xterm-16color's own entry sets them.
void use_sixteen_colours(Capabilities& capabilities) {
  capabilities.colours = 16;
  capabilities.foreground = "\033[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm";
  capabilities.background = "\033[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm";
}

std::string with_parameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled != nullptr ? without_padding(filled) : std::string();
}

}  // namespace zk::terminal
