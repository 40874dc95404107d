// The encoder's bytes, read back as a terminal shows them: sixel and kitty
// images decoded to pixels, character cells through libvterm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "picture/cell_screen.h"
#include "picture/picture.h"
#include "picture/pixel_screen.h"

namespace zk::picture {
namespace {

using test::CellScreen;
using test::PixelScreen;

// The EGA palette, in DOS colour order.
constexpr std::uint32_t ega[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                   0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                   0xff5555, 0xff55ff, 0xffff55, 0xffffff};
// The terminal's colour number for each DOS colour (ANSI 1 is red, DOS 4).
constexpr int ansi_of_dos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr int cell_width = 10;
constexpr int cell_height = 20;

struct Picture {
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
  int width;
  int height;
  std::vector<std::uint32_t> pixels;

  Frame frame() const { return {width, height, width, pixels.data()}; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  void fill(const Rect& r, std::uint32_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = colour;
  }
};

// 16 bars of the 16 colours, left to right: 5 columns each on 80.
Picture colour_bars(int width, int height) {
  Picture picture(width, height);
  for (int bar = 0; bar < 16; ++bar) {
    picture.fill({bar * width / 16, 0, width / 16, height}, ega[bar]);
  }
  return picture;
}

Terminal terminal_for(Output output, Colours colours = Colours::direct) {
  Terminal terminal;
  terminal.output = output;
  terminal.colours = colours;
  terminal.cell_width = cell_width;
  terminal.cell_height = cell_height;
  terminal.window_rows = 26;  // the picture does not reach the terminal's last row
  return terminal;
}

bool near(std::int64_t shown, std::uint32_t expected, int tolerance = 4) {
  if (shown < 0) return false;
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((shown >> shift) & 0xff);
    const int b = static_cast<int>((expected >> shift) & 0xff);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::uint32_t xterm256(std::int64_t index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  const std::uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
  const auto cube = static_cast<std::size_t>(index - 16);
  return levels[cube / 36] << 16 | levels[cube / 6 % 6] << 8 | levels[cube % 6];
}

// The pixel screen's picture is the frame's, cell by cell (the centre of
// each cell against the frame pixel under it).
::testing::AssertionResult shows_frame(const PixelScreen& screen, const Picture& picture) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int x = (2 * (column * cell_width + cell_width / 2) + 1) * picture.width /
                    (2 * screen.width());
      const int y = (2 * (row * cell_height + cell_height / 2) + 1) * picture.height /
                    (2 * screen.height());
      const std::int64_t shown = screen.cell_centre(column, row);
      if (!near(shown, picture.at(x, y))) {
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " shows " << std::hex << shown
               << " for " << picture.at(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// --- Pixels: sixel and kitty ------------------------------------------------

struct FrameSize {
  int width;
  int height;
};

class PixelsOnTheCells : public ::testing::TestWithParam<std::tuple<Output, FrameSize>> {};

// Every mode fills the same 80x25 cells: bar n on columns 5n to 5n+4.
TEST_P(PixelsOnTheCells, SixteenColourBarsLandOnTheirCellsInTheirColours) {
  const auto [output, size] = GetParam();
  const Picture bars = colour_bars(size.width, size.height);
  Encoder encoder(terminal_for(output));
  PixelScreen screen(80, 25, cell_width, cell_height);
  screen.feed(encoder.update(bars.frame(), {}));
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_TRUE(near(screen.cell_centre(column, row), ega[column / 5]))
          << "cell " << column << "," << row << " shows " << std::hex
          << screen.cell_centre(column, row);
    }
  }
  // The whole screen is drawn, to its last pixel.
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) ASSERT_GE(screen.pixel(x, y), 0) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PixelsOnTheCells,
    ::testing::Combine(::testing::Values(Output::sixel, Output::kitty),
                       ::testing::Values(FrameSize{640, 350}, FrameSize{640, 200},
                                         FrameSize{320, 200}, FrameSize{720, 348})));

// libchafa alone (the benchmark's yardstick) draws the same.
TEST(PixelsOnTheCells, LibchafaAloneDrawsTheBarsAsWell) {
  const Picture bars = colour_bars(640, 350);
  for (const Output output : {Output::sixel, Output::kitty}) {
    Encoder encoder(terminal_for(output), Encoders::chafa_only);
    PixelScreen screen(80, 25, cell_width, cell_height);
    screen.feed(encoder.update(bars.frame(), {}));
    EXPECT_TRUE(shows_frame(screen, bars)) << static_cast<int>(output);
  }
}

// More colours than a sixel palette holds (a picture that is no DOS
// mode's): libchafa chooses the palette, and the picture stays close.
TEST(PixelsOnTheCells, AFrameOfManyColoursIsStillDrawnInSixel) {
  Picture gradient(640, 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      gradient.fill({x, y, 1, 1}, static_cast<std::uint32_t>((x * 255 / 639) << 16 | (y * 255 / 349) << 8 | 0x40));
  Encoder encoder(terminal_for(Output::sixel));
  PixelScreen screen(80, 25, cell_width, cell_height);
  screen.feed(encoder.update(gradient.frame(), {}));
  for (int row = 0; row < 25; row += 6) {
    for (int column = 0; column < 80; column += 9) {
      const int x = (column * cell_width + cell_width / 2) * 640 / 800;
      const int y = (row * cell_height + cell_height / 2) * 350 / 500;
      EXPECT_TRUE(near(screen.cell_centre(column, row), gradient.at(x, y), 24))
          << column << "," << row << ": " << std::hex << screen.cell_centre(column, row);
    }
  }
}

class PixelUpdates : public ::testing::TestWithParam<Output> {};

TEST_P(PixelUpdates, TheSameFrameAgainSendsNothing) {
  const Picture bars = colour_bars(640, 350);
  Encoder encoder(terminal_for(GetParam()));
  EXPECT_FALSE(encoder.update(bars.frame(), {}).empty());
  EXPECT_EQ(encoder.update(bars.frame(), {}), "");
  const Rect damage[] = {{100, 100, 50, 50}};
  EXPECT_EQ(encoder.update(bars.frame(), damage), "");
}

// A 32x32 piece moving across a still screen: only the tiles it leaves and
// enters are sent, and the screen then shows the new frame everywhere.
TEST_P(PixelUpdates, AMovingPieceResendsOnlyTheTilesItTouches) {
  Picture picture = colour_bars(640, 350);
  const Picture background = picture;
  Encoder encoder(terminal_for(GetParam()));
  PixelScreen screen(80, 25, cell_width, cell_height);
  Rect piece{200, 150, 32, 32};
  picture.fill(piece, 0xffffff);
  const std::string whole = encoder.update(picture.frame(), {});
  screen.feed(whole);
  for (int step = 0; step < 6; ++step) {
    const Rect old = piece;
    picture = background;
    piece.x += 13;
    piece.y += 5;
    picture.fill(piece, 0xffffff);
    const Rect damage[] = {old, piece};
    const std::string bytes = encoder.update(picture.frame(), step % 2 ? damage : std::span<const Rect>{});
    screen.feed(bytes);
    ASSERT_TRUE(shows_frame(screen, picture)) << "step " << step;
    EXPECT_LT(bytes.size(), whole.size() / 10) << "step " << step;
    // The tiles (4x2 cells) under the old and the new place, on the screen's
    // 1.5625x1.4286 scale; a sixel image reaches at most 5 rows below.
    const int left = old.x * 800 / 640 / 40 * 40;
    const int right = ((piece.x + piece.width) * 800 / 640 / 40 + 1) * 40;
    const int top = old.y * 500 / 350 / 40 * 40;
    const int bottom = ((piece.y + piece.height) * 500 / 350 / 40 + 1) * 40 + 5;
    ASSERT_FALSE(screen.written().empty());
    for (const test::Pixel& p : screen.written()) {
      ASSERT_TRUE(p.x >= left && p.x < right && p.y >= top && p.y < bottom)
          << "step " << step << " drew " << p.x << "," << p.y << " outside " << left << "-"
          << right << " x " << top << "-" << bottom;
    }
  }
}

TEST_P(PixelUpdates, ForgetResendsTheWholeScreen) {
  const Picture bars = colour_bars(640, 350);
  Encoder encoder(terminal_for(GetParam()));
  PixelScreen screen(80, 25, cell_width, cell_height);
  const std::string whole = encoder.update(bars.frame(), {});
  encoder.forget();
  const std::string again = encoder.update(bars.frame(), {});
  screen.feed(again);
  EXPECT_GE(screen.written().size(), static_cast<std::size_t>(800 * 500));
  EXPECT_TRUE(shows_frame(screen, bars));
  // A new mode is a new screen as well.
  const Picture smaller = colour_bars(320, 200);
  screen.feed(encoder.update(smaller.frame(), {}));
  EXPECT_GE(screen.written().size(), static_cast<std::size_t>(800 * 500));
}

// A change in the last row: the sixel image ends where the screen does
// (500 rows, not a multiple of 6), so nothing below it is drawn and a
// terminal of 25 rows does not scroll.
TEST(SixelUpdates, AChangeInTheLastRowEndsAtTheScreensBottom) {
  Picture picture = colour_bars(640, 350);
  Encoder encoder(terminal_for(Output::sixel));
  PixelScreen screen(80, 25, cell_width, cell_height);
  screen.feed(encoder.update(picture.frame(), {}));
  EXPECT_EQ(screen.lowest_sixel_row(), 499);
  picture.fill({600, 330, 40, 20}, 0xffffff);
  screen.feed(encoder.update(picture.frame(), {}));
  EXPECT_EQ(screen.lowest_sixel_row(), 499);
  EXPECT_TRUE(shows_frame(screen, picture));
}

// Each tile is one image under one id: sending a tile again replaces its
// image, and erase() takes every image off.
TEST(KittyUpdates, ATileIsOneImageReplacedInPlaceAndEraseRemovesThemAll) {
  Picture picture = colour_bars(640, 350);
  Encoder encoder(terminal_for(Output::kitty));
  PixelScreen screen(80, 25, cell_width, cell_height);
  screen.feed(encoder.update(picture.frame(), {}));
  const std::size_t tiles = 20 * 13;
  EXPECT_EQ(screen.kitty_images(), tiles);
  for (int step = 0; step < 5; ++step) {
    picture.fill({step * 50, 100, 32, 32}, 0xffffff);
    screen.feed(encoder.update(picture.frame(), {}));
    EXPECT_EQ(screen.kitty_images(), tiles);
  }
  EXPECT_TRUE(shows_frame(screen, picture));
  screen.feed(encoder.erase());
  EXPECT_EQ(screen.kitty_images(), 0u);
  // And the next update draws them all again.
  screen.feed(encoder.update(picture.frame(), {}));
  EXPECT_EQ(screen.kitty_images(), tiles);
}

// In a terminal of as many rows as the picture, no sixel band but an
// image's first starts in the last row (xterm would scroll its screen):
// that row is drawn one band high, the picture squashed to fit, every
// colour still on its cells.
TEST(SixelUpdates, InATerminalOfThePicturesRowsTheLastRowScrollsNothing) {
  Picture picture = colour_bars(640, 350);
  picture.fill({0, 336, 640, 14}, 0xffffff);  // a status line in the last row
  for (const int window_rows : {25, 0}) {
    Terminal terminal = terminal_for(Output::sixel);
    terminal.window_rows = window_rows;
    Encoder encoder(terminal);
    PixelScreen screen(80, 25, cell_width, cell_height);
    screen.feed(encoder.update(picture.frame(), {}));
    picture.fill({600, 300, 40, 50}, 0xff5555);
    screen.feed(encoder.update(picture.frame(), {}));
    for (const test::SixelPlacement& image : screen.sixel_placements()) {
      const int last_band_top = image.y + 6 * (image.bands - 1);
      EXPECT_TRUE(image.bands == 1 || last_band_top < 24 * cell_height)
          << "an image at row " << image.y << " of " << image.bands << " bands";
    }
    EXPECT_EQ(screen.lowest_sixel_row(), 24 * cell_height + 5);
    EXPECT_TRUE(near(screen.cell_centre(0, 0), ega[0]));
    EXPECT_TRUE(near(screen.cell_centre(30, 12), ega[6]));
    EXPECT_TRUE(near(screen.pixel(5, 24 * cell_height + 3), 0xffffff)) << window_rows;
    EXPECT_TRUE(near(screen.pixel(795, 24 * cell_height + 3), 0xff5555)) << window_rows;
  }
}

// Only for a terminal that puts the cursor below an image is 8452 set
// (xterm would scroll with it), and then only for the images' time.
TEST(SixelUpdates, TheCursorIsKeptOnTheImagesLastLineOnlyWhereItIsNeeded) {
  const Picture bars = colour_bars(640, 350);
  Terminal terminal = terminal_for(Output::sixel);
  EXPECT_EQ(Encoder(terminal).update(bars.frame(), {}).find("\033[?8452"), std::string::npos);
  terminal.sixel_cursor_below = true;
  const std::string bytes = Encoder(terminal).update(bars.frame(), {});
  EXPECT_TRUE(bytes.starts_with("\033[?8452h"));
  EXPECT_TRUE(bytes.ends_with("\033[?8452l"));
}

// Large cells make a screen wider than the 1000 pixels xterm takes in one
// sixel image: no image is wider.
TEST(SixelUpdates, NoImageIsWiderThanXtermTakes) {
  const Picture bars = colour_bars(640, 350);
  Terminal terminal = terminal_for(Output::sixel);
  terminal.cell_width = 16;
  terminal.cell_height = 32;
  Encoder encoder(terminal);
  const std::string bytes = encoder.update(bars.frame(), {});
  std::size_t at = 0;
  int images = 0;
  while ((at = bytes.find("q\"1;1;", at)) != std::string::npos) {
    at += 6;
    EXPECT_LE(std::stoi(bytes.substr(at)), 1000);
    ++images;
  }
  EXPECT_GE(images, 2 * 13);
  PixelScreen screen(80, 25, 16, 32);
  screen.feed(bytes);
  EXPECT_TRUE(near(screen.cell_centre(79, 24), ega[15]));
  EXPECT_TRUE(near(screen.cell_centre(40, 12), ega[8]));
}

TEST(SixelUpdates, ATerminalThatDidNotSayItsCellSizeGetsVgaCells) {
  const Picture bars = colour_bars(640, 350);
  Terminal terminal = terminal_for(Output::sixel);
  terminal.cell_width = 0;
  terminal.cell_height = 0;
  Encoder encoder(terminal);
  PixelScreen screen(80, 25, 8, 16);
  screen.feed(encoder.update(bars.frame(), {}));
  EXPECT_TRUE(near(screen.cell_centre(0, 0), ega[0]));
  EXPECT_TRUE(near(screen.cell_centre(79, 24), ega[15]));
  EXPECT_EQ(screen.lowest_sixel_row(), 399);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PixelUpdates, ::testing::Values(Output::sixel, Output::kitty));

// --- Character cells -----------------------------------------------------------

// The colour a cell of bar n should show, as the terminal numbers it.
std::int64_t bar_colour(Colours colours, int bar) {
  switch (colours) {
    case Colours::direct: return ega[bar];
    case Colours::indexed16: return ansi_of_dos[bar];
    case Colours::indexed256: return -2;  // checked by its RGB
  }
  return -1;
}

class CellsOfColours : public ::testing::TestWithParam<Colours> {};

TEST_P(CellsOfColours, SixteenColourBarsLandOnTheirCellsInTheirColours) {
  const Colours colours = GetParam();
  const Picture bars = colour_bars(640, 350);
  Encoder encoder(terminal_for(Output::cells, colours));
  CellScreen screen(80, 25);
  screen.feed(encoder.update(bars.frame(), {}));
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const test::ShownCell cell = screen.cell(column, row);
      const int bar = column / 5;
      ASSERT_EQ(cell.indexed, colours != Colours::direct) << column << "," << row;
      if (colours == Colours::indexed256) {
        ASSERT_GE(cell.solid(), 16) << column << "," << row;
        ASSERT_TRUE(near(xterm256(cell.solid()), ega[bar], 12)) << column << "," << row;
      } else {
        ASSERT_EQ(cell.solid(), bar_colour(colours, bar)) << column << "," << row;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, CellsOfColours,
                         ::testing::Values(Colours::direct, Colours::indexed256,
                                           Colours::indexed16));

// The cells a stretch of bytes writes characters to.
int characters_in(const std::string& bytes) {
  int count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\033') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) ++i;
      continue;
    }
    if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80) ++count;
  }
  return count;
}

TEST(CellUpdates, TheSameFrameAgainSendsNothing) {
  const Picture bars = colour_bars(640, 350);
  Encoder encoder(terminal_for(Output::cells));
  EXPECT_EQ(characters_in(encoder.update(bars.frame(), {})), 80 * 25);
  EXPECT_EQ(encoder.update(bars.frame(), {}), "");
}

TEST(CellUpdates, AMovingPieceRewritesOnlyItsCellsAndForgetRewritesAll) {
  Picture picture = colour_bars(640, 350);
  const Picture background = picture;
  Encoder encoder(terminal_for(Output::cells));
  CellScreen screen(80, 25);
  Rect piece{200, 150, 32, 32};
  picture.fill(piece, 0xffffff);
  screen.feed(encoder.update(picture.frame(), {}));
  for (int step = 0; step < 6; ++step) {
    const Rect old = piece;
    picture = background;
    piece.x += 13;
    piece.y += 5;
    picture.fill(piece, 0xffffff);
    const std::string bytes = encoder.update(picture.frame(), {});
    screen.feed(bytes);
    // Old and new place: 8x14 pixels a cell, a cell of margin for scaling.
    const int columns = (piece.x + piece.width) / 8 - old.x / 8 + 3;
    const int rows = (piece.y + piece.height) / 14 - old.y / 14 + 3;
    EXPECT_GT(characters_in(bytes), 0);
    EXPECT_LE(characters_in(bytes), columns * rows) << "step " << step;
    // What the screen shows is what a whole drawing of the frame shows.
    Encoder fresh(terminal_for(Output::cells));
    CellScreen reference(80, 25);
    reference.feed(fresh.update(picture.frame(), {}));
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const test::ShownCell a = screen.cell(column, row);
        const test::ShownCell b = reference.cell(column, row);
        ASSERT_TRUE(a.glyph == b.glyph && a.bg == b.bg && (a.glyph == U' ' || a.fg == b.fg))
            << "step " << step << " cell " << column << "," << row;
      }
    }
  }
  encoder.forget();
  EXPECT_EQ(characters_in(encoder.update(picture.frame(), {})), 80 * 25);
}

