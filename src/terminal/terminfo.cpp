// The one file that includes the terminfo header: its macros name every
// capability (lines, columns, bell, ...), so nothing of it leaks further.

#include "terminal/terminfo.h"

#include "terminal/render_rules.h"

// Last: its macros would rename words of every header after it. Those
// that spell the record's own fields go.
#include <term.h>
#undef bell
#undef clear_screen
#undef cursor_address
#undef cursor_normal

namespace zk::terminal {

namespace {

std::string string_capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

bool flag_capability(const char* name) { return tigetflag(name) > 0; }

int number_capability(const char* name) {
  int value = tigetnum(name);
  return value > 0 ? value : 0;
}

Capabilities read_entry(const std::string& term) {
  Capabilities c;
  c.name = term;
  c.cursor_address = string_capability("cup");
  c.cursor_forward = string_capability("cuf");
  c.clear_screen = string_capability("clear");
  c.clear_to_line_end = string_capability("el");
  c.attributes_off = string_capability("sgr0");
  c.bold = string_capability("bold");
  c.reverse = string_capability("rev");
  c.foreground = string_capability("setaf");
  c.background = string_capability("setab");
  c.enable_line_drawing = string_capability("enacs");
  c.line_drawing_on = string_capability("smacs");
  c.line_drawing_off = string_capability("rmacs");
  c.line_drawing_map = string_capability("acsc");
  c.cursor_hidden = string_capability("civis");
  c.cursor_normal = string_capability("cnorm");
  c.cursor_style = string_capability("Ss");
  c.scroll_region = string_capability("csr");
  c.wrap_on = string_capability("smam");
  c.wrap_off = string_capability("rmam");
  c.keypad_off = string_capability("rmkx");
  c.cursor_question = string_capability("u7");
  c.bell = string_capability("bel");
  c.erases_in_background = flag_capability("bce");
  c.wraps_at_margin = flag_capability("am");
  c.defers_wrap = flag_capability("xenl");
  c.colours = number_capability("colors");
  // Colours only where both can be set; fewer than eight cannot show the
  // PC's backgrounds.
  if (c.foreground.empty() || c.background.empty() || c.colours < 8) c.colours = 0;
  return c;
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
  Capabilities capabilities = read_entry(term);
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

std::string with_parameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled != nullptr ? without_padding(filled) : std::string();
}

}  // namespace zk::terminal
