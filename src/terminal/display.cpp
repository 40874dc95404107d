// The screen model shown on the real terminal: every frame is put
// together by the painter against its copy of what the terminal shows and
// sent with one write. The 80x25 screen stands at the top-left; the rest
// of a larger window is left in the terminal's own colours. The program
// runs on the normal screen, so that its last screen stays readable after
// it has ended, as on the PC.

#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "io/descriptors.h"
#include "screen/byte_charset.h"
#include "screen/cp437.h"
#include "terminal/cell_styles.h"
#include "terminal/display.h"
#include "terminal/glyphs.h"
#include "terminal/mode_resets.h"
#include "terminal/screen_painter.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

namespace {

// The kitty keyboard flags popped, and the mouse reports off, in the
// reverse of the order they went on in.
constexpr const char* kitty_flags_popped = "\x1b[<u";
constexpr const char* mouse_reports_off = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

class TtyDisplay final : public TerminalDisplay {
 public:
  TtyDisplay(const TtyModes& modes, Capabilities capabilities, bool utf8)
      : modes_(modes),
        capabilities_(std::move(capabilities)),
        glyphs_(utf8, capabilities_.line_drawing_map,
                !capabilities_.line_drawing_on.empty() && !capabilities_.line_drawing_off.empty(), fills_one_cell,
                utf8 ? nullptr : locale_byte_charset(),
                capabilities_.multiplexer ? LineDrawingUse::lines_only : LineDrawingUse::whole_set),
        painter_(capabilities_, glyphs_),
        utf8_(utf8) {
    read_window_size();
    // The line-drawing set is made ready once; a program started later
    // may undo it, and the mode resets after it do it again.
    if (glyphs_.uses_line_drawing()) painter_.writer().append_raw(capabilities_.enable_line_drawing);
  }

  void present(const Screen& screen) override;
  void hand_over() override;
  void take_back() override;
  void follow_program_cursor() override;
  void follow_window_size() override;
  bool holding() const override { return !finished_ && painter_.window_too_small(); }
  void finish() override;
  void suspend() override;
  void resume() override;
  std::string reset_bytes() const override;
  bool utf8() const override { return utf8_; }
  void set_input(TerminalInput* input) override { input_ = input; }
  void ask_for_sixteen_colours() override;
  GraphicsCaps graphics_caps() override;
  std::vector<std::string> picture_arguments() override;
  void show_picture(std::string_view bytes) override;
  MousePositions report_mouse_and_releases(bool on) override;
  unsigned long redraws() const override { return redraws_; }

 private:
  void read_window_size();
  // A terminal that has gone takes nothing more: nothing to do then.
  void send(const std::string& bytes) const { write_all(modes_.tty(), bytes); }
  void take_back_from_beside();
  void drop_typed() const;
  void put_back_moving_modes();
  void leave_cursor_below(const Screen& screen);

