#pragma once
// The PC keyboard with the US layout, as the menu's key codes and a DOS
// program's BIOS keys both need it: which key types each character.

#include <cstdint>

namespace zk {

// The scan code of the key that types `character` (20h to 7Eh), with Shift
// or without; 0 for a byte no key types alone (a control character, DEL,
// code page 437's upper half).
std::uint8_t us_key_of(std::uint8_t character);

// The scan code of letter key `letter` ('a' to 'z', either case).
inline std::uint8_t letter_key(char letter) { return us_key_of(static_cast<std::uint8_t>(letter)); }

}  // namespace zk
