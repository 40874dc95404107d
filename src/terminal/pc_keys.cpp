#include "terminal/pc_keys.h"

#include <array>

namespace zk {

namespace {

// Alt+letter gives the letter key's scan code: the keys' places on the
// keyboard, row by row, not the alphabet.
constexpr std::array<int, 26> letter_scan_codes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

// The PC's enhanced keyboard gives Alt with its punctuation keys a code
// too. Shift makes no difference under Alt: each character of a US
// keyboard's key gives that key's code, shifted digits those of the digits.
std::optional<int> alt_punctuation_scan_code(std::uint8_t byte) {
  switch (byte) {
    case '-': case '_': return 130;
    case '=': case '+': return 131;
    case '[': case '{': return 26;
    case ']': case '}': return 27;
    case ';': case ':': return 39;
    case '\'': case '"': return 40;
    case '`': case '~': return 41;
    case '\\': case '|': return 43;
    case ',': case '<': return 51;
    case '.': case '>': return 52;
    case '/': case '?': return 53;
    case '!': return scan::alt_1;
    case '@': return scan::alt_1 + 1;
    case '#': return scan::alt_1 + 2;
    case '$': return scan::alt_1 + 3;
    case '%': return scan::alt_1 + 4;
    case '^': return scan::alt_1 + 5;
    case '&': return scan::alt_1 + 6;
    case '*': return scan::alt_1 + 7;
    case '(': return scan::alt_1 + 8;
    case ')': return scan::alt_0;
    default: return std::nullopt;
  }
}

// F1 to F10 with Shift, Ctrl and Alt are 84, 94 and 104 onwards; F11 and
// F12 with them 135/136, 137/138 and 139/140.
constexpr int shift_f1 = 84;
constexpr int ctrl_f1 = 94;
constexpr int alt_f1 = 104;

// The cursor and editing keys with Ctrl and with Alt.
struct ModifiedKey {
  int plain;
  int ctrl;
  int alt;
};
constexpr std::array<ModifiedKey, 10> modified_cursor_keys = {{
    {scan::home, 119, 151}, {scan::up, 141, 152},       {scan::page_up, 132, 153},
    {scan::left, 115, 155}, {scan::right, 116, 157},    {scan::end, 117, 159},
    {scan::down, 145, 160}, {scan::page_down, 118, 161}, {scan::insert, 146, 162},
    {scan::del, 147, 163},
}};

bool is_letter(std::uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

std::optional<int> alt_scan_code(std::uint8_t byte) {
  if (is_letter(byte)) return letter_scan_codes[static_cast<std::size_t>((byte | 0x20) - 'a')];
  if (byte == '0') return scan::alt_0;
  if (is_digit(byte)) return scan::alt_1 + (byte - '1');
  return alt_punctuation_scan_code(byte);
}

int modified_scan_code(int scan_code, unsigned modifiers) {
  bool alt = (modifiers & (modifier::alt | modifier::meta)) != 0;
  bool ctrl = (modifiers & modifier::ctrl) != 0;
  bool shift = (modifiers & modifier::shift) != 0;
  if (scan_code >= scan::f1 && scan_code < scan::f1 + 10) {
    int index = scan_code - scan::f1;
    if (alt) return alt_f1 + index;
    if (ctrl) return ctrl_f1 + index;
    if (shift) return shift_f1 + index;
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
  }
  return scan_code;
}

// 1/4 are the VT220's Home/End, 7/8 rxvt's.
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

}  // namespace zk
