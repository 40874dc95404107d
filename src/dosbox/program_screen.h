#pragma once
// The text screen a DOS program has, and how the 80x25 model shows it.

#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace zk::dos_detail {

// The PC's text screen as the program left it.
struct ProgramScreen {
  int video_mode = 0;
  int columns = 0;
  int rows = 0;
  int cursor_column = 1;  // 1-based, as the console counts
  int cursor_row = 1;
  // Character and attribute byte of each cell, row by row, as in video
  // memory.
  std::array<std::uint8_t, screen_columns * screen_rows * 2> cells{};
};

// Whether the program left the 80x25 text screen the model holds: a text
// mode (0-3, 7) of 80 columns and 25 rows.
bool is_model_text_screen(const ProgramScreen& screen);

// Puts the program's screen into the model: every cell with its colours
// (the blink bit set aside: the model's background is 0-7), and the cursor
// where the program left it. The console's own colours stay.
void restore_screen(Screen& model, const ProgramScreen& screen);

}  // namespace zk::dos_detail
