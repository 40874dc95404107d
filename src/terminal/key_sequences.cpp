#include "terminal/key_sequences.h"

#include <charconv>
#include <system_error>

namespace zk {

namespace {

// An X10 mouse report: ESC [ M and then button, column and row as a byte each.
constexpr int x10_mouse_report_bytes = 3;
// More than any real key sends; a longer sequence is noise and is dropped.
constexpr std::size_t parameter_room = 16;
// A terminal's reply ("?" first) has more: xterm's device attributes list
// a dozen features.
constexpr std::size_t reply_parameter_room = 64;
// An answer of kitty's is short ("Gi=31;OK", or an error message).
constexpr std::size_t command_room = 256;

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == 127; }

// The first number of a sequence's parameters ("3" of "3;5"); nullopt when
// it has none.
std::optional<int> first_number(const std::string& parameters) {
  int number = 0;
  const char* begin = parameters.data();
  const char* end = begin + parameters.size();
  auto [stop, error] = std::from_chars(begin, end, number);
  if (error != std::errc{} || stop == begin) return std::nullopt;
  return number;
}

std::optional<PcKey> scan_key(std::optional<int> scan_code, unsigned modifiers = 0) {
  if (!scan_code) return std::nullopt;
  return PcKey{modified_scan_code(*scan_code, modifiers), true};
}

// The modifiers of a key's sequence: xterm's number after the key's own
// ("1;5A", "15;2~"), or the only one in SS3 ("O2Q", older xterm); rxvt's
// final bytes ("^" Ctrl, "$" Shift, "@" both).
unsigned modifiers_of(const std::string& parameters, std::uint8_t final_byte, bool ss3) {
  if (final_byte == '^') return modifier::ctrl;
  if (final_byte == '$') return modifier::shift;
  if (final_byte == '@') return modifier::ctrl | modifier::shift;
  std::size_t separator = parameters.find(';');
  if (!ss3 && separator == std::string::npos) return 0;
  std::optional<int> value = first_number(ss3 ? parameters : parameters.substr(separator + 1));
  if (!value || *value < 2 || *value > 16) return 0;
  return static_cast<unsigned>(*value - 1);
}

}  // namespace

void EscapeSequence::begin(Kind kind, std::uint8_t introducer) {
  kind_ = kind;
  introducer_ = introducer;
  begun_ = false;
  parameters_.clear();
  parameters_overflowed_ = false;
  command_.clear();
  command_escape_ = false;
  key_.reset();
}

EscapeSequence::Step EscapeSequence::feed(std::uint8_t byte) {
  begun_ = true;
  switch (kind_) {
    case Kind::csi: return csi_byte(byte);
    case Kind::csi_linux: return csi_linux_byte(byte);
    case Kind::ss3: return ss3_byte(byte);
    case Kind::mouse_report: return mouse_report_byte();
    case Kind::apc: return apc_byte(byte);
  }
  return Step::broken;
}

std::optional<PcKey> EscapeSequence::cut_short() const {
  if (begun_) return std::nullopt;
  return scan_key(alt_scan_code(introducer_));
}

EscapeSequence::Step EscapeSequence::done_with(std::optional<PcKey> key) {
  key_ = key;
  return Step::done;
}

EscapeSequence::Step EscapeSequence::csi_byte(std::uint8_t byte) {
  if (byte == '[' && parameters_.empty()) {
    kind_ = Kind::csi_linux;
  } else if (byte == '$') {
    // rxvt ends Shift+key sequences with '$', which is otherwise an
    // intermediate byte.
    return finish_csi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    const bool reply = !parameters_.empty() && parameters_[0] == '?';
    if (parameters_.size() < (reply ? reply_parameter_room : parameter_room)) {
      parameters_ += static_cast<char>(byte);
    } else {
      parameters_overflowed_ = true;
    }
  } else if (byte == 'M' && parameters_.empty()) {
    kind_ = Kind::mouse_report;
    mouse_bytes_left_ = x10_mouse_report_bytes;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    return finish_csi(byte);
  } else {
    return Step::broken;
  }
  return Step::more;
}

