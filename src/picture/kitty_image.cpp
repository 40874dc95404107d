/*
 * Turns an image into one string of Kitty graphics escapes. The pixels are cut down to three bytes
 * each, deflated by zlib, written as base64 and split into chunks, of which the first also carries
 * the size, placement and id. Nothing is kept between calls.
 */
#include "picture/kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace zk::picture {

namespace {

// Kitty takes the base64 of the payload in chunks of at most 4096 bytes.
constexpr std::size_t chunk_size = 4096;

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four digits, a partial group counting as a whole one: 4 bytes reserve (4 +
  // 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += digits[group >> 6 & 63];
    out += digits[group & 63];
  }
  // One byte left over gives two digits and "==", two bytes give three digits and "=", so the
  // length stays a multiple of four.
  if (i < bytes.size()) {
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<std::uint8_t> compressed_rgb(const Image& image) {
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(image.pixels[i]);
  }
  // Goes into compress2 as the room available and comes back as the bytes written, hence the
  // resize afterwards.
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(size);
  // The fastest level: a DOS picture's runs compress well at any.
  if (compress2(packed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK) {
    return {};
  }
  packed.resize(size);
  return packed;
}

}  // namespace

std::string kitty_image(const Image& image, int columns, int rows, std::uint32_t id) {
  const std::string payload = base64(compressed_rgb(image));
  std::string out = "\033_Ga=T,q=2,C=1,f=24,o=z,i=" + std::to_string(id) +
                    ",s=" + std::to_string(image.width) + ",v=" + std::to_string(image.height) +
                    ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
  std::size_t at = 0;
  bool first = true;
  // Tested at the end, so even an empty payload sends one complete command.
  do {
    const std::size_t length = std::min(chunk_size, payload.size() - at);
    // Tells the terminal to wait for another chunk: a payload of 5000 goes out as 4096 with m=1,
    // then 904 with m=0. As 4096 is a multiple of four, no base64 group is split.
    const bool more = at + length < payload.size();
    if (!first) out += "\033_G";
    // The comma joins m to the keys already written; later chunks carry m alone.
    out += first ? ",m=" : "m=";
    out += more ? '1' : '0';
    out += ';';
    out.append(payload, at, length);
    out += "\033\\";
    at += length;
    first = false;
  } while (at < payload.size());
  return out;
}

}  // namespace zk::picture
