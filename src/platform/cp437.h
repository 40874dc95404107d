#pragma once
// Code page 437, the PC's character set, against Unicode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// The Unicode character shown for a code-page-437 byte. Byte 0 shows as a
// blank, as on the PC's screen.
char32_t cp437_to_unicode(std::uint8_t byte);
std::string cp437_to_utf8(std::uint8_t byte);
// The byte for a typed Unicode character, when code page 437 has one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);
// A plain-ASCII stand-in for terminals that cannot show the glyph: box
// drawing becomes + - | and the like, everything else a printable ASCII.
char cp437_to_ascii(std::uint8_t byte);

void append_utf8(std::string& out, char32_t character);

// UTF-8 text (a Linux file name, say) as the console shows it: each
// character as its code-page-437 byte, "?" for one that has none, for a
// control character, and for bytes that are not UTF-8.
std::string utf8_to_cp437(std::string_view text);

}  // namespace zk
