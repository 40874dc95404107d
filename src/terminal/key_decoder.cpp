#include "terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "screen/cp437.h"

namespace zk {

namespace {

// ---- The PC's scan codes ----------------------------------------------------

namespace scan {
constexpr int shift_tab = 15;
constexpr int f1 = 59;  // F1 to F10 are 59 to 68
constexpr int f11 = 133;
constexpr int f12 = 134;
constexpr int home = 71;
constexpr int up = 72;
constexpr int page_up = 73;
constexpr int left = 75;
constexpr int right = 77;
constexpr int end = 79;
constexpr int down = 80;
constexpr int page_down = 81;
constexpr int insert = 82;
constexpr int del = 83;
constexpr int alt_1 = 120;  // Alt+1 to Alt+9 are 120 to 128, Alt+0 is 129
constexpr int alt_0 = 129;
// Ctrl+2, which terminals send as a NUL byte.
constexpr int ctrl_2 = 3;
// F1 to F10 with Shift, Ctrl and Alt are 84, 94 and 104 onwards; F11 and
// F12 with them 135/136, 137/138 and 139/140.
constexpr int shift_f1 = 84;
constexpr int ctrl_f1 = 94;
constexpr int alt_f1 = 104;
}  // namespace scan

// The modifiers a terminal reports with a key (xterm's parameter, less
// one, holds them as bits; Meta counts as Alt).
namespace modifier {
constexpr unsigned shift = 1;
constexpr unsigned alt = 2;
constexpr unsigned ctrl = 4;
constexpr unsigned meta = 8;
}  // namespace modifier

// The cursor and editing keys with Ctrl and with Alt. With Shift they give
// the same code as without.
struct ModifiedKey {
  int plain;
  int ctrl;
  int alt;
};
constexpr std::array<ModifiedKey, 10> modified_cursor_keys = {{
    {scan::home, 119, 151}, {scan::up, 141, 152},   {scan::page_up, 132, 153},
    {scan::left, 115, 155}, {scan::right, 116, 157}, {scan::end, 117, 159},
    {scan::down, 145, 160}, {scan::page_down, 118, 161}, {scan::insert, 146, 162},
    {scan::del, 147, 163},
}};

// Alt+letter gives the letter key's scan code: the keys' places on the
// keyboard, row by row, not the alphabet.
constexpr std::array<int, 26> letter_scan_codes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t delete_byte = 127;
constexpr std::uint8_t backspace = 8;
// What a typed character code page 437 has no code for becomes, and each
// byte that is not UTF-8: one key the menu takes for an invalid choice, as
// the console shows such characters in names.
constexpr std::uint8_t not_cp437 = '?';
// An X10 mouse report: ESC [ M and then button, column and row as a byte each.
constexpr int x10_mouse_report_bytes = 3;
// More than any real key sends; a longer sequence is noise and is dropped.
constexpr std::size_t parameter_room = 16;

bool is_letter(std::uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == delete_byte; }
bool is_utf8_continuation(std::uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

std::optional<int> alt_scan_code(std::uint8_t byte) {
  if (is_letter(byte)) return letter_scan_codes[static_cast<std::size_t>((byte | 0x20) - 'a')];
  if (byte == '0') return scan::alt_0;
  if (is_digit(byte)) return scan::alt_1 + (byte - '1');
  return std::nullopt;
}

// The keys of "ESC [ n ~": the first number names the key, whatever
// modifiers follow it. 1/4 are the VT220's Home/End, 7/8 rxvt's.
std::optional<int> numbered_key_scan_code(int number) {
  switch (number) {
    case 1: case 7: return scan::home;
    case 2: return scan::insert;
    case 3: return scan::del;
    case 4: case 8: return scan::end;
    case 5: return scan::page_up;
    case 6: return scan::page_down;
    case 11: case 12: case 13: case 14: case 15: return scan::f1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::f1 + 5 + (number - 17);
    case 23: return scan::f11;
    case 24: return scan::f12;
    default: return std::nullopt;
  }
}

// Final letters shared by CSI and SS3: cursor keys, Home/End, F1-F4.
std::optional<int> lettered_key_scan_code(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return scan::up;
    case 'B': return scan::down;
    case 'C': return scan::right;
    case 'D': return scan::left;
    case 'H': return scan::home;
    case 'F': return scan::end;
    case 'P': case 'Q': case 'R': case 'S': return scan::f1 + (final_byte - 'P');
    // rxvt's cursor keys with Shift (CSI) or Ctrl (SS3).
    case 'a': return scan::up;
    case 'b': return scan::down;
    case 'c': return scan::right;
    case 'd': return scan::left;
    default: return std::nullopt;
  }
}

// The numeric keypad in application mode (SS3), which a program run from
// the menu may leave switched on: the keys give their characters.
std::optional<int> keypad_character(std::uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return '0' + (final_byte - 'p');
  switch (final_byte) {
    case 'M': return '\r';
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return std::nullopt;
  }
}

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

// The modifiers of a key's sequence: xterm's number after the key's own
// ("1;5A", "15;2~"), or the only one in SS3 ("O2Q", older xterm); rxvt's
// final bytes ("^" Ctrl, "$" Shift, "@" both).
unsigned modifiers_of(const std::string& parameters, std::uint8_t final_byte, bool ss3) {
  if (final_byte == '^') return modifier::ctrl;
  if (final_byte == '$') return modifier::shift;
  if (final_byte == '@') return modifier::ctrl | modifier::shift;
  std::size_t separator = parameters.find(';');
  std::string number = ss3 || separator == std::string::npos ? parameters : parameters.substr(separator + 1);
  if (!ss3 && separator == std::string::npos) return 0;
  std::optional<int> value = first_number(number);
  if (!value || *value < 2 || *value > 16) return 0;
  auto bits = static_cast<unsigned>(*value - 1);
  if ((bits & modifier::meta) != 0) bits = (bits & ~modifier::meta) | modifier::alt;
  return bits;
}

// The scan code a PC keyboard gives for a key with these modifiers. The
// BIOS looks at Alt first, then Ctrl, then Shift.
int modified_scan_code(int scan_code, unsigned modifiers) {
  bool alt = (modifiers & modifier::alt) != 0;
  bool ctrl = (modifiers & modifier::ctrl) != 0;
  bool shift = (modifiers & modifier::shift) != 0;
  if (scan_code >= scan::f1 && scan_code < scan::f1 + 10) {
    int index = scan_code - scan::f1;
    if (alt) return scan::alt_f1 + index;
    if (ctrl) return scan::ctrl_f1 + index;
    if (shift) return scan::shift_f1 + index;
    return scan_code;
  }
  if (scan_code == scan::f11 || scan_code == scan::f12) {
    if (alt) return scan_code + 6;
    if (ctrl) return scan_code + 4;
    if (shift) return scan_code + 2;
    return scan_code;
  }
  for (const ModifiedKey& key : modified_cursor_keys) {
    if (key.plain != scan_code) continue;
    if (alt) return key.alt;
    if (ctrl) return key.ctrl;
    return scan_code;
  }
  return scan_code;
}

// "row;column" of a cursor report, both whole numbers from 1 up.
std::optional<CursorReport> cursor_position(std::string_view numbers) {
  std::size_t separator = numbers.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  auto whole_number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc{} || stop != end || value < 1) return std::nullopt;
    return value;
  };
  std::optional<int> row = whole_number(numbers.substr(0, separator));
  std::optional<int> column = whole_number(numbers.substr(separator + 1));
  if (!row || !column) return std::nullopt;
  return CursorReport{*column, *row};
}

}  // namespace

