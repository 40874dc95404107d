/*
 * Gives the menu its DOS-style console calls, all working on one shared Platform. Output changes
 * only the screen held there; getch presents it before waiting for a key, so drawing becomes
 * visible then or through present_screen.
 */
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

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

// Formats twice: the first pass measures the length and uses up its argument list, hence the copy.
// An empty or failed result writes nothing.
void cprintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    platform().screen.write_text({text.data(), static_cast<std::size_t>(length)});
  }
  va_end(args);
}

int getch() {
  Platform& p = platform();
  if (p.keys_ended || p.keys == nullptr) {
    // Once set, later reads return 26 at once, without presenting or waiting.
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
  // A typed Ctrl-Z is also 26, so input_ended() decides whether to echo, not the key's value.
  if (!input_ended()) platform().screen.write_byte(static_cast<std::uint8_t>(key));
  return key;
}

void _setcursortype(int shape) { platform().screen.set_cursor_visible(shape != no_cursor); }

bool input_ended() { return platform().keys_ended; }

}  // namespace zk
