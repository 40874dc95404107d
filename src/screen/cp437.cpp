/*
 * Converts text between code page 437, Unicode and the character set of the user's locale, one
 * 256-entry table giving the character of each byte. Text leaving for Linux is looked up there and
 * encoded as UTF-8, while text coming in is decoded strictly and searched for in the same table.
 * An 8-bit locale goes through its ByteCharset instead, and a locale with neither passes typed and
 * outgoing bytes unchanged. The answer to which locale applies depends on a flag that overrides
 * the C library, so take_locale_as_utf8 has to run before conversions that rely on it.
 */
#include "screen/cp437.h"

#include "screen/byte_charset.h"

#include <langinfo.h>

#include <array>
#include <cctype>
#include <cstdlib>

namespace zk {

namespace {
// Unicode for each byte, 0x00 to 0xFF, as the PC's screen shows them.
constexpr std::array<char32_t, 256> unicode_of_byte = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) { return unicode_of_byte[byte]; }

// Takes the code point as given, without refusing surrogates or values above 0x10FFFF. The lead
// byte holds the top bits and each later byte six more: 0x263A gives 0xE0 | 2, 0x80 | 0x18 and
// 0x80 | 0x3A, which is e2 98 ba.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437_to_utf8(std::uint8_t byte) {
  std::string out;
  append_utf8(out, cp437_to_unicode(byte));
  return out;
}

// ASCII maps to itself, control codes included, so callers that must not pass controls on filter
// them themselves. U+007F has no byte, because 0x7F is the house glyph U+2302 here; the scan
// therefore starts at 0x7F. U+00FC is found at 0x81, while U+263A, which sits only at byte 1,
// gives nullopt.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
  if (character < 0x80 && character != 0x7F) return static_cast<std::uint8_t>(character);
  // Typed characters are rare; a scan of the table is quick enough. Control
  // glyphs (1-31) are not typed as themselves, so they are left out.
  for (int byte = 0x7F; byte < 256; ++byte) {
    if (unicode_of_byte[static_cast<std::size_t>(byte)] == character) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

namespace {

// The character that starts at `text[at]` and how many bytes it takes;
// nullopt for a byte that does not start a well-formed UTF-8 character.
struct Decoded {
  char32_t character;
  std::size_t length;
};

// `at` must lie inside `text`: the lead byte is read before any length check.
std::optional<Decoded> decode_utf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // The length check comes before the loop, so a character cut short at the end of the text is
  // refused without reading past it.
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
  // The shift leaves just the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For c3 bc, 0xC3 & 0x1F is 3, and (3 << 6) | 0x3C is 0xFC, the ü.
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length: the smallest character that needs that many bytes. c0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < shortest[length] || character > 0x10FFFF || surrogate) return std::nullopt;
  return Decoded{character, length};
}

// How many bytes the character that `lead` starts takes; 0 for a byte
// that starts none.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string utf8_to_cp437(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::optional<Decoded> decoded = decode_utf8(text, at);
    if (!decoded) {
      shown += '?';
      ++at;
      continue;
    }
    // unicode_to_cp437 would return a control character as itself, and the console would act on
    // it, so those are turned away first.
    std::optional<std::uint8_t> byte =
        decoded->character < 0x20 ? std::nullopt : unicode_to_cp437(decoded->character);
    shown += byte ? static_cast<char>(*byte) : '?';
    at += decoded->length;
  }
  return shown;
}

// Compares letters and digits only, in lower case: "UTF-8" becomes "utf8", "UTF-16" becomes
// "utf16" and fails. The casts to unsigned char matter because the ctype functions are undefined
// for negative values.
bool codeset_is_utf8(std::string_view codeset) {
  std::string letters;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return letters == "utf8";
}

// A name without a dot, such as "en_US", counts as not UTF-8. In "de_DE.UTF-8@euro" the part after
// the dot is cut at the "@"; without one, find gives npos and substr keeps the whole rest.
bool locale_name_is_utf8(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  return codeset_is_utf8(codeset.substr(0, codeset.find('@')));
}

// LC_ALL, else LC_CTYPE, else LANG, as the C library takes them; an
// empty one counts as unset.
bool environment_locale_is_utf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable with a value decides, even against UTF-8: LC_ALL=C with LANG=en_US.UTF-8
    // gives false.
    if (value != nullptr && *value != '\0') return locale_name_is_utf8(value);
  }
  return false;
}

namespace {

// Shared by the whole process and only ever set, so the choice holds until the program ends.
bool taken_as_utf8 = false;

}  // namespace

void take_locale_as_utf8() { taken_as_utf8 = true; }

bool locale_is_utf8() {
  // Must come before nl_langinfo: with no locale loaded the C library is still in its "C" locale
  // and would not report UTF-8.
  if (taken_as_utf8) return true;
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && codeset_is_utf8(codeset);
}

namespace {

// In an 8-bit locale each byte from 128 up becomes its glyph in the
// locale's set, "?" where the set lacks it.
std::string cp437_to_byte_charset(std::string_view text, const ByteCharset& charset) {
  std::string converted(text);
  for (char& byte : converted) {
    auto code = static_cast<std::uint8_t>(byte);
    if (code >= 0x80) byte = static_cast<char>(charset.from_cp437(code).value_or('?'));
  }
  return converted;
}

}  // namespace

