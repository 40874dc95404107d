#include "screen/console.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/platform.h"

namespace zk {

namespace {
// DOS's end-of-file character: what a key read gives once no key can come.
constexpr int ended_input_code = 26;
}  // namespace

Platform& platform() {
  static Platform the_platform;
  return the_platform;
}

void present_screen() {
  Platform& p = platform();
  if (p.display != nullptr) p.display->present(p.screen);
}

void clrscr() { platform().screen.clear(); }
void textcolor(int colour) { platform().screen.set_foreground(colour); }
void textbackground(int colour) { platform().screen.set_background(colour); }
void gotoxy(int column, int row) { platform().screen.move_cursor(column, row); }

namespace {

// Text without conversions, a lone "%s" and a lone "%c": nearly every
// call the screens make. They are written as they stand; printf's
// machinery would take most of the time the first menu needs to appear.
bool write_without_formatting(const char* format, std::va_list args) {
  Screen& screen = platform().screen;
  if (std::strchr(format, '%') == nullptr) {
    screen.write_text(format);
  } else if (std::strcmp(format, "%s") == 0) {
    const char* text = va_arg(args, const char*);
    if (text == nullptr) return false;  // printf's business
    screen.write_text(text);
  } else if (std::strcmp(format, "%c") == 0) {
    screen.write_byte(static_cast<std::uint8_t>(va_arg(args, int)));
  } else {
    return false;
  }
  return true;
}

}  // namespace

void cprintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list plain;
  va_copy(plain, args);
  bool written = write_without_formatting(format, plain);
  va_end(plain);
  if (!written) {
    // Most texts fit the buffer on the stack: formatted once, not measured first.
    std::array<char, 256> buffer;
    std::va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(buffer.data(), buffer.size(), format, measure);
    va_end(measure);
    if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
      platform().screen.write_text({buffer.data(), static_cast<std::size_t>(length)});
    } else if (length > 0) {
      std::vector<char> text(static_cast<std::size_t>(length) + 1);
      std::vsnprintf(text.data(), text.size(), format, args);
      platform().screen.write_text({text.data(), static_cast<std::size_t>(length)});
    }
  }
  va_end(args);
}

int getch() {
  Platform& p = platform();
  if (p.keys_ended || p.keys == nullptr) {
    p.keys_ended = true;
    return ended_input_code;
  }
  present_screen();
  std::optional<int> key = p.keys->read_key();
  if (!key) {
    p.keys_ended = true;
    p.lines_ended = true;
    return ended_input_code;
  }
  return *key & 0xFF;
}

int getche() {
  int key = getch();
  if (!input_ended()) platform().screen.write_byte(static_cast<std::uint8_t>(key));
  return key;
}

void _setcursortype(int shape) { platform().screen.set_cursor_visible(shape != no_cursor); }

bool input_ended() { return platform().keys_ended; }

}  // namespace zk
