#pragma once
// libchafa's choice of a character and two colours for cells, given each
// cell's block of pixels (CellBlocks), remembered by the block's pixels: a
// tile game's screen shows the same few cells over and over, and a block
// seen before costs a look-up instead of libchafa's search through its
// symbols (about 10 us a cell).

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "picture/cell_blocks.h"
#include "picture/chafa_output.h"
#include "picture/picture.h"

namespace zk::picture {

class CellChoices {
 public:
  CellChoices(Colours colours, Glyphs glyphs);
  ~CellChoices();
  CellChoices(const CellChoices&) = delete;
  CellChoices& operator=(const CellChoices&) = delete;

  // The cell for each block of `blocks` (CellBlocks::block_pixels each).
  std::vector<CellCanvas::Cell> choose(std::span<const std::span<const std::uint32_t>> blocks);

 private:
  using Block = std::array<std::uint32_t, CellBlocks::block_pixels>;
  struct BlockHash {
    std::size_t operator()(const Block& block) const;
  };
  // Blocks never seen are drawn side by side on one canvas of `across`
  // cells by `down`, pixel for pixel.
  void draw_new(const std::vector<const Block*>& blocks, std::size_t from, int across, int down);
  CellCanvas& canvas_of(int across, int down);

  Colours colours_;
  Glyphs glyphs_;
  std::unordered_map<Block, CellCanvas::Cell, BlockHash> known_;
  std::map<std::pair<int, int>, std::unique_ptr<CellCanvas>> canvases_;
  std::vector<std::uint32_t> batch_;
};

}  // namespace zk::picture