EscapeSequence::Step EscapeSequence::finish_csi(std::uint8_t final_byte) {
  if (parameters_overflowed_) return done_with(std::nullopt);
  if (final_byte == 'R' && reports_.take_answer(parameters_)) return done_with(std::nullopt);
  if (graphics_.take_csi(parameters_, static_cast<char>(final_byte))) return done_with(std::nullopt);
  // Replies and reports ("?", ">", "<", "=") are not keys; SGR mouse
  // reports (ESC [ < ... M or m) are among them. The other reports a
  // program run from the menu may leave switched on, urxvt's mouse
  // (ESC [ b;x;y M) and focus (ESC [ I, ESC [ O), end in letters no key
  // uses, and go below like any unknown sequence.
  if (!parameters_.empty() && parameters_[0] >= '<' && parameters_[0] <= '?') return done_with(std::nullopt);
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    std::optional<int> number = first_number(parameters_);
    return done_with(scan_key(number ? numbered_key_scan_code(*number) : std::nullopt,
                              modifiers_of(parameters_, final_byte, false)));
  }
  if (final_byte == 'Z') return done_with(PcKey{scan::shift_tab, true});
  // rxvt's cursor keys with Shift (CSI a to d) give what they give without.
  return done_with(scan_key(lettered_key_scan_code(final_byte), modifiers_of(parameters_, final_byte, false)));
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
EscapeSequence::Step EscapeSequence::csi_linux_byte(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'E') return done_with(PcKey{scan::f1 + (byte - 'A'), true});
  if (is_control(byte) || byte >= 0x80) return Step::broken;
  return done_with(std::nullopt);
}

EscapeSequence::Step EscapeSequence::ss3_byte(std::uint8_t byte) {
  if (is_digit(byte) || byte == ';') {
    if (parameters_.size() < parameter_room) parameters_ += static_cast<char>(byte);
    return Step::more;
  }
  if (byte >= 0x40 && byte <= 0x7E) return finish_ss3(byte);
  if (is_control(byte) || byte >= 0x80) return Step::broken;
  return done_with(std::nullopt);
}

EscapeSequence::Step EscapeSequence::finish_ss3(std::uint8_t final_byte) {
  if (std::optional<int> scan_code = lettered_key_scan_code(final_byte)) {
    // rxvt's cursor keys with Ctrl are SS3 a to d.
    bool rxvt_ctrl = final_byte >= 'a' && final_byte <= 'd';
    return done_with(scan_key(scan_code, rxvt_ctrl ? modifier::ctrl : modifiers_of(parameters_, final_byte, true)));
  }
  if (std::optional<int> character = keypad_character(final_byte)) return done_with(PcKey{*character, false});
  return done_with(std::nullopt);
}

// The button, column and row bytes of an X10 mouse report: any byte values,
// never a key, never UTF-8.
EscapeSequence::Step EscapeSequence::mouse_report_byte() {
  if (--mouse_bytes_left_ == 0) return done_with(std::nullopt);
  return Step::more;
}

// An application program command: kitty's answer "G...". What starts
// otherwise was Alt+_ and a key after it: broken, so that the key counts.
EscapeSequence::Step EscapeSequence::apc_byte(std::uint8_t byte) {
  if (command_escape_) {
    if (byte != '\\') return Step::broken;
    graphics_.take_apc(command_);
    return done_with(std::nullopt);
  }
  if (byte == 27) {
    command_escape_ = true;
    return Step::more;
  }
  if (command_.empty() && byte != 'G') return Step::broken;
  if (is_control(byte) || byte >= 0x80) return Step::broken;
  if (command_.size() < command_room) command_ += static_cast<char>(byte);
  return Step::more;
}

}  // namespace zk
