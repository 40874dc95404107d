#pragma once
// Readable names and descriptions for table cases, so that a test list
// names each case by what it types rather than by a dump of its bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace zk::testing {

// Text as a C literal would show it: control and non-ASCII bytes as \xNN.
// Long texts are cut after 40 bytes, their length said.
inline std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, 40)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  out += "\"";
  if (text.size() > 40) out += " (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// A test name made of the case's text: letters and digits kept, every
// other byte an underscore, the index last so that names stay unique.
inline std::string case_name(std::string_view text, std::size_t index) {
  std::string name;
  for (char c : text.substr(0, 16)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  if (text.size() > 16) name += "_long";
  return (name.empty() ? "empty" : name) + "_" + std::to_string(index);
}

// The name generator of a table whose rows carry their own `name`.
template <typename Row>
std::string by_name(const ::testing::TestParamInfo<Row>& test) {
  return std::string(test.param.name);
}

}  // namespace zk::testing