// Fine detail, drawn with the characters the terminal's font has.
TEST(CellUpdates, OnlyTheGlyphsTheFontHas) {
  Picture checks(640, 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) checks.fill({x, y, 1, 1}, ((x / 4 + y / 5) % 2) ? 0xffffff : 0x0000aa);
  for (const Glyphs glyphs : {Glyphs::sextants, Glyphs::blocks, Glyphs::spaces}) {
    Terminal terminal = terminal_for(Output::cells);
    terminal.glyphs = glyphs;
    Encoder encoder(terminal);
    CellScreen screen(80, 25);
    screen.feed(encoder.update(checks.frame(), {}));
    std::set<char32_t> used;
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) used.insert(screen.cell(column, row).glyph);
    for (const char32_t glyph : used) {
      if (glyphs == Glyphs::spaces) {
        EXPECT_EQ(glyph, U' ');
      }
      if (glyphs == Glyphs::blocks) {
        EXPECT_TRUE(glyph == U' ' || glyph == U'\u2588' || glyph == U'\u2580' ||
                    glyph == U'\u2584' || glyph == U'\u258c' || glyph == U'\u2590')
            << std::hex << static_cast<unsigned>(glyph);
      }
    }
    if (glyphs == Glyphs::sextants) {
      EXPECT_TRUE(std::any_of(used.begin(), used.end(),
                              [](char32_t g) { return g >= 0x1fb00 && g <= 0x1fb3b; }));
    }
  }
}

}  // namespace
}  // namespace zk::picture

