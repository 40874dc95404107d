#include "dosbox/program_screen.h"

namespace zk::dos_detail {

namespace {

bool is_text_mode(int mode) { return mode <= 3 || mode == 7; }

}  // namespace

bool is_model_text_screen(const ProgramScreen& screen) {
  return is_text_mode(screen.video_mode) && screen.columns == screen_columns &&
         screen.rows == screen_rows;
}

void restore_screen(Screen& model, const ProgramScreen& screen) {
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      auto at = static_cast<std::size_t>(((row - 1) * screen_columns + (column - 1)) * 2);
      std::uint8_t attribute = screen.cells[at + 1];
      model.set_cell(column, row,
                     Cell{screen.cells[at], static_cast<std::uint8_t>(attribute & 0x0F),
                          static_cast<std::uint8_t>((attribute >> 4) & 0x07)});
    }
  }
  // A cursor the program parked off the screen (to hide it) leaves the
  // model's where it was.
  model.move_cursor(screen.cursor_column, screen.cursor_row);
}

}  // namespace zk::dos_detail
