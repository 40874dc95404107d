#pragma once
// A key for the program (bios_keys.h) as the PC's keyboard makes it: the
// presses and releases of the keys a person holds and lets go to type it,
// Shift, Ctrl and Alt around the key itself. A DOS program with its own
// keyboard handler (int 9, port 60h) then sees what a PC keyboard sends,
// and the BIOS makes the same key of it for int 16h.

#include <vector>

#include "dosbox/bios_keys.h"
#include "xserver/picture_messages.h"

namespace zk::dosbox {

using xserver::KeyEvent;

// The PC keyboard's keys for the modifiers (set 1 scan codes).
namespace physical {
inline constexpr std::uint8_t ctrl = 0x1D;
inline constexpr std::uint8_t left_shift = 0x2A;
inline constexpr std::uint8_t alt = 0x38;
}  // namespace physical

// The presses and releases that type `key`: modifiers pressed first and
// released last. A character of code page 437's upper half (scan code 0)
// is typed as on the PC, with Alt held and its number on the keypad.
// Empty for a key no keyboard makes.
std::vector<KeyEvent> strokes_of(const BiosKey& key);

}  // namespace zk::dosbox
