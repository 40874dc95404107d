#pragma once
// The character sets of one byte a character that 8-bit locales use
// (ISO-8859-1, ISO-8859-15, KOI8-R and the like), against code page 437.
// Typed text comes in and goes out to Linux programs in the locale's set;
// the menu keeps code page 437, as DOS does.

#include <array>
#include <cstdint>
#include <optional>

namespace zk {

class ByteCharset {
 public:
  // `characters`: the Unicode character each byte of the set stands for;
  // 0 where a byte is none.
  explicit ByteCharset(const std::array<char32_t, 256>& characters);

  // The code-page-437 byte of the character a byte of the set stands for;
  // nullopt where code page 437 has none, or the byte is no character.
  std::optional<std::uint8_t> to_cp437(std::uint8_t byte) const { return of(to_cp437_[byte]); }
  // The byte of the set for the glyph of a code-page-437 byte; nullopt
  // where the set lacks it.
  std::optional<std::uint8_t> from_cp437(std::uint8_t glyph) const { return of(from_cp437_[glyph]); }

 private:
  static std::optional<std::uint8_t> of(std::int16_t byte) {
    if (byte < 0) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
  }

  std::array<std::int16_t, 256> to_cp437_{};    // -1: none
  std::array<std::int16_t, 256> from_cp437_{};  // -1: none
};

// The set `codeset` names (as nl_langinfo(CODESET) and iconv name them),
// read through the C library's iconv, where it has one byte a character
// and characters from 0x80 up. nullopt for UTF-8, for plain ASCII, for
// sets of several bytes a character and for names iconv does not know.
std::optional<ByteCharset> byte_charset(const char* codeset);

// The locale's set (LC_CTYPE, as the program took it from the
// environment), where it is such a set; nullptr otherwise. Read once for
// each set the locale names.
const ByteCharset* locale_byte_charset();

}  // namespace zk
