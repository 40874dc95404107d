// The console into the screen model, with any calls and any numbers: the
// cursor stays within columns 1 to 80 and rows 1 to 25, the colours within
// their ranges, and the grid is always 80 by 25 cells.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "screen/console.h"
#include "screen/screen.h"

namespace {

using zk::fuzz::check;

// Runs after each step, so a broken range stops the run at the call that caused it.
void check_screen(const zk::Screen& screen) {
  check(screen.cursor_column() >= 1 && screen.cursor_column() <= zk::screen_columns,
        "the cursor's column is 1 to 80");
  check(screen.cursor_row() >= 1 && screen.cursor_row() <= zk::screen_rows,
        "the cursor's row is 1 to 25");
  check(screen.foreground() >= 0 && screen.foreground() <= 15, "the text colour is 0 to 15");
  check(screen.background() >= 0 && screen.background() <= 7, "the background is 0 to 7");
}

// Visits all 2000 cells, so it runs once per input, on the screen the last step left.
void check_grid(const zk::Screen& screen) {
  for (int row = 1; row <= zk::screen_rows; ++row) {
    check(zk::fuzz::utf8_characters(screen.row_text(row)) == zk::screen_columns,
          "every row has 80 cells");
    check(screen.row_foregrounds(row).size() == zk::screen_columns, "80 colours a row");
    for (int column = 1; column <= zk::screen_columns; ++column) {
      const zk::Cell& cell = screen.cell(column, row);
      check(cell.foreground <= 15 && cell.background <= 7, "a cell's colours are in range");
    }
  }
  // Rows count from 1, so row 0 lies just above the grid.
  check(zk::fuzz::utf8_characters(screen.row_text(0)) == zk::screen_columns,
        "a row off the screen reads as 80 blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The platform outlives one input; without a new screen, a failure could depend on inputs run
  // earlier and not repeat from its own bytes.
  zk::platform().screen = zk::Screen{};
  zk::Screen& screen = zk::platform().screen;
  while (input.remaining_bytes() > 0) {
    // Takes one byte modulo 9, so 20 picks case 2, and the loop must end. Once the bytes run out,
    // a full-range int comes back as INT_MIN.
    switch (input.ConsumeIntegralInRange(0, 8)) {
      case 0: zk::clrscr(); break;
      case 1: zk::textcolor(input.ConsumeIntegral<int>()); break;
      case 2: zk::textbackground(input.ConsumeIntegral<int>()); break;
      case 3: {
        // Drawn in its own statement because C++ leaves the order of argument evaluation open, and
        // the same bytes must give the same call.
        int column = input.ConsumeIntegral<int>();
        zk::gotoxy(column, input.ConsumeIntegral<int>());
        break;
      }
      case 4: {
        std::string text = input.ConsumeRandomLengthString(200);
        // Passed through "%s" so that a percent sign in the text is not read as a format; c_str()
        // ends it at the first zero byte.
        zk::cprintf("%s", text.c_str());
        break;
      }
      case 5: zk::cprintf("%d", input.ConsumeIntegral<int>()); break;
      case 6: screen.write_byte(input.ConsumeIntegral<std::uint8_t>()); break;
      case 7: {
        int column = input.ConsumeIntegral<int>();
        int row = input.ConsumeIntegral<int>();
        int length = input.ConsumeIntegral<int>();
        std::string text = screen.text_at(column, row, length);
        check(zk::fuzz::utf8_characters(text) <= zk::screen_columns, "a run is at most a row");
        // Holds for positions off the grid too; only a length of 0 or less may give an empty text.
        check(length <= 0 || !text.empty(), "a run of cells is never empty");
        break;
      }
      case 8: {
        int column = input.ConsumeIntegral<int>();
        // The cell is dropped: the lookup only has to survive any coordinates.
        static_cast<void>(screen.cell(column, input.ConsumeIntegral<int>()));
        break;
      }
    }
    check_screen(screen);
  }
  check_grid(screen);
  return 0;
}
