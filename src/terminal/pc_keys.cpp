#include "terminal/pc_keys.h"

#include <array>

#include "dos/pc_keyboard.h"

namespace zk {

namespace {

// Alt with a key of the top row (the digits, "-" and "=") gives a code of
// its own, 120 onwards; Alt with any other key that types a character
// gives that key's scan code. Shift makes no difference under Alt.
constexpr std::uint8_t top_row_first = 0x02;  // the "1" key
constexpr std::uint8_t top_row_last = 0x0D;   // the "=" key
constexpr int alt_top_row_offset = scan::alt_1 - top_row_first;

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

}  // namespace

std::optional<int> alt_scan_code(std::uint8_t byte) {
  // Alt+Space types its space: a character, no code of its own.
  std::uint8_t key = byte == ' ' ? 0 : us_key_of(byte);
  if (key == 0) return std::nullopt;
  if (key >= top_row_first && key <= top_row_last) return key + alt_top_row_offset;
  return key;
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
