// 8-bit character sets against code page 437, as iconv reads them.

#include "screen/byte_charset.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "support/latin1_locale.h"

namespace zk {
namespace {

// Typed like the results of the conversions, so "has no counterpart" can be compared with
// EXPECT_EQ directly.
std::optional<std::uint8_t> none = std::nullopt;

TEST(ByteCharset, Latin1CharactersAreTheirCodePage437Codes) {
  std::optional<ByteCharset> latin1 = byte_charset("ISO-8859-1");
  // The optional is dereferenced from here on, so an unknown set has to end the test at once.
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ(latin1->to_cp437(0xFC), 0x81);  // ü
  EXPECT_EQ(latin1->to_cp437(0xE9), 0x82);  // é
  EXPECT_EQ(latin1->to_cp437(0xB0), 0xF8);  // °
  EXPECT_EQ(latin1->to_cp437('A'), 'A');
  EXPECT_EQ(latin1->to_cp437(0xA4), none) << "¤, which code page 437 lacks";
  EXPECT_EQ(latin1->to_cp437(0x85), none) << "a control character";
}

TEST(ByteCharset, Latin1HoldsTheGlyphsItHasAndNoOthers) {
  std::optional<ByteCharset> latin1 = byte_charset("ISO-8859-1");
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ(latin1->from_cp437(0x81), 0xFC);  // ü
  EXPECT_EQ(latin1->from_cp437(0x9C), 0xA3);  // £
  EXPECT_EQ(latin1->from_cp437(0x14), 0xB6);  // ¶, among the PC's control glyphs
  EXPECT_EQ(latin1->from_cp437(0xFF), 0xA0);  // the no-break space
  EXPECT_EQ(latin1->from_cp437(0xC9), none) << "╔";
  EXPECT_EQ(latin1->from_cp437(0x01), none) << "☺, not the control byte 1";
  // The same number means different characters in the two sets: 0xFC is ü in Latin-1, and ü is
  // 0x81 in code page 437.
  EXPECT_EQ(latin1->from_cp437(0xFC), none) << "ⁿ";
}

TEST(ByteCharset, EverySetHasItsOwnCharacters) {
  std::optional<ByteCharset> latin9 = byte_charset("ISO-8859-15");
  ASSERT_TRUE(latin9.has_value());
  // Latin-9 has € at the position of Latin-1's ¤; code page 437 lacks both.
  EXPECT_EQ(latin9->to_cp437(0xA4), none) << "€";
  EXPECT_EQ(latin9->from_cp437(0x9C), 0xA3);  // £
  std::optional<ByteCharset> koi8 = byte_charset("KOI8-R");
  ASSERT_TRUE(koi8.has_value());
  EXPECT_EQ(koi8->from_cp437(0xC9), 0xA5);  // ╔
  EXPECT_EQ(koi8->to_cp437(0xA5), 0xC9);
  EXPECT_EQ(koi8->from_cp437(0x81), none) << "ü";
}

TEST(ByteCharset, OnlySetsOfOneByteACharacterBeyondAscii) {
  // Refused for different reasons: UTF-8, EUC-JP and GB18030 use several bytes for a character,
  // ANSI_X3.4-1968 is plain ASCII with nothing above 127, and the last two name no set.
  for (const char* codeset : {"UTF-8", "utf8", "ANSI_X3.4-1968", "EUC-JP", "GB18030", "no such set", ""}) {
    EXPECT_FALSE(byte_charset(codeset).has_value()) << codeset;
  }
  EXPECT_FALSE(byte_charset(nullptr).has_value());
}

TEST(ByteCharset, ATableGivesTheSameAsIconv) {
  std::array<char32_t, 256> latin1{};
  // Latin-1 bytes equal their Unicode code points, so the table can be filled by counting. Entry 0
  // keeps the zero it was initialised with.
  for (std::size_t byte = 1; byte < 256; ++byte) latin1[byte] = static_cast<char32_t>(byte);
  ByteCharset table(latin1);
  std::optional<ByteCharset> read = byte_charset("ISO-8859-1");
  ASSERT_TRUE(read.has_value());
  for (int byte = 0; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(table.to_cp437(b), read->to_cp437(b)) << byte;
    EXPECT_EQ(table.from_cp437(b), read->from_cp437(b)) << byte;
  }
}

TEST(LocaleByteCharset, IsTheLocalesWhereItHasOne) {
  // Has to come before the Latin-1 locale below is set up, as it describes the state the tests
  // start in.
  EXPECT_EQ(locale_byte_charset(), nullptr) << "tests start in the C locale";
  testing::Latin1Locale latin1;
  if (!latin1.active()) GTEST_SKIP() << "no en_US.ISO-8859-1 locale could be made (Debian package locales)";
  const ByteCharset* charset = locale_byte_charset();
  // A null pointer means the locale has no such set, so it is ruled out before the call through
  // it.
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(charset->to_cp437(0xFC), 0x81);
}

}  // namespace
}  // namespace zk
