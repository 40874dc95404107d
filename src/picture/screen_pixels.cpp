/*
 * Scales frames to the screen by nearest pixel and tracks which screen pixels differ from those
 * last marked as shown. Two buffers of the same layout hold this: scale writes the first,
 * mark_shown copies parts of it to the second, and shown_matches compares them. take_frame_size
 * has to come before scale and take_source, since it builds the lookup tables and sizes the
 * unscaled copy they use. That copy is separate from the two screen buffers and has its own change
 * test.
 */
#include "picture/screen_pixels.h"

#include <algorithm>
#include <cstddef>

namespace zk::picture {

namespace {

// X servers at depth 24 leave the top byte as it comes; chafa reads it as
// alpha.
constexpr std::uint32_t opaque = 0xff000000u;

// With x = 0 and y = height this is also the pixel count of a whole buffer, which is how the
// vectors are sized.
std::size_t at(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// Clamps both edges rather than the size: x = -5, width 8 becomes x = 0, width 3. A rectangle
// wholly outside ends up with no width or height, so the loops over it do nothing.
Rect clipped(const Rect& rect, int width, int height) {
  const int x0 = std::clamp(rect.x, 0, width);
  const int y0 = std::clamp(rect.y, 0, height);
  const int x1 = std::clamp(rect.x + rect.width, 0, width);
  const int y1 = std::clamp(rect.y + rect.height, 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// At least one pixel each way, as both sizes are divisors later. The zeros in shown_ equal no
// scaled pixel, because scale sets the top byte, so whatever is scaled counts as changed until it
// is marked.
ScreenPixels::ScreenPixels(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      screen_(at(0, height_, width_), 0),
      shown_(at(0, height_, width_), 0) {}

bool ScreenPixels::take_frame_size(int frame_width, int frame_height) {
  if (frame_width == frame_width_ && frame_height == frame_height_) return false;
  frame_width_ = frame_width;
  frame_height_ = frame_height;
  source_column_.resize(static_cast<std::size_t>(width_));
  source_row_.resize(static_cast<std::size_t>(height_));
  // The frame pixel under the centre of each screen pixel.
  for (int x = 0; x < width_; ++x) {
    // The centre is x + 1/2, doubled to stay in whole numbers. For 320 columns on 640, x = 3 gives
    // 7 * 320 / 1280 = 1, and the last, 639, gives 319, still inside the frame.
    source_column_[static_cast<std::size_t>(x)] =
        static_cast<int>((2 * static_cast<long>(x) + 1) * frame_width / (2L * width_));
  }
  for (int y = 0; y < height_; ++y) {
    source_row_[static_cast<std::size_t>(y)] =
        static_cast<int>((2 * static_cast<long>(y) + 1) * frame_height / (2L * height_));
  }
  // The old copy has another row length, so it is started afresh in black.
  source_.assign(at(0, frame_height, frame_width), opaque);
  return true;
}

Rect ScreenPixels::screen_rect_of(const Rect& frame_rect) const {
  if (frame_width_ <= 0 || frame_height_ <= 0) return {};
  const Rect in_frame = clipped(frame_rect, frame_width_, frame_height_);
  if (in_frame.width <= 0 || in_frame.height <= 0) return {};
  // Generous by a pixel on each side: the centres decide, not the edges.
  const long x0 = static_cast<long>(in_frame.x) * width_ / frame_width_ - 1;
  // The far edge rounds up where the near one rounds down. Frame column 1 of 320 on a screen of
  // 800 gives 1 to 6, end excluded; the centres put it on columns 2 to 4.
  const long x1 = (static_cast<long>(in_frame.x + in_frame.width) * width_ + frame_width_ - 1) /
                      frame_width_ + 1;
  const long y0 = static_cast<long>(in_frame.y) * height_ / frame_height_ - 1;
  const long y1 = (static_cast<long>(in_frame.y + in_frame.height) * height_ + frame_height_ - 1) /
                      frame_height_ + 1;
  // The extra pixel can reach past the screen's edges, so it is cut off here.
  return clipped({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0)},
                 width_, height_);
}

void ScreenPixels::scale(const Frame& frame, const Rect& rect) {
  const Rect r = clipped(rect, width_, height_);
  for (int y = r.y; y < r.y + r.height; ++y) {
    // Rows in the frame are stride_pixels apart, which need not be its width.
    const std::uint32_t* source_line =
        frame.pixels + at(0, source_row_[static_cast<std::size_t>(y)], frame.stride_pixels);
    std::uint32_t* line = &screen_[at(0, y, width_)];
    for (int x = r.x; x < r.x + r.width; ++x) {
      line[x] = source_line[source_column_[static_cast<std::size_t>(x)]] | opaque;
    }
  }
}

// An empty rectangle, or one off the screen, matches.
bool ScreenPixels::shown_matches(const Rect& rect) const {
  const Rect r = clipped(rect, width_, height_);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const auto first = screen_.begin() + static_cast<std::ptrdiff_t>(at(r.x, y, width_));
    if (!std::equal(first, first + r.width,
                    shown_.begin() + static_cast<std::ptrdiff_t>(at(r.x, y, width_)))) {
      return false;
    }
  }
  return true;
}

// Pixels outside `rect` keep their old shown value, so changes there are still found later.
void ScreenPixels::mark_shown(const Rect& rect) {
  const Rect r = clipped(rect, width_, height_);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const auto first = screen_.begin() + static_cast<std::ptrdiff_t>(at(r.x, y, width_));
    std::copy(first, first + r.width,
              shown_.begin() + static_cast<std::ptrdiff_t>(at(r.x, y, width_)));
  }
}

std::vector<std::uint32_t> ScreenPixels::copy(const Rect& rect) const {
  // Keeps the full size asked for instead of clipping, so the caller can rely on rows of
  // rect.width; what lies off the screen stays opaque black.
  std::vector<std::uint32_t> pixels(at(0, rect.height, rect.width), opaque);
  for (int y = 0; y < rect.height; ++y) {
    const int screen_y = rect.y + y;
    if (screen_y < 0 || screen_y >= height_) continue;
    for (int x = 0; x < rect.width; ++x) {
      const int screen_x = rect.x + x;
      if (screen_x < 0 || screen_x >= width_) continue;
      pixels[at(x, y, rect.width)] = screen_[at(screen_x, screen_y, width_)];
    }
  }
  return pixels;
}

// Clips to the size last given to take_frame_size, not to the frame's own, so the two must agree.
bool ScreenPixels::take_source(const Frame& frame, std::span<const Rect> damage) {
  const Rect whole{0, 0, frame_width_, frame_height_};
  const std::span<const Rect> parts = damage.empty() ? std::span<const Rect>(&whole, 1) : damage;
  bool changed = false;
  for (const Rect& part : parts) {
    const Rect r = clipped(part, frame_width_, frame_height_);
    for (int y = r.y; y < r.y + r.height; ++y) {
      const std::uint32_t* line = frame.pixels + at(0, y, frame.stride_pixels);
      std::uint32_t* kept = &source_[at(0, y, frame_width_)];
      for (int x = r.x; x < r.x + r.width; ++x) {
        const std::uint32_t pixel = line[x] | opaque;
        // Once true it stays true, even when overlapping parts compare a pixel again after it was
        // stored.
        changed = changed || kept[x] != pixel;
        kept[x] = pixel;
      }
    }
  }
  return changed;
}

}  // namespace zk::picture
