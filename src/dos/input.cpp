// Line input and the scanning of typed answers, as DOS and its C library
// give them to the program.

#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdint>

#include "dos/dos.h"
#include "dos/dos_detail.h"
#include "process/ending.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/platform.h"

namespace zk {

namespace {

// ---- Keys the line editor knows --------------------------------------------

constexpr int key_ctrl_c = 3;
constexpr int key_backspace = 8;
constexpr int key_tab = 9;
constexpr int key_line_feed = 10;
constexpr int key_enter = 13;
constexpr int key_ctrl_z = 26;
constexpr int key_escape = 27;
// The DEL byte as a terminal or a file sends it. The terminal's Delete
// reaches the editor as Backspace (the key decoder makes it 8), so a 127
// from the keyboard is the glyph "⌂" typed as a character.
constexpr int delete_byte = 127;

// The status of a program broken off with Ctrl-C, as a shell reports it.
constexpr int break_status = signal_exit_status(SIGINT);

constexpr int screen_cells = screen_columns * screen_rows;

// ---- Where a line's echo stands ----------------------------------------------

int cursor_offset(const Screen& screen) {
  return (screen.cursor_row() - 1) * screen_columns + (screen.cursor_column() - 1);
}

// The echo of the line being read, character by character from where the
// line began. A line that wraps past column 80 and makes the screen scroll
// moves up with it, so its start is kept as a cell offset from the top-left
// that goes down by a row whenever the echo scrolls the screen.
class LineEcho {
 public:
  explicit LineEcho(Screen& screen) : screen_(screen), start_(cursor_offset(screen)) {}

  // Shows one character taken into the line at the cursor. A tab is taken
  // as typed but shown as one blank, so that every character of the line
  // stands in exactly one cell and Backspace can always find it.
  void show(std::uint8_t byte) {
    bool scrolls = screen_.cursor_column() == screen_columns && screen_.cursor_row() == screen_rows;
    screen_.put_glyph(byte == key_tab ? ' ' : byte);
    if (scrolls) start_ -= screen_columns;
  }

  // Blanks the cell of character `index` and leaves the cursor there, where
  // the next character typed will go.
  void erase(std::size_t index) {
    int offset = start_ + static_cast<int>(index);
    if (offset < 0) {
      // Scrolled off the top: nothing left to blank; carry on from (1, 1).
      start_ = -static_cast<int>(index);
      offset = 0;
    }
    offset = std::min(offset, screen_cells - 1);
    place_cursor(offset);
    // A blank in the bottom-right cell would scroll the screen; an echo
    // never rests there (writing it scrolled it up), so that cell is skipped.
    if (offset == screen_cells - 1) return;
    screen_.put_glyph(' ');
    place_cursor(offset);
  }

  void erase_all(std::size_t length) {
    while (length > 0) erase(--length);
  }

 private:
  void place_cursor(int offset) {
    screen_.move_cursor(offset % screen_columns + 1, offset / screen_columns + 1);
  }

