#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "screen/byte_charset.h"
#include "screen/platform.h"
#include "support/case_names.h"

namespace zk {
namespace {

constexpr int delay = 25;
// What a byte or character that gives no code-page-437 code becomes.
constexpr int invalid = '?';

// Every code decoded so far.
std::vector<int> drain(KeyDecoder& decoder) {
  std::vector<int> codes;
  while (std::optional<int> code = decoder.next_code()) codes.push_back(*code);
  return codes;
}

// Feeds bytes that arrive together at `now`, then lets the escape delay run
// out, and returns every code decoded.
std::vector<int> decode(KeyDecoder& decoder, std::string_view bytes, std::int64_t now = 1000) {
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), now);
  decoder.poll(now + delay);
  return drain(decoder);
}

std::vector<int> decode(std::string_view bytes) {
  KeyDecoder decoder(delay, true);
  return decode(decoder, bytes);
}

struct Case {
  std::string bytes;
  std::vector<int> codes;
};

// A table row of the parameterised tests, shown by its name.
struct NamedCase {
  std::string name;
  std::string bytes;
  std::vector<int> codes;
  friend void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.codes) << "bytes \"" << ::testing::PrintToString(c.bytes) << "\"";
  }
}

TEST(KeyDecoder, KeysWithACharacterCodeComeAsThemselves) {
  expect_cases({
      {"a", {'a'}},
      {"X", {'X'}},
      {"\r", {13}},
      {"\t", {9}},
      {"\x03", {3}},          // Ctrl-C is a key like any other
      {"\x1a", {26}},         // Ctrl-Z
      {"\n", {10}},
      {"\x7f", {8}},          // Backspace as most terminals send it
      {"\x08", {8}},          // and as the rest do
      {std::string(1, '\0'), {0, 3}},  // Ctrl-2 sends NUL; the PC gives 0, 3
      {"ab1", {'a', 'b', '1'}},
  });
}

TEST(KeyDecoder, FunctionAndCursorKeysComeAsZeroThenTheirScanCode) {
  expect_cases({
      // xterm, cursor keys in normal and application mode
      {"\x1b[A", {0, 72}}, {"\x1b[B", {0, 80}}, {"\x1b[C", {0, 77}}, {"\x1b[D", {0, 75}},
      {"\x1bOA", {0, 72}}, {"\x1bOB", {0, 80}}, {"\x1bOC", {0, 77}}, {"\x1bOD", {0, 75}},
      {"\x1b[H", {0, 71}}, {"\x1b[F", {0, 79}}, {"\x1bOH", {0, 71}}, {"\x1bOF", {0, 79}},
      // VT220 editing keys; rxvt's Home and End
      {"\x1b[1~", {0, 71}}, {"\x1b[2~", {0, 82}}, {"\x1b[3~", {0, 83}}, {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}}, {"\x1b[6~", {0, 81}}, {"\x1b[7~", {0, 71}}, {"\x1b[8~", {0, 79}},
      // F1-F4 as xterm (SS3) sends them, F1-F12 as VT220/rxvt do
      {"\x1bOP", {0, 59}}, {"\x1bOQ", {0, 60}}, {"\x1bOR", {0, 61}}, {"\x1bOS", {0, 62}},
      {"\x1b[11~", {0, 59}}, {"\x1b[12~", {0, 60}}, {"\x1b[13~", {0, 61}}, {"\x1b[14~", {0, 62}},
      {"\x1b[15~", {0, 63}}, {"\x1b[17~", {0, 64}}, {"\x1b[18~", {0, 65}}, {"\x1b[19~", {0, 66}},
      {"\x1b[20~", {0, 67}}, {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}}, {"\x1b[24~", {0, 134}},
      // the Linux console's F1-F5
      {"\x1b[[A", {0, 59}}, {"\x1b[[B", {0, 60}}, {"\x1b[[C", {0, 61}}, {"\x1b[[D", {0, 62}},
      {"\x1b[[E", {0, 63}},
      {"\x1b[Z", {0, 15}},  // Shift+Tab
  });
}

