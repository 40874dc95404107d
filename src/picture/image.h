#pragma once
// Pixels as the encoders take them.

#include <cstdint>

namespace zk::picture {

// Pixels 0xAARRGGBB, alpha 255, row after row with no gap between rows.
struct Image {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = nullptr;
};

}  // namespace zk::picture
