/*
 * Checks the conversions between code page 437, Unicode and the locale's character set, in both
 * directions. The first tests fix the glyph table itself; the later ones run text through the
 * locale, once as UTF-8, once as Latin-1 and once in the C locale the tests start in.
 * LocaleTextReader takes typed bytes one at a time, so its tests feed byte by byte and call
 * finish() for what is left. Many of the tests are round trips, where a byte must return as
 * itself.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <utility>

#include "support/case_names.h"
#include "support/latin1_locale.h"
#include "support/scoped_environment.h"
#include "support/utf8_locale.h"

namespace zk {
namespace {

// Byte 0 is left out of the count because it shows as a space, which byte 32 has already; with it
// 256 bytes would still give 255 glyphs.
TEST(Cp437, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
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

// Covers the house glyph at 0x7F and the whole upper half, with 'a' standing for ASCII. A
// character without a code gives no value at all rather than a replacement byte.
TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 0x7F; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(b)), b) << byte;
  }
  EXPECT_EQ(unicode_to_cp437(U'a'), 'a');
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
                        Case{"/tmp/\xFF\xFE", "/tmp/??"},
                        // Not UTF-8 at all: one "?" per byte.
                        Case{"/tmp/\xED\xA0\x80", "/tmp/???"},       // encoded surrogate
                        Case{"/tmp/\xED\xBF\xBFx", "/tmp/???x"},     // the last surrogate
                        Case{"/tmp/\xED\x9F\xBF", "/tmp/?"},         // just below: a character
                        Case{"/tmp/\xF4\x90\x80\x80", "/tmp/????"}}) {  // past U+10FFFF
    EXPECT_EQ(utf8_to_cp437(c.utf8), c.shown) << c.utf8;
  }
}

// ---- Text handed to Linux ---------------------------------------------------------

struct LocaleCase {
  const char* name;
  std::string cp437;
  std::string utf8;
  // GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
  friend void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }
};

class Cp437ToUtf8Locale : public ::testing::TestWithParam<LocaleCase> {};

// The locale is asserted before the conversion, since in any other locale the same input gives
// other bytes and the failure would mislead.
TEST_P(Cp437ToUtf8Locale, GivesEachGlyphInUtf8) {
  testing::Utf8Locale utf8;
  ASSERT_TRUE(utf8.active());
  ASSERT_TRUE(locale_is_utf8());
  EXPECT_EQ(cp437_to_locale(GetParam().cp437), GetParam().utf8);
}

// Bytes from 0x7F up become UTF-8: 0x7F is U+2302, sent as E2 8C 82. Control bytes pass unchanged,
// though byte 1 has a glyph on the screen, so a tab stays a tab for the program that gets the
// text.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp437ToUtf8Locale,
    ::testing::Values(
        LocaleCase{"AsciiAsItIs", "-li -n -fC:\\ZANDORIK\\ZANSTATS ", "-li -n -fC:\\ZANDORIK\\ZANSTATS "},
        LocaleCase{"Umlaut", "/home/j\x81rgen/stats", "/home/j\xC3\xBCrgen/stats"},
        LocaleCase{"HouseGlyph", "\x7f", "\xE2\x8C\x82"},
        LocaleCase{"BoxAndGreek", "\xC9\xE0", "\xE2\x95\x94\xCE\xB1"},
        LocaleCase{"NonBreakingSpace", "\xFF", "\xC2\xA0"},
        LocaleCase{"ControlBytesStayThemselves", "a\tb\x01", "a\tb\x01"},
        LocaleCase{"Empty", "", ""}),
    zk::testing::by_name<LocaleCase>);

TEST(Cp437ToLocale, EveryByteComesBackThroughTheKeyboardsMapping) {
  testing::Utf8Locale utf8;
  ASSERT_TRUE(utf8.active());
  for (int byte = 0x20; byte < 256; ++byte) {
    std::string text(1, static_cast<char>(byte));
    // A new reader for each byte, so an unfinished sequence can't spill into the next round. Such
    // a sequence would come out of finish() and break the comparison.
    LocaleTextReader reader(true);
    std::string back;
    for (char c : cp437_to_locale(text)) back += reader.feed(static_cast<std::uint8_t>(c));
    back += reader.finish();
    EXPECT_EQ(back, text) << byte;
  }
}

// There the terminal's bytes come in undecoded: they are the locale's own.
TEST(Cp437ToLocale, OtherLocalesGetTheTextAsItStands) {
  ASSERT_FALSE(locale_is_utf8());  // tests start in the C locale
  EXPECT_EQ(cp437_to_locale("/home/j\x81rgen/\x7f\xFF"), "/home/j\x81rgen/\x7f\xFF");
  LocaleTextReader reader(false);
  // 0xC3 would open a two-byte character in UTF-8; here it has to come out at once, with nothing
  // held back for finish().
  EXPECT_EQ(reader.feed(0xC3), "\xC3");
  EXPECT_EQ(reader.finish(), "");
}

// In an 8-bit locale the menu keeps what was typed in code page 437, as in
// any other, and a Linux program gets it back in the locale's set.
TEST(Cp437ToLocale, AnEightBitLocaleGetsEachGlyphInItsSet) {
  // The locale may not exist on the machine, so its absence skips the test instead of failing it.
  testing::Latin1Locale latin1;
  if (!latin1.active()) GTEST_SKIP() << "no en_US.ISO-8859-1 locale could be made (Debian package locales)";
  EXPECT_EQ(cp437_to_locale("/home/j\x81rgen/\xE9t\xE9 -x\t"), "/home/j\xFCrgen/?t? -x\t") << "ü, and Θ, which Latin-1 lacks";
  LocaleTextReader reader;
  std::string read;
  for (char c : std::string("j\xFCrgen \xA4\x7F")) read += reader.feed(static_cast<std::uint8_t>(c));
  EXPECT_EQ(read, "j\x81rgen ?\x7F") << "¤ has no code";
  // Starts at 0xA0, above Latin-1's control codes. The range leaves out '?' itself, so a "?" from
  // the reader can only mean that code page 437 lacks the character, and there is no way back to
  // test.
  for (int byte = 0xA0; byte < 256; ++byte) {
    std::string typed(1, static_cast<char>(byte));
    std::string kept = LocaleTextReader().feed(static_cast<std::uint8_t>(byte));
    if (kept != "?") {
      EXPECT_EQ(cp437_to_locale(kept), typed) << byte;
    }
  }
}

// A path shown on the screen: the locale's own characters as their glyphs,
// whatever the locale, and never a control character the console would act
// on.
TEST(LocaleNameToCp437, ShowsANameInTheLocalesSetAsItsGlyphs) {
  // Has to run before the Latin-1 locale is set below: here the two bytes C3 BC are one ü, there
  // the single byte FC is.
  EXPECT_EQ(locale_name_to_cp437("/home/j\xC3\xBCrgen/\x01\x7F"), "/home/j\x81rgen/??") << "UTF-8, as the C locale reads names";
  testing::Latin1Locale latin1;
  if (!latin1.active()) GTEST_SKIP() << "no en_US.ISO-8859-1 locale could be made (Debian package locales)";
  EXPECT_EQ(locale_name_to_cp437("/home/j\xFCrgen/\xA4\n\x7F"), "/home/j\x81rgen/???")
      << "ü; ¤, which code page 437 lacks; a line feed; DEL";
}

TEST(CodesetIsUtf8, AcceptsTheUsualSpellings) {
  EXPECT_TRUE(codeset_is_utf8("UTF-8"));
  EXPECT_TRUE(codeset_is_utf8("utf8"));
  EXPECT_FALSE(codeset_is_utf8("ANSI_X3.4-1968"));
  EXPECT_FALSE(codeset_is_utf8("ISO-8859-1"));
  EXPECT_FALSE(codeset_is_utf8(""));
}

// The order is LC_ALL, LC_CTYPE, LANG, and the first one set decides alone: "C" in LC_ALL beats a
// UTF-8 LANG. An empty value counts as unset, a modifier such as "@euro" does not matter, and a
// bare "UTF-8" without a locale name before it is not accepted.
TEST(EnvironmentLocale, IsUtf8WhereTheFirstVariableSetNamesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  for (const Case& c : {Case{nullptr, nullptr, "C.UTF-8", true}, Case{nullptr, nullptr, "en_US.utf8", true},
                        Case{nullptr, nullptr, "de_DE.UTF-8@euro", true}, Case{nullptr, nullptr, "C", false},
                        Case{nullptr, nullptr, "en_US.ISO-8859-1", false}, Case{nullptr, nullptr, nullptr, false},
                        Case{"C", nullptr, "en_US.UTF-8", false}, Case{nullptr, "C.UTF-8", "C", true},
                        Case{"", "", "C.UTF-8", true}, Case{nullptr, nullptr, "UTF-8", false}}) {
    dos_test::ScopedEnvironment environment;
    for (auto [name, value] : {std::pair{"LC_ALL", c.lc_all}, std::pair{"LC_CTYPE", c.lc_ctype}, std::pair{"LANG", c.lang}}) {
      // Null stands for a variable that is not set, "" for one set to nothing. All three are set
      // or removed in each case, so the machine's own locale has no say.
      if (value != nullptr) {
        environment.set(name, value);
      } else {
        environment.unset(name);
      }
    }
    EXPECT_EQ(environment_locale_is_utf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// Follows three sequences through one reader. E2 8C 82 is complete at its third byte and gives
// 0x7F. C3 is broken by 'x', which gives "?" for the lost byte and keeps the x. F0 9F is still
// open at the end, so finish() gives one "?" per byte and leaves the reader empty.
TEST(LocaleTextReader, GivesACharacterOnlyOnceItIsComplete) {
  LocaleTextReader reader(true);
  EXPECT_EQ(reader.feed(0xE2), "");
  EXPECT_EQ(reader.feed(0x8C), "");
  EXPECT_EQ(reader.feed(0x82), "\x7f");
  EXPECT_EQ(reader.feed(0xC3), "");
  EXPECT_EQ(reader.feed('x'), "?x");
  EXPECT_EQ(reader.feed(0xF0), "");
  EXPECT_EQ(reader.feed(0x9F), "");
  EXPECT_EQ(reader.finish(), "??");
  EXPECT_EQ(reader.finish(), "");
}

// The six codes are the double-line corners and edges. A space or "?" would mean that the frame
// vanished or fell back to the mark for unknown characters.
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