// As the PC's keyboard gives them: F1-F12 with Shift, Ctrl and Alt have
// codes of their own, and so do the cursor and editing keys with Ctrl and
// with Alt (with Shift they give their own code). Alt comes before Ctrl,
// Ctrl before Shift.
TEST(KeyDecoder, ModifiedKeysComeAsThePcGivesThem) {
  expect_cases({
      {"\x1b[1;2P", {0, 84}},    // Shift+F1
      {"\x1b[1;5P", {0, 94}},    // Ctrl+F1
      {"\x1b[1;3P", {0, 104}},   // Alt+F1
      {"\x1b[1;9P", {0, 104}},   // Meta+F1, as Alt
      {"\x1bO2Q", {0, 85}},      // Shift+F2, older xterm
      {"\x1b[15;5~", {0, 98}},   // Ctrl+F5
      {"\x1b[21;2~", {0, 93}},   // Shift+F10
      {"\x1b[21;3~", {0, 113}},  // Alt+F10
      {"\x1b[23;2~", {0, 135}},  // Shift+F11
      {"\x1b[24;5~", {0, 138}},  // Ctrl+F12
      {"\x1b[24;3~", {0, 140}},  // Alt+F12
      {"\x1b[24;7~", {0, 140}},  // Ctrl+Alt+F12: Alt wins
      {"\x1b[1;6P", {0, 94}},    // Ctrl+Shift+F1: Ctrl wins
      {"\x1b[1;5A", {0, 141}},   // Ctrl+Up
      {"\x1b[1;5D", {0, 115}},   // Ctrl+Left
      {"\x1b[1;5C", {0, 116}},   // Ctrl+Right
      {"\x1b[1;5H", {0, 119}},   // Ctrl+Home
      {"\x1b[1;5F", {0, 117}},   // Ctrl+End
      {"\x1b[5;5~", {0, 132}},   // Ctrl+PgUp
      {"\x1b[6;5~", {0, 118}},   // Ctrl+PgDn
      {"\x1b[2;5~", {0, 146}},   // Ctrl+Ins
      {"\x1b[3;5~", {0, 147}},   // Ctrl+Del
      {"\x1b[1;3H", {0, 151}},   // Alt+Home
      {"\x1b[1;3B", {0, 160}},   // Alt+Down
      {"\x1b[3;3~", {0, 163}},   // Alt+Del
      {"\x1b[1;2D", {0, 75}},    // Shift+Left: Left
      {"\x1b[6;2~", {0, 81}},    // Shift+PgDn: PgDn
      {"\x1b[5^", {0, 132}},     // rxvt Ctrl+PgUp
      {"\x1b[11^", {0, 94}},     // rxvt Ctrl+F1
      {"\x1b[12$", {0, 85}},     // rxvt Shift+F2
      {"\x1b[2$", {0, 82}},      // rxvt Shift+Ins: Ins
      {"\x1b[a", {0, 72}},       // rxvt Shift+Up: Up
      {"\x1bOd", {0, 115}},      // rxvt Ctrl+Left
      {"\x1b[1;1A", {0, 72}},    // no modifier said as one
      {"\x1b[1;99A", {0, 72}},   // no modifier there is
  });
}

TEST(KeyDecoder, AltWithALetterGivesTheLettersScanCode) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const std::vector<int> scan_codes = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    char lower = static_cast<char>(letters[i] | 0x20);
    EXPECT_EQ(decode(std::string("\x1b") + lower), (std::vector<int>{0, scan_codes[i]})) << lower;
    if (letters[i] == 'O') continue;  // ESC O begins a sequence
    EXPECT_EQ(decode(std::string("\x1b") + letters[i]), (std::vector<int>{0, scan_codes[i]})) << letters[i];
  }
  expect_cases({{"\x1b" "1", {0, 120}}, {"\x1b" "9", {0, 128}}, {"\x1b" "0", {0, 129}}});
}

// The keys of a US keyboard's punctuation, shifted or not: Alt gives the
// key's scan code, as the PC's enhanced keyboard does.
TEST(KeyDecoder, AltWithAPunctuationKeyGivesItsScanCode) {
  expect_cases({
      {"\x1b-", {0, 130}}, {"\x1b_", {0, 130}}, {"\x1b=", {0, 131}}, {"\x1b+", {0, 131}},
      {"\x1b]", {0, 27}},  {"\x1b}", {0, 27}},  {"\x1b{", {0, 26}},  {"\x1b;", {0, 39}},
      {"\x1b:", {0, 39}},  {"\x1b'", {0, 40}},  {"\x1b\"", {0, 40}}, {"\x1b`", {0, 41}},
      {"\x1b~", {0, 41}},  {"\x1b\\", {0, 43}}, {"\x1b|", {0, 43}},  {"\x1b,", {0, 51}},
      {"\x1b<", {0, 51}},  {"\x1b.", {0, 52}},  {"\x1b>", {0, 52}},  {"\x1b/", {0, 53}},
      {"\x1b?", {0, 53}},  {"\x1b!", {0, 120}}, {"\x1b(", {0, 128}}, {"\x1b)", {0, 129}},
  });
}

