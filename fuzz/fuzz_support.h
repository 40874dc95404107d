#pragma once
// What the fuzz targets share: a platform whose keys come from the fuzzer's
// bytes, a clock that never waits, an end of program that throws instead of
// ending the fuzzer, and a check that stops the run with a message.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "screen/platform.h"

namespace zk::fuzz {

// A rule that must hold for every input: a broken one ends the run, and
// libFuzzer keeps the input that broke it.
inline void check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

struct ProgramEnded {
  int status;
};

// Keys as the fuzzer's bytes give them, 0 to 255 each.
class BytesKeys final : public KeySource {
 public:
  void load(std::string_view bytes, bool interactive) {
    codes_.assign(bytes.begin(), bytes.end());
    interactive_ = interactive;
  }
  std::optional<int> read_key() override {
    if (codes_.empty()) return std::nullopt;
    int code = static_cast<unsigned char>(codes_.front());
    codes_.pop_front();
    return code;
  }
  bool interactive() const override { return interactive_; }

 private:
  std::deque<char> codes_;
  bool interactive_ = true;
};

class NoWait final : public Clock {
 public:
  void sleep_seconds(unsigned) override {}
  WaitEnd wait_for(int, std::optional<int>) override { return WaitEnd::not_yet; }
};

// A fresh platform with these keys: a blank screen, nothing ended, no
// display, and an end of program that throws ProgramEnded.
inline void install_platform(BytesKeys& keys, NoWait& clock) {
  Platform& p = platform();
  p.screen = Screen{};
  p.display = nullptr;
  p.keys = &keys;
  p.clock = &clock;
  p.keys_ended = false;
  p.lines_ended = false;
  p.end_program = [](int status) { throw ProgramEnded{status}; };
}

// The locale's character set for this run: UTF-8, or the C locale's ASCII.
inline void use_locale(bool utf8) {
  std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
}

// How many characters UTF-8 text holds (each byte is one when it is not).
inline std::size_t utf8_characters(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace zk::fuzz
