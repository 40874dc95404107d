#pragma once
// The picture of a DOS program in graphics, drawn on the menu's 80x25 cells:
// pixels where the terminal draws them (sixel, kitty's graphics protocol),
// character cells elsewhere. Frames come in as the private X server holds
// them; what goes out is the bytes that bring the terminal from what it
// shows to the new frame, only where it changed.

#include <cstdint>
#include <span>
#include <string>

namespace zk::picture {

// A part of a frame, in pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One frame as an X server at depth 24 holds it: 32-bit pixels 0x00RRGGBB,
// row by row, stride_pixels apart. The frame does not own its pixels.
struct Frame {
  int width = 0;
  int height = 0;
  int stride_pixels = 0;
  const std::uint32_t* pixels = nullptr;
};

// How the terminal can draw a picture.
enum class Output { sixel, kitty, cells };
// The colours it has for character cells (pixels are always full colour).
enum class Colours { direct, indexed256, indexed16 };
// The characters its font draws for character cells: block elements and
// the sextants (2x3 blocks, Unicode 13), block elements only (the Linux
// console's font), or none beyond ASCII (a locale that is not UTF-8): then
// each cell is one colour, a space on its background.
enum class Glyphs { sextants, blocks, spaces };

// What the terminal told us about itself, and where the picture goes: the
// menu's screen of columns x rows cells at the top left of the terminal.
struct Terminal {
  Output output = Output::cells;
  Colours colours = Colours::indexed16;
  Glyphs glyphs = Glyphs::sextants;
  int columns = 80;
  int rows = 25;
  // A cell's size in pixels; 0 where the terminal did not say.
  int cell_width = 0;
  int cell_height = 0;
  // The terminal's own rows, 0 where not known. Where the picture reaches
  // the terminal's last row, sixel draws that row one band (6 pixels)
  // high and squashes the picture to fit: xterm scrolls its screen for an
  // image with more in its last row.
  int window_rows = 0;
  // The terminal puts the cursor on the line below a sixel image (mlterm,
  // as the VT340 did), which scrolls the screen after an image in its last
  // row: the images are sent with 8452 set, which keeps the cursor on the
  // image's last line.
  bool sixel_cursor_below = false;
};

// Which encoders draw the pixels: ours where they can (sixel with an
// exact palette of up to 256 colours, kitty's images compressed), libchafa
// for the rest; or libchafa alone, for the benchmark that compares them.
// For character cells libchafa chooses the cells either way; ours_first
// scales the frame onto each cell itself and chooses only the cells whose
// pixels changed, chafa_only has libchafa scale the whole frame and choose
// every cell at each update.
enum class Encoders { ours_first, chafa_only };

// Turns frames into terminal bytes. It remembers what the terminal shows, so
// that each update sends only the cells (tiles aligned to cells) whose
// picture changed.
class Encoder {
 public:
  explicit Encoder(const Terminal& terminal, Encoders encoders = Encoders::ours_first);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The bytes that draw `frame` (scaled to the whole screen of cells, as a
  // PC monitor showed every mode on the same glass) where it differs from
  // what was last drawn, looking only inside `damage` (an empty span means
  // the whole frame). Empty when nothing the terminal shows would change.
  std::string update(const Frame& frame, std::span<const Rect> damage);

  // The terminal now shows something else (a text screen was drawn over
  // the picture): the next update draws the whole frame.
  void forget();

  // The bytes that take the picture off the terminal before a text screen
  // is drawn again: kitty's images stay above the text until deleted
  // (sixel pixels and cells are simply drawn over, so for those it is
  // empty). Forgets as well.
  std::string erase();

 private:
  struct State;
  State* state_;
};

}  // namespace zk::picture
