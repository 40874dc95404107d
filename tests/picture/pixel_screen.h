#pragma once
// A terminal's pixels as the tests read them back from what the encoder
// sent: a small decoder of sixel images and of kitty's graphics commands
// (transmit-and-show, delete), placed at the cursor that CSI row;col H
// set. Anything else is skipped.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zk::picture::test {

struct Pixel {
  int x = 0;
  int y = 0;
};

// Where a sixel image began and how many bands of 6 rows it had.
struct SixelPlacement {
  int x = 0;
  int y = 0;
  int bands = 0;
};

class PixelScreen {
 public:
  PixelScreen(int columns, int rows, int cell_width, int cell_height);

  // Takes one update's bytes; what it drew is then in written().
  void feed(std::string_view bytes);

  // 0xRRGGBB, or -1 where nothing was ever drawn.
  std::int64_t pixel(int x, int y) const;
  std::int64_t cell_centre(int column, int row) const;
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixels the last feed drew (sixel pixels, kitty placements).
  const std::vector<Pixel>& written() const { return written_; }
  // The lowest pixel row any sixel image reached, counting past the screen.
  int lowest_sixel_row() const { return lowest_sixel_row_; }
  // kitty: the images on the screen now, by id.
  std::size_t kitty_images() const { return placements_.size(); }
  int sixel_images() const { return sixel_images_; }
  // The sixel images of the last feed.
  const std::vector<SixelPlacement>& sixel_placements() const { return sixel_placements_; }
  int kitty_commands() const { return kitty_commands_; }

 private:
  struct Placement {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
    int width = 0;   // the image's own pixels
    int height = 0;
    std::vector<std::uint32_t> rgb;
  };

  std::size_t csi(std::string_view bytes, std::size_t at);
  std::size_t sixel(std::string_view bytes, std::size_t at);
  std::size_t kitty(std::string_view bytes, std::size_t at);
  void kitty_command(std::string_view control, std::string_view payload);
  void show(const Placement& placement);
  void put(int x, int y, std::uint32_t rgb);
  void redraw_kitty(const Placement& gone);

  int columns_;
  int rows_;
  int cell_width_;
  int cell_height_;
  int width_;
  int height_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::vector<std::int64_t> pixels_;
  std::vector<Pixel> written_;
  int lowest_sixel_row_ = -1;
  int sixel_images_ = 0;
  std::vector<SixelPlacement> sixel_placements_;
  int kitty_commands_ = 0;
  // kitty: the chunks of an image being sent, and the images shown.
  std::string pending_control_;
  std::string pending_payload_;
  bool pending_ = false;
  std::map<std::uint32_t, Placement> placements_;
};

}  // namespace zk::picture::test
