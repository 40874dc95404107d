#pragma once
// A typed character's bytes as the code-page-437 code the PC would give
// for it. A character code page 437 has no code for, and each byte that
// is not UTF-8, becomes one invalid key: "?", which the menu takes for an
// invalid choice, as the console shows such characters in names.

#include <cstdint>
#include <optional>

namespace zk {

inline constexpr std::uint8_t invalid_key = '?';

// One UTF-8 character, read a byte at a time.
class Utf8Character {
 public:
  // Starts with `lead`, a byte from 0x80 up; false when no character
  // starts with it.
  bool start(std::uint8_t lead);
  // The next byte; false when it cannot continue the character, which is
  // then broken off, and the byte is not taken.
  bool add(std::uint8_t byte);
  bool complete() const { return needed_ == 0; }
  // The bytes read so far.
  int length() const { return length_; }
  // The complete character's code; "?" where code page 437 has none, and
  // nullopt where its bytes are not UTF-8 (an overlong form, a surrogate,
  // a value past U+10FFFF).
  std::optional<std::uint8_t> code() const;

 private:
  char32_t value_ = 0;
  int needed_ = 0;          // continuation bytes still to come
  int length_ = 0;
  char32_t minimum_ = 0;    // smallest value this length may encode
};

}  // namespace zk