int escape_delay_from(const char* escdelay) {
  constexpr int longest = 10000;
  if (escdelay == nullptr || *escdelay == '\0') return default_escape_delay_ms;
  int value = 0;
  const char* end = escdelay + std::strlen(escdelay);
  auto [stop, error] = std::from_chars(escdelay, end, value);
  if (error != std::errc{} || stop != end || value < 0 || value > longest) return default_escape_delay_ms;
  return value;
}

KeyDecoder::KeyDecoder(int escape_delay_ms, bool utf8)
    : escape_delay_ms_(escape_delay_ms < 0 ? 0 : escape_delay_ms), utf8_(utf8) {}

std::optional<int> KeyDecoder::next_code() {
  if (codes_.empty()) return std::nullopt;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::expect_cursor_report() { ++expected_cursor_reports_; }

std::optional<CursorReport> KeyDecoder::take_cursor_report() {
  if (cursor_reports_.empty()) return std::nullopt;
  CursorReport report = cursor_reports_.front();
  cursor_reports_.pop_front();
  return report;
}

void KeyDecoder::emit_special(int scan_code) {
  emit(0);
  emit(scan_code);
}

bool KeyDecoder::waiting_for_more() const {
  return state_ == State::escape || state_ == State::csi || state_ == State::csi_linux ||
         state_ == State::ss3 || state_ == State::mouse_report;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!waiting_for_more()) return std::nullopt;
  // Held at the clock's end rather than wrapping round.
  constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
  if (last_byte_ms_ > latest - escape_delay_ms_) return latest;
  return last_byte_ms_ + escape_delay_ms_;
}

