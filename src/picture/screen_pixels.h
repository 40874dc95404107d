#pragma once
// The frame as the screen of cells shows it: scaled to columns x rows cells
// of the terminal's cell size, nearest pixel for nearest pixel (a DOS
// program's pixels stay sharp), beside what the terminal shows now.

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"
#include "picture/picture.h"

namespace zk::picture {

class ScreenPixels {
 public:
  ScreenPixels(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Frames come in at this size from now on; true when it is a new size
  // (a new mode), which changes every pixel's place.
  bool take_frame_size(int frame_width, int frame_height);
  // The part of the screen that pixels in `frame_rect` of a frame land on.
  Rect screen_rect_of(const Rect& frame_rect) const;

  // Scales the part of `frame` that lands on `rect` of the screen.
  void scale(const Frame& frame, const Rect& rect);
  // The terminal shows `rect` as the screen now holds it.
  bool shown_matches(const Rect& rect) const;
  void mark_shown(const Rect& rect);
  // The screen's pixels in `rect`; rows below the screen are black.
  std::vector<std::uint32_t> copy(const Rect& rect) const;

  // Character cells are chosen from the frame as it is, not scaled: keeps
  // a copy of it, taking the parts inside `damage` (all of it when empty),
  // and says whether any pixel changed.
  bool take_source(const Frame& frame, std::span<const Rect> damage);
  Image source() const { return {frame_width_, frame_height_, source_.data()}; }

 private:
  int width_;
  int height_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::vector<int> source_column_;  // for each column of the screen, the frame's
  std::vector<int> source_row_;
  std::vector<std::uint32_t> screen_;
  std::vector<std::uint32_t> shown_;
  std::vector<std::uint32_t> source_;
};

}  // namespace zk::picture