namespace zk::picture {
namespace {

// Screens, cells and frames of odd sizes (a screen smaller than a tile,
// cells smaller than a sixel band, a frame of one pixel): every cell is
// drawn, and a change is drawn again, with nothing read or written outside
// (the sanitizer build runs this too).
TEST(OddSizes, EveryCellIsDrawnWhateverTheSizes) {
  struct Size {
    int width;
    int height;
  };
  std::uint32_t seed = 7;
  auto random = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const Output output : {Output::sixel, Output::kitty, Output::cells}) {
    for (const Size screen_size : {Size{1, 1}, Size{3, 2}, Size{9, 5}}) {
      for (const Size cell : {Size{1, 1}, Size{3, 5}, Size{7, 13}}) {
        for (const Size frame_size : {Size{1, 1}, Size{17, 9}, Size{640, 350}}) {
          for (const int window_rows : {0, 40}) {
            Terminal terminal;
            terminal.output = output;
            terminal.colours = Colours::direct;
            terminal.columns = screen_size.width;
            terminal.rows = screen_size.height;
            terminal.cell_width = cell.width;
            terminal.cell_height = cell.height;
            terminal.window_rows = window_rows;
            Picture picture(frame_size.width, frame_size.height);
            for (std::uint32_t& pixel : picture.pixels) pixel = ega[random() % 16];
            Encoder encoder(terminal);
            PixelScreen pixels(screen_size.width, screen_size.height, cell.width, cell.height);
            CellScreen cells(std::max(screen_size.width, 2), std::max(screen_size.height, 2));
            const std::string whole = encoder.update(picture.frame(), {});
            picture.fill({0, 0, 1, 1}, 0x123456);
            const Rect damage[] = {{0, 0, 1, 1}, {-5, -5, 3, 3}, {10000, 0, 5, 5}};
            const std::string again = encoder.update(picture.frame(), damage);
            const std::string what = std::to_string(static_cast<int>(output)) + " screen " +
                                     std::to_string(screen_size.width) + "x" +
                                     std::to_string(screen_size.height) + " cell " +
                                     std::to_string(cell.width) + "x" + std::to_string(cell.height) +
                                     " frame " + std::to_string(frame_size.width);
            ASSERT_FALSE(whole.empty()) << what;
            if (output == Output::cells) {
              cells.feed(whole);
              cells.feed(again);
              for (int row = 0; row < screen_size.height; ++row)
                for (int column = 0; column < screen_size.width; ++column)
                  ASSERT_GE(cells.cell(column, row).bg, 0) << what;
              continue;
            }
            pixels.feed(whole);
            pixels.feed(again);
            for (int row = 0; row < screen_size.height; ++row)
              for (int column = 0; column < screen_size.width; ++column)
                ASSERT_GE(pixels.pixel(column * cell.width, row * cell.height), 0)
                    << what << " cell " << column << "," << row;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::picture

namespace zk::picture {
namespace {

// A picture of blocks of the 16 colours in all sizes, so that cells edges
// fall inside and between them.
Picture random_blocks(int width, int height, std::uint32_t seed) {
  Picture picture(width, height);
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int x = static_cast<int>(seed >> 8) % width;
    seed = seed * 1664525u + 1013904223u;
    const int y = static_cast<int>(seed >> 8) % height;
    seed = seed * 1664525u + 1013904223u;
    const int w = 1 + static_cast<int>(seed >> 8) % 40;
    const int h = 1 + static_cast<int>(seed >> 12) % 30;
    picture.fill({x, y, std::min(w, width - x), std::min(h, height - y)}, ega[(seed >> 20) % 16]);
  }
  return picture;
}

// The cells under the damage are chosen again one by one, each from its
// own pixels, with cells seen before taken from memory: drawn in pieces as
// the damage comes, the screen shows what one drawing of the whole frame
// shows, cell for cell. Where the frame needs no scaling (640x200), that is
// what libchafa chooses on a canvas of the whole screen; elsewhere the
// frame is averaged onto the cells by their areas, where libchafa's own
// scaler rounds its own way and interpolates the doubled 320-pixel rows.
TEST(CellUpdates, CellsChosenOneByOneAreTheCellsOfTheWholeFrame) {
  auto same = [](const CellScreen& a, const CellScreen& b) -> ::testing::AssertionResult {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const test::ShownCell x = a.cell(column, row);
        const test::ShownCell y = b.cell(column, row);
        if (!(x.glyph == y.glyph && x.bg == y.bg && (x.glyph == U' ' || x.fg == y.fg))) {
          return ::testing::AssertionFailure() << "cell " << column << "," << row;
        }
      }
    }
    return ::testing::AssertionSuccess();
  };
  for (const Colours colours : {Colours::direct, Colours::indexed256, Colours::indexed16}) {
    for (const FrameSize size : {FrameSize{640, 350}, FrameSize{640, 200}, FrameSize{720, 348},
                                 FrameSize{320, 200}}) {
      const std::string what = std::to_string(static_cast<int>(colours)) + " " +
                               std::to_string(size.width) + "x" + std::to_string(size.height);
      Picture picture = random_blocks(size.width, size.height, 11);
      Encoder encoder(terminal_for(Output::cells, colours));
      CellScreen screen(80, 25);
      screen.feed(encoder.update(picture.frame(), {}));
      const Picture second = random_blocks(size.width, size.height, 12);
      for (int part = 0; part < 4; ++part) {
        const Rect damage[] = {{part * size.width / 4 + 1, part * size.height / 8 + 1,
                                size.width / 4 + 3, size.height / 3}};
        for (int y = damage[0].y; y < std::min(damage[0].y + damage[0].height, size.height); ++y)
          for (int x = damage[0].x; x < std::min(damage[0].x + damage[0].width, size.width); ++x)
            picture.pixels[static_cast<std::size_t>(y * size.width + x)] = second.at(x, y);
        screen.feed(encoder.update(picture.frame(), damage));
      }
      Encoder fresh(terminal_for(Output::cells, colours));
      CellScreen whole(80, 25);
      whole.feed(fresh.update(picture.frame(), {}));
      EXPECT_TRUE(same(screen, whole)) << what;
      if (size.height == 200 && size.width == 640) {
        Encoder whole_canvas(terminal_for(Output::cells, colours), Encoders::chafa_only);
        CellScreen reference(80, 25);
        reference.feed(whole_canvas.update(picture.frame(), {}));
        EXPECT_TRUE(same(screen, reference)) << what;
      }
    }
  }
}

}  // namespace
}  // namespace zk::picture
