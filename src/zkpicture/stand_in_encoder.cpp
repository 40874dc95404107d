// A plain stand-in for the picture encoder: each cell as an upper half
// block, its two halves in the colours nearest their pixels' average.
// Cells whose colours did not change are not sent again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace zk::picture {

namespace {

// The defaulted equality is what update() relies on to tell whether a cell's colours changed since
// they were last sent.
struct Rgb {
  unsigned r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr std::array<unsigned, 6> cube_levels = {0, 95, 135, 175, 215, 255};

// Gives the index of the level, not the level itself. The strict comparison leaves a tie with the
// lower one: 115 is 20 away from both 95 and 135 and gives 1.
unsigned nearest_level(unsigned value) {
  unsigned best = 0;
  for (unsigned i = 1; i < cube_levels.size(); ++i) {
    // Subtracts the smaller from the larger, as an unsigned difference would wrap around below
    // zero.
    auto distance = [value](unsigned level) { return level > value ? level - value : value - level; };
    if (distance(cube_levels[i]) < distance(cube_levels[best])) best = i;
  }
  return best;
}

constexpr std::array<Rgb, 16> ansi16 = {{{0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
                                          {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
                                          {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                          {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}}};

// Compares squared distances over the three channels, taken as signed so that a negative
// difference squares correctly; a tie goes to the lower index.
unsigned nearest16(const Rgb& colour) {
  unsigned best = 0;
  unsigned long best_distance = ~0UL;
  for (unsigned i = 0; i < ansi16.size(); ++i) {
    auto d = [](unsigned a, unsigned b) { return static_cast<long>(a) - static_cast<long>(b); };
    long dr = d(colour.r, ansi16[i].r), dg = d(colour.g, ansi16[i].g), db = d(colour.b, ansi16[i].b);
    auto distance = static_cast<unsigned long>(dr * dr + dg * dg + db * db);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// Only the parameters of the colour sequence: update() adds the escape before them and the "m"
// after, and joins two of them with a semicolon.
std::string colour_code(const Rgb& colour, Colours colours, bool foreground) {
  switch (colours) {
    case Colours::direct:
      return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(colour.r) + ";" + std::to_string(colour.g) +
             ";" + std::to_string(colour.b);
    case Colours::indexed256: {
      // The 6x6x6 cube starts at 16. Pure red (255, 0, 0) has levels 5, 0, 0 and becomes 16 + 180
      // = 196.
      unsigned index = 16 + 36 * nearest_level(colour.r) + 6 * nearest_level(colour.g) + nearest_level(colour.b);
      return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(index);
    }
    case Colours::indexed16: {
      unsigned index = nearest16(colour);
      // The bright half of the table has its own code range: index 9 gives 91 as foreground, 101
      // as background.
      unsigned base = foreground ? (index < 8 ? 30 : 90) : (index < 8 ? 40 : 100);
      return std::to_string(base + index % 8);
    }
  }
  return {};
}

// x1 and y1 are exclusive.
Rgb average(const Frame& frame, int x0, int x1, int y0, int y1) {
  unsigned long r = 0, g = 0, b = 0, count = 0;
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* row = frame.pixels + static_cast<long>(y) * frame.stride_pixels;
    for (int x = x0; x < x1; ++x) {
      std::uint32_t pixel = row[x];
      r += (pixel >> 16U) & 0xFFU;
      g += (pixel >> 8U) & 0xFFU;
      b += pixel & 0xFFU;
      ++count;
    }
  }
  // A frame with fewer pixels than the screen has cells leaves some cells no pixels; they turn
  // black instead of dividing by zero.
  if (count == 0) return {0, 0, 0};
  return {static_cast<unsigned>(r / count), static_cast<unsigned>(g / count), static_cast<unsigned>(b / count)};
}

}  // namespace

struct Encoder::State {
  Terminal terminal;
  // Each cell's two colours as last sent; none after forget().
  std::vector<std::array<Rgb, 2>> shown;
  bool known = false;
};

Encoder::Encoder(const Terminal& terminal) : state_(new State{terminal, {}, false}) {}
Encoder::~Encoder() { delete state_; }

void Encoder::forget() { state_->known = false; }

// The changed rectangles are not consulted: every cell is averaged and compared with what was last
// sent.
std::string Encoder::update(const Frame& frame, std::span<const Rect>) {
  const Terminal& terminal = state_->terminal;
  auto cells = static_cast<std::size_t>(terminal.columns * terminal.rows);
  if (state_->shown.size() != cells) {
    state_->shown.assign(cells, {});
    state_->known = false;
  }
  std::string out;
  if (frame.width <= 0 || frame.height <= 0) return out;
  for (int row = 0; row < terminal.rows; ++row) {
    int y0 = row * frame.height / terminal.rows;
    int y2 = (row + 1) * frame.height / terminal.rows;
    int y1 = (y0 + y2 + 1) / 2;
    // With -1, column 0 would look like the cell after the last one sent, and the row would start
    // without a cursor move.
    int last_column = -2;
    for (int column = 0; column < terminal.columns; ++column) {
      int x0 = column * frame.width / terminal.columns;
      int x1 = (column + 1) * frame.width / terminal.columns;
      std::array<Rgb, 2> colours{average(frame, x0, x1, y0, y1), average(frame, x0, x1, y1, y2)};
      std::array<Rgb, 2>& shown = state_->shown[static_cast<std::size_t>(row * terminal.columns + column)];
      if (state_->known && shown == colours) continue;
      shown = colours;
      // Printing a cell moves the cursor one to the right, so only a cell after a skipped one
      // needs a position, counted from 1.
      if (column != last_column + 1) out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
      out += "\x1b[" + colour_code(colours[0], terminal.colours, true) + ";" +
             colour_code(colours[1], terminal.colours, false) + "m\xE2\x96\x80";
      last_column = column;
    }
  }
  state_->known = true;
  // Resets the colours for whatever is written next. With no cell changed the result stays empty,
  // and send_frame() then sends no message.
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace zk::picture