bool KeyDecoder::delay_ran_out(std::int64_t now_ms) const {
  std::optional<std::int64_t> until = deadline();
  return until && now_ms >= *until;
}

// Nothing more came in time: a waiting Esc was a key of its own; an
// unfinished sequence is dropped whole rather than shown as stray
// characters.
void KeyDecoder::settle() {
  if (state_ == State::escape) emit(escape);
  back_to_ground();
}

void KeyDecoder::poll(std::int64_t now_ms) {
  if (delay_ran_out(now_ms)) settle();
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  // A byte that comes once the delay has run out does not belong to what
  // was waiting, the same as when a poll() at that moment came first. A
  // byte of the very moment of the last one came with it: with no delay at
  // all, that still tells a sequence from a lone Esc.
  if (now_ms != last_byte_ms_ && delay_ran_out(now_ms)) settle();
  switch (state_) {
    case State::ground: start_byte(byte, now_ms); break;
    case State::escape: escape_byte(byte, now_ms); break;
    case State::csi: csi_byte(byte, now_ms); break;
    case State::csi_linux: csi_linux_byte(byte, now_ms); break;
    case State::ss3: ss3_byte(byte, now_ms); break;
    case State::mouse_report: mouse_report_byte(byte, now_ms); break;
    case State::utf8: utf8_byte(byte, now_ms); break;
  }
}

void KeyDecoder::begin_sequence(State state, std::int64_t now_ms) {
  state_ = state;
  last_byte_ms_ = now_ms;
  parameters_.clear();
  parameters_overflowed_ = false;
}

void KeyDecoder::back_to_ground() {
  state_ = State::ground;
  parameters_.clear();
  parameters_overflowed_ = false;
  utf8_needed_ = 0;
  utf8_length_ = 0;
  alt_character_ = false;
}

void KeyDecoder::start_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (byte == escape) {
    begin_sequence(State::escape, now_ms);
  } else if (byte == delete_byte || byte == backspace) {
    emit(backspace);
  } else if (byte == 0) {
    emit_special(scan::ctrl_2);
  } else if (byte < 0x80 || !utf8_) {
    emit(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    begin_utf8(byte & 0x1Fu, 1, 0x80);
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    begin_utf8(byte & 0x0Fu, 2, 0x800);
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    begin_utf8(byte & 0x07u, 3, 0x10000);
  } else {
    // A byte that cannot start a UTF-8 character.
    emit(not_cp437);
  }
}

void KeyDecoder::begin_utf8(char32_t lead_bits, int continuation_bytes, char32_t minimum) {
  state_ = State::utf8;
  utf8_value_ = lead_bits;
  utf8_needed_ = continuation_bytes;
  utf8_length_ = 1;
  utf8_minimum_ = minimum;
}

void KeyDecoder::escape_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (byte == '[') {
    begin_sequence(State::csi, now_ms);
  } else if (byte == 'O') {
    begin_sequence(State::ss3, now_ms);
  } else if (std::optional<int> alt = alt_scan_code(byte)) {
    emit_special(*alt);
    back_to_ground();
  } else if (byte == escape) {
    // Esc pressed twice: the first one is a key, the second may start
    // anything.
    emit(escape);
    begin_sequence(State::escape, now_ms);
  } else if (is_control(byte)) {
    emit(escape);
    back_to_ground();
    start_byte(byte, now_ms);
  } else if (utf8_ && byte >= 0x80) {
    // Alt with a typed character: read the whole character, so that its
    // other bytes do not count as keys of their own, and give nothing for it.
    back_to_ground();
    start_byte(byte, now_ms);
    alt_character_ = state_ == State::utf8;
  } else {
    // Alt with a key the PC gives no code for.
    back_to_ground();
  }
}

