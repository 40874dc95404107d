#pragma once
// The display on the real terminal: the screen model drawn with terminfo.

#include <memory>
#include <optional>
#include <string>

#include "screen/platform.h"
#include "terminal/graphics_caps.h"
#include "terminal/graphics_replies.h"
#include "terminal/tty_modes.h"

namespace zk::terminal {

struct CursorPosition {
  int column;  // 1-based
  int row;
};

// What the terminal sends, as the display needs it: the answer to the
// question where its cursor stands, and what was typed, to drop.
class TerminalInput {
 public:
  virtual ~TerminalInput() = default;
  // Waits for the answer to the cursor question (terminfo's u7) the display
  // has just sent; keys typed meanwhile are kept for the key reads, and an
  // answer that comes too late is dropped whenever it comes. nullopt when
  // no answer comes in time.
  virtual std::optional<CursorPosition> await_cursor_position() = 0;
  // Waits for the answers to a question for a colour of the terminal's
  // palette (OSC 4) and the cursor question after it, which the display
  // has just sent: true when the colour's answer came before the cursor's,
  // which every terminal gives. A terminal without such a colour, or that
  // does not tell its palette, leaves the first unanswered.
  virtual bool await_palette_answer() = 0;
  // Waits the same way for the answers to the graphics question
  // (graphics_question) the display has just sent; nullopt when the device
  // attributes, asked last, did not come in time.
  virtual std::optional<GraphicsReplies> await_graphics_replies() = 0;
  // Drops whatever was typed and not taken yet: what the terminal still
  // holds, and keys decoded but not read (an Esc or a sequence still
  // waiting for its rest included).
  virtual void drop_typed() = 0;
};

class TerminalDisplay : public Display {
 public:
  // The window changed its size: draw the model anew to fit it.
  virtual void follow_window_size() = 0;
  // While the window is too small for the screen the program is held:
  // no wait ends and no key counts until the window is large enough.
  virtual bool holding() const = 0;
  // The last frame, left showing with the cursor on a line of its own
  // below it, every mode put back. Nothing is drawn afterwards.
  virtual void finish() = 0;
  // Before the program stops for job control: the terminal as the shell
  // needs it. After it continues: the terminal taken back, everything drawn.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // The bytes that set the terminal's attributes and cursor back to
  // normal, for a crash, where nothing else can be done.
  virtual std::string reset_bytes() const = 0;
  // Whether the terminal sends and shows UTF-8 (the locale says so).
  virtual bool utf8() const = 0;
  virtual void set_input(TerminalInput* input) = 0;
  // Where terminfo gives eight colours, asks the terminal (its answer read
  // through the input set) whether it has sixteen, as most terminals that
  // call themselves xterm do, and draws with them if so. Before the first
  // frame.
  virtual void ask_for_sixteen_colours() = 0;
  // What the terminal draws for a graphics program's picture, asked now
  // (at the start of a run: the user may have moved to another terminal
  // since the last one).
  virtual GraphicsCaps graphics_caps() = 0;
};

// The display on `tty`, whose modes `modes` switches. nullptr, with a line
// for the user in `error`, when the terminal cannot be driven.
std::unique_ptr<TerminalDisplay> open_display(const TtyModes& modes, std::string& error);

}  // namespace zk::terminal
