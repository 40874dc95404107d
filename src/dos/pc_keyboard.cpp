#include "dos/pc_keyboard.h"

#include <array>
#include <cstddef>

namespace zk {

namespace {

constexpr std::uint8_t first_printable = 0x20;
constexpr std::uint8_t delete_character = 0x7F;

// The scan code of each letter key, A to Z: the keys' places on the
// keyboard, row by row, not the alphabet.
constexpr std::array<std::uint8_t, 26> letter_scan_codes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A to M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N to Z
};

// The printable ASCII characters: the key that types each, with Shift or
// without.
constexpr std::array<std::uint8_t, delete_character - first_printable> printable_scan_codes = [] {
  std::array<std::uint8_t, delete_character - first_printable> codes{};
  auto set = [&codes](char character, std::uint8_t scan_code) {
    codes[static_cast<std::size_t>(character - first_printable)] = scan_code;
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

}  // namespace

std::uint8_t us_key_of(std::uint8_t character) {
  if (character < first_printable || character >= delete_character) return 0;
  return printable_scan_codes[static_cast<std::size_t>(character - first_printable)];
}

}  // namespace zk
