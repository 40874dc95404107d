/*
 * Decodes the escape sequences of a terminal's byte stream into a grid of pixels. feed() picks a
 * decoder by the byte after ESC, and that decoder returns the index just past its sequence, where
 * the scan goes on. A cursor position sets the cell at which the next sixel or kitty image begins;
 * images reach the grid through put(), which clips them. Grid, cursor, kitty placements and a
 * half-sent kitty image last from one feed to the next, while the lists of written pixels and
 * sixel placements start afresh. Malformed images throw, so a test fails at the bad sequence.
 */
#include "picture/pixel_screen.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zk::picture::test {

namespace {

// Reads the leading digits and stops at the first other character: "24x" gives 24, an empty text
// 0. The value must fit an int.
int number(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Gives at least one value, even for an empty text, so callers may read element 0 unchecked. An
// empty field counts as 0: "5;" gives 5 and 0.
std::vector<int> numbers(std::string_view text, char separator) {
  std::vector<int> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // For the last field end is npos; the count is then far too large, and substr cuts it to what
    // is left.
    values.push_back(number(text.substr(start, end - start)));
    if (end == std::string_view::npos) return values;
    start = end + 1;
  }
}

// Collects six bits per character and gives out a byte as soon as eight are there. "TQ==": T is 19
// and Q is 16, so bits is 1232 with count 12; shifted right by 4 that is 77, 'M', and the four
// bits left over are dropped. Bits already given out stay in the upper part of bits, which the
// 0xff mask hides.
std::vector<std::uint8_t> base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == ' ') {  // the end of a chunk: its padding is behind us
      // Leftover bits kept here would shift every byte of the next chunk.
      bits = 0;
      count = 0;
      continue;
    }
    const int v = value(c);
    if (v < 0) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xff));
    }
  }
  return bytes;
}

// The size is the most the data may inflate to; more makes uncompress fail. Less is no error here:
// the result is shortened to its real length, and the caller's size check finds it.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& packed, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(bytes.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) {
    throw std::runtime_error("kitty payload does not inflate");
  }
  bytes.resize(length);
  return bytes;
}

// Turns percentages into 0xRRGGBB. Adding 50 rounds to the nearest step: 50 percent is 12800 / 100
// = 128, where plain division would give 127.
std::uint32_t percent_rgb(int r, int g, int b) {
  auto channel = [](int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

// The grid starts at -1, which no colour can be, so black (0) still differs from undrawn. pixels_
// is sized from width_ and height_, so these must stay declared before it in the class.
PixelScreen::PixelScreen(int columns, int rows, int cell_width, int cell_height)
    : columns_(columns),
      rows_(rows),
      cell_width_(cell_width),
      cell_height_(cell_height),
      width_(columns * cell_width),
      height_(rows * cell_height),
      pixels_(static_cast<std::size_t>(width_ * height_), -1) {}

// Off the screen reads the same as undrawn, so a caller can't tell the two apart by the result.
std::int64_t PixelScreen::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

// With cells of 10 by 20 pixels, column 2 and row 1 give the pixel (25, 30).
std::int64_t PixelScreen::cell_centre(int column, int row) const {
  return pixel(column * cell_width_ + cell_width_ / 2, row * cell_height_ + cell_height_ / 2);
}

// A clipped pixel is neither stored nor listed in written_. One drawn twice in a feed is listed
// twice.
void PixelScreen::put(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y * width_ + x)] = rgb;
  written_.push_back({x, y});
}

// A sequence must be whole within one feed, as the decoders throw when its end is missing. A kitty
// image may still spread its chunks, each a sequence of its own, over several feeds.
void PixelScreen::feed(std::string_view bytes) {
  written_.clear();
  sixel_placements_.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Plain text is passed over and moves no cursor; an ESC as the last byte has nothing after it
    // to choose a decoder by.
    if (bytes[at] != '\033' || at + 1 >= bytes.size()) {
      ++at;
      continue;
    }
    switch (bytes[at + 1]) {
      case '[': at = csi(bytes, at + 2); break;
      case 'P': at = sixel(bytes, at + 2); break;
      case '_': at = kitty(bytes, at + 2); break;
      default: at += 2; break;
    }
  }
}

