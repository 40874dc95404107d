// The encoder: the frame scaled onto the screen's cells, cut in tiles of
// cells, and only the tiles whose picture changed sent again.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/cell_blocks.h"
#include "picture/cell_choices.h"
#include "picture/cell_text.h"
#include "picture/chafa_output.h"
#include "picture/exact_sixel.h"
#include "picture/kitty_image.h"
#include "picture/picture.h"
#include "picture/screen_pixels.h"

namespace zk::picture {

namespace {

// A cell's size in pixels where the terminal did not say: the VGA font's.
// kitty scales images to their cells anyway; for sixel the picture is then
// only as right as the guess.
constexpr int default_cell_width = 8;
constexpr int default_cell_height = 16;

// Tiles of 4 x 2 cells: small enough that a moving piece of a tile game
// costs a few of them, large enough that an image's own bytes (its header,
// a sixel's palette) stay a small part of it.
constexpr int tile_columns = 4;
constexpr int tile_rows = 2;

// Sixel images are drawn in bands of 6 pixel rows.
constexpr int sixel_band = 6;
// xterm draws sixel images of at most 1000x1000 pixels unless told
// otherwise: a run of tiles wider than this is cut in several images.
constexpr int sixel_widest = 1000;

// With 8452 set, mlterm leaves the cursor on a sixel image's last line
// (Terminal::sixel_cursor_below). xterm, which does not need it, would
// then scroll for an image that ends in the last column of its last row.
constexpr const char* sixel_cursor_right_on = "\033[?8452h";
constexpr const char* sixel_cursor_right_off = "\033[?8452l";

// Our kitty images' ids: one per tile, from a base few other programs use.
constexpr std::uint32_t kitty_first_id = 0x7a6b0001;

std::string cursor_to(int column, int row) {
  return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string kitty_delete(std::uint32_t id) {
  return "\033_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\033\\";
}

// The cells of one tile: [column, column + columns) x [row, row + rows).
struct TileCells {
  int column = 0;
  int row = 0;
  int columns = 0;
  int rows = 0;
};

}  // namespace

struct Encoder::State {
  State(const Terminal& t, Encoders e)
      : terminal(t),
        encoders(e),
        cell_width(t.cell_width > 0 ? t.cell_width : default_cell_width),
        cell_height(t.cell_height > 0 ? t.cell_height : default_cell_height),
        short_last_row(t.output == Output::sixel && t.window_rows <= t.rows &&
                       cell_height > sixel_band),
        // Character cells are chosen from the frame itself: no screen of
        // pixels to keep.
        screen(t.output == Output::cells ? 1 : t.columns * cell_width,
               t.output == Output::cells ? 1
               : short_last_row          ? (t.rows - 1) * cell_height + sixel_band
                                         : t.rows * cell_height),
        tiles_across((t.columns + tile_columns - 1) / tile_columns),
        tiles_down((t.rows + tile_rows - 1) / tile_rows),
        kitty_images(static_cast<std::size_t>(tiles_across * tiles_down), false) {
    if (t.output == Output::cells) {
      if (e == Encoders::chafa_only) {
        canvas = std::make_unique<CellCanvas>(t.columns, t.rows, t.colours, t.glyphs);
      } else {
        blocks = std::make_unique<CellBlocks>(t.columns, t.rows);
        choices = std::make_unique<CellChoices>(t.colours, t.glyphs);
      }
      cell_grid.resize(static_cast<std::size_t>(t.columns * t.rows));
      text = std::make_unique<CellText>(t.columns, t.rows, t.colours);
    }
  }

  Terminal terminal;
  Encoders encoders;
  int cell_width;
  int cell_height;
  // The picture's last row is the terminal's, where a sixel band that
  // starts in it scrolls xterm's screen: that row is drawn one band high.
  bool short_last_row;
  ScreenPixels screen;
  int tiles_across;
  int tiles_down;
  // Nothing the terminal shows is known: the next update sends it all.
  bool whole = true;
  ChafaOutput chafa;
  std::vector<bool> kitty_images;  // the tiles with an image of ours on the terminal
  // Character cells: each cell's pixels and the choice made for them, or
  // (libchafa alone) one canvas of the whole screen drawn at each update.
  std::unique_ptr<CellBlocks> blocks;
  std::unique_ptr<CellChoices> choices;
  std::unique_ptr<CellCanvas> canvas;
  std::vector<CellCanvas::Cell> cell_grid;
  std::unique_ptr<CellText> text;

  TileCells tile(int across, int down) const {
    TileCells cells;
    cells.column = across * tile_columns;
    cells.row = down * tile_rows;
    cells.columns = std::min(tile_columns, terminal.columns - cells.column);
    cells.rows = std::min(tile_rows, terminal.rows - cells.row);
    return cells;
  }
  Rect pixels_of(const TileCells& cells) const {
    return {cells.column * cell_width, cells.row * cell_height, cells.columns * cell_width,
            cells.rows * cell_height};
  }
  std::size_t index(int across, int down) const {
    return static_cast<std::size_t>(down * tiles_across + across);
  }

