#pragma once
// The PC keyboard's codes for the keys a terminal sends as escape
// sequences or with Esc before them. A key without a character code comes
// as 0 and then its scan code.

#include <cstdint>
#include <optional>

namespace zk {

// A key as the PC gives it.
struct PcKey {
  int code = 0;
  bool scan = false;  // `code` is a scan code, which comes after a 0
};

namespace scan {
inline constexpr int shift_tab = 15;
inline constexpr int f1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int alt_1 = 120;  // Alt+1 to Alt+9 are 120 to 128, Alt+0 is 129
inline constexpr int alt_0 = 129;
// Ctrl+2, which terminals send as a NUL byte.
inline constexpr int ctrl_2 = 3;
}  // namespace scan

// The modifiers a terminal reports with a key: xterm's parameter, less
// one, holds them as these bits.
namespace modifier {
inline constexpr unsigned shift = 1;
inline constexpr unsigned alt = 2;
inline constexpr unsigned ctrl = 4;
inline constexpr unsigned meta = 8;  // counts as Alt
}  // namespace modifier

// The scan code a PC keyboard gives for the key of `scan_code` with these
// modifiers: F1 to F12 with Shift, Ctrl and Alt have codes of their own,
// and so have the cursor and editing keys with Ctrl and with Alt (with
// Shift they give their own code). The BIOS looks at Alt first, then Ctrl,
// then Shift.
int modified_scan_code(int scan_code, unsigned modifiers);

// Alt with the key that types `byte` (what a terminal sends as Esc and
// the byte); nullopt where the PC gives no code for it.
std::optional<int> alt_scan_code(std::uint8_t byte);

// The keys of "ESC [ n ~": the first number names the key, whatever
// modifiers follow it.
std::optional<int> numbered_key_scan_code(int number);

// Final letters shared by CSI and SS3: cursor keys, Home/End, F1-F4.
std::optional<int> lettered_key_scan_code(std::uint8_t final_byte);

// The numeric keypad in application mode (SS3), which a program run from
// the menu may leave switched on: the keys give their characters.
std::optional<int> keypad_character(std::uint8_t final_byte);

}  // namespace zk