// ESC [ and ESC O begin sequences; nothing more in time, they were Alt+[
// and Alt+Shift+O, like any other Esc and character.
TEST(KeyDecoder, TheStartOfASequenceAloneIsAnAltKey) {
  expect_cases({
      {"\x1b[", {0, 26}},
      {"\x1bO", {0, 24}},
      {"a\x1b[", {'a', 0, 26}},
  });
  KeyDecoder decoder(delay, true);
  decoder.feed(27, 1000);
  decoder.feed('O', 1000);
  decoder.poll(1000 + delay - 1);
  EXPECT_FALSE(decoder.has_code()) << "settled before the delay ran out";
  decoder.poll(1000 + delay);
  EXPECT_EQ(drain(decoder), (std::vector<int>{0, 24}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  expect_cases({
      {"\x1b[99~", {}},        // no such key
      {"\x1b[E", {}},          // the keypad's middle key
      {"\x1b[?1;2c", {}},      // a terminal's reply, not a key
      {"\x1b[200~", {}},       // start of a paste: the text itself still comes
      {"\x1b[1;2;3;4;5;6;7;8;9;10A", {}},  // longer than any key
      {"\x1bOz", {}},
      {"\x1b[[Z", {}},
      {"\x1b ", {}},           // Alt with a key the PC has no code for
      {"\x1b[Ax", {0, 72, 'x'}},
      {"a\x1b[99~b", {'a', 'b'}},
  });
}

TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
  expect_cases({{"\x1bOM", {13}}, {"\x1bOp", {'0'}}, {"\x1bOy", {'9'}}, {"\x1bOk", {'+'}}});
}

TEST(KeyDecoder, AControlByteBreaksOffASequenceAndCountsOnItsOwn) {
  expect_cases({
      {"\x1b[1\r", {13}},             // the broken sequence goes, Enter stays
      {"\x1b[\x1b[A", {0, 72}},       // a new sequence starts over the old
      {"\x1b\r", {27, 13}},           // Esc then Enter, typed together
      {"\x1b\x1b", {27, 27}},
      {"\x1b\x1b[B", {27, 0, 80}},    // Esc, then Down
  });
}

TEST(KeyDecoder, ALoneEscWaitsForTheEscapeDelay) {
  KeyDecoder decoder(delay, true);
  decoder.feed(27, 1000);
  EXPECT_FALSE(decoder.has_code());
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), 1000 + delay);
  decoder.poll(1000 + delay - 1);
  EXPECT_FALSE(decoder.has_code()) << "settled before the delay ran out";
  decoder.poll(1000 + delay);
  EXPECT_EQ(decoder.next_code(), 27);
  EXPECT_FALSE(decoder.has_code());
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, BytesWithinTheDelayContinueTheSequenceAcrossReads) {
  KeyDecoder decoder(delay, true);
  decoder.feed(27, 1000);
  decoder.feed('[', 1010);
  decoder.poll(1030);  // 20 ms after the last byte: still waiting
  decoder.feed('1', 1030);
  decoder.feed('5', 1040);
  decoder.feed('~', 1050);
  EXPECT_EQ(decoder.next_code(), 0);
  EXPECT_EQ(decoder.next_code(), 63);
  EXPECT_FALSE(decoder.has_code());
}

TEST(KeyDecoder, AByteAfterTheDelayFollowsAnEscOfItsOwn) {
  // Esc, and later "a": two keys, not Alt+A, even with no poll between.
  KeyDecoder decoder(delay, true);
  decoder.feed(27, 1000);
  decoder.feed('a', 1000 + delay + 1);
  EXPECT_EQ(decoder.next_code(), 27);
  EXPECT_EQ(decoder.next_code(), 'a');
  EXPECT_FALSE(decoder.has_code());
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedWhenTheDelayRunsOut) {
  KeyDecoder decoder(delay, true);
  decoder.feed(27, 1000);
  decoder.feed('[', 1000);
  decoder.feed('1', 1000);
  decoder.poll(1000 + delay);
  EXPECT_FALSE(decoder.has_code());
  EXPECT_FALSE(decoder.deadline().has_value());
  decoder.feed('A', 2000);
  EXPECT_EQ(decoder.next_code(), 'A');
}

TEST(KeyDecoder, ANoughtDelayStillJoinsBytesReadTogether) {
  KeyDecoder decoder(0, true);
  EXPECT_EQ(decode(decoder, "\x1b[B", 500), (std::vector<int>{0, 80}));
  decoder.feed(27, 600);
  decoder.poll(600);
  EXPECT_EQ(decoder.next_code(), 27);
}

TEST(KeyDecoder, TypedCharactersComeAsTheirCodePage437Codes) {
  expect_cases({
      {"\xc3\xa9", {130}},            // é
      {"\xc3\x87", {128}},            // Ç
      {"\xc3\xbc\xc3\xb1", {129, 164}},  // ü ñ
      {"\xc2\xa3", {156}},            // £
      {"\xce\xb1", {224}},            // α
      {"\xe2\x95\x94", {201}},        // ╔
  });
}

// ---- Bytes that give no character of code page 437 --------------------------

// A typed character code page 437 has no code for is still a key pressed:
// one invalid key, which the menu answers with "Invalid Choice".
class UnmappableCharacters : public ::testing::TestWithParam<NamedCase> {};

