#pragma once
// The notice shown instead of the screen in a window too small for it.

#include <string>
#include <vector>

namespace zk {

// The notice shown in a window smaller than the 80x25 screen, cut into
// lines that fit `columns`; no more lines than `rows`.
std::vector<std::string> size_notice(int columns, int rows);

}  // namespace zk