  // The tiles whose picture changed since it was last sent.
  std::vector<bool> changed_tiles(const Frame& frame, std::span<const Rect> damage);
  std::string pixels_update(const Frame& frame, std::span<const Rect> damage);
  std::string sixel_band_row(const std::vector<bool>& changed, int down);
  std::string sixel_run(int first_across, int last_across, int down);
  std::string sixel_image(int column, int row, const Rect& rect);
  std::string kitty_tile(int across, int down);
  std::string cells_update(const Frame& frame, std::span<const Rect> damage);
  bool choose_changed_cells(const Frame& frame, std::span<const Rect> damage);
  bool draw_whole_canvas(const Frame& frame, std::span<const Rect> damage);
};

std::vector<bool> Encoder::State::changed_tiles(const Frame& frame, std::span<const Rect> damage) {
  const bool new_size = screen.take_frame_size(frame.width, frame.height);
  if (new_size) whole = true;
  std::vector<bool> looked(kitty_images.size(), damage.empty() || whole);
  for (const Rect& rect : damage) {
    const Rect on_screen = screen.screen_rect_of(rect);
    if (on_screen.width <= 0 || on_screen.height <= 0) continue;
    const int first_across = on_screen.x / (cell_width * tile_columns);
    const int last_across = (on_screen.x + on_screen.width - 1) / (cell_width * tile_columns);
    const int first_down = on_screen.y / (cell_height * tile_rows);
    const int last_down = (on_screen.y + on_screen.height - 1) / (cell_height * tile_rows);
    for (int down = first_down; down <= std::min(last_down, tiles_down - 1); ++down) {
      for (int across = first_across; across <= std::min(last_across, tiles_across - 1);
           ++across) {
        looked[index(across, down)] = true;
      }
    }
  }
  std::vector<bool> changed(looked.size(), false);
  for (int down = 0; down < tiles_down; ++down) {
    for (int across = 0; across < tiles_across; ++across) {
      if (!looked[index(across, down)]) continue;
      const Rect rect = pixels_of(tile(across, down));
      screen.scale(frame, rect);
      changed[index(across, down)] = whole || !screen.shown_matches(rect);
    }
  }
  return changed;
}

std::string Encoder::State::pixels_update(const Frame& frame, std::span<const Rect> damage) {
  const std::vector<bool> changed = changed_tiles(frame, damage);
  whole = false;
  std::string bytes;
  for (int down = 0; down < tiles_down; ++down) {
    if (terminal.output == Output::sixel) {
      bytes += sixel_band_row(changed, down);
      continue;
    }
    for (int across = 0; across < tiles_across; ++across) {
      if (changed[index(across, down)]) bytes += kitty_tile(across, down);
    }
  }
  if (terminal.output == Output::sixel && terminal.sixel_cursor_below && !bytes.empty()) {
    bytes = sixel_cursor_right_on + bytes + sixel_cursor_right_off;
  }
  return bytes;
}

// A row of tiles in sixel: each run of changed tiles side by side is one
// image, so that a run pays for one header and palette.
std::string Encoder::State::sixel_band_row(const std::vector<bool>& changed, int down) {
  std::string bytes;
  int across = 0;
  while (across < tiles_across) {
    if (!changed[index(across, down)]) {
      ++across;
      continue;
    }
    int last = across;
    const int widest_run = std::max(1, sixel_widest / (tile_columns * cell_width));
    while (last + 1 < tiles_across && last + 1 - across < widest_run && changed[index(last + 1, down)]) {
      ++last;
    }
    bytes += sixel_run(across, last, down);
    across = last + 1;
  }
  return bytes;
}

// The image of tiles first..last of a row. Its height is rounded up to
// whole sixel bands, reaching into the tiles below with their pixels as
// they are now, which is what those show (or will show, when they too are
// sent). Where that would reach past the bottom of the screen, the image
// starts as many cell rows higher as it takes to end exactly there.
//
// xterm scrolls its screen when a band of an image (other than its first)
// starts in the terminal's last row, whatever the image's height: where the
// picture's last row is the terminal's, that row gets an image of its own,
// one band high, and the picture is squashed to fit (short_last_row).
std::string Encoder::State::sixel_run(int first_across, int last_across, int down) {
  const TileCells first = tile(first_across, down);
  const TileCells last = tile(last_across, down);
  const int column = first.column;
  const int x = column * cell_width;
  const int width = (last.column + last.columns - first.column) * cell_width;
  const int last_row = terminal.rows - 1;
  if (short_last_row && first.row + first.rows - 1 == last_row) {
    std::string bytes;
    if (first.rows > 1) {
      const int span = (first.rows - 1) * cell_height;
      const int height = (span + sixel_band - 1) / sixel_band * sixel_band;
      bytes += sixel_image(column, first.row, {x, first.row * cell_height, width, height});
    }
    bytes += sixel_image(column, last_row, {x, last_row * cell_height, width, sixel_band});
    return bytes;
  }
  int top_row = first.row;
  int height = (first.rows * cell_height + sixel_band - 1) / sixel_band * sixel_band;
  if (top_row * cell_height + height > screen.height()) {
    int row = first.row;
    while (row >= 0 && (screen.height() - row * cell_height) % sixel_band != 0) --row;
    if (row >= 0) {
      top_row = row;
      height = screen.height() - row * cell_height;
    }
  }
  return sixel_image(column, top_row, {x, top_row * cell_height, width, height});
}

// One sixel image of the screen's `rect`, at the cell (column, row).
std::string Encoder::State::sixel_image(int column, int row, const Rect& rect) {
  const std::vector<std::uint32_t> pixels = screen.copy(rect);
  screen.mark_shown(rect);
  const Image image{rect.width, rect.height, pixels.data()};
  if (encoders == Encoders::ours_first) {
    if (std::optional<std::string> sixel = exact_sixel(image)) return cursor_to(column, row) + *sixel;
  }
  return cursor_to(column, row) + chafa.sixel(image);
}

std::string Encoder::State::kitty_tile(int across, int down) {
  const TileCells cells = tile(across, down);
  const Rect rect = pixels_of(cells);
  const std::vector<std::uint32_t> pixels = screen.copy(rect);
  screen.mark_shown(rect);
  const std::uint32_t id = kitty_first_id + static_cast<std::uint32_t>(index(across, down));
  std::string bytes;
  // Sending an image again under its id replaces it and its placement;
  // deleting it first says so to terminals that read that differently.
  if (kitty_images[index(across, down)]) bytes += kitty_delete(id);
  kitty_images[index(across, down)] = true;
  bytes += cursor_to(cells.column, cells.row);
  const Image image{rect.width, rect.height, pixels.data()};
  bytes += encoders == Encoders::ours_first ? kitty_image(image, cells.columns, cells.rows, id)
                                            : chafa.kitty(image, cells.columns, cells.rows, id);
  return bytes;
}

std::string Encoder::State::cells_update(const Frame& frame, std::span<const Rect> damage) {
  const bool changed = canvas ? draw_whole_canvas(frame, damage)
                              : choose_changed_cells(frame, damage);
  if (!changed && !whole) return {};
  std::string bytes = text->update(cell_grid, whole);
  whole = false;
  return bytes;
}

// Only the cells under the damage are scaled again, and only those whose
// pixels changed are chosen again: a cell's choice depends on its own
// pixels alone.
bool Encoder::State::choose_changed_cells(const Frame& frame, std::span<const Rect> damage) {
  if (blocks->take_frame_size(frame.width, frame.height)) whole = true;
  const std::vector<int> changed = blocks->take(frame, whole ? std::span<const Rect>{} : damage, whole);
  if (changed.empty()) return false;
  std::vector<std::span<const std::uint32_t>> pixels;
  pixels.reserve(changed.size());
  for (const int index : changed) pixels.push_back(blocks->block(index));
  const std::vector<CellCanvas::Cell> chosen = choices->choose(pixels);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    cell_grid[static_cast<std::size_t>(changed[i])] = chosen[i];
  }
  return true;
}

// libchafa alone: the whole frame scaled by libchafa onto a canvas of the
// whole screen, every cell chosen again.
bool Encoder::State::draw_whole_canvas(const Frame& frame, std::span<const Rect> damage) {
  if (screen.take_frame_size(frame.width, frame.height)) whole = true;
  if (!screen.take_source(frame, damage) && !whole) return false;
  canvas->draw(screen.source());
  for (int row = 0; row < terminal.rows; ++row) {
    for (int column = 0; column < terminal.columns; ++column) {
      cell_grid[static_cast<std::size_t>(row * terminal.columns + column)] = canvas->cell(column, row);
    }
  }
  return true;
}

Encoder::Encoder(const Terminal& terminal, Encoders encoders)
    : state_(new State(terminal, encoders)) {}

Encoder::~Encoder() { delete state_; }

std::string Encoder::update(const Frame& frame, std::span<const Rect> damage) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels == nullptr ||
      frame.stride_pixels < frame.width || state_->terminal.columns <= 0 ||
      state_->terminal.rows <= 0) {
    return {};
  }
  if (state_->terminal.output == Output::cells) return state_->cells_update(frame, damage);
  return state_->pixels_update(frame, damage);
}

void Encoder::forget() { state_->whole = true; }

std::string Encoder::erase() {
  forget();
  std::string bytes;
  for (std::size_t tile = 0; tile < state_->kitty_images.size(); ++tile) {
    if (!state_->kitty_images[tile]) continue;
    bytes += kitty_delete(kitty_first_id + static_cast<std::uint32_t>(tile));
    state_->kitty_images[tile] = false;
  }
  return bytes;
}

}  // namespace zk::picture
