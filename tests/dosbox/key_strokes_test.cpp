// Keys for the program as the presses and releases of a PC keyboard.

#include "dosbox/key_strokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::dosbox {
namespace {

// A press as the make code, a release as the break code (80h added), each
// after E0h for a grey key: what a DOS program reads from port 60h.
std::vector<int> port_60(const std::vector<KeyEvent>& strokes) {
  std::vector<int> bytes;
  for (const KeyEvent& stroke : strokes) {
    if (stroke.extended) bytes.push_back(0xE0);
    bytes.push_back(stroke.scan_code | (stroke.pressed ? 0 : 0x80));
  }
  return bytes;
}

TEST(KeyStrokes, AreThoseAPcKeyboardSends) {
  struct StrokeCase {
    const char* name;
    BiosKey key;
    std::vector<int> bytes;
  } cases[] = {
      {"a", {0x1E, 'a'}, {0x1E, 0x9E}},
      {"A with Shift", {0x1E, 'A'}, {0x2A, 0x1E, 0x9E, 0xAA}},
      {"! with Shift", {0x02, '!'}, {0x2A, 0x02, 0x82, 0xAA}},
      {"space", {0x39, ' '}, {0x39, 0xB9}},
      {"Enter", {0x1C, 0x0D}, {0x1C, 0x9C}},
      {"Esc", {0x01, 0x1B}, {0x01, 0x81}},
      {"Backspace", {0x0E, 0x08}, {0x0E, 0x8E}},
      {"Tab", {0x0F, 0x09}, {0x0F, 0x8F}},
      {"Ctrl-C", {0x2E, 0x03}, {0x1D, 0x2E, 0xAE, 0x9D}},
      {"Ctrl-Enter", {0x1C, 0x0A}, {0x1D, 0x1C, 0x9C, 0x9D}},
      {"Shift-Tab", {0x0F, 0}, {0x2A, 0x0F, 0x8F, 0xAA}},
      {"Up, grey", {0x48, 0}, {0xE0, 0x48, 0xE0, 0xC8}},
      {"Delete, grey", {0x53, 0}, {0xE0, 0x53, 0xE0, 0xD3}},
      {"Ctrl-Left", {0x73, 0}, {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
      {"Alt-Down", {0xA0, 0}, {0x38, 0xE0, 0x50, 0xE0, 0xD0, 0xB8}},
      {"F1", {0x3B, 0}, {0x3B, 0xBB}},
      {"Shift-F2", {0x55, 0}, {0x2A, 0x3C, 0xBC, 0xAA}},
      {"Ctrl-F10", {0x67, 0}, {0x1D, 0x44, 0xC4, 0x9D}},
      {"F12", {0x86, 0}, {0x58, 0xD8}},
      {"Alt-F11", {0x8B, 0}, {0x38, 0x57, 0xD7, 0xB8}},
      {"Alt-X", {0x2D, 0}, {0x38, 0x2D, 0xAD, 0xB8}},
      {"Alt-1", {0x78, 0}, {0x38, 0x02, 0x82, 0xB8}},
      {"Alt-0", {0x81, 0}, {0x38, 0x0B, 0x8B, 0xB8}},
      // e-acute, 130, typed with Alt on the keypad: 1, 3, 0.
      {"code page 437's 130", {0, 130}, {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}},
      {"no key gives it", {0xFF, 0}, {}},
  };
  for (const StrokeCase& c : cases) EXPECT_EQ(port_60(strokes_of(c.key)), c.bytes) << c.name;
}

// Every key the terminal's keys can give is typed with at least its own
// press and release, modifiers balanced.
TEST(KeyStrokes, EveryCharacterIsPressedAndReleased) {
  for (int code = 1; code < 256; ++code) {
    if (code == end_program_code) continue;
    std::vector<KeyEvent> strokes = strokes_of(bios_key_of_character(static_cast<std::uint8_t>(code)));
    ASSERT_GE(strokes.size(), 2u) << code;
    int held = 0;
    for (const KeyEvent& stroke : strokes) held += stroke.pressed ? 1 : -1;
    EXPECT_EQ(held, 0) << code;
  }
}

}  // namespace
}  // namespace zk::dosbox
