/*
 * Chooses a character cell for each block of pixels and remembers the result, so that a block seen
 * before need not be drawn again. choose copies the blocks, collects the unknown ones once each,
 * has draw_new lay them side by side on a canvas and store the cells in known_, then answers the
 * whole request from known_. Canvases are kept by size and reused.
 */
#include "picture/cell_choices.h"

#include <algorithm>

namespace zk::picture {

namespace {

// The blocks remembered at most (each about 300 bytes); past that the
// memory starts again, as after a change of the whole screen to a picture
// of no repeats.
constexpr std::size_t most_known = 8192;
// Canvases of new blocks are this many cells wide at most: the screen's.
constexpr int widest_batch = 80;

}  // namespace

std::size_t CellChoices::BlockHash::operator()(const Block& block) const {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::uint32_t pixel : block) hash = (hash ^ pixel) * 0x100000001b3u;
  // Folds the high bits into the low ones, so that both affect the bucket chosen.
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

CellChoices::CellChoices(Colours colours, Glyphs glyphs) : colours_(colours), glyphs_(glyphs) {}

CellChoices::~CellChoices() = default;

CellCanvas& CellChoices::canvas_of(int across, int down) {
  std::unique_ptr<CellCanvas>& canvas = canvases_[{across, down}];
  if (!canvas) canvas = std::make_unique<CellCanvas>(across, down, colours_, glyphs_);
  return *canvas;
}

void CellChoices::draw_new(const std::vector<const Block*>& blocks, std::size_t from, int across,
                           int down) {
  constexpr int side = CellBlocks::block_side;
  const int width = across * side;
  batch_.assign(static_cast<std::size_t>(width * down * side), 0xff000000u);
  // `blocks` must hold at least across * down entries after `from`; cell 81 of a canvas 80 across
  // lands in column 1 of row 1.
  for (int cell = 0; cell < across * down; ++cell) {
    const Block& block = *blocks[from + static_cast<std::size_t>(cell)];
    const int x0 = cell % across * side;
    const int y0 = cell / across * side;
    for (int y = 0; y < side; ++y) {
      std::copy_n(&block[static_cast<std::size_t>(y * side)], side,
                  &batch_[static_cast<std::size_t>((y0 + y) * width + x0)]);
    }
  }
  CellCanvas& canvas = canvas_of(across, down);
  canvas.draw_on_one_thread({width, down * side, batch_.data()});
  for (int cell = 0; cell < across * down; ++cell) {
    known_[*blocks[from + static_cast<std::size_t>(cell)]] =
        canvas.cell(cell % across, cell / across);
  }
}

std::vector<CellCanvas::Cell> CellChoices::choose(
    std::span<const std::span<const std::uint32_t>> blocks) {
  std::vector<Block> wanted(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::copy_n(blocks[i].begin(), CellBlocks::block_pixels, wanted[i].begin());
  }
  // Clearing has to come before the lookup below: done later, it would drop cells the final loop
  // needs. A single request larger than the limit still works, as the limit is tested only here.
  if (known_.size() + wanted.size() > most_known) known_.clear();
  // These pointers lead into `wanted`, which must not be resized until the drawing is done.
  std::vector<const Block*> fresh;
  {
    std::unordered_map<Block, const Block*, BlockHash> first_of;
    for (const Block& block : wanted) {
      if (known_.contains(block)) continue;
      // emplace succeeds only for the first of equal blocks, so repeats within one request are
      // drawn once.
      if (first_of.emplace(block, &block).second) fresh.push_back(&block);
    }
  }
  std::size_t from = 0;
  // 170 new blocks make a canvas of 80 by 2, then one of 10 by 1 for the rest.
  const std::size_t full_rows = fresh.size() / widest_batch;
  if (full_rows > 0) {
    draw_new(fresh, 0, widest_batch, static_cast<int>(full_rows));
    from = full_rows * widest_batch;
  }
  if (from < fresh.size()) draw_new(fresh, from, static_cast<int>(fresh.size() - from), 1);
  std::vector<CellCanvas::Cell> cells;
  cells.reserve(wanted.size());
  // at always finds its block here: it was known already or has just been drawn. The results keep
  // the order of the request, repeats included.
  for (const Block& block : wanted) cells.push_back(known_.at(block));
  return cells;
}

}  // namespace zk::picture
