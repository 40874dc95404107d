// The key decoder, given any bytes at any time steps: every code it gives is
// 0 to 255 or a mouse report's, a 0 always comes with its scan code, and nothing waits longer
// than the escape delay once time has passed.
//
// Input: a flags byte (bit 0: the terminal is UTF-8; else bit 1: the
// locale's set is Latin-1; bit 2: the terminal was asked what it draws, so
// its answers, kitty's APC among them, are expected), the escape delay in milliseconds, then steps. A step byte below 128 feeds the byte after it
// that many milliseconds after the step before; from 128 up it lets
// (step - 128) milliseconds pass and polls.

#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "screen/byte_charset.h"
#include "terminal/key_decoder.h"

namespace {

using zk::fuzz::check;

// Takes every code there is: each 0 is followed at once by its scan code.
void take_codes(zk::KeyDecoder& decoder) {
  while (std::optional<int> code = decoder.next_code()) {
    // An SGR mouse report comes as a code of its own, above every key's.
    if ((*code & zk::mouse_code_flag) != 0) {
      std::optional<zk::MouseReport> report = zk::mouse_report_of(*code);
      check(report.has_value(), "a mouse code is a mouse report");
      check(report->column >= 1 && report->row >= 1, "a mouse report's cell counts from 1");
      check(zk::mouse_code_of(*report) == *code, "a mouse report gives its code back");
      continue;
    }
    // So does a key's press or release the kitty protocol reports.
    if (std::optional<zk::KeyReport> report = zk::key_report_of(*code)) {
      check(report->value >= 1 && report->value <= 0xFFFF, "a reported key has a code");
      check(zk::key_report_code(*report) == *code, "a key report gives its code back");
      continue;
    }
    check(*code >= 0 && *code <= 255, "a code is 0 to 255");
    if (*code != 0) continue;
    std::optional<int> scan = decoder.next_code();
    check(scan.has_value(), "a 0 is followed by its scan code");
    check(*scan >= 1 && *scan <= 255, "a scan code is 1 to 255");
  }
}

// Latin-1, whose bytes are the first 256 characters of Unicode.
const zk::ByteCharset& latin1_set() {
  static const zk::ByteCharset set = [] {
    std::array<char32_t, 256> characters{};
    for (std::size_t byte = 1; byte < characters.size(); ++byte) characters[byte] = static_cast<char32_t>(byte);
    return zk::ByteCharset(characters);
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  bool utf8 = (data[0] & 1) != 0;
  bool latin1 = (data[0] & 2) != 0;
  int delay = data[1];
  zk::KeyDecoder decoder(delay, utf8, latin1 ? &latin1_set() : nullptr);
  if ((data[0] & 4) != 0) decoder.expect_graphics_replies();
  std::int64_t now = 0;
  for (std::size_t at = 2; at < size; ++at) {
    std::uint8_t step = data[at];
    if (step >= 128) {
      now += step - 128;
      decoder.poll(now);
      take_codes(decoder);
      if (std::optional<std::int64_t> deadline = decoder.deadline()) {
        check(*deadline > now, "a poll at or past the deadline settles what waited");
      }
    } else if (at + 1 < size) {
      now += step;
      decoder.feed(data[++at], now);
      take_codes(decoder);
    }
  }
  // Once the delay has passed, nothing is left waiting.
  now += delay + 1;
  decoder.poll(now);
  take_codes(decoder);
  check(!decoder.deadline().has_value(), "nothing waits past the escape delay");
  while (std::optional<zk::GraphicsReplies> replies = decoder.take_graphics_replies()) {
    check(replies->kitty.size() <= 4, "a few of kitty's answers are kept, no more");
  }
  return 0;
}
