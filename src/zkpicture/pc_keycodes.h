#pragma once
// The X keycode of each PC key, as the private X server's keyboard (XKB's
// evdev keycodes: the Linux input layer's key number plus 8) has it.
// DOSBox's SDL reads a key's X keycode and keysym back into the same PC
// scan code, so a DOS program sees the key zkmenu names.

#include <cstdint>
#include <optional>

namespace zk::zkpicture {

// nullopt for a scan code no key of the PC's keyboard has.
std::optional<std::uint8_t> x_keycode_of(std::uint8_t scan_code, bool extended);

}  // namespace zk::zkpicture