void KeyDecoder::csi_byte(std::uint8_t byte, std::int64_t now_ms) {
  last_byte_ms_ = now_ms;
  if (byte == '[' && parameters_.empty()) {
    state_ = State::csi_linux;
  } else if (byte == '$') {
    // rxvt ends Shift+key sequences with '$', which is otherwise an
    // intermediate byte.
    finish_csi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (parameters_.size() < parameter_room) {
      parameters_ += static_cast<char>(byte);
    } else {
      parameters_overflowed_ = true;
    }
  } else if (byte == 'M' && parameters_.empty()) {
    begin_sequence(State::mouse_report, now_ms);
    mouse_bytes_left_ = x10_mouse_report_bytes;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_csi(byte);
  } else {
    // Not part of any sequence: the sequence so far is dropped, the byte
    // counts on its own.
    back_to_ground();
    start_byte(byte, now_ms);
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  std::string parameters = parameters_;
  bool overflowed = parameters_overflowed_;
  back_to_ground();
  if (overflowed || took_cursor_report(parameters, final_byte)) return;
  // Replies and reports ("?", ">", "<", "=") are not keys; SGR mouse
  // reports (ESC [ < ... M or m) are among them. The other reports a
  // program run from the menu may leave switched on, urxvt's mouse
  // (ESC [ b;x;y M) and focus (ESC [ I, ESC [ O), end in letters no key
  // uses, and go below like any unknown sequence.
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') return;
  std::optional<int> scan_code;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    if (std::optional<int> number = first_number(parameters)) scan_code = numbered_key_scan_code(*number);
  } else if (final_byte == 'Z') {
    scan_code = scan::shift_tab;
  } else {
    scan_code = lettered_key_scan_code(final_byte);
  }
  // rxvt's cursor keys with Shift (CSI a to d) give what they give without.
  if (scan_code) emit_special(modified_scan_code(*scan_code, modifiers_of(parameters, final_byte, false)));
}

bool KeyDecoder::took_cursor_report(const std::string& parameters, std::uint8_t final_byte) {
  if (final_byte != 'R' || expected_cursor_reports_ == 0) return false;
  std::optional<CursorReport> report = cursor_position(parameters);
  if (!report) return false;
  cursor_reports_.push_back(*report);
  --expected_cursor_reports_;
  return true;
}

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
void KeyDecoder::csi_linux_byte(std::uint8_t byte, std::int64_t now_ms) {
  back_to_ground();
  if (byte >= 'A' && byte <= 'E') {
    emit_special(scan::f1 + (byte - 'A'));
  } else if (is_control(byte) || byte >= 0x80) {
    start_byte(byte, now_ms);
  }
}

void KeyDecoder::ss3_byte(std::uint8_t byte, std::int64_t now_ms) {
  last_byte_ms_ = now_ms;
  if (is_digit(byte) || byte == ';') {
    if (parameters_.size() < parameter_room) parameters_ += static_cast<char>(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_ss3(byte);
  } else {
    back_to_ground();
    if (is_control(byte) || byte >= 0x80) start_byte(byte, now_ms);
  }
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  std::string parameters = parameters_;
  back_to_ground();
  if (std::optional<int> scan_code = lettered_key_scan_code(final_byte)) {
    // rxvt's cursor keys with Ctrl are SS3 a to d.
    unsigned modifiers = final_byte >= 'a' && final_byte <= 'd' ? modifier::ctrl
                                                                 : modifiers_of(parameters, final_byte, true);
    emit_special(modified_scan_code(*scan_code, modifiers));
  } else if (std::optional<int> character = keypad_character(final_byte)) {
    emit(*character);
  }
}

// The button, column and row bytes of an X10 mouse report: any byte values,
// never a key, never UTF-8.
void KeyDecoder::mouse_report_byte(std::uint8_t, std::int64_t now_ms) {
  last_byte_ms_ = now_ms;
  if (--mouse_bytes_left_ == 0) back_to_ground();
}

void KeyDecoder::utf8_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (!is_utf8_continuation(byte)) {
    // A broken character: each of its bytes is not UTF-8; the byte that
    // broke it begins afresh.
    emit_not_utf8(utf8_length_);
    back_to_ground();
    start_byte(byte, now_ms);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3Fu);
  ++utf8_length_;
  if (--utf8_needed_ > 0) return;
  char32_t character = utf8_value_;
  int length = utf8_length_;
  bool alt = alt_character_;
  bool well_formed = character >= utf8_minimum_ && character <= 0x10FFFF &&
                     !(character >= 0xD800 && character <= 0xDFFF);
  back_to_ground();
  if (!well_formed) {
    emit_not_utf8(length);
  } else if (!alt) {
    emit(unicode_to_cp437(character).value_or(not_cp437));
  }
}

void KeyDecoder::emit_not_utf8(int bytes) {
  for (int i = 0; i < bytes; ++i) emit(not_cp437);
}

}  // namespace zk
