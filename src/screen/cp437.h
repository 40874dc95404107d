#pragma once
// Code page 437, the PC's character set, against Unicode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

class ByteCharset;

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
// character as its code-page-437 byte, "?" for one that has none and for a
// control character. Bytes that are not UTF-8 (a stray continuation byte, a
// character cut short, an overlong form, an encoded surrogate) give one "?"
// each.
std::string utf8_to_cp437(std::string_view text);

// ---- Text between the menu and Linux -----------------------------------------

// Whether the locale's character set (LC_CTYPE, as the program took it from
// the environment) is UTF-8.
bool locale_is_utf8();
// Whether the environment names a UTF-8 locale (LC_ALL, LC_CTYPE or LANG,
// the first that is set): "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro".
// Where it does, the program needs nothing of the C library's locale.
bool environment_locale_is_utf8();
// From now on the locale's character set is UTF-8, the C library's locale
// not loaded (the terminal's start, where the environment names UTF-8).
void take_locale_as_utf8();
bool locale_name_is_utf8(std::string_view name);

// Whether a character set's name (nl_langinfo(CODESET)) says UTF-8, however
// it is spelt: "UTF-8", "utf8".
bool codeset_is_utf8(std::string_view codeset);

// Code-page-437 text (typed, or stored in zkmenu.cfg) as a Linux program
// wants it: in the locale's character set. In a UTF-8 locale each byte from
// 127 up becomes the UTF-8 of its glyph, so "\x81" (ü) reaches the program
// as c3 bc and 127 as "⌂"; the bytes below 127 are ASCII, and a control byte
// (a tab typed into a name, say) stays itself, not its glyph. In an 8-bit
// locale (byte_charset.h) each byte from 128 up becomes its glyph's byte in
// the locale's set, "\x81" fc in ISO-8859-1, and "?" where the set has no
// such character. In any other locale (plain C) the text is passed as it
// stands: the terminal's bytes came in as they are there, nothing told what
// they are.
std::string cp437_to_locale(std::string_view text);

// A Linux name (a path, a file name) as the console shows it: in an 8-bit
// locale each byte from 128 up as its character's code-page-437 byte, as
// utf8_to_cp437 does for UTF-8 elsewhere; "?" for a character code page
// 437 lacks and for a control character, which the console would act on.
std::string locale_name_to_cp437(std::string_view name);

// Reads text in the locale's character set a byte at a time, as redirected
// input comes, giving the code-page-437 bytes the menu keeps. In a UTF-8
// locale a character comes out once it is complete: as its byte, or "?"
// when code page 437 has none; ASCII bytes, control bytes among them, come
// out as they are; a byte that is not UTF-8 comes out as one "?". In an
// 8-bit locale (`charset`) a byte from 128 up comes out as its character's
// byte, or "?" when code page 437 has none. In any other locale every byte
// comes out as it is.
class LocaleTextReader {
 public:
  LocaleTextReader();
  explicit LocaleTextReader(bool utf8, const ByteCharset* charset = nullptr) : utf8_(utf8), charset_(charset) {}

  // The bytes that `byte` completes; nothing while a character is unfinished.
  std::string feed(std::uint8_t byte);
  // The text ends: an unfinished character gives one "?" per byte.
  std::string finish();

 private:
  bool utf8_;
  const ByteCharset* charset_;
  std::string pending_;  // the start of a character not yet complete
};

}  // namespace zk
