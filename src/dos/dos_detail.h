#pragma once
// Pieces shared by the DOS services' own files; nothing outside them uses
// this.

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>

namespace zk::dos_detail {

// DOS folds only the Latin letters; every other byte is compared as it is.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name_any_case(std::string_view a, std::string_view b);
std::string lower_case(std::string_view name);

// A name of the current directory itself: not empty, no directory part, no
// zero byte, not "." or "..".
bool is_plain_name(std::string_view name);

// The current directory, opened for reading its entries; never inherited
// by a started program. nullptr when it cannot be read.
DIR* open_current_directory();

// An ordinary file this user may run. Root may run anything with some
// execute bit; access() alone says yes to root for a file with none.
bool is_executable_file(const std::string& path);

// Waits for `descriptor` to become readable through the platform's clock
// (Clock::wait_for); with a plain poll where no clock is installed.
bool wait_for(int descriptor, std::optional<int> timeout_ms);

// Whether the program that just ran left its screen in the model (a DOS
// program's saved text screen, cursor included); then nothing needs asking
// of the terminal about where the program left its cursor.
void note_program_screen_restored(bool restored);

// Called once a started program has ended and everything made for it is
// cleaned up: when a signal that ends the menu came meanwhile, the menu ends
// now, as that signal ends it (terminal restored, status 128 + signal).
void end_if_signalled();

}  // namespace zk::dos_detail