// Parameters run up to the first byte from 0x40 to 0x7e, which names the command; all but H are
// skipped.
std::size_t PixelScreen::csi(std::string_view bytes, std::size_t at) {
  const std::size_t start = at;
  while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7e)) ++at;
  if (at >= bytes.size()) throw std::runtime_error("unfinished CSI");
  if (bytes[at] == 'H') {
    const std::vector<int> position = numbers(bytes.substr(start, at - start), ';');
    // The terminal counts from 1, the cursor here from 0: "3;5" gives row 2, column 4. A missing
    // number reads as 0 and is raised to 1, so a bare H goes home.
    cursor_row_ = std::max(position[0], 1) - 1;
    cursor_column_ = position.size() > 1 ? std::max(position[1], 1) - 1 : 0;
  }
  return at + 1;
}

// DCS P1;P2;P3 q, the sixel data, ST.
std::size_t PixelScreen::sixel(std::string_view bytes, std::size_t at) {
  const std::size_t end = bytes.find("\033\\", at);
  if (end == std::string_view::npos) throw std::runtime_error("unfinished DCS");
  // A q beyond the terminator belongs to later output, not to this sequence.
  const std::size_t q = bytes.find('q', at);
  if (q == std::string_view::npos || q > end) throw std::runtime_error("DCS is no sixel");
  ++sixel_images_;
  const int origin_x = cursor_column_ * cell_width_;
  const int origin_y = cursor_row_ * cell_height_;
  // The palette lives for one image, so an image must define the colours it draws with; at()
  // throws for one it did not.
  std::map<int, std::uint32_t> palette;
  int colour = 0;
  int x = 0;
  int band = 0;
  std::size_t i = q + 1;
  // Gives the numbers found and the index of the first byte after them, without passing the
  // terminator.
  auto parameters = [&](std::size_t from) {
    std::size_t to = from;
    while (to < end && ((bytes[to] >= '0' && bytes[to] <= '9') || bytes[to] == ';')) ++to;
    return std::pair{numbers(bytes.substr(from, to - from), ';'), to};
  };
  while (i < end) {
    const char c = bytes[i];
    if (c == '"') {
      i = parameters(i + 1).second;
    } else if (c == '#') {
      auto [values, next] = parameters(i + 1);
      colour = values[0];
      // Five values define a colour and select it, fewer just select: "1;2;100;0;0" makes colour 1
      // 0xff0000.
      if (values.size() >= 5) {
        if (values[1] != 2) throw std::runtime_error("sixel colour not in RGB");
        palette[colour] = percent_rgb(values[2], values[3], values[4]);
      }
      i = next;
    } else if (c == '$') {
      // Back to the left edge of the same band, so another colour can be laid over it.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else {
      int repeat = 1;
      if (c == '!') {
        auto [values, next] = parameters(i + 1);
        repeat = values[0];
        i = next;
      }
      // Should a repeat count end the data, this reads the terminator's ESC, which lies below '?'
      // and is refused.
      const char data = bytes[i++];
      if (data < '?' || data > '~') throw std::runtime_error("bad sixel byte");
      // Six pixels stacked in a column, the lowest bit on top: 'A' is 65 - 63 = 2, the second row
      // alone.
      const int bits = data - '?';
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          if ((bits & (1 << bit)) == 0) continue;
          const int y = band * 6 + bit;
          // Noted before put() clips, so an image running off the bottom shows up here.
          lowest_sixel_row_ = std::max(lowest_sixel_row_, origin_y + y);
          put(origin_x + x, origin_y + y, palette.at(colour));
        }
      }
    }
  }
  sixel_placements_.push_back({origin_x, origin_y, band + 1});
  return end + 2;
}

// APC G control ; payload ST.
std::size_t PixelScreen::kitty(std::string_view bytes, std::size_t at) {
  const std::size_t end = bytes.find("\033\\", at);
  if (end == std::string_view::npos) throw std::runtime_error("unfinished APC");
  // Other APC strings are skipped whole and not counted.
  if (bytes[at] != 'G') return end + 2;
  ++kitty_commands_;
  const std::string_view body = bytes.substr(at + 1, end - at - 1);
  const std::size_t semicolon = body.find(';');
  kitty_command(body.substr(0, semicolon),
                semicolon == std::string_view::npos ? "" : body.substr(semicolon + 1));
  return end + 2;
}

