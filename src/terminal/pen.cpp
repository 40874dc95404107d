#include "terminal/pen.h"

#include <algorithm>

namespace zk::terminal {

namespace {

// The most settings one attribute sequence carries: terminals keep a
// limited number of parameters (16 in some), so longer runs start anew.
constexpr std::size_t most_joined_parameters = 8;

// The length of the SGR setting `bytes` starts with; 0 when it starts
// with none.
std::size_t leading_attribute_setting(std::string_view bytes) {
  if (bytes.substr(0, 2) != "\033[") return 0;
  std::size_t end = bytes.find_first_not_of("0123456789;", 2);
  if (end == std::string_view::npos || bytes[end] != 'm') return 0;
  return end + 1;
}

// Where the SGR setting `bytes` ends with begins; npos when it ends with none.
std::size_t trailing_attribute_setting(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != 'm') return std::string_view::npos;
  std::size_t start = bytes.rfind("\033[");
  if (start == std::string_view::npos) return start;
  return leading_attribute_setting(bytes.substr(start)) == bytes.size() - start ? start : std::string_view::npos;
}

}  // namespace

// "ESC[0m" and "ESC[1m" side by side become "ESC[0;1m", as every terminal
// that takes SGR reads them.
void Pen::send(const std::string& capability) {
  if (capability.empty()) return;
  std::size_t leading = leading_attribute_setting(capability);
  std::size_t start = out_.size();
  std::size_t previous =
      leading > 0 && setting_end_ == out_.size() ? trailing_attribute_setting(out_) : std::string::npos;
  std::string_view before;
  if (previous != std::string::npos) before = std::string_view(out_).substr(previous + 2, out_.size() - previous - 3);
  if (previous != std::string::npos &&
      static_cast<std::size_t>(std::count(before.begin(), before.end(), ';')) < most_joined_parameters) {
    std::string_view parameters(capability.data() + 2, leading - 3);
    std::string joined = "\033[" + (before.empty() ? std::string("0") : std::string(before)) + ";" +
                         (parameters.empty() ? std::string("0") : std::string(parameters)) + "m";
    out_.resize(previous);
    out_ += joined;
    out_.append(capability, leading);
    start = previous;
  } else {
    out_ += capability;
  }
  bool ends_with_setting = trailing_attribute_setting(std::string_view(out_).substr(start)) != std::string::npos;
  setting_end_ = ends_with_setting ? out_.size() : std::string::npos;
}

void Pen::reset() {
  send(capabilities_.attributes_off);
  style_ = TerminalStyle{};
  known_ = true;
  const std::string& off = capabilities_.line_drawing_off;
  if (off.empty() || capabilities_.attributes_off.find(off) != std::string::npos) {
    line_drawing_ = false;
    charset_known_ = true;
  }
}

namespace {

// Bold shows on a blank only in reverse video.
bool any_weight(const TerminalStyle& style, bool blank) { return blank && !style.reverse; }

// Whether going from `from` to `want` takes normal attributes first: SGR
// switches reverse video, bold, underlining, blinking and colours on, but
// only sgr0 switches them off on every terminal (underlining ends alone
// where the terminal has a way, `underline_ends`).
bool must_reset(const TerminalStyle& from, const TerminalStyle& want, bool blank, bool underline_ends) {
  return (from.reverse && !want.reverse) || (want.background < 0 && from.background >= 0) ||
         (!any_weight(want, blank) && from.bold && !want.bold) || (want.foreground < 0 && from.foreground >= 0) ||
         (from.underline && !want.underline && !underline_ends) || (from.blink && !want.blink);
}

// What a blank does not show it takes from the attributes in force:
// boldness. Never blinking, though: terminals that show blinking as a
// bright background (urxvt) show it on blanks too.
void keep_what_a_blank_hides(TerminalStyle& want, const TerminalStyle& from, bool blank) {
  if (any_weight(want, blank)) want.bold = from.bold;
}

}  // namespace

TerminalStyle Pen::style_for(const TerminalStyle& style, bool blank) const {
  if (known_ && style == style_) return style_;
  bool underline_ends = !capabilities_.underline_off.empty();
  TerminalStyle from = known_ && !must_reset(style_, style, blank, underline_ends) ? style_ : TerminalStyle{};
  TerminalStyle want = style;
  keep_what_a_blank_hides(want, from, blank);
  return want;
}

// A blank takes whatever boldness is in force, which it does not show, so
// that a row goes out without switching back and forth for every space.
void Pen::use(const TerminalStyle& style, bool blank) {
  // Most glyphs of a row go out in the style of the one before.
  if (known_ && style == style_) return;
  if (!known_) reset();
  TerminalStyle want = style;
  if (must_reset(style_, want, blank, !capabilities_.underline_off.empty())) reset();
  keep_what_a_blank_hides(want, style_, blank);
  if (want == style_) return;
  if (want.bold && !style_.bold) send(capabilities_.bold);
  if (want.reverse && !style_.reverse) send(capabilities_.reverse);
  if (want.underline != style_.underline) send(want.underline ? capabilities_.underline_on : capabilities_.underline_off);
  if (want.foreground >= 0 && want.foreground != style_.foreground) {
    send(colour_setting(foregrounds_, capabilities_.foreground, want.foreground));
  }
  if (want.background >= 0 && want.background != style_.background) {
    send(colour_setting(backgrounds_, capabilities_.background, want.background));
  }
  // After the colours: a terminal that shows bright backgrounds as blinking
  // ones (linux-16color) ends blinking with every dark background it sets.
  if (want.blink && !style_.blink) send(capabilities_.blink);
  style_ = want;
}

const std::string& Pen::colour_setting(std::array<std::string, 16>& kept, const std::string& capability, int colour) {
  if (colour < 0 || colour >= static_cast<int>(kept.size())) {
    uncommon_colour_ = with_parameters(capability, colour);
    return uncommon_colour_;
  }
  std::string& setting = kept[static_cast<std::size_t>(colour)];
  if (setting.empty()) setting = with_parameters(capability, colour);
  return setting;
}

void Pen::use_line_drawing(bool on) {
  if (charset_known_ && line_drawing_ == on) return;
  send(on ? capabilities_.line_drawing_on : capabilities_.line_drawing_off);
  line_drawing_ = on;
  charset_known_ = true;
}

}  // namespace zk::terminal