TEST_P(UnmappableCharacters, GiveOneInvalidKeyEach) { EXPECT_EQ(decode(GetParam().bytes), GetParam().codes); }

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, UnmappableCharacters,
    ::testing::Values(NamedCase{"XtermAltXSendsOSlash", "\xc3\xb8", {invalid}},
                    NamedCase{"EuroSign", "\xe2\x82\xac", {invalid}},
                    NamedCase{"Emoji", "\xf0\x9f\x98\x80", {invalid}},
                    NamedCase{"LastBeforeSurrogates", "\xed\x9f\xbf", {invalid}},
                    NamedCase{"KeysAroundStay", "a\xc3\xb8" "b", {'a', invalid, 'b'}},
                    NamedCase{"TwoInARow", "\xc3\xb8\xe2\x82\xac", {invalid, invalid}},
                    // Alt with a character is a key the PC has no code for.
                    NamedCase{"AltWithACharacterGivesNothing", "\x1b\xc3\xa9", {}},
                    NamedCase{"AltWithAnUnmappableOneNeither", "\x1b\xe2\x82\xac" "a", {'a'}}),
    zk::testing::by_name<NamedCase>);

// Bytes that are not UTF-8 give one invalid key per byte, the rule by which
// file names that are not UTF-8 are shown; the byte that breaks off a
// character begins afresh.
class NotUtf8 : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NotUtf8, GivesOneInvalidKeyPerByte) { EXPECT_EQ(decode(GetParam().bytes), GetParam().codes); }

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, NotUtf8,
    ::testing::Values(
        NamedCase{"StrayContinuationByte", "\xa9", {invalid}},
        NamedCase{"TwoStrayContinuationBytes", "\x80\xbf", {invalid, invalid}},
        NamedCase{"LeadBytesThatNeverStartOne", "\xc0\xc1\xf5\xff", {invalid, invalid, invalid, invalid}},
        NamedCase{"OverlongTwoBytes", "\xc0\xa9", {invalid, invalid}},
        NamedCase{"OverlongThreeBytes", "\xe0\x80\xaf", {invalid, invalid, invalid}},
        NamedCase{"OverlongFourBytes", "\xf0\x80\x80\xaf", {invalid, invalid, invalid, invalid}},
        NamedCase{"FirstSurrogate", "\xed\xa0\x80", {invalid, invalid, invalid}},
        NamedCase{"LastSurrogate", "\xed\xbf\xbf", {invalid, invalid, invalid}},
        NamedCase{"AboveTheLastCharacter", "\xf4\x90\x80\x80", {invalid, invalid, invalid, invalid}},
        NamedCase{"CutShortByALetter", "\xe2\x95" "a", {invalid, invalid, 'a'}},
        NamedCase{"CutShortByAKey", "\xc3\x1b[A", {invalid, 0, 72}},
        NamedCase{"CutShortByAnotherCharacter", "\xc3\xc3\xa9", {invalid, 130}}),
    zk::testing::by_name<NamedCase>);

TEST(KeyDecoder, ACharacterSplitAcrossReadsStillDecodes) {
  KeyDecoder decoder(delay, true);
  decoder.feed(0xc3, 1000);
  decoder.poll(1000 + delay - 1);
  EXPECT_FALSE(decoder.has_code());
  decoder.feed(0xa9, 1000 + delay - 1);
  EXPECT_EQ(decoder.next_code(), 130);
  EXPECT_FALSE(decoder.deadline().has_value());
}

// A character is sent all at once, as a sequence is: one that is still
// unfinished when the delay runs out is no character (a Latin-1 terminal
// sends 0xC3 for "Ã"), and gives one invalid key per byte, as a broken
// one does; the next key is not kept waiting for it.
TEST(KeyDecoder, AnUnfinishedCharacterIsInvalidAtTheDeadline) {
  expect_cases({
      {"\xc3", {invalid}},
      {"\xe2\x95", {invalid, invalid}},
      {"\xf0\x9f\x98", {invalid, invalid, invalid}},
      {"a\xc3", {'a', invalid}},
      {"\x1b\xc3", {invalid}},  // Alt with it
  });
  KeyDecoder decoder(delay, true);
  decoder.feed(0xc3, 1000);
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), 1000 + delay);
  decoder.poll(1000 + delay);
  EXPECT_EQ(drain(decoder), (std::vector<int>{invalid}));
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, WithoutUtf8EveryByteStandsForItself) {
  KeyDecoder decoder(delay, false);
  EXPECT_EQ(decode(decoder, "\x82\xe9"), (std::vector<int>{0x82, 0xe9}));
  EXPECT_EQ(decode(decoder, "\x1b[A"), (std::vector<int>{0, 72}));
  EXPECT_EQ(decode(decoder, "\xed\xa0\x80\xf8"), (std::vector<int>{0xed, 0xa0, 0x80, 0xf8}));
}

