/*
 * Parses a delay setting and works out when a delay ends.
 */
#include "terminal/escape_delay.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace zk {

int escape_delay_from(const char* escdelay) {
  constexpr int longest = 10000;
  if (escdelay == nullptr || *escdelay == '\0') return default_escape_delay_ms;
  int value = 0;
  const char* end = escdelay + std::strlen(escdelay);
  auto [stop, error] = std::from_chars(escdelay, end, value);
  // "50ms" stops at the m and 10001 is too long: both give the default.
  if (error != std::errc{} || stop != end || value < 0 || value > longest) return default_escape_delay_ms;
  return value;
}

std::int64_t EscapeDelay::deadline() const {
  constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
  // The sum itself could overflow; this subtraction cannot, as delay_ms_ is never negative.
  if (last_byte_ms_ > latest - delay_ms_) return latest;
  return last_byte_ms_ + delay_ms_;
}

}  // namespace zk
