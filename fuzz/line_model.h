#pragma once
// The line editor's rules written out plainly, as the reference the fuzz
// targets hold the real editor to: which keys make which line, and what the
// screen shows for it.

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace zk::fuzz {

enum class LineEnd { enter, ctrl_z, ctrl_c, input_ended };

struct ModelLine {
  std::string line;       // the characters kept
  LineEnd end = LineEnd::input_ended;
  std::size_t used = 0;   // keys read
  unsigned long bells = 0;
};

// A line typed at the keyboard from the key codes in `keys`.
inline ModelLine model_typed_line(std::string_view keys) {
  constexpr std::size_t room = 126;
  ModelLine model;
  auto next = [&]() -> int {
    return model.used < keys.size() ? static_cast<unsigned char>(keys[model.used++]) : -1;
  };
  for (;;) {
    int key = next();
    switch (key) {
      case -1: model.end = LineEnd::input_ended; return model;
      case 0:
        if (next() < 0) {
          model.end = LineEnd::input_ended;
          return model;
        }
        break;
      case 13: model.end = LineEnd::enter; return model;
      case 8:
        if (!model.line.empty()) model.line.pop_back();
        break;
      case 27: model.line.clear(); break;
      case 26: model.end = LineEnd::ctrl_z; return model;
      case 3: model.end = LineEnd::ctrl_c; return model;
      default:
        if (key != 9 && key < 32) break;
        if (model.line.size() >= room) {
          ++model.bells;
        } else {
          model.line += static_cast<char>(key);
        }
        break;
    }
  }
}

// The screen after the line, on a screen that was blank from the line's
// start on: its characters (a tab as a blank) and then what its end writes.
inline void show_model_line(Screen& screen, const ModelLine& model) {
  for (char c : model.line) screen.put_glyph(c == '\t' ? ' ' : static_cast<std::uint8_t>(c));
  switch (model.end) {
    case LineEnd::enter: screen.write_text("\r\n"); break;
    case LineEnd::ctrl_z: screen.write_text("^Z\r\n"); break;
    case LineEnd::ctrl_c: screen.write_text("^C\r\n"); break;
    case LineEnd::input_ended:
      if (!model.line.empty()) screen.write_text("\r\n");
      break;
  }
}

}  // namespace zk::fuzz