// In an 8-bit locale a typed character comes as its code-page-437 code
// too, as in a UTF-8 one.
TEST(KeyDecoder, InAnEightBitLocaleTypedCharactersComeAsTheirCodePage437Codes) {
  std::optional<ByteCharset> latin1 = byte_charset("ISO-8859-1");
  ASSERT_TRUE(latin1.has_value());
  KeyDecoder decoder(delay, false, &*latin1);
  EXPECT_EQ(decode(decoder, "J\xfcrgen"), (std::vector<int>{'J', 0x81, 'r', 'g', 'e', 'n'}));
  EXPECT_EQ(decode(decoder, "\xe9\xc7\xa3"), (std::vector<int>{130, 128, 156}));  // é Ç £
  EXPECT_EQ(decode(decoder, "\xa4\x85"), (std::vector<int>{invalid, invalid})) << "¤, and a control character";
  EXPECT_EQ(decode(decoder, "\x1b[A\x1b\xfc\x7f"), (std::vector<int>{0, 72, 8})) << "keys, and Alt+ü";
}

// ---- Mouse and focus reports ----------------------------------------------

// A program started from the menu may leave mouse or focus reporting on;
// the reports that come then are no keys, whatever bytes they carry. (SGR
// mouse reports come as mouse codes, which no key has, for a DOS program's
// mouse; the menu's key reads drop them.)
class MouseAndFocusReports : public ::testing::TestWithParam<std::tuple<NamedCase, bool>> {};

TEST_P(MouseAndFocusReports, AreDroppedWhole) {
  const auto& [c, utf8] = GetParam();
  KeyDecoder decoder(delay, utf8);
  std::vector<int> keys;
  for (int code : decode(decoder, c.bytes)) {
    if (!mouse_report_of(code)) keys.push_back(code);
  }
  EXPECT_EQ(keys, c.codes);
}

