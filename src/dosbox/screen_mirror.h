#pragma once
// The DOS program's text screen as the start program tells it over the
// live link: each frame from the DOS side applied to a copy of the PC's
// screen, which the run loop shows through the model
// (show_program_screen) whenever a SHOW frame says an update is whole.

#include "dosbox/link_frames.h"
#include "dosbox/program_screen.h"

namespace zk::dosbox {

class ScreenMirror {
 public:
  // `start`: the screen the program starts on, as the request gave it to
  // the start program (whose own copy starts equal to it).
  explicit ScreenMirror(const ProgramScreen& start);

  // Applies one frame from the start program. Returns what the run loop
  // must do. Anything out of range is cut off, a frame too short for its
  // type changes nothing, and frames of zkmenu's own types are ignored.
  enum class Step { nothing, show, ended };
  Step apply(const LinkFrame& frame);

  const ProgramScreen& screen() const { return screen_; }
  bool in_graphics_mode() const;  // the last MODE was not a text mode

 private:
  void apply_mode(std::string_view payload);
  void apply_cursor(std::string_view payload);
  void apply_cells(std::string_view payload);
  void apply_text(std::string_view payload);
  void apply_scroll(std::string_view payload);
  void apply_fill(std::string_view payload);
  void apply_rows(std::string_view payload);
  // Cell (column, row) of the screen's cells; nullptr outside them.
  std::uint8_t* cell_at(int column, int row);

  ProgramScreen screen_;
};

}  // namespace zk::dosbox
