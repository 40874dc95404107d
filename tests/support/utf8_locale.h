#pragma once
// The locale's character set as a user's LANG=C.UTF-8 sets it, for the life
// of the object; the one before comes back afterwards.

#include <clocale>
#include <string>

namespace zk::testing {

class Utf8Locale {
 public:
  Utf8Locale() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    active_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

  // False on a system without the C.UTF-8 locale.
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace zk::testing