// SGR reports (1006) tell the button, press or release, a move, and the
// cell, for any column; Shift, Alt and Ctrl with them do not count. A
// report that is not whole is no report.
TEST(KeyDecoder, SgrMouseReportsComeAsMouseCodes) {
  using Button = MouseReport::Button;
  struct SgrCase {
    std::string_view bytes;
    std::optional<MouseReport> report;
  } cases[] = {
      {"\x1b[<0;12;5M", MouseReport{Button::left, true, false, 12, 5}},
      {"\x1b[<0;12;5m", MouseReport{Button::left, false, false, 12, 5}},
      {"\x1b[<2;80;25M", MouseReport{Button::right, true, false, 80, 25}},
      {"\x1b[<1;1;1M", MouseReport{Button::middle, true, false, 1, 1}},
      {"\x1b[<35;41;13M", MouseReport{Button::none, false, true, 41, 13}},
      {"\x1b[<32;41;13M", MouseReport{Button::left, false, true, 41, 13}},
      {"\x1b[<64;3;4M", MouseReport{Button::wheel_up, true, false, 3, 4}},
      {"\x1b[<65;3;4M", MouseReport{Button::wheel_down, true, false, 3, 4}},
      {"\x1b[<16;7;8M", MouseReport{Button::left, true, false, 7, 8}},  // with Ctrl
      {"\x1b[<0;1600;900M", MouseReport{Button::left, true, false, 1600, 900}},
      {"\x1b[<0;12M", std::nullopt},
      {"\x1b[<0;;5M", std::nullopt},
      {"\x1b[<0;1;2;3M", std::nullopt},
      {"\x1b[<0;1;2;M", std::nullopt},
  };
  for (const SgrCase& c : cases) {
    std::vector<int> codes = decode(c.bytes);
    if (!c.report) {
      EXPECT_TRUE(codes.empty()) << ::testing::PrintToString(c.bytes);
      continue;
    }
    ASSERT_EQ(codes.size(), 1u) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(mouse_report_of(codes[0]), c.report) << ::testing::PrintToString(c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, MouseAndFocusReports,
    ::testing::Combine(
        ::testing::Values(
            NamedCase{"X10Press", "\x1b[M !!", {}},
            NamedCase{"X10FarRightHighBytes", "\x1b[M#\xc3\xff", {}},
            NamedCase{"X10BytesLikeAUtf8Lead", "\x1b[M\xe2\x82 a", {'a'}},
            NamedCase{"X10AnyByteValue", std::string("\x1b[M\0\x1b\x7f", 6), {}},
            NamedCase{"X10ThenAKey", "\x1b[M !!\x1b[A", {0, 72}},
            NamedCase{"SgrPress", "\x1b[<0;12;5M", {}},
            NamedCase{"SgrRelease", "\x1b[<0;12;5m", {}},
            NamedCase{"SgrFarAway", "\x1b[<35;1000;1000M", {}},
            NamedCase{"Urxvt", "\x1b[32;12;5M", {}},
            NamedCase{"FocusIn", "\x1b[I", {}},
            NamedCase{"FocusOut", "\x1b[O", {}},
            NamedCase{"AmongKeys", "a\x1b[M !!\x1b[<0;1;1Mb\x1b[I\x1b[32;1;1Mc\x1b[O", {'a', 'b', 'c'}}),
        ::testing::Values(true, false)),
    [](const ::testing::TestParamInfo<std::tuple<NamedCase, bool>>& test) {
      return std::get<0>(test.param).name + (std::get<1>(test.param) ? "Utf8" : "EightBit");
    });

// The kitty keyboard protocol's reports, with event types: each press and
// release of a key, the modifier keys among them, as the PC's key (set 1
// scan code, E0h keys extended) or the character a key types; a plain
// sequence without an event stays the key it always was.
TEST(KeyDecoder, KittyKeyReportsComeAsPressesAndReleases) {
  auto pc = [](int scan_code, bool extended, bool released, bool ctrl = false) {
    return key_report_code(KeyReport{false, scan_code, extended, released, ctrl});
  };
  auto character = [](int code, bool released, bool ctrl = false) {
    return key_report_code(KeyReport{true, code, false, released, ctrl});
  };
  struct KittyCase {
    std::string_view bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[97u", {character('a', false)}},
      {"\x1b[97;1:3u", {character('a', true)}},
      {"\x1b[97;1:2u", {character('a', false)}},  // held: the key's repeat
      {"\x1b[97:65;2u", {character('a', false)}},  // Shift, with the shifted key
      {"\x1b[93;5u", {character(']', false, true)}},
      {"\x1b[57441;2u\x1b[57441;1:3u", {pc(0x2A, false, false), pc(0x2A, false, true)}},
      {"\x1b[57448;5:3u", {pc(0x1D, true, true, true)}},  // right Ctrl let go
      {"\x1b[27u\x1b[13;1:3u", {pc(0x01, false, false), pc(0x1C, false, true)}},
      {"\x1b[1;1:3A", {pc(0x48, true, true)}},
      {"\x1b[1;5:1D", {pc(0x4B, true, false, true)}},
      {"\x1b[3;1:3~", {pc(0x53, true, true)}},
      {"\x1b[24;1:3~", {pc(0x58, false, true)}},
      {"\x1b[1;1:3P", {pc(0x3B, false, true)}},
      {"\x1b[57414u", {pc(0x1C, true, false)}},  // the keypad's Enter
      {"\x1b[A", {0, 72}},                        // no event: the usual Up
      {"\x1b[1;5A", {0, 141}},                    // Ctrl-Up, as before
      {"\x1b[9999u", {}},
      {"\x1b[97;1:4u", {}},
      {"\x1b[2;1:3A", {}},
  };
  for (const KittyCase& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.codes) << ::testing::PrintToString(c.bytes);
  }
}

// ---- The escape delay's deadline --------------------------------------------

// What waits is settled once the delay has run out, whether the clock or
// the next byte brings that moment.
struct DeadlineCase {
  std::string name;
  std::string waiting;  // fed at 1000
  char next;            // comes `after` ms later
  int after;
  std::vector<int> codes;
  friend void PrintTo(const DeadlineCase& c, std::ostream* out) { *out << c.name; }
};

class Deadline : public ::testing::TestWithParam<DeadlineCase> {
 protected:
  static void feed_waiting(KeyDecoder& decoder, const std::string& bytes) {
    for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), 1000);
  }
};

TEST_P(Deadline, IsTheSameWhetherTheClockOrTheNextByteBringsIt) {
  const DeadlineCase& c = GetParam();
  const std::int64_t later = 1000 + c.after;
  KeyDecoder next_byte_only(delay, true);
  feed_waiting(next_byte_only, c.waiting);
  next_byte_only.feed(static_cast<std::uint8_t>(c.next), later);
  KeyDecoder clock_first(delay, true);
  feed_waiting(clock_first, c.waiting);
  clock_first.poll(later);
  clock_first.feed(static_cast<std::uint8_t>(c.next), later);
  EXPECT_EQ(drain(next_byte_only), c.codes) << "by the next byte";
  EXPECT_EQ(drain(clock_first), c.codes) << "by the clock";
}

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, Deadline,
    ::testing::Values(DeadlineCase{"EscJustBefore", "\x1b", 'a', delay - 1, {0, 30}},
                    DeadlineCase{"EscAtTheDeadline", "\x1b", 'a', delay, {27, 'a'}},
                    DeadlineCase{"CsiJustBefore", "\x1b[", 'A', delay - 1, {0, 72}},
                    DeadlineCase{"CsiAtTheDeadline", "\x1b[", 'A', delay, {0, 26, 'A'}},
                    DeadlineCase{"Ss3AtTheDeadline", "\x1bO", 'P', delay, {0, 24, 'P'}},
                    DeadlineCase{"CharacterJustBefore", "\xc3", '\xa9', delay - 1, {130}},
                    DeadlineCase{"CharacterAtTheDeadline", "\xc3", 'a', delay, {invalid, 'a'}},
                    DeadlineCase{"LinuxConsoleAtTheDeadline", "\x1b[[", 'A', delay, {'A'}},
                    DeadlineCase{"MouseReportJustBefore", "\x1b[M !", 'a', delay - 1, {}},
                    DeadlineCase{"MouseReportAtTheDeadline", "\x1b[M !", 'a', delay, {'a'}}),
    zk::testing::by_name<DeadlineCase>);

