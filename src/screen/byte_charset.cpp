#include "screen/byte_charset.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <map>
#include <string>

#include "screen/cp437.h"

namespace zk {

namespace {

// The character of a UTF-8 text that holds exactly one; 0 otherwise.
char32_t only_character(const char* utf8, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (length == 0) return 0;
  std::size_t expected = byte(0) < 0x80 ? 1 : byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC0 ? 2 : 0;
  if (expected != length) return 0;
  if (length == 1) return byte(0);
  char32_t character = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) character = (character << 6) | (byte(i) & 0x3Fu);
  return character;
}

// The character of each byte of `codeset`; nullopt where a byte starts a
// character of several bytes, or iconv does not know the set.
std::optional<std::array<char32_t, 256>> characters_of(const char* codeset) {
  // To UTF-8, which the C library converts without loading a module.
  iconv_t convert = ::iconv_open("UTF-8", codeset);
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<char32_t, 256> characters{};
  bool one_byte_each = true;
  for (int value = 0; value < 256 && one_byte_each; ++value) {
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);  // no state from the byte before
    char in = static_cast<char>(value);
    char out[8];
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    if (::iconv(convert, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      one_byte_each = errno != EINVAL;  // EINVAL: the byte begins a longer character
      continue;
    }
    characters[static_cast<std::size_t>(value)] = only_character(out, sizeof out - out_left);
  }
  ::iconv_close(convert);
  if (!one_byte_each) return std::nullopt;
  return characters;
}

}  // namespace

ByteCharset::ByteCharset(const std::array<char32_t, 256>& characters) {
  to_cp437_.fill(-1);
  from_cp437_.fill(-1);
  for (std::size_t value = 0; value < 256; ++value) {
    if (characters[value] == 0) continue;
    if (std::optional<std::uint8_t> glyph = unicode_to_cp437(characters[value])) to_cp437_[value] = *glyph;
  }
  // Each glyph as the character the PC shows for it (byte 1 is a face,
  // not a control), at the first byte of the set that stands for it.
  for (std::size_t glyph = 0; glyph < 256; ++glyph) {
    char32_t shown = cp437_to_unicode(static_cast<std::uint8_t>(glyph));
    for (std::size_t value = 0; value < 256; ++value) {
      if (characters[value] != shown) continue;
      from_cp437_[glyph] = static_cast<std::int16_t>(value);
      break;
    }
  }
}

std::optional<ByteCharset> byte_charset(const char* codeset) {
  if (codeset == nullptr || *codeset == '\0' || codeset_is_utf8(codeset)) return std::nullopt;
  std::optional<std::array<char32_t, 256>> characters = characters_of(codeset);
  if (!characters) return std::nullopt;
  bool beyond_ascii = false;
  for (std::size_t value = 0x80; value < 256; ++value) beyond_ascii = beyond_ascii || (*characters)[value] != 0;
  if (!beyond_ascii) return std::nullopt;
  return ByteCharset(*characters);
}

const ByteCharset* locale_byte_charset() {
  static std::map<std::string, std::optional<ByteCharset>> read;
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset == nullptr) return nullptr;
  auto [at, fresh] = read.try_emplace(codeset);
  if (fresh) at->second = byte_charset(codeset);
  return at->second ? &*at->second : nullptr;
}

}  // namespace zk
