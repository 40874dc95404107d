#pragma once
// The attributes in force on the terminal (colours, bold, reverse video,
// underlining, blinking) and whether its line-drawing set is on, as far as
// this program knows; and the bytes that change them, written into a
// frame. Settings that would change nothing are not sent, and settings
// side by side go out as one.

#include <array>
#include <string>
#include <string_view>

#include "terminal/cell_styles.h"
#include "terminal/terminfo.h"

namespace zk::terminal {

class Pen {
 public:
  // Appends to `out`, the frame being put together.
  Pen(const Capabilities& capabilities, std::string& out) : capabilities_(capabilities), out_(out) {}

  // The attributes for a glyph in `style`; for a blank, its boldness does
  // not count (it shows only in reverse video). A blank never blinks.
  void use(const TerminalStyle& style, bool blank);
  // The attributes in force once use(style, blank) has been sent.
  TerminalStyle style_for(const TerminalStyle& style, bool blank) const;
  void use_line_drawing(bool on);
  // Normal attributes (sgr0).
  void reset();
  // Someone else has written to the terminal: nothing is known.
  void forget() { known_ = charset_known_ = false; }
  // The capabilities' colour settings have changed: those kept go.
  void forget_colour_settings() {
    foregrounds_.fill({});
    backgrounds_.fill({});
    forget();
  }
  // The frame was taken: the next one starts with no setting to join.
  void start_frame() { setting_end_ = std::string::npos; }

  // Appends a capability; an attribute setting joins the one just before.
  void send(const std::string& capability);

  bool known() const { return known_; }
  const TerminalStyle& style() const { return style_; }
  bool charset_known() const { return charset_known_; }
  bool line_drawing() const { return line_drawing_; }

 private:
  const std::string& colour_setting(std::array<std::string, 16>& kept, const std::string& capability, int colour);

  const Capabilities& capabilities_;
  std::string& out_;
  // The settings of the 16 colours a PC shows, kept once filled in: a
  // frame sets them again and again, and filling one in takes libtinfo
  // over a thousand instructions. Empty: not filled in yet.
  std::array<std::string, 16> foregrounds_{};
  std::array<std::string, 16> backgrounds_{};
  std::string uncommon_colour_;
  TerminalStyle style_{};
  bool known_ = false;
  bool line_drawing_ = false;
  bool charset_known_ = false;
  std::size_t setting_end_ = std::string::npos;  // where the last attribute setting in out_ ends
};

}  // namespace zk::terminal