TEST(KeyDecoder, ClockValuesAtEitherEndDoNotOverflow) {
  constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
  KeyDecoder decoder(delay, true);
  decoder.feed(27, earliest);
  decoder.feed('a', latest);
  EXPECT_EQ(decoder.next_code(), 27);
  EXPECT_EQ(decoder.next_code(), 'a');
  decoder.feed(27, latest - 1);
  EXPECT_EQ(decoder.deadline(), latest);
  decoder.poll(latest);
  EXPECT_EQ(decoder.next_code(), 27);
  EXPECT_FALSE(decoder.deadline().has_value());
}

// ---- Answers to "where is the cursor?" among the keys ------------------------

struct Position {
  int row;
  int column;
  bool operator==(const Position&) const = default;
  friend void PrintTo(const Position& p, std::ostream* out) { *out << "row " << p.row << " column " << p.column; }
};

std::vector<Position> take_positions(KeyDecoder& decoder) {
  std::vector<Position> positions;
  while (std::optional<CursorReport> report = decoder.take_cursor_report()) {
    positions.push_back({report->row, report->column});
  }
  return positions;
}

struct CursorReportCase {
  std::string name;
  int questions_asked;
  std::string bytes;
  std::vector<int> codes;
  std::vector<Position> answers;
  int still_expected;
  friend void PrintTo(const CursorReportCase& c, std::ostream* out) { *out << c.name; }
};

class CursorReports : public ::testing::TestWithParam<CursorReportCase> {};

TEST_P(CursorReports, AreTakenOnlyWhileExpected) {
  const CursorReportCase& c = GetParam();
  KeyDecoder decoder(delay, true);
  for (int i = 0; i < c.questions_asked; ++i) decoder.expect_cursor_report();
  EXPECT_EQ(decode(decoder, c.bytes), c.codes);
  EXPECT_EQ(take_positions(decoder), c.answers);
  EXPECT_EQ(decoder.expected_cursor_reports(), c.still_expected);
}

const Position row_12_column_40{12, 40};

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, CursorReports,
    ::testing::Values(
        CursorReportCase{"AnswerWhenAsked", 1, "\x1b[12;40R", {}, {row_12_column_40}, 0},
        CursorReportCase{"KeysAroundTheAnswerStayKeys", 1, "a\x1b[A\x1b[12;40Rb", {'a', 0, 72, 'b'},
                         {row_12_column_40}, 0},
        CursorReportCase{"ShiftF3WhenNotAsked", 0, "\x1b[1;2R", {0, 86}, {}, 0},
        CursorReportCase{"ShiftF3AfterTheAnswerCame", 1, "\x1b[12;40R\x1b[1;2R", {0, 86}, {row_12_column_40}, 0},
        CursorReportCase{"TwoAnswersInOrder", 2, "\x1b[12;40R\x1b[1;2R", {}, {row_12_column_40, {1, 2}}, 0},
        CursorReportCase{"OneOfTwoAnswersCame", 2, "\x1b[1;2R", {}, {{1, 2}}, 1},
        CursorReportCase{"PlainF3IsNoAnswer", 1, "\x1b[R\x1bOR", {0, 61, 0, 61}, {}, 1},
        CursorReportCase{"RowZeroIsNoAnswer", 1, "\x1b[0;5R", {0, 96}, {}, 1},
        CursorReportCase{"ThreeNumbersAreNoAnswer", 1, "\x1b[1;2;3R", {0, 86}, {}, 1},
        CursorReportCase{"APrivateReplyIsNoAnswer", 1, "\x1b[?12;40R", {}, {}, 1}),
    zk::testing::by_name<CursorReportCase>);

// ---- Answers to "which colour is number n of your palette?" ------------------

struct PaletteAnswerCase {
  std::string name;
  int questions_asked;
  std::string bytes;
  std::vector<int> codes;
  int answers;
  friend void PrintTo(const PaletteAnswerCase& c, std::ostream* out) { *out << c.name; }
};

class PaletteAnswers : public ::testing::TestWithParam<PaletteAnswerCase> {};

