/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the text
 * conversions built on it. Single bytes come first, by distinctness over the range and then by
 * known glyphs; whole UTF-8 strings and the ASCII replacements for frame characters follow. The
 * tests share no state and need no order.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zk {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Byte 0 gives a space, as byte 32 does, so counting starts at 1: 255 insertions that must all
  // differ.
  for (int byte = 1; byte < 256; ++byte) seen.insert(cp437_to_unicode(static_cast<std::uint8_t>(byte)));
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(cp437_to_unicode(0), U' ');
}

TEST(Cp437, KnownGlyphs) {
  struct Case { std::uint8_t byte; const char* utf8; };
  for (Case c : {Case{201, "╔"}, {205, "═"}, {187, "╗"}, {186, "║"}, {200, "╚"}, {188, "╝"},
                 Case{130, "é"}, {1, "☺"}, {9, "○"}, {127, "⌂"}, {225, "ß"}, {255, "\u00A0"},
                 Case{'A', "A"}}) {
    EXPECT_EQ(cp437_to_utf8(c.byte), c.utf8) << int(c.byte);
  }
}

TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  // 0x7F belongs here because its glyph is the house, not the DEL control character.
  for (int byte = 0x7F; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(b)), b) << byte;
  }
  EXPECT_EQ(unicode_to_cp437(U'a'), 'a');
  // A character without a code gives an empty result, not a "?" byte.
  EXPECT_EQ(unicode_to_cp437(U'€'), std::nullopt);
}

TEST(Cp437, LinuxTextShowsInTheConsolesCharacters) {
  struct Case { std::string utf8; std::string shown; };
  for (const Case& c : {Case{"/home/anna/games", "/home/anna/games"},
                        Case{"/Spiele/Zandorik-\xC3\xA9t\xC3\xA9", "/Spiele/Zandorik-\x82t\x82"},
                        Case{"/tmp/\xE2\x82\xAC", "/tmp/?"},            // no such glyph
                        Case{"/tmp/\x1b[31m\n", "/tmp/?[31m?"},         // control bytes
                        Case{"/tmp/\xC3", "/tmp/?"},                    // cut short
                        Case{"/tmp/\xC0\xAF", "/tmp/??"},               // overlong
                        Case{"/tmp/\xFF\xFE", "/tmp/??"}}) {
    // A valid character without a glyph costs one "?" however many bytes it has (E2 82 AC), while
    // C0 AF costs one per byte.
    EXPECT_EQ(utf8_to_cp437(c.utf8), c.shown) << c.utf8;
  }
}

TEST(Cp437, BoxDrawingHasAnAsciiStandIn) {
  for (int code : {201, 205, 187, 186, 200, 188}) {
    auto frame = static_cast<std::uint8_t>(code);
    char ascii = cp437_to_ascii(frame);
    EXPECT_NE(ascii, ' ');
    EXPECT_NE(ascii, '?');
  }
  EXPECT_EQ(cp437_to_ascii('x'), 'x');
}

}  // namespace
}  // namespace zk