std::string cp437_to_locale(std::string_view text) {
  if (!locale_is_utf8()) {
    const ByteCharset* charset = locale_byte_charset();
    return charset != nullptr ? cp437_to_byte_charset(text, *charset) : std::string(text);
  }
  std::string converted;
  converted.reserve(text.size());
  for (char byte : text) {
    auto code = static_cast<std::uint8_t>(byte);
    // The limit is 0x7F, not 0x80, so that 127 leaves as its glyph, e2 8c 82. unicode_to_cp437
    // makes the same exception on the way back.
    if (code < 0x7F) {
      converted += byte;
    } else {
      append_utf8(converted, cp437_to_unicode(code));
    }
  }
  return converted;
}

std::string locale_name_to_cp437(std::string_view name) {
  const ByteCharset* charset = locale_is_utf8() ? nullptr : locale_byte_charset();
  // Also reached in a locale that is neither UTF-8 nor a known 8-bit set, where names are still
  // read as UTF-8.
  if (charset == nullptr) return utf8_to_cp437(name);
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    auto byte = static_cast<std::uint8_t>(c);
    std::optional<std::uint8_t> glyph = byte >= 0x80 ? charset->to_cp437(byte) : std::optional<std::uint8_t>(byte);
    shown += glyph && *glyph >= 0x20 && *glyph != 0x7F ? static_cast<char>(*glyph) : '?';
  }
  return shown;
}

// A character is taken once all its bytes are in; a byte that cannot belong
// to it shows at once that the bytes before are no character, and each of
// them is then one "?" (the byte itself may start the next one).
std::string LocaleTextReader::feed(std::uint8_t byte) {
  // Without UTF-8 each byte gives exactly one byte and nothing is kept, so finish has nothing to
  // add.
  if (!utf8_) {
    if (byte < 0x80 || charset_ == nullptr) return std::string(1, static_cast<char>(byte));
    return std::string(1, static_cast<char>(charset_->to_cp437(byte).value_or('?')));
  }
  std::string out;
  pending_ += static_cast<char>(byte);
  // One byte can settle several. After e2 98, the byte 41 breaks the sequence: e2 gives "?", then
  // 98 stands first and gives "?", then 41 comes out as "A".
  while (!pending_.empty()) {
    auto lead = static_cast<unsigned char>(pending_[0]);
    std::size_t length = utf8_length(lead);
    bool broken = length == 0;
    for (std::size_t i = 1; !broken && i < pending_.size() && i < length; ++i) {
      broken = !is_continuation(static_cast<unsigned char>(pending_[i]));
    }
    if (!broken && pending_.size() < length) break;  // more to come
    // Bytes of the right shape can still be refused here: e0 80 80 is overlong, so its first byte
    // gives "?" and the two left over follow as one each.
    std::optional<Decoded> decoded = broken ? std::nullopt : decode_utf8(pending_, 0);
    if (!decoded) {
      out += '?';
      pending_.erase(0, 1);
      continue;
    }
    // ASCII skips unicode_to_cp437, which has no byte for U+007F; a typed 127 thus stays 127
    // instead of becoming "?".
    std::optional<std::uint8_t> code =
        decoded->character < 0x80 ? static_cast<std::uint8_t>(decoded->character)
                                  : unicode_to_cp437(decoded->character);
    out += code ? static_cast<char>(*code) : '?';
    pending_.erase(0, decoded->length);
  }
  return out;
}

// The locale is looked up once, at construction, and later changes do not reach this reader. The
// charset is borrowed from locale_byte_charset's static map, whose entries stay where they are.
LocaleTextReader::LocaleTextReader()
    : LocaleTextReader(locale_is_utf8(), locale_is_utf8() ? nullptr : locale_byte_charset()) {}

std::string LocaleTextReader::finish() {
  // At most three bytes can be waiting, as feed holds back only an incomplete character. Clearing
  // them leaves the reader ready for another text.
  std::string out(pending_.size(), '?');
  pending_.clear();
  return out;
}

// Returns one character for each byte, so columns keep their places. Glyphs without a likeness,
// such as accented letters and 0x7F, fall through to "?", while 0x00 and 0xFF are blank on the
// screen and give a space.
char cp437_to_ascii(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  switch (byte) {
    case 0xC4: case 0xCD: return '-';                        // horizontal lines
    case 0xB3: case 0xBA: return '|';                        // vertical lines
    case 0xDA: case 0xBF: case 0xC0: case 0xD9:              // single corners
    case 0xC9: case 0xBB: case 0xC8: case 0xBC:              // double corners
    case 0xD5: case 0xB8: case 0xD4: case 0xBE:
    case 0xD6: case 0xB7: case 0xD3: case 0xBD:
    case 0xC3: case 0xB4: case 0xC2: case 0xC1: case 0xC5:  // tees and crosses
    case 0xCC: case 0xB9: case 0xCB: case 0xCA: case 0xCE:
    case 0xC6: case 0xC7: case 0xB5: case 0xB6: case 0xD1: case 0xD2:
    case 0xCF: case 0xD0: case 0xD7: case 0xD8: return '+';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD:
    case 0xDE: case 0xDF: case 0xFE: return '#';
    case 0x10: case 0x1A: return '>';                        // arrows
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0x00: case 0xFF: return ' ';
    default: return '?';
  }
}

}  // namespace zk
