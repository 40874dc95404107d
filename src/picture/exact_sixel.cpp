#include "picture/exact_sixel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace zk::picture {

namespace {

constexpr int band_rows = 6;
constexpr std::size_t most_colours = 256;

// The colours of an image, numbered as they first come.
class Palette {
 public:
  // The colour's number; nullopt once there would be more than 256.
  std::optional<std::uint8_t> number_of(std::uint32_t colour) {
    colour &= 0xffffff;
    if (colour == last_colour_ && !colours_.empty()) return last_number_;
    std::size_t slot = hash(colour);
    while (used_[slot]) {
      if (keys_[slot] == colour) return remember(colour, numbers_[slot]);
      slot = (slot + 1) % slots;
    }
    if (colours_.size() == most_colours) return std::nullopt;
    used_[slot] = true;
    keys_[slot] = colour;
    numbers_[slot] = static_cast<std::uint8_t>(colours_.size());
    colours_.push_back(colour);
    return remember(colour, numbers_[slot]);
  }
  const std::vector<std::uint32_t>& colours() const { return colours_; }

 private:
  static constexpr std::size_t slots = 1024;  // kept at most a quarter full
  static std::size_t hash(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }
  std::uint8_t remember(std::uint32_t colour, std::uint8_t number) {
    last_colour_ = colour;
    last_number_ = number;
    return number;
  }
  std::array<bool, slots> used_{};
  std::array<std::uint32_t, slots> keys_{};
  std::array<std::uint8_t, slots> numbers_{};
  std::vector<std::uint32_t> colours_;
  std::uint32_t last_colour_ = 0;
  std::uint8_t last_number_ = 0;
};

void put_number(std::string& out, int value) { out += std::to_string(value); }

// A channel 0-255 as sixel's 0-100.
int percent(std::uint32_t channel) { return static_cast<int>((channel * 100 + 127) / 255); }

// `count` sixels of `bits`: repeated, or "!count" where that is shorter.
void put_run(std::string& out, int count, std::uint8_t bits) {
  const char sixel = static_cast<char>('?' + bits);
  if (count > 3) {
    out += '!';
    put_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::optional<std::string> exact_sixel(const Image& image) {
  const auto width = static_cast<std::size_t>(image.width);
  // Each pixel's colour number, found once.
  Palette palette;
  std::vector<std::uint8_t> numbers(width * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::optional<std::uint8_t> number = palette.number_of(image.pixels[i]);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  std::string out = "\033P0;1;0q\"1;1;";
  put_number(out, image.width);
  out += ';';
  put_number(out, image.height);
  const std::vector<std::uint32_t>& colours = palette.colours();
  for (std::size_t c = 0; c < colours.size(); ++c) {
    out += '#';
    put_number(out, static_cast<int>(c));
    out += ";2;";
    put_number(out, percent(colours[c] >> 16 & 0xff));
    out += ';';
    put_number(out, percent(colours[c] >> 8 & 0xff));
    out += ';';
    put_number(out, percent(colours[c] & 0xff));
  }
  // A band's sixels, colour by colour: bits[colour * width + x].
  std::vector<std::uint8_t> bits(colours.size() * width);
  std::vector<bool> in_band(colours.size());
  for (int top = 0; top < image.height; top += band_rows) {
    std::fill(bits.begin(), bits.end(), 0);
    std::fill(in_band.begin(), in_band.end(), false);
    const int rows = std::min(band_rows, image.height - top);
    for (int row = 0; row < rows; ++row) {
      const std::uint8_t* line = &numbers[static_cast<std::size_t>(top + row) * width];
      for (std::size_t x = 0; x < width; ++x) {
        bits[line[x] * width + x] |= static_cast<std::uint8_t>(1 << row);
        in_band[line[x]] = true;
      }
    }
    bool first = true;
    for (std::size_t c = 0; c < colours.size(); ++c) {
      if (!in_band[c]) continue;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#';
      put_number(out, static_cast<int>(c));
      const std::uint8_t* sixels = &bits[c * width];
      // Up to the last sixel with a pixel of this colour; the rest is left.
      std::size_t end = width;
      while (end > 0 && sixels[end - 1] == 0) --end;
      std::size_t x = 0;
      while (x < end) {
        std::size_t run = x + 1;
        while (run < end && sixels[run] == sixels[x]) ++run;
        put_run(out, static_cast<int>(run - x), sixels[x]);
        x = run;
      }
    }
    if (top + band_rows < image.height) out += '-';
  }
  out += "\033\\";
  return out;
}

}  // namespace zk::picture
