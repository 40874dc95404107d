// sscanf's "%s" and "%i" against the C library's own reading of the same
// text: the word "%s" copies, and the number strtoll reads with base 0
// (which is how "%i" reads), held at the limits of long long.
//
// Input: the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "fuzz_support.h"

namespace {

using zk::fuzz::check;

bool is_space(char c) { return std::strchr(" \t\r\n\v\f", c) != nullptr && c != '\0'; }

// The text as C sees it, up to its first zero byte.
std::string c_text(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

bool blank(const std::string& text) {
  for (char c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}

void check_word(const std::string& text, std::string_view raw) {
  std::string word = "unchanged";
  int result = zk::sscanf(raw, "%s", word);
  if (blank(text)) {
    check(result == -1 && word == "unchanged", "blank text: -1 and the word unchanged");
    return;
  }
  std::string expected(text.size() + 1, '\0');
  check(std::sscanf(text.c_str(), "%s", expected.data()) == 1, "the C library finds a word");
  expected.resize(std::strlen(expected.c_str()));
  check(result == 1 && word == expected, "%s copies the word the C library copies");
}

void check_number(const std::string& text, std::string_view raw) {
  long long number = -777;
  int result = zk::sscanf(raw, "%i", number);
  if (blank(text)) {
    check(result == -1 && number == -777, "blank text: -1 and the number unchanged");
    return;
  }
  char* end = nullptr;
  long long expected = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str()) {
    check(result == 0 && number == -777, "no number there: 0 and the number unchanged");
    return;
  }
  check(result == 1, "a number is read");
  check(number == expected, "%i reads the number strtoll reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::string text = c_text(raw);
  check_word(text, raw);
  check_number(text, raw);
  std::string word = "unchanged";
  check(zk::sscanf(raw, "%d", word) == 0 && word == "unchanged", "another format scans nothing");
  return 0;
}
