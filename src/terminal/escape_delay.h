#pragma once
// How long a lone Esc waits for the rest of a sequence. A lone Esc and the
// start of an escape sequence begin with the same byte; they are told
// apart by time: a sequence arrives all at once, a person pressing Esc
// sends nothing more for a while. Time is passed in (any steady clock, in
// milliseconds), so the decision can be tested without waiting.

#include <cstdint>

namespace zk {

// Unless the user's ESCDELAY says otherwise.
inline constexpr int default_escape_delay_ms = 25;

// The escape delay an ESCDELAY value asks for, in milliseconds: a whole
// number from 0 to 10000; anything else (or no value) means the default.
int escape_delay_from(const char* escdelay);

// The delay that runs from the last byte of what waits.
class EscapeDelay {
 public:
  explicit EscapeDelay(int delay_ms) : delay_ms_(delay_ms < 0 ? 0 : delay_ms) {}

  // What waits grew by a byte at `now_ms`.
  void restart(std::int64_t now_ms) { last_byte_ms_ = now_ms; }
  // When the delay runs out; held at the clock's end rather than wrapping.
  std::int64_t deadline() const;
  bool ran_out(std::int64_t now_ms) const { return now_ms >= deadline(); }
  // A byte of the very moment of the last one came with it: with no delay
  // at all, that still tells a sequence from a lone Esc.
  bool same_moment(std::int64_t now_ms) const { return now_ms == last_byte_ms_; }
  int delay_ms() const { return delay_ms_; }

 private:
  int delay_ms_;
  std::int64_t last_byte_ms_ = 0;
};

}  // namespace zk
