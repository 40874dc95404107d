#pragma once
// Names as DOS compares them: in any case, with only the Latin letters
// folded.

#include <optional>
#include <string>
#include <string_view>

namespace zk {

// DOS folds only the Latin letters; every other byte is compared as it is.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name_any_case(std::string_view a, std::string_view b);

// The entry of `directory` named `name` in any case: where several differ
// only in case, the one spelt as asked, otherwise the first the directory
// delivers. nullopt when there is none, or the directory cannot be read.
std::optional<std::string> entry_any_case(const std::string& directory, std::string_view name);

}  // namespace zk
