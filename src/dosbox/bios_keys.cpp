#include "dosbox/bios_keys.h"

#include <array>

namespace zk::dosbox {

namespace {

// The scan code of each letter key, A to Z: the keys' places on the
// keyboard, row by row.
constexpr std::array<std::uint8_t, 26> letter_scan_codes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A to M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N to Z
};

// The printable ASCII characters 20h to 7Eh: the key that types each, with
// Shift or without, on the US layout.
constexpr std::array<std::uint8_t, 0x7F - 0x20> printable_scan_codes = [] {
  std::array<std::uint8_t, 0x7F - 0x20> codes{};
  auto set = [&codes](char character, std::uint8_t scan_code) {
    codes[static_cast<std::size_t>(character - 0x20)] = scan_code;
  };
  const char* digit_row = "1234567890";
  const char* shifted_digit_row = "!@#$%^&*()";
  for (std::uint8_t i = 0; i < 10; ++i) {
    set(digit_row[i], static_cast<std::uint8_t>(0x02 + i));
    set(shifted_digit_row[i], static_cast<std::uint8_t>(0x02 + i));
  }
  for (std::size_t i = 0; i < letter_scan_codes.size(); ++i) {
    set(static_cast<char>('a' + i), letter_scan_codes[i]);
    set(static_cast<char>('A' + i), letter_scan_codes[i]);
  }
  struct Punctuation {
    char plain;
    char shifted;
    std::uint8_t scan_code;
  };
  constexpr Punctuation punctuation[] = {
      {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'[', '{', 0x1A}, {']', '}', 0x1B},
      {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B},
      {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},
  };
  for (const Punctuation& key : punctuation) {
    set(key.plain, key.scan_code);
    set(key.shifted, key.scan_code);
  }
  set(' ', 0x39);
  return codes;
}();

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t enter = 0x0D;
constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t delete_character = 0x7F;

// Ctrl with a key that types a control character: Ctrl-A to Ctrl-Z, and
// the few others the PC gives one for.
std::uint8_t control_scan_code(std::uint8_t code) {
  switch (code) {
    case backspace: return 0x0E;
    case tab: return 0x0F;
    case enter: return 0x1C;
    case escape: return 0x01;
    case 0x1C: return 0x2B;  // Ctrl-backslash
    case 0x1D: return 0x1B;  // Ctrl-]
    case 0x1E: return 0x07;  // Ctrl-^ (Ctrl-6)
    case 0x1F: return 0x0C;  // Ctrl-_ (Ctrl--)
    default: return letter_scan_codes[static_cast<std::size_t>(code - 1)];
  }
}

}  // namespace

BiosKey bios_key_of_character(std::uint8_t code) {
  if (code == 0) return BiosKey{};
  if (code < 0x20) return BiosKey{control_scan_code(code), code};
  // Ctrl-Backspace.
  if (code == delete_character) return BiosKey{0x0E, code};
  if (code < delete_character) return BiosKey{printable_scan_codes[static_cast<std::size_t>(code - 0x20)], code};
  return BiosKey{0, code};
}

ProgramKeys::Typed ProgramKeys::feed(int code) {
  auto byte = static_cast<std::uint8_t>(code & 0xFF);
  if (scan_code_next_) {
    scan_code_next_ = false;
    return Typed{Kind::key, bios_key_of_scan_code(byte)};
  }
  if (byte == 0) {
    scan_code_next_ = true;
    return Typed{};
  }
  if (byte == end_program_code) return Typed{Kind::end_program, {}};
  return Typed{Kind::key, bios_key_of_character(byte)};
}

}  // namespace zk::dosbox