TEST_P(PaletteAnswers, AreTakenOnlyWhileExpectedAndGiveNoKey) {
  const PaletteAnswerCase& c = GetParam();
  KeyDecoder decoder(delay, true);
  for (int i = 0; i < c.questions_asked; ++i) decoder.expect_palette_answer();
  EXPECT_EQ(decode(decoder, c.bytes), c.codes);
  EXPECT_EQ(decoder.palette_answers(), c.answers);
}

constexpr int alt_right_bracket = 0x1B;  // its scan code

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, PaletteAnswers,
    ::testing::Values(
        PaletteAnswerCase{"EndedBySt", 1, "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\", {}, 1},
        PaletteAnswerCase{"EndedByBel", 1, "\x1b]4;15;rgb:ffff/ffff/ffff\a", {}, 1},
        PaletteAnswerCase{"KeysAroundItStayKeys", 1, "a\x1b]4;15;rgb:ff/ff/ff\ab\x1b[A", {'a', 'b', 0, 72}, 1},
        PaletteAnswerCase{"AltBracketWhenNotAsked", 0, "\x1b]", {0, alt_right_bracket}, 0},
        PaletteAnswerCase{"AltBracketAfterTheAnswerCame", 1, "\x1b]4;15;rgb:ff/ff/ff\a\x1b]", {0, alt_right_bracket}, 1},
        PaletteAnswerCase{"BrokenOffByAKeySequence", 1, "\x1b]4;15;rgb\x1b[A", {0, 72}, 0}),
    zk::testing::by_name<PaletteAnswerCase>);

// Nothing more comes: what came is dropped, and later keys are keys.
TEST(KeyDecoder, AnUnfinishedPaletteAnswerIsDroppedWhenTheDelayRunsOut) {
  KeyDecoder decoder(delay, true);
  decoder.expect_palette_answer();
  EXPECT_EQ(decode(decoder, "\x1b]4;15;rgb:ff", 1000), (std::vector<int>{}));
  EXPECT_EQ(decode(decoder, "x", 2000), (std::vector<int>{'x'}));
  EXPECT_EQ(decoder.palette_answers(), 0);
}

TEST(KeyDecoder, ALateAnswerIsStillTakenAndNotAKey) {
  // The asker gave up long ago and keys were read since: the answer that
  // finally comes must not end up as F3 at some prompt.
  KeyDecoder decoder(delay, true);
  decoder.expect_cursor_report();
  EXPECT_EQ(decode(decoder, "x", 1000), (std::vector<int>{'x'}));
  decoder.poll(90000);
  EXPECT_EQ(decode(decoder, "\x1b[1;2R", 120000), (std::vector<int>{}));
  EXPECT_EQ(take_positions(decoder), (std::vector<Position>{{1, 2}}));
  EXPECT_EQ(decoder.expected_cursor_reports(), 0);
}

TEST(KeyDecoder, AnAnswerSplitAcrossReadsIsTaken) {
  KeyDecoder decoder(delay, true);
  decoder.expect_cursor_report();
  decoder.feed(27, 1000);
  decoder.feed('[', 1000);
  decoder.feed('2', 1010);
  decoder.poll(1020);
  decoder.feed('5', 1030);
  decoder.feed(';', 1040);
  decoder.feed('8', 1040);
  decoder.feed('0', 1050);
  decoder.feed('R', 1060);
  EXPECT_FALSE(decoder.has_code());
  EXPECT_EQ(take_positions(decoder), (std::vector<Position>{{25, 80}}));
}

TEST(KeyDecoder, NoAnswerIsTakenBeforeOneCame) {
  KeyDecoder decoder(delay, true);
  EXPECT_EQ(decoder.expected_cursor_reports(), 0);
  EXPECT_FALSE(decoder.take_cursor_report().has_value());
  decoder.expect_cursor_report();
  decoder.expect_cursor_report();
  EXPECT_EQ(decoder.expected_cursor_reports(), 2);
  EXPECT_FALSE(decoder.take_cursor_report().has_value());
}

TEST(EscapeDelay, ComesFromEscdelayWhenItIsAWholeNumber) {
  EXPECT_EQ(escape_delay_from(nullptr), default_escape_delay_ms);
  EXPECT_EQ(escape_delay_from(""), default_escape_delay_ms);
  EXPECT_EQ(escape_delay_from("100"), 100);
  EXPECT_EQ(escape_delay_from("0"), 0);
  EXPECT_EQ(escape_delay_from("10000"), 10000);
  EXPECT_EQ(escape_delay_from("10001"), default_escape_delay_ms);
  EXPECT_EQ(escape_delay_from("-5"), default_escape_delay_ms);
  EXPECT_EQ(escape_delay_from("50ms"), default_escape_delay_ms);
  EXPECT_EQ(escape_delay_from("99999999999999999999"), default_escape_delay_ms);
}

}  // namespace
}  // namespace zk
