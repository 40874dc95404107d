#pragma once
// A real terminfo entry by its TERM name, as the menu loads it at start; a
// name the system lacks fails the test that asked for it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "terminal/terminfo.h"

namespace zk::testing {

inline terminal::Capabilities terminfo_entry(const char* term) {
  std::string error;
  std::optional<terminal::Capabilities> capabilities =
      terminal::load_capabilities(term, STDOUT_FILENO, error);
  if (!capabilities) ADD_FAILURE() << error;
  return capabilities.value_or(terminal::Capabilities{});
}

}  // namespace zk::testing
