// The line editor against its rules: keys typed at the keyboard give the
// line the rules give and leave its echo on the screen; redirected input
// gives its text, control bytes dropped, in code page 437.
//
// Input: a flags byte (bit 0: redirected input, bit 1: a UTF-8 locale),
// the column and row where the line starts, then the keys.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "fuzz_support.h"
#include "line_model.h"
#include "screen/console.h"
#include "screen/cp437.h"

namespace {

using namespace zk::fuzz;

constexpr std::size_t room = zk::dos_line_limit;

bool is_kept_character(char c) {
  auto code = static_cast<unsigned char>(c);
  return code == '\t' || code >= ' ';
}

void check_line_characters(const std::string& line) {
  check(line.size() <= room, "a line holds at most 126 characters");
  for (char c : line) check(is_kept_character(c), "a line holds no control code but tab");
}

bool same_glyphs(const zk::Screen& a, const zk::Screen& b) {
  for (int row = 1; row <= zk::screen_rows; ++row) {
    for (int column = 1; column <= zk::screen_columns; ++column) {
      if (a.cell(column, row).glyph != b.cell(column, row).glyph) return false;
    }
  }
  return a.cursor_column() == b.cursor_column() && a.cursor_row() == b.cursor_row();
}

// Where no echo can reach the bottom row, nothing scrolls, and the screen
// must be exactly the model's.
bool echo_cannot_scroll(int column, int row) {
  return (row - 1) * zk::screen_columns + column + static_cast<int>(room) + 4 <
         (zk::screen_rows - 1) * zk::screen_columns;
}

void typed_lines(std::string_view keys) {
  std::size_t used = 0;
  for (int lines = 0; lines < 4; ++lines) {
    ModelLine model = model_typed_line(keys.substr(used));
    used += model.used;
    zk::Screen expected = zk::platform().screen;
    show_model_line(expected, model);
    bool checkable = echo_cannot_scroll(zk::platform().screen.cursor_column(),
                                        zk::platform().screen.cursor_row());
    unsigned long bells_before = zk::platform().screen.bells();
    std::optional<std::string> line;
    try {
      line = zk::gets();
    } catch (const ProgramEnded& ended) {
      check(model.end == LineEnd::ctrl_c && ended.status == 130, "only Ctrl-C ends the program");
      return;
    }
    check(model.end != LineEnd::ctrl_c, "Ctrl-C ends the program");
    check(line.has_value() == (model.end == LineEnd::enter), "a line comes back only by Enter");
    if (line) check(*line == model.line, "the line is what the keys made");
    check(zk::platform().screen.bells() - bells_before == model.bells, "one beep a key past room");
    if (checkable) check(same_glyphs(zk::platform().screen, expected), "the echo is the line's");
    if (model.end != LineEnd::enter) {
      check(!zk::gets().has_value(), "after the end of input no line comes");
      return;
    }
  }
}

// The reference for a redirected line in a UTF-8 locale: control bytes
// dropped, each run between them read as UTF-8 (tab kept as it is).
std::string model_utf8_line(std::string_view raw) {
  std::string line;
  std::string run;
  auto end_run = [&] {
    line += zk::utf8_to_cp437(run);
    run.clear();
  };
  for (char c : raw) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      end_run();
      line += '\t';
    } else if (byte < ' ' || byte == 0x7F) {
      end_run();
    } else {
      run += c;
    }
  }
  end_run();
  return line.substr(0, room);
}

std::string model_plain_line(std::string_view raw) {
  std::string line;
  for (char c : raw) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte >= ' ' && byte != 0x7F) || byte == '\t') line += c;
  }
  return line.substr(0, room);
}

void redirected_lines(std::string_view input, bool utf8) {
  std::size_t at = 0;
  for (int lines = 0; lines < 4; ++lines) {
    std::size_t end = input.find_first_of(std::string_view("\n\x1a", 2), at);
    std::string_view raw = input.substr(at, end == std::string_view::npos ? end : end - at);
    bool ended = end == std::string_view::npos || input[end] == '\x1a';
    std::string expected = utf8 ? model_utf8_line(raw) : model_plain_line(raw);
    std::optional<std::string> line = zk::gets();
    if (ended) {
      check(!line.has_value(), "a line that input's end cuts short is no line");
    } else {
      check(line.has_value(), "a line comes back");
      check_line_characters(*line);
      check(*line == expected, "the line is the input's text in code page 437");
    }
    if (ended) {
      check(!zk::gets().has_value(), "after the end of input no line comes");
      return;
    }
    at = end + 1;
  }
}

BytesKeys keys;
NoWait clock;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  bool redirected = (data[0] & 1) != 0;
  bool utf8 = (data[0] & 2) != 0;
  int column = data[1] % zk::screen_columns + 1;
  int row = data[2] % zk::screen_rows + 1;
  std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
  use_locale(utf8);
  keys.load(input, !redirected);
  install_platform(keys, clock);
  zk::gotoxy(column, row);
  if (redirected) {
    redirected_lines(input, utf8);
  } else {
    typed_lines(input);
  }
  return 0;
}
