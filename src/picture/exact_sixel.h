#pragma once
// Sixel for a picture of few colours, as a DOS program's always is (16 in
// EGA's modes, at most 256 in VGA's): each colour in the palette exactly,
// no quantising, and each band of six rows written colour by colour in
// runs. Several times faster than a general sixel encoder, which first
// has to choose a palette (bench/picture_bench.cpp measures both).

#include <optional>
#include <string>

#include "picture/image.h"

namespace zk::picture {

// The sixel image (DCS ... ST) of `image`; nullopt when it has more than
// 256 colours (a sixel palette's size), for a general encoder to take.
std::optional<std::string> exact_sixel(const Image& image);

}  // namespace zk::picture
