#include "terminal/key_sequences.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include "screen/platform.h"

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
  mouse_.reset();
  key_report_.reset();
  return Step::done;
}

EscapeSequence::Step EscapeSequence::csi_byte(std::uint8_t byte) {
  if (byte == '[' && parameters_.empty()) {
    kind_ = Kind::csi_linux;
  } else if (byte == '$' && !parameters_.starts_with('?')) {
    // rxvt ends Shift+key sequences with '$', which is otherwise an
    // intermediate byte, as in a reply (ESC [ ? 1016 ; 2 $ y): kept there.
    return finish_csi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    const bool reply = parameters_.starts_with('?');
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
  if (parameters_.starts_with('<') && (final_byte == 'M' || final_byte == 'm')) {
    return finish_sgr_mouse(final_byte);
  }
  bool kitty_key = final_byte == 'u' || parameters_.find(':') != std::string::npos;
  if (kitty_key && (parameters_.empty() || (parameters_[0] >= '0' && parameters_[0] <= '9'))) {
    return finish_kitty_key(final_byte);
  }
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

// ESC [ < b ; x ; y M for a press or a move, m for a release: the
// button's number in b's low bits (3: none), 32 added for a move, 64 for
// the wheel; Shift, Alt and Ctrl add 4, 8 and 16, which a program's mouse
// does not see.
EscapeSequence::Step EscapeSequence::finish_sgr_mouse(std::uint8_t final_byte) {
  int numbers[3] = {};
  int count = 0;
  bool digits = false;
  for (std::size_t i = 1; i < parameters_.size(); ++i) {
    char c = parameters_[i];
    if (c == ';' && count < 2 && digits) {
      ++count;
      digits = false;
    } else if (c >= '0' && c <= '9' && numbers[count] < 100000) {
      numbers[count] = numbers[count] * 10 + (c - '0');
      digits = true;
    } else {
      return done_with(std::nullopt);
    }
  }
  if (count != 2 || !digits) return done_with(std::nullopt);
  int b = numbers[0];
  MouseReport report;
  report.moved = (b & 32) != 0;
  report.pressed = final_byte == 'M' && !report.moved;
  if ((b & 64) != 0) {
    if ((b & 3) > 1) return done_with(std::nullopt);
    report.button = (b & 1) != 0 ? MouseReport::Button::wheel_down : MouseReport::Button::wheel_up;
  } else {
    report.button = static_cast<MouseReport::Button>(b & 3);
  }
  report.column = numbers[1];
  report.row = numbers[2];
  Step step = done_with(std::nullopt);
  mouse_ = mouse_code_of(report);
  return step;
}

namespace {

struct PcKeyOf {
  int code;
  std::uint8_t scan_code;
  bool extended;
};

// Kitty's numbers for keys without a character: modifiers, locks, keypad.
constexpr PcKeyOf kitty_functional_keys[] = {
    {27, 0x01, false},    {13, 0x1C, false},    {9, 0x0F, false},     {127, 0x0E, false},  {8, 0x0E, false},
    {57441, 0x2A, false}, {57442, 0x1D, false}, {57443, 0x38, false}, {57444, 0x5B, true}, {57447, 0x36, false},
    {57448, 0x1D, true},  {57449, 0x38, true},  {57450, 0x5C, true},  {57358, 0x3A, false}, {57359, 0x46, false},
    {57360, 0x45, false}, {57399, 0x52, false}, {57400, 0x4F, false}, {57401, 0x50, false}, {57402, 0x51, false},
    {57403, 0x4B, false}, {57404, 0x4C, false}, {57405, 0x4D, false}, {57406, 0x47, false}, {57407, 0x48, false},
    {57408, 0x49, false}, {57409, 0x53, false}, {57410, 0x35, true},  {57411, 0x37, false}, {57412, 0x4A, false},
    {57413, 0x4E, false}, {57414, 0x1C, true},
};

// ESC [ n ~ with an event: the editing keys (grey) and F1 to F12.
constexpr PcKeyOf kitty_numbered_keys[] = {
    {2, 0x52, true},   {3, 0x53, true},   {5, 0x49, true},   {6, 0x51, true},   {7, 0x47, true},
    {8, 0x4F, true},   {11, 0x3B, false}, {12, 0x3C, false}, {13, 0x3D, false}, {14, 0x3E, false},
    {15, 0x3F, false}, {17, 0x40, false}, {18, 0x41, false}, {19, 0x42, false}, {20, 0x43, false},
    {21, 0x44, false}, {23, 0x57, false}, {24, 0x58, false},
};

// ESC [ 1 ; m : e and a letter: the cursor keys, Home and End (grey),
// F1 to F4.
constexpr PcKeyOf kitty_lettered_keys[] = {
    {'A', 0x48, true}, {'B', 0x50, true}, {'C', 0x4D, true}, {'D', 0x4B, true}, {'H', 0x47, true},
    {'F', 0x4F, true}, {'P', 0x3B, false}, {'Q', 0x3C, false}, {'R', 0x3D, false}, {'S', 0x3E, false},
};

std::optional<PcKeyOf> find_key(const PcKeyOf* begin, const PcKeyOf* end, int code) {
  for (const PcKeyOf* key = begin; key != end; ++key) {
    if (key->code == code) return *key;
  }
  return std::nullopt;
}

// The numbers of one field ("97:65" of "97:65;2:3"), ':' between them.
std::vector<int> field_numbers(std::string_view field) {
  std::vector<int> numbers;
  std::size_t begin = 0;
  while (begin <= field.size()) {
    std::size_t end = field.find(':', begin);
    if (end == std::string_view::npos) end = field.size();
    int number = 0;
    std::string_view text = field.substr(begin, end - begin);
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    numbers.push_back(error == std::errc{} && stop == text.data() + text.size() ? number : -1);
    begin = end + 1;
  }
  return numbers;
}

}  // namespace

// ESC [ key ; modifiers : event u (or ~, or a letter): kitty's report of a
// key pressed (event 1, or none), held (2) or let go (3). The modifiers,
// less one, hold Ctrl as 4; the modifier keys come as keys of their own.
EscapeSequence::Step EscapeSequence::finish_kitty_key(std::uint8_t final_byte) {
  std::string_view parameters = parameters_;
  std::size_t separator = parameters.find(';');
  std::vector<int> key = field_numbers(parameters.substr(0, separator));
  std::vector<int> modifiers{1};
  if (separator != std::string_view::npos) {
    std::string_view rest = parameters.substr(separator + 1);
    modifiers = field_numbers(rest.substr(0, rest.find(';')));
  }
  int code = parameters.empty() || key.front() < 0 ? 1 : key.front();
  if (modifiers.front() < 0 || modifiers.front() > 256) return done_with(std::nullopt);
  int event = modifiers.size() > 1 ? modifiers[1] : 1;
  if (event < 1 || event > 3) return done_with(std::nullopt);
  KeyReport report;
  report.released = event == 3;
  report.ctrl = ((modifiers.front() - 1) & 4) != 0;
  std::optional<PcKeyOf> pc;
  if (final_byte == 'u') {
    pc = find_key(std::begin(kitty_functional_keys), std::end(kitty_functional_keys), code);
    if (!pc) {
      if (code < 0x20 || code > 0x7E) return done_with(std::nullopt);
      report.character = true;
      report.value = code;
    }
  } else if (final_byte == '~') {
    pc = find_key(std::begin(kitty_numbered_keys), std::end(kitty_numbered_keys), code);
    if (!pc) return done_with(std::nullopt);
  } else {
    pc = find_key(std::begin(kitty_lettered_keys), std::end(kitty_lettered_keys), final_byte);
    if (!pc || code != 1) return done_with(std::nullopt);
  }
  if (pc) {
    report.value = pc->scan_code;
    report.extended = pc->extended;
  }
  Step step = done_with(std::nullopt);
  key_report_ = key_report_code(report);
  return step;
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
