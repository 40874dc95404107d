#pragma once
// The attributes in force on the terminal (colours, bold, reverse video)
// and whether its line-drawing set is on, as far as this program knows;
// and the bytes that change them, written into a frame. Settings that
// would change nothing are not sent, and settings side by side go out as
// one.

#include <string>
#include <string_view>

#include "terminal/render_rules.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

class Pen {
 public:
  // Appends to `out`, the frame being put together.
  Pen(const Capabilities& capabilities, std::string& out) : capabilities_(capabilities), out_(out) {}

  // The attributes for a glyph in `style`; for a blank, only what a blank
  // shows counts (its background, and its foreground unless that is
  // `any_foreground`).
  void use(const TerminalStyle& style, bool blank);
  void use_line_drawing(bool on);
  // Normal attributes (sgr0).
  void reset();
  // Someone else has written to the terminal: nothing is known.
  void forget() { known_ = charset_known_ = false; }
  // The frame was taken: the next one starts with no setting to join.
  void start_frame() { setting_end_ = std::string::npos; }

  // Appends a capability; an attribute setting joins the one just before.
  void send(const std::string& capability);

  bool known() const { return known_; }
  const TerminalStyle& style() const { return style_; }
  bool charset_known() const { return charset_known_; }
  bool line_drawing() const { return line_drawing_; }

 private:
  const Capabilities& capabilities_;
  std::string& out_;
  TerminalStyle style_{};
  bool known_ = false;
  bool line_drawing_ = false;
  bool charset_known_ = false;
  std::size_t setting_end_ = std::string::npos;  // where the last attribute setting in out_ ends
};

// Whether `bytes` is one SGR setting (ESC [ digits and semicolons m).
bool is_attribute_setting(std::string_view bytes);

}  // namespace zk::terminal
