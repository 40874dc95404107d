#include "dosbox/bios_keys.h"

#include "dos/pc_keyboard.h"

namespace zk::dosbox {

namespace {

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
    default: return letter_key(static_cast<char>('a' + code - 1));
  }
}

}  // namespace

BiosKey bios_key_of_character(std::uint8_t code) {
  if (code == 0) return BiosKey{};
  if (code < 0x20) return BiosKey{control_scan_code(code), code};
  // Ctrl-Backspace.
  if (code == delete_character) return BiosKey{0x0E, code};
  if (code < delete_character) return BiosKey{us_key_of(code), code};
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
