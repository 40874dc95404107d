#pragma once
// Keys typed into the terminal as a DOS program receives them: the scan
// code and the character a PC keyboard with the US layout puts into the
// BIOS keyboard buffer, as int 16h AH=00h returns them.
//
// The terminal's keys come as the console's codes (a byte 1-255, or 0 and
// then a scan code for a key without a character), which already tell the
// function, cursor and Alt keys with their modifiers apart; what a byte
// alone does not say (which key gave a character) is taken from the US
// layout.

#include <cstdint>

namespace zk::dosbox {

struct BiosKey {
  std::uint8_t scan_code = 0;
  std::uint8_t character = 0;
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// Ctrl-] stays the user's: it ends the DOS program, so that a program that
// hangs, or reads the keyboard in a way of its own, can always be left.
inline constexpr int end_program_code = 0x1D;

// The key for a character code 1-255. Ctrl-H, Ctrl-I and Ctrl-M come from
// the terminal as Backspace, Tab and Enter do, and are given as those keys.
// A character of code page 437's upper half is one the PC types with Alt
// and the keypad: scan code 0.
BiosKey bios_key_of_character(std::uint8_t code);

// The key for the scan code that follows a 0: no character.
inline BiosKey bios_key_of_scan_code(std::uint8_t scan_code) { return BiosKey{scan_code, 0}; }

// The console's codes, one after the other, into keys for the program.
class ProgramKeys {
 public:
  enum class Kind {
    incomplete,   // the 0 before a scan code: the key's second code follows
    key,          // a key for the program
    end_program,  // Ctrl-]: the user ends the program
  };
  struct Typed {
    Kind kind = Kind::incomplete;
    BiosKey key;
  };

  Typed feed(int code);

 private:
  bool scan_code_next_ = false;
};

}  // namespace zk::dosbox
