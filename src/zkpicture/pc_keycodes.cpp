#include "zkpicture/pc_keycodes.h"

namespace zk::zkpicture {

namespace {

// The Linux input layer numbers the keys of the PC's main block, its
// function keys and its keypad by their set 1 scan codes (Esc 1 to F10 68,
// the keypad to 83, F11 87 and F12 88).
constexpr std::uint8_t last_plain_key = 0x58;
constexpr std::uint8_t x_offset = 8;

struct ExtendedKey {
  std::uint8_t scan_code;
  std::uint8_t linux_key;
};

// The keys sent with E0h first: the grey cursor and editing keys, the
// right-hand Ctrl and Alt, the keypad's Enter and slash, the Windows keys.
constexpr ExtendedKey extended_keys[] = {
    {0x1C, 96},  {0x1D, 97},  {0x35, 98},  {0x38, 100}, {0x47, 102}, {0x48, 103}, {0x49, 104},
    {0x4B, 105}, {0x4D, 106}, {0x4F, 107}, {0x50, 108}, {0x51, 109}, {0x52, 110}, {0x53, 111},
    {0x5B, 125}, {0x5C, 126}, {0x5D, 127},
};

}  // namespace

std::optional<std::uint8_t> x_keycode_of(std::uint8_t scan_code, bool extended) {
  if (!extended) {
    if (scan_code == 0 || scan_code > last_plain_key || scan_code == 0x54 || scan_code == 0x55) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(scan_code + x_offset);
  }
  for (const ExtendedKey& key : extended_keys) {
    if (key.scan_code == scan_code) return static_cast<std::uint8_t>(key.linux_key + x_offset);
  }
  return std::nullopt;
}

}  // namespace zk::zkpicture
