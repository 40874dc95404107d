#include "dosbox/key_strokes.h"

#include <cstring>
#include <optional>

namespace zk::dosbox {

namespace {

enum Modifier : unsigned { none = 0, shift = 1, ctrl = 2, alt = 4 };

// A key held down with modifiers.
struct Chord {
  std::uint8_t scan_code = 0;
  bool extended = false;
  unsigned modifiers = none;
};

constexpr std::uint8_t f1 = 0x3B;
constexpr std::uint8_t f10 = 0x44;
constexpr std::uint8_t f11 = 0x57;
constexpr std::uint8_t f12 = 0x58;
constexpr std::uint8_t tab = 0x0F;

// Characters typed with Shift on the US layout.
bool shifted_character(std::uint8_t character) {
  if (character >= 'A' && character <= 'Z') return true;
  return character != 0 && std::strchr("!@#$%^&*()_+{}:\"~|<>?", character) != nullptr;
}

// The keys that give a character: the key itself with Shift where the
// character needs it, Ctrl for a control character typed with a letter or
// punctuation key.
Chord chord_of_character(const BiosKey& key) {
  Chord chord{key.scan_code, false, none};
  std::uint8_t character = key.character;
  bool own_control_key = (key.scan_code == 0x0E && character == 0x08) || (key.scan_code == tab && character == 0x09) ||
                         (key.scan_code == 0x1C && character == 0x0D) || (key.scan_code == 0x01 && character == 0x1B);
  if ((character < 0x20 && !own_control_key) || character == 0x7F) {
    chord.modifiers = ctrl;
  } else if (shifted_character(character)) {
    chord.modifiers = shift;
  }
  return chord;
}

// The cursor and editing keys (the grey ones, sent with E0h) by the scan
// code the BIOS gives them alone, with Ctrl and with Alt.
struct EditingKey {
  std::uint8_t plain, with_ctrl, with_alt;
};
constexpr EditingKey editing_keys[] = {
    {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

std::optional<Chord> editing_chord(std::uint8_t code) {
  for (const EditingKey& key : editing_keys) {
    if (code == key.plain) return Chord{key.plain, true, none};
    if (code == key.with_ctrl) return Chord{key.plain, true, ctrl};
    if (code == key.with_alt) return Chord{key.plain, true, alt};
  }
  return std::nullopt;
}

std::optional<Chord> function_chord(std::uint8_t code) {
  auto offset = [](std::uint8_t from, std::uint8_t code_of_f1) {
    return static_cast<std::uint8_t>(f1 + (from - code_of_f1));
  };
  if (code >= f1 && code <= f10) return Chord{code, false, none};
  if (code >= 0x54 && code <= 0x5D) return Chord{offset(code, 0x54), false, shift};
  if (code >= 0x5E && code <= 0x67) return Chord{offset(code, 0x5E), false, ctrl};
  if (code >= 0x68 && code <= 0x71) return Chord{offset(code, 0x68), false, alt};
  switch (code) {
    case 0x85: return Chord{f11, false, none};
    case 0x86: return Chord{f12, false, none};
    case 0x87: return Chord{f11, false, shift};
    case 0x88: return Chord{f12, false, shift};
    case 0x89: return Chord{f11, false, ctrl};
    case 0x8A: return Chord{f12, false, ctrl};
    case 0x8B: return Chord{f11, false, alt};
    case 0x8C: return Chord{f12, false, alt};
    default: return std::nullopt;
  }
}

// A key without a character: the BIOS's code names the key and its
// modifiers.
std::optional<Chord> chord_of_scan_code(std::uint8_t code) {
  if (std::optional<Chord> chord = editing_chord(code)) return chord;
  if (std::optional<Chord> chord = function_chord(code)) return chord;
  switch (code) {
    case 0x03: return Chord{0x03, false, ctrl};  // Ctrl-2
    case tab: return Chord{tab, false, shift};   // Shift-Tab
    case 0x94: return Chord{tab, false, ctrl};
    case 0xA5: return Chord{tab, false, alt};
    case 0x82: return Chord{0x0C, false, alt};  // Alt -
    case 0x83: return Chord{0x0D, false, alt};  // Alt =
    default: break;
  }
  // Alt-1 to Alt-0.
  if (code >= 0x78 && code <= 0x81) return Chord{static_cast<std::uint8_t>(code - 0x76), false, alt};
  // Alt with a letter, punctuation, Esc, Backspace, Enter: the key's own code.
  if (code >= 0x01 && code <= 0x35) return Chord{code, false, alt};
  return std::nullopt;
}

void press_and_release(std::vector<KeyEvent>& strokes, std::uint8_t scan_code, bool extended = false) {
  strokes.push_back({scan_code, extended, true});
  strokes.push_back({scan_code, extended, false});
}

std::vector<KeyEvent> strokes_of_chord(const Chord& chord) {
  constexpr std::pair<unsigned, std::uint8_t> modifier_keys[] = {
      {ctrl, physical::ctrl}, {alt, physical::alt}, {shift, physical::left_shift}};
  std::vector<KeyEvent> strokes;
  for (const auto& [modifier, scan_code] : modifier_keys) {
    if ((chord.modifiers & modifier) != 0) strokes.push_back({scan_code, false, true});
  }
  press_and_release(strokes, chord.scan_code, chord.extended);
  for (auto it = std::rbegin(modifier_keys); it != std::rend(modifier_keys); ++it) {
    if ((chord.modifiers & it->first) != 0) strokes.push_back({it->second, false, false});
  }
  return strokes;
}

// Alt held, the character's number typed on the keypad, Alt let go.
std::vector<KeyEvent> keypad_number_strokes(std::uint8_t character) {
  // The keypad's digits 0 to 9.
  constexpr std::uint8_t keypad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  std::vector<KeyEvent> strokes{{physical::alt, false, true}};
  std::string digits = std::to_string(character);
  for (char digit : digits) press_and_release(strokes, keypad[digit - '0']);
  strokes.push_back({physical::alt, false, false});
  return strokes;
}

}  // namespace

std::vector<KeyEvent> strokes_of(const BiosKey& key) {
  if (key.character != 0 && key.scan_code == 0) return keypad_number_strokes(key.character);
  if (key.character != 0) return strokes_of_chord(chord_of_character(key));
  std::optional<Chord> chord = chord_of_scan_code(key.scan_code);
  if (!chord) return {};
  return strokes_of_chord(*chord);
}

}  // namespace zk::dosbox
