#pragma once
// Kitty's graphics command for an image, its pixels compressed (zlib, o=z):
// a DOS program's picture, with its large areas of one colour, shrinks to
// a few percent, where the RGBA that a general encoder sends is half again
// as large as the pixels (bench/picture_bench.cpp measures both).

#include <cstdint>
#include <string>

#include "picture/image.h"

namespace zk::picture {

// Sends `image` as image `id` and shows it at the cursor, scaled to
// columns x rows cells, without a reply (q=2) and without moving the
// cursor (C=1), so an image in the last row scrolls nothing.
std::string kitty_image(const Image& image, int columns, int rows, std::uint32_t id);

}  // namespace zk::picture
