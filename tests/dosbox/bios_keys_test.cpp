// The terminal's keys as a DOS program gets them: the scan code and the
// character of the PC's key, US layout, as int 16h returns them.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "dosbox/bios_keys.h"
#include "support/case_names.h"

namespace zk::dosbox {
namespace {

struct KeyCase {
  const char* name;
  std::vector<int> codes;  // as the key source gives them
  int scan_and_character;  // as int 16h gives it in AX
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class BiosKeyOf : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BiosKeyOf, IsTheKeyAPcKeyboardGives) {
  ProgramKeys keys;
  const std::vector<int>& codes = GetParam().codes;
  for (std::size_t i = 0; i + 1 < codes.size(); ++i) {
    EXPECT_EQ(keys.feed(codes[i]).kind, ProgramKeys::Kind::incomplete);
  }
  ProgramKeys::Typed typed = keys.feed(codes.back());
  ASSERT_EQ(typed.kind, ProgramKeys::Kind::key);
  int expected = GetParam().scan_and_character;
  EXPECT_EQ(typed.key, (BiosKey{static_cast<std::uint8_t>(expected >> 8), static_cast<std::uint8_t>(expected & 0xFF)}))
      << std::hex << "got " << int{typed.key.scan_code} << ":" << int{typed.key.character};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BiosKeyOf,
    ::testing::Values(
        KeyCase{"SmallLetter", {'a'}, 0x1E61}, KeyCase{"CapitalLetter", {'Q'}, 0x1051},
        KeyCase{"LastLetter", {'z'}, 0x2C7A}, KeyCase{"Digit", {'1'}, 0x0231},
        KeyCase{"Nought", {'0'}, 0x0B30}, KeyCase{"ShiftedDigit", {'@'}, 0x0340},
        KeyCase{"ShiftedNought", {')'}, 0x0B29}, KeyCase{"Space", {' '}, 0x3920},
        KeyCase{"Minus", {'-'}, 0x0C2D}, KeyCase{"Plus", {'+'}, 0x0D2B},
        KeyCase{"Brace", {'{'}, 0x1A7B}, KeyCase{"Colon", {':'}, 0x273A},
        KeyCase{"Quote", {'"'}, 0x2822}, KeyCase{"Tilde", {'~'}, 0x297E},
        KeyCase{"Backslash", {'\\'}, 0x2B5C}, KeyCase{"Comma", {','}, 0x332C},
        KeyCase{"Question", {'?'}, 0x353F},
        KeyCase{"Enter", {13}, 0x1C0D}, KeyCase{"Esc", {27}, 0x011B},
        KeyCase{"Backspace", {8}, 0x0E08}, KeyCase{"Tab", {9}, 0x0F09},
        KeyCase{"CtrlA", {1}, 0x1E01}, KeyCase{"CtrlC", {3}, 0x2E03},
        KeyCase{"CtrlJ", {10}, 0x240A}, KeyCase{"CtrlZ", {26}, 0x2C1A},
        KeyCase{"CtrlBackslash", {28}, 0x2B1C}, KeyCase{"CtrlCaret", {30}, 0x071E},
        KeyCase{"CtrlBackspace", {127}, 0x0E7F},
        KeyCase{"AccentedCharacter", {130}, 0x0082},  // é, with Alt and the keypad
        KeyCase{"F1", {0, 59}, 0x3B00}, KeyCase{"F10", {0, 68}, 0x4400},
        KeyCase{"F12", {0, 134}, 0x8600}, KeyCase{"ShiftF1", {0, 84}, 0x5400},
        KeyCase{"CtrlF5", {0, 98}, 0x6200}, KeyCase{"AltF12", {0, 140}, 0x8C00},
        KeyCase{"Up", {0, 72}, 0x4800}, KeyCase{"CtrlLeft", {0, 115}, 0x7300},
        KeyCase{"AltDel", {0, 163}, 0xA300}, KeyCase{"Insert", {0, 82}, 0x5200},
        KeyCase{"ShiftTab", {0, 15}, 0x0F00}, KeyCase{"AltX", {0, 45}, 0x2D00},
        KeyCase{"Ctrl2", {0, 3}, 0x0300},
        // A scan code that is the user's key's character is still a key.
        KeyCase{"ScanCodeOfCtrlBracket", {0, 29}, 0x1D00}),
    zk::testing::by_name<KeyCase>);

TEST(ProgramKeys, CtrlBracketEndsTheProgramAndIsNoKey) {
  ProgramKeys keys;
  EXPECT_EQ(keys.feed(end_program_code).kind, ProgramKeys::Kind::end_program);
  // Keys go on as before after it.
  ProgramKeys::Typed after = keys.feed('a');
  EXPECT_EQ(after.kind, ProgramKeys::Kind::key);
  EXPECT_EQ(after.key, (BiosKey{0x1E, 'a'}));
}

}  // namespace
}  // namespace zk::dosbox