// Handles one command: a further chunk of a pending image, a delete, or an image to show. A
// chunked image is decoded when its last chunk arrives, with the keys of the first. A key not sent
// reads as an empty string, so the comparisons refuse it, and a missing number makes stoi throw.
void PixelScreen::kitty_command(std::string_view control, std::string_view payload) {
  std::map<char, std::string> keys;
  auto read_keys = [&keys](std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(',', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view pair = text.substr(start, end - start);
      if (pair.size() >= 2 && pair[1] == '=') keys[pair[0]] = std::string(pair.substr(2));
      start = end + 1;
    }
  };
  if (pending_) {
    read_keys(control);  // a chunk's own keys are only m
    pending_payload_ += payload;
    pending_payload_ += ' ';  // each chunk is base64 of its own, as kitty reads it
    if (keys['m'] == "1") return;
    pending_ = false;
    // The last chunk's keys give way to those of the first, which hold size, format and id.
    keys.clear();
    read_keys(pending_control_);
    payload = pending_payload_;
  } else {
    read_keys(control);
    if (keys['a'] == "d") {
      if (keys['d'] != "I" && keys['d'] != "i") throw std::runtime_error("unknown kitty delete");
      const auto gone = placements_.find(static_cast<std::uint32_t>(std::stoul(keys['i'])));
      if (gone == placements_.end()) return;
      // Copied before the erase destroys it, and erased before the redraw, which would otherwise
      // show it again.
      const Placement old = gone->second;
      placements_.erase(gone);
      redraw_kitty(old);
      return;
    }
    if (keys['a'] != "T") throw std::runtime_error("unknown kitty action " + keys['a']);
    if (keys['q'] != "2") throw std::runtime_error("kitty command asks for a reply");
    if (keys['C'] != "1") throw std::runtime_error("kitty image moves the cursor");
    if (keys['m'] == "1") {
      pending_ = true;
      pending_control_ = std::string(control);
      pending_payload_ = std::string(payload) + ' ';
      return;
    }
    pending_payload_ = std::string(payload);
    payload = pending_payload_;
  }
  Placement placement;
  placement.column = cursor_column_;
  placement.row = cursor_row_;
  placement.columns = std::stoi(keys['c']);
  placement.rows = std::stoi(keys['r']);
  placement.width = std::stoi(keys['s']);
  placement.height = std::stoi(keys['v']);
  const int format = std::stoi(keys['f']);
  std::vector<std::uint8_t> data = base64(payload);
  if (keys['o'] == "z") data = inflated(data, static_cast<std::size_t>(placement.width * placement.height * (format == 32 ? 4 : 3)));
  const std::size_t bytes_per_pixel = format == 32 ? 4 : 3;
  // Keeps the loop below and show() within the data: a 2 by 3 image of three bytes per pixel must
  // have exactly 18.
  if (data.size() != bytes_per_pixel * static_cast<std::size_t>(placement.width * placement.height))
    throw std::runtime_error("kitty payload of the wrong size");
  // With four bytes per pixel the step passes over the fourth, so alpha has no effect.
  for (std::size_t p = 0; p < data.size(); p += bytes_per_pixel) {
    placement.rgb.push_back(static_cast<std::uint32_t>(data[p]) << 16 |
                            static_cast<std::uint32_t>(data[p + 1]) << 8 | data[p + 2]);
  }
  const auto id = static_cast<std::uint32_t>(std::stoul(keys['i']));
  placements_[id] = placement;  // the same id: the image and its placement replaced
  show(placement);
}

// The image scaled to its cells, nearest pixel, as kitty shows it.
void PixelScreen::show(const Placement& placement) {
  const int x0 = placement.column * cell_width_;
  const int y0 = placement.row * cell_height_;
  const int w = placement.columns * cell_width_;
  const int h = placement.rows * cell_height_;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // x stays below w, so sx stays below the image's width: 10 pixels over 20 give sx 9 at x 19.
      // A width of zero cells never gets here to divide.
      const int sx = x * placement.width / w;
      const int sy = y * placement.height / h;
      put(x0 + x, y0 + y, placement.rgb[static_cast<std::size_t>(sy * placement.width + sx)]);
    }
  }
}

// What a deleted image covered shows what is under it: nothing of ours,
// or the other images.
void PixelScreen::redraw_kitty(const Placement& gone) {
  // show() adds to written_ through put(); the list is put back afterwards so that a redraw does
  // not count as drawing.
  const std::vector<Pixel> kept = written_;
  for (int y = gone.row * cell_height_; y < (gone.row + gone.rows) * cell_height_; ++y) {
    for (int x = gone.column * cell_width_; x < (gone.column + gone.columns) * cell_width_; ++x) {
      if (x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = -1;
    }
  }
  // Goes by ascending id, so where images overlap the higher id ends on top.
  for (const auto& [id, placement] : placements_) show(placement);
  written_ = kept;
}

}  // namespace zk::picture::test
