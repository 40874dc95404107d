#pragma once
// Why a program the user chose did not start, or did not end well.

#include <string_view>

namespace zk {

// `text` in Light Red at column 1 of row 25 for 3 seconds; then the screen,
// cursor and colours are as they were. Row 25 is free on every screen a
// program is started from: the master menu leaves it blank, the tile-set
// selection lists names on rows 4 to 23, and the statistics question clears
// the screen before the start.
void show_start_problem(std::string_view text);

}  // namespace zk
