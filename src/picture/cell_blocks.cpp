/*
 * Scales a frame down or up to one small block of pixels per character cell and reports which
 * blocks changed. take_frame_size has to come before take: it works out the weights for both axes,
 * which scale_cell then combines for each pixel. take turns damaged rectangles into cells, scales
 * just those, and compares them with the blocks kept from earlier frames. The kept blocks start
 * out opaque black.
 */
#include "picture/cell_blocks.h"

#include <algorithm>
#include <cstddef>

namespace zk::picture {

namespace {

constexpr std::uint32_t opaque = 0xff000000u;

}  // namespace

CellBlocks::CellBlocks(int columns, int rows)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      blocks_(static_cast<std::size_t>(columns_ * rows_ * block_pixels), opaque) {}

// Output pixel i of `target` covers [i * source, (i + 1) * source) in units
// of 1 / target source pixels; each source pixel weighs its overlap with it.
// The weights of an output pixel add up to `source`.
std::vector<CellBlocks::Taps> CellBlocks::taps_for(int source, int target) {
  // With 3 source pixels and 2 output pixels, output 0 covers [0, 3) in halves of a source pixel
  // and gets weights 2 and 1 from source pixel 0 on; output 1 covers [3, 6) and gets 1 and 2 from
  // source pixel 1 on. Whole-number weights leave no rounding until the final mean.
  std::vector<Taps> taps(static_cast<std::size_t>(target));
  for (int i = 0; i < target; ++i) {
    const long begin = static_cast<long>(i) * source;
    const long end = begin + source;
    Taps& t = taps[static_cast<std::size_t>(i)];
    t.first = static_cast<int>(begin / target);
    for (long j = t.first; j * target < end; ++j) {
      const long overlap = std::min(end, (j + 1) * target) - std::max(begin, j * target);
      t.weights.push_back(static_cast<int>(overlap));
    }
  }
  return taps;
}

bool CellBlocks::take_frame_size(int frame_width, int frame_height) {
  // The weights depend on the sizes alone, so frames of an unchanged size reuse them.
  if (frame_width == frame_width_ && frame_height == frame_height_) return false;
  frame_width_ = frame_width;
  frame_height_ = frame_height;
  across_ = taps_for(frame_width, columns_ * block_side);
  down_ = taps_for(frame_height, rows_ * block_side);
  return true;
}

// Both `first` and `last` are inclusive. For 320 source pixels and 80 cells there are 640 output
// pixels: the interval [3, 5) reaches output pixels 6 to 9, hence cells 0 and 1.
void CellBlocks::cells_reached(int from, int to, int source, int cells, int& first, int& last) {
  const long target = static_cast<long>(cells) * block_side;
  // Output pixel i reaches source pixels [i * source / target, (i + 1) * source / target).
  const long first_pixel = static_cast<long>(from) * target / source;
  // Rounds the end up before stepping back one, so that an output pixel only partly covered by the
  // interval still counts.
  const long last_pixel = (static_cast<long>(to) * target + source - 1) / source - 1;
  first = static_cast<int>(std::clamp(first_pixel / block_side, 0L, static_cast<long>(cells - 1)));
  last = static_cast<int>(std::clamp(last_pixel / block_side, 0L, static_cast<long>(cells - 1)));
}

void CellBlocks::scale_cell(const Frame& frame, int column, int row, std::uint32_t* out) const {
  // Sums of up to 255 x width x height: 64 bits for any window's size.
  const std::uint64_t total =
      static_cast<std::uint64_t>(frame_width_) * static_cast<std::uint64_t>(frame_height_);
  for (int y = 0; y < block_side; ++y) {
    const Taps& down = down_[static_cast<std::size_t>(row * block_side + y)];
    for (int x = 0; x < block_side; ++x) {
      const Taps& across = across_[static_cast<std::size_t>(column * block_side + x)];
      std::uint64_t red = 0;
      std::uint64_t green = 0;
      std::uint64_t blue = 0;
      for (std::size_t dy = 0; dy < down.weights.size(); ++dy) {
        const std::uint32_t* line =
            frame.pixels + static_cast<std::size_t>(down.first + static_cast<int>(dy)) *
                               static_cast<std::size_t>(frame.stride_pixels);
        for (std::size_t dx = 0; dx < across.weights.size(); ++dx) {
          const std::uint32_t pixel = line[across.first + static_cast<int>(dx)];
          // A source pixel's weight is the product of its overlaps on the two axes, that is, the
          // area it shares with the output pixel.
          const auto weight = static_cast<std::uint64_t>(down.weights[dy]) *
                              static_cast<std::uint64_t>(across.weights[dx]);
          red += (pixel >> 16 & 0xff) * weight;
          green += (pixel >> 8 & 0xff) * weight;
          blue += (pixel & 0xff) * weight;
        }
      }
      // Adding half the divisor rounds to the nearest value instead of down.
      auto mean = [total](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + total / 2) / total); };
      out[y * block_side + x] = opaque | mean(red) << 16 | mean(green) << 8 | mean(blue);
    }
  }
}

std::vector<int> CellBlocks::take(const Frame& frame, std::span<const Rect> damage,
                                  bool every_cell) {
  // Without damage rectangles every cell starts as marked; otherwise only the loop below marks
  // any.
  std::vector<bool> looked(static_cast<std::size_t>(columns_ * rows_), damage.empty());
  for (const Rect& rect : damage) {
    const int x0 = std::clamp(rect.x, 0, frame_width_);
    const int y0 = std::clamp(rect.y, 0, frame_height_);
    const int x1 = std::clamp(rect.x + rect.width, 0, frame_width_);
    const int y1 = std::clamp(rect.y + rect.height, 0, frame_height_);
    // A rectangle that is empty or wholly outside the frame must not go on: cells_reached clamps
    // to the grid and would still name a cell.
    if (x1 <= x0 || y1 <= y0) continue;
    int first_column = 0;
    int last_column = 0;
    int first_row = 0;
    int last_row = 0;
    cells_reached(x0, x1, frame_width_, columns_, first_column, last_column);
    cells_reached(y0, y1, frame_height_, rows_, first_row, last_row);
    for (int row = first_row; row <= last_row; ++row)
      for (int column = first_column; column <= last_column; ++column)
        looked[static_cast<std::size_t>(row * columns_ + column)] = true;
  }
  std::vector<int> changed;
  std::uint32_t scaled[block_pixels];
  for (int index = 0; index < columns_ * rows_; ++index) {
    if (!looked[static_cast<std::size_t>(index)]) continue;
    scale_cell(frame, index % columns_, index / columns_, scaled);
    std::uint32_t* kept = &blocks_[static_cast<std::size_t>(index * block_pixels)];
    // Damage may cover pixels that came out the same, or differ too little to alter the means;
    // such a cell is left out unless every cell is wanted.
    if (!every_cell && std::equal(scaled, scaled + block_pixels, kept)) continue;
    std::copy(scaled, scaled + block_pixels, kept);
    changed.push_back(index);
  }
  return changed;
}

// The span points into the kept blocks, so a later take may change what it shows.
std::span<const std::uint32_t> CellBlocks::block(int index) const {
  return {&blocks_[static_cast<std::size_t>(index * block_pixels)],
          static_cast<std::size_t>(block_pixels)};
}

}  // namespace zk::picture
