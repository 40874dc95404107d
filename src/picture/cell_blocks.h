#pragma once
// The frame as character cells see it: for each cell, a block of
// block_side x block_side pixels, the frame's area under the cell averaged
// into them, as libchafa looks at a cell. Each cell's block depends on the
// frame's pixels under that cell alone, so a cell's character can be
// chosen again on its own when its pixels change.

#include <cstdint>
#include <span>
#include <vector>

#include "picture/picture.h"

namespace zk::picture {

class CellBlocks {
 public:
  static constexpr int block_side = 8;
  static constexpr int block_pixels = block_side * block_side;

  CellBlocks(int columns, int rows);

  // Frames come in at this size from now on; true when it is a new size.
  bool take_frame_size(int frame_width, int frame_height);

  // Takes the cells under `damage` (the whole frame when empty) and gives
  // the indexes (row * columns + column) of those whose block changed; with
  // `every_cell` set, every cell looked at is given, changed or not.
  std::vector<int> take(const Frame& frame, std::span<const Rect> damage, bool every_cell);

  // The block of cell `index`: block_pixels pixels 0xffRRGGBB, row by row.
  std::span<const std::uint32_t> block(int index) const;

 private:
  // One output pixel's share of the frame along an axis: source pixels
  // first .. first + weights.size() - 1, each weighted by its overlap.
  struct Taps {
    int first = 0;
    std::vector<int> weights;
  };
  static std::vector<Taps> taps_for(int source, int target);
  void scale_cell(const Frame& frame, int column, int row, std::uint32_t* out) const;
  // The cells a source interval [from, to) of `source` pixels reaches.
  static void cells_reached(int from, int to, int source, int cells, int& first, int& last);

  int columns_;
  int rows_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::vector<Taps> across_;
  std::vector<Taps> down_;
  std::vector<std::uint32_t> blocks_;
};

}  // namespace zk::picture
