#pragma once
// Bytes written as numbers, for the tests of file and frame layouts.

#include <initializer_list>
#include <string>

namespace zk::testing {

inline std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

}  // namespace zk::testing
