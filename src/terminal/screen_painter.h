#pragma once
// Decides what a frame sends: the cells of the 80x25 model that differ
// from what the terminal shows, the whole screen after a clear where the
// terminal shows something unknown, or the notice for a window too small.
// Cells go out row by row, but for single glyphs between cells of another
// style (the sides of a frame), which follow the rest column by column.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "terminal/frame_writer.h"

namespace zk::terminal {

class ScreenPainter {
 public:
  ScreenPainter(const Capabilities& capabilities, const GlyphTable& glyphs);

  void set_window(int columns, int rows);
  // The capabilities' colours have changed: every cell is drawn anew in them.
  void colours_changed();
  bool window_too_small() const;
  // Another program has written over the screen: what it left stays until
  // the model is next cleared (`clears_so_far` clears seen until now),
  // and that frame is drawn from a cleared window.
  void repaint_after_clear(unsigned long clears_so_far);
  // The terminal shows something else (a program's picture): the next
  // frame draws the whole screen, from a cleared window.
  void repaint() {
    repaint_ = true;
    writer_.forget_state();
  }

  // The bytes that bring the terminal up to the model: empty when it
  // shows the model already.
  std::string frame(const Screen& screen);
  // The model as far as it fits the window, and nothing else: for the end.
  std::string last_frame(const Screen& screen);

  FrameWriter& writer() { return writer_; }

 private:
  TerminalStyle most_common_blank(const Screen& screen) const;
  void paint_notice();
  void paint_cells(const Screen& screen);
  void paint_row(const Screen& screen, int row, int last_column);
  using RowFlags = std::array<bool, screen_columns>;
  bool deferrable(const Cell* cells, const TerminalStyle* styles, const RowFlags& differs, int i, int end) const;
  void paint_deferred();
  // `styles`: the row's, as row_styles gives them.
  int erasable_tail(const Cell* cells, const TerminalStyle* styles, const RowFlags& differs) const;
  void follow_cursor(const Screen& screen);
  void sound_bells(const Screen& screen);

  // A glyph drawn after the rest of the frame.
  struct Deferred {
    TerminalStyle style;
    int column;
    int row;
    std::uint8_t glyph;
  };

  const Capabilities& capabilities_;
  StyleTable styles_;
  std::vector<Deferred> deferred_;
  FrameWriter writer_;
  bool repaint_ = true;
  bool showing_notice_ = false;
  std::optional<unsigned long> repaint_after_clears_;
  unsigned long bells_sounded_ = 0;
};

}  // namespace zk::terminal
