#pragma once
// The text screen a DOS program has, as the PC's video memory and BIOS
// hold it, and how the 80x25 model shows it.

#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace zk::dosbox {

// The tallest text screen a PC's BIOS sets (VGA's 80x50); `cells` holds it.
inline constexpr int program_screen_rows = 50;

// The PC's text screen as a DOS program has it.
struct ProgramScreen {
  int video_mode = 3;
  int columns = 80;
  int rows = 25;
  int page = 0;
  bool blink = true;  // attribute bit 7 blinks (else: bright background)
  int cursor_column = 0;  // 0-based, as the BIOS counts
  int cursor_row = 0;
  int cursor_start = 6;  // BIOS cursor shape: its first and last line in the
  int cursor_end = 7;    // character cell; bit 5 of the start hides it
  // Character and attribute byte of each cell, row by row, `columns` wide,
  // as in video memory.
  std::array<std::uint8_t, screen_columns * program_screen_rows * 2> cells{};
};

// Modes 0 and 1 (40x25), 2 and 3 (80x25, or 80x43 and 80x50 with another
// font) and 7 (monochrome). Every other mode draws pixels.
bool is_text_mode(int video_mode);

// The model shows the program's screen as the PC would: 40-column text in
// the left 40 columns, taller text as the 25 rows that hold the cursor
// (the bottom 25 when they do, else the top 25),
// bright backgrounds when blink is off, mode 7 as a monochrome screen shows
// it. The model's cursor follows: its place and shape, hidden where the
// program hid it or parked it off what the model shows. The console's own
// colours stay. A graphics mode leaves the model as it is: it holds no
// text to show.
void show_program_screen(Screen& model, const ProgramScreen& screen);

// The model's 80x25 screen as a program starts on it (mode 3).
ProgramScreen program_screen_of(const Screen& model);

}  // namespace zk::dosbox
