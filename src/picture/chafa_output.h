#pragma once
// What this program takes from libchafa: the sixel and kitty encodings of
// an image, and the choice of a character and two colours for each cell.
// The rest (where the images go, what changed) is the encoder's.

#include <cstdint>
#include <memory>
#include <string>

#include "picture/image.h"
#include "picture/picture.h"

namespace zk::picture {

class ChafaOutput {
 public:
  ChafaOutput();
  ~ChafaOutput();
  ChafaOutput(const ChafaOutput&) = delete;
  ChafaOutput& operator=(const ChafaOutput&) = delete;

  // A sixel image (DCS ... ST) of `image`, pixel for pixel. Sixel images
  // are drawn in bands of 6 rows: give a height that is a multiple of 6,
  // or the last rows are lost.
  std::string sixel(const Image& image);

  // Kitty's graphics command that sends `image` as image `id` and shows it
  // at the cursor, scaled to columns x rows cells, without a reply and
  // without moving the cursor.
  std::string kitty(const Image& image, int columns, int rows, std::uint32_t id);

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
};

// One character and two colours for each of columns x rows cells, chosen
// by libchafa to look most like the picture.
class CellCanvas {
 public:
  CellCanvas(int columns, int rows, Colours colours, Glyphs glyphs);
  ~CellCanvas();
  CellCanvas(const CellCanvas&) = delete;
  CellCanvas& operator=(const CellCanvas&) = delete;

  // Scales `image` to the whole canvas and chooses every cell again.
  void draw(const Image& image);
  // The same on one thread: for a few cells libchafa's threads cost more
  // time than they share out.
  void draw_on_one_thread(const Image& image);

  static constexpr std::int32_t any_colour = -1;
  struct Cell {
    char32_t glyph = U' ';
    // 0xRRGGBB with direct colours, else the terminal's colour number;
    // any_colour for the foreground of a space.
    std::int32_t fg = 0;
    std::int32_t bg = 0;
    bool operator==(const Cell&) const = default;
  };
  Cell cell(int column, int row) const;

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace zk::picture