  Screen& screen_;
  int start_;
};

// ---- The end of a line ------------------------------------------------------

void next_row(Screen& screen) { screen.write_text("\r\n"); }

// Input has ended (Ctrl-Z, or no key can come). A line is what Enter ends:
// text typed before the end stays on the screen but is delivered as no line,
// so that no caller takes a half-typed answer for one the user gave. Every
// later read delivers nothing at once.
std::nullopt_t no_more_lines() {
  platform().lines_ended = true;
  return std::nullopt;
}

// Input ran out in the middle of a line: the line is ended on the screen as
// Enter would have; with nothing typed the screen stays as it is.
std::nullopt_t cut_off_line(Screen& screen, const std::string& line) {
  if (!line.empty()) next_row(screen);
  return no_more_lines();
}

// A code that goes into the line as a character: everything but the control
// codes, and tab, which callers scan as white space between words. 127 is
// "⌂", code page 437's glyph.
bool is_line_character(int code) { return code == key_tab || code >= ' '; }

// ---- A person at the keyboard ---------------------------------------------------

std::optional<std::string> edit_line() {
  Screen& screen = platform().screen;
  LineEcho echo(screen);
  std::string line;
  for (;;) {
    int key = getch();
    if (input_ended()) return cut_off_line(screen, line);
    switch (key) {
      case 0:
        getch();  // a key without a character code: its scan code, dropped
        if (input_ended()) return cut_off_line(screen, line);
        break;
      case key_enter:
        next_row(screen);
        return line;
      case key_backspace:
        if (!line.empty()) {
          line.pop_back();
          echo.erase(line.size());
        }
        break;
      case key_escape:
        echo.erase_all(line.size());
        line.clear();
        break;
      case key_ctrl_z:
        screen.write_text("^Z");
        next_row(screen);
        return no_more_lines();
      case key_ctrl_c:
        screen.write_text("^C");
        next_row(screen);
        exit(break_status);
      default:
        if (!is_line_character(key)) break;  // other control keys do nothing
        if (line.size() >= dos_line_limit) {
          screen.bell();
          break;
        }
        line += static_cast<char>(key);
        echo.show(static_cast<std::uint8_t>(key));
        break;
    }
  }
}

// ---- Redirected input -------------------------------------------------------------

// A byte of redirected input that is no text: a control byte other than
// tab, and DEL, which is a control byte in every locale's character set.
bool is_control_byte(int byte) { return (byte < ' ' && byte != key_tab) || byte == delete_byte; }

// The line as it stands in the input, up to its line feed (text that the
// input's end cuts short is no line), read in the locale's character set
// into the menu's code page 437 (so a name given in UTF-8 reaches a program
// as it was given); shown as if typed, so that the screens look the same
// either way. Control bytes are dropped. Past the room DOS has, the rest of
// the line is read and dropped.
std::optional<std::string> read_redirected_line() {
  Screen& screen = platform().screen;
  LineEcho echo(screen);
  LocaleTextReader reader;
  std::string line;
  auto take = [&](const std::string& text) {
    for (char character : text) {
      if (line.size() >= dos_line_limit) return;
      line += character;
      echo.show(static_cast<std::uint8_t>(character));
    }
  };
  for (;;) {
    int byte = getch();
    if (byte == key_ctrl_z || byte == key_line_feed || is_control_byte(byte)) take(reader.finish());
    if (byte == key_ctrl_z) return cut_off_line(screen, line);  // also when input ran out
    if (byte == key_line_feed) {
      next_row(screen);
      return line;
    }
    if (!is_control_byte(byte)) take(reader.feed(static_cast<std::uint8_t>(byte)));
  }
}

// ---- Scanning ------------------------------------------------------------------------

bool is_scan_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The C library sees a text up to its first zero byte.
std::string_view as_c_text(std::string_view text) { return text.substr(0, text.find('\0')); }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_scan_space(text[at])) ++at;
  return at;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return INT_MAX;
}

bool is_digit_of(char c, int base) { return digit_value(c) < base; }

// The size of a number as typed, held at a bound past every long long so
// that a huge one can never wrap round.
constexpr unsigned long long magnitude_cap = static_cast<unsigned long long>(LLONG_MAX) + 1;

unsigned long long read_magnitude(std::string_view text, std::size_t at, int base) {
  unsigned long long magnitude = 0;
  for (; at < text.size() && is_digit_of(text[at], base); ++at) {
    auto digit = static_cast<unsigned long long>(digit_value(text[at]));
    auto radix = static_cast<unsigned long long>(base);
    magnitude = magnitude > (magnitude_cap - digit) / radix ? magnitude_cap
                                                           : magnitude * radix + digit;
  }
  return magnitude;
}

long long signed_value(unsigned long long magnitude, bool negative) {
  if (negative) return magnitude >= magnitude_cap ? LLONG_MIN : -static_cast<long long>(magnitude);
  return magnitude >= magnitude_cap ? LLONG_MAX : static_cast<long long>(magnitude);
}

}  // namespace

// ---- The services ---------------------------------------------------------------------

std::optional<std::string> gets() {
  Platform& p = platform();
  if (p.lines_ended) return std::nullopt;
  if (p.keys == nullptr) {
    p.lines_ended = true;
    return std::nullopt;
  }
  return p.keys->interactive() ? edit_line() : read_redirected_line();
}

int sscanf(std::string_view text, std::string_view format, std::string& word) {
  if (format != "%s") return 0;
  text = as_c_text(text);
  std::size_t begin = skip_space(text, 0);
  if (begin == text.size()) return -1;
  std::size_t end = begin;
  while (end < text.size() && !is_scan_space(text[end])) ++end;
  word.assign(text.substr(begin, end - begin));
  return 1;
}

// "0x" with no hex digit after it reads as the number 0, the "x" left
// unread, as DOS's scanf does.
int sscanf(std::string_view text, std::string_view format, long long& number) {
  if (format != "%i") return 0;
  text = as_c_text(text);
  std::size_t at = skip_space(text, 0);
  if (at == text.size()) return -1;
  bool negative = text[at] == '-';
  if (text[at] == '+' || text[at] == '-') ++at;
  if (at == text.size() || !is_digit_of(text[at], 10)) return 0;
  int base = 10;
  if (text[at] == '0') {
    bool hex = at + 2 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
               is_digit_of(text[at + 2], 16);
    base = hex ? 16 : 8;
    if (hex) at += 2;
  }
  number = signed_value(read_magnitude(text, at, base), negative);
  return 1;
}

char toupper(char character) { return ascii_upper(character); }

}  // namespace zk