  const TtyModes& modes_;
  Capabilities capabilities_;
  GlyphTable glyphs_;
  ScreenPainter painter_;
  bool utf8_;
  TerminalInput* input_ = nullptr;
  // Set after a program: the modes whose reset moves the cursor are put
  // back only once the menu no longer needs to know where it left the
  // cursor.
  bool moving_modes_pending_ = false;
  // Between hand_over and take_back: a program has the terminal.
  bool lent_ = false;
  bool finished_ = false;
  bool reporting_mouse_ = false;
  // What the terminal said when asked for the program's picture.
  GraphicsCaps picture_caps_;
  unsigned long redraws_ = 0;
};

void TtyDisplay::read_window_size() {
  winsize size{};
  if (::ioctl(modes_.tty(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    painter_.set_window(size.ws_col, size.ws_row);
  } else {
    painter_.set_window(screen_columns, screen_rows);
  }
}

void TtyDisplay::put_back_moving_modes() {
  if (!moving_modes_pending_) return;
  FrameWriter& writer = painter_.writer();
  writer.append_raw(resets_moving_the_cursor(capabilities_, writer.window_rows()));
  writer.forget_state();
  moving_modes_pending_ = false;
}

// The last of the sixteen is asked for: a terminal that has it has them all.
void TtyDisplay::ask_for_sixteen_colours() {
  if (capabilities_.colours != 8 || !capabilities_.speaks_ansi() || input_ == nullptr ||
      capabilities_.cursor_question.empty()) {
    return;
  }
  send("\033]4;15;?\033\\" + capabilities_.cursor_question);
  if (!input_->await_palette_answer()) return;
  use_sixteen_colours(capabilities_);
  painter_.colours_changed();
}

void TtyDisplay::present(const Screen& screen) {
  if (finished_) return;
  put_back_moving_modes();
  std::string frame = painter_.frame(screen);
  if (!frame.empty()) send(frame);
}

void TtyDisplay::follow_window_size() {
  if (finished_) return;
  bool was_holding = holding();
  // The terminal may have moved or cut what it showed: draw it all anew.
  read_window_size();
  ++redraws_;
  // Keys pressed while the notice showed are not for the screen that
  // comes back.
  if (was_holding && !holding()) drop_typed();
  present(platform().screen);
}

// ---- Lending the terminal to another program -------------------------------

// The screen was drawn just before (spawnl does so). The program starts
// writing where the menu's cursor stands, over the menu's screen, in plain
// attributes, as on the PC.
void TtyDisplay::hand_over() {
  if (finished_) return;
  const Screen& screen = platform().screen;
  FrameWriter& writer = painter_.writer();
  put_back_moving_modes();
  if (!painter_.window_too_small()) writer.place_cursor(screen.cursor_column(), screen.cursor_row());
  writer.set_cursor_visible(true);
  writer.append_raw(capabilities_.attributes_off);
  writer.append_raw(capabilities_.line_drawing_off);
  writer.forget_state();
  send(writer.take());
  modes_.to_shell();
  lent_ = true;
}

// Whatever modes the program left on are put back. What it wrote stays
// until the menu next clears its screen; that frame is drawn whole.
void TtyDisplay::take_back() {
  if (finished_) return;
  if (!lent_) {
    take_back_from_beside();
    return;
  }
  lent_ = false;
  modes_.to_raw();
  send(resets_in_place(capabilities_));
  moving_modes_pending_ = true;
  painter_.repaint_after_clear(platform().screen.clears());
}

// After a program that ran beside the menu (DOSBox, with a window of its
// own or without one), the terminal was the menu's all along: what DOSBox
// or a wrapper of it set or wrote there meanwhile is no screen to keep.
// Every mode is put back and the whole screen drawn anew at the next frame.
void TtyDisplay::take_back_from_beside() {
  modes_.to_raw();
  drop_typed();
  FrameWriter& writer = painter_.writer();
  moving_modes_pending_ = false;
  writer.append_raw(mode_resets(capabilities_, writer.window_rows()));
  writer.forget_state();
  send(writer.take());
  read_window_size();
}

// Keys typed into the terminal while the program ran beside the menu were
// meant for the program (those the live link had not handed over yet
// included), not for the menu's next question: they are dropped. So are
// keys typed while the window was too small.
void TtyDisplay::drop_typed() const {
  if (input_ != nullptr) input_->drop_typed();
}

// The console's cursor goes on from where the program left the terminal's,
// as on the PC, where both are the same.
void TtyDisplay::follow_program_cursor() {
  if (finished_) return;
  Screen& screen = platform().screen;
  if (input_ != nullptr && !capabilities_.cursor_question.empty()) {
    send(capabilities_.cursor_question);
    if (std::optional<CursorPosition> left_at = input_->await_cursor_position()) {
      screen.move_cursor(left_at->column, left_at->row);
    }
  }
  put_back_moving_modes();
  if (!painter_.window_too_small()) painter_.writer().place_cursor(screen.cursor_column(), screen.cursor_row());
  send(painter_.writer().take());
}

// The window's size in pixels, where the terminal fills it in, gives the
// cell size without a question; the rest is asked.
GraphicsCaps TtyDisplay::graphics_caps() {
  TerminalFacts facts;
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  facts.term = term != nullptr ? term : "";
  facts.colorterm = colorterm != nullptr ? colorterm : "";
  facts.terminfo_colours = capabilities_.colours;
  facts.terminfo_direct = capabilities_.direct_colour;
  facts.utf8 = utf8_;
  winsize size{};
  if (::ioctl(modes_.tty(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    facts.window_cell = {size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    facts.window_rows = size.ws_row;
  }
  std::optional<GraphicsReplies> replies;
  if (input_ != nullptr && capabilities_.speaks_ansi() && !finished_) {
    const bool cell_known = terminal::graphics_caps(std::nullopt, facts).cell_width > 0;
    send(graphics_question(graphics_may_ask_kitty(facts.term), !cell_known));
    replies = input_->await_graphics_replies();
  }
  return terminal::graphics_caps(replies, facts);
}

// ---- The picture of a DOS program in graphics ------------------------------------

std::vector<std::string> TtyDisplay::picture_arguments() {
  picture_caps_ = graphics_caps();
  return terminal::picture_arguments(picture_caps_);
}

void TtyDisplay::show_picture(std::string_view bytes) {
  if (finished_ || painter_.window_too_small()) return;
  FrameWriter& writer = painter_.writer();
  writer.set_cursor_visible(false);
  send(writer.take());
  write_all(modes_.tty(), bytes);
  // What the picture's bytes did to the cursor and the pen is not known;
  // the model's screen goes out whole when it comes back.
  painter_.repaint();
}

// Buttons and every move (1003) in SGR's form (1006), which has room for
// any column, in pixels (1016) where the terminal has them; and the kitty keyboard protocol's flags pushed where the
// terminal has it (others ignore it): every key as an escape code (8),
// with its event, press, repeat or release (2), told apart from any other
// (1). Off with the program, the flags popped.
MousePositions TtyDisplay::report_mouse_and_releases(bool on) {
  const bool pixels = picture_caps_.mouse_pixels;
  const MousePositions positions =
      pixels ? MousePositions{picture_caps_.cell_width, picture_caps_.cell_height} : MousePositions{};
  if (finished_ || on == reporting_mouse_) return positions;
  reporting_mouse_ = on;
  if (on) {
    send(std::string("\x1b[?1000h\x1b[?1003h\x1b[?1006h") + (pixels ? "\x1b[?1016h" : "") + "\x1b[>11u");
  } else {
    send(std::string(kitty_flags_popped) + (pixels ? "\x1b[?1016l" : "") + mouse_reports_off);
  }
  return positions;
}

// ---- Leaving, for good or for a while ------------------------------------------

// The shell's prompt comes on the line below everything the screen shows,
// so that none of it is written over.
void TtyDisplay::leave_cursor_below(const Screen& screen) {
  FrameWriter& writer = painter_.writer();
  int last_row = screen.cursor_row();
  for (int row = screen_rows; row > last_row; --row) {
    const Cell* cells = &screen.cell(1, row);  // a row's cells lie side by side
    if (!std::all_of(cells, cells + screen_columns, [](const Cell& cell) { return is_blank_glyph(cell.glyph); })) {
      last_row = row;
      break;
    }
  }
  moving_modes_pending_ = false;
  writer.append_raw(mode_resets(capabilities_, writer.window_rows()));
  writer.forget_state();
  int rows = writer.window_rows();
  if (last_row >= rows) {
    writer.place_cursor(1, rows);
    writer.append_raw("\r\n");
  } else {
    writer.place_cursor(1, last_row + 1);
  }
  writer.forget_state();
  send(writer.take());
}

void TtyDisplay::finish() {
  if (finished_) return;
  const Screen& screen = platform().screen;
  painter_.writer().append_raw(painter_.last_frame(screen));
  leave_cursor_below(screen);
  finished_ = true;
}

void TtyDisplay::suspend() {
  if (finished_) return;
  leave_cursor_below(platform().screen);
  modes_.to_shell();
}

void TtyDisplay::resume() {
  if (finished_) return;
  modes_.to_raw();
  read_window_size();
  ++redraws_;
  if (glyphs_.uses_line_drawing()) painter_.writer().append_raw(capabilities_.enable_line_drawing);
  present(platform().screen);
}

// A crash during a DOS run on the private X server would leave the mouse
// reported and the keys in kitty's form: both are put back too (popping
// kitty's flags where none were pushed changes nothing).
std::string TtyDisplay::reset_bytes() const {
  std::string reset = capabilities_.attributes_off + capabilities_.line_drawing_off + capabilities_.cursor_normal;
  if (capabilities_.speaks_ansi()) reset += std::string(kitty_flags_popped) + mouse_reports_off;
  return reset;
}

}  // namespace

std::unique_ptr<TerminalDisplay> open_display(const TtyModes& modes, std::string& error) {
  std::optional<Capabilities> capabilities = load_capabilities(std::getenv("TERM"), modes.tty(), error);
  if (!capabilities) return nullptr;
  return std::make_unique<TtyDisplay>(modes, std::move(*capabilities), locale_is_utf8());
}

}  // namespace zk::terminal
