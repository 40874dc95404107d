#pragma once
// The tile sets of the current directory ("*.til"), found by name only, and
// their listing in columns of twenty.

#include <array>

namespace zk {

// The most names a scan keeps: five columns of twenty.
inline constexpr int max_tiles = 100;

struct TileEntry {
  char tilname[13];  // 8.3 name and its end mark
};
// Entries 1 to 100 hold names in the order found; entry 0 never does.
using TileList = std::array<TileEntry, max_tiles + 1>;

// Collects up to 100 names, in directory order; returns how many.
int findtiles(TileList& tilelist);
// Writes names 1 to `num` in columns at 5, 20, 35, 50 and 65, rows 4 to 23,
// in the current colours, without clearing anything.
void showtiles(const TileList& tilelist, int num);
// The listing screen of menu choice "2".
int filelist();

}  // namespace zk
