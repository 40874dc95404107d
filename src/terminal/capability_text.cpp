#include "terminal/capability_text.h"

#include <algorithm>
#include <cctype>

namespace zk {

std::string without_padding(std::string_view capability) {
  std::string bytes;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i, 2) == "$<") {
      std::size_t close = capability.find('>', i);
      bool padding = close != std::string_view::npos &&
                     capability.substr(i + 2, close - i - 2).find_first_not_of("0123456789.*/") ==
                         std::string_view::npos;
      if (padding) {
        i = close;
        continue;
      }
    }
    bytes += capability[i];
  }
  return bytes;
}

namespace {

// How many bytes of a conversion's flags, width and precision ("#", " ",
// ":-", "3", ".2") follow a '%', as libtinfo reads them: a '-' is a flag
// only after a ':' (else it subtracts). `precision`: one was given, so a
// number may print nothing ("%.0d" of zero).
std::size_t conversion_prefix(std::string_view text, bool& precision) {
  bool minus_allowed = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') {
      minus_allowed = true;
    } else if (c == '.') {
      precision = true;
    } else if (!(c == '#' || c == ' ' || (c == '-' && minus_allowed) ||
                 std::isdigit(static_cast<unsigned char>(c)))) {
      break;
    }
  }
  return i;
}

}  // namespace

std::size_t fewest_bytes_filled(std::string_view capability) {
  std::size_t bytes = 0;
  int conditionals = 0;  // open %? ... %;
  auto sent = [&](std::size_t count) {
    if (conditionals == 0) bytes += count;
  };
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      sent(1);
      continue;
    }
    bool precision = false;
    i += 1 + conversion_prefix(capability.substr(i + 1), precision);
    if (i >= capability.size()) break;
    switch (capability[i]) {
      case '%': case 'c': sent(1); break;  // libtinfo sends a zero character as 0200
      case 'd': case 'o': case 'x': case 'X': sent(precision ? 0 : 1); break;
      case '?': ++conditionals; break;
      case ';': conditionals = std::max(conditionals - 1, 0); break;
      case 'p': case 'P': case 'g': ++i; break;  // a parameter's or variable's name follows
      case '\'': i += 2; break;                  // %'c'
      case '{': i = std::min(capability.find('}', i), capability.size()); break;  // %{number}
      default: break;  // %s (maybe empty), arithmetic, %i, %t, %e: nothing for sure
    }
  }
  return bytes;
}

}  // namespace zk
