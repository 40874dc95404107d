/*
 * Reads the environment afresh on each call to choose between a window and none, and supplies the
 * variables and message for a windowless run.
 */
#include "dosbox/dosbox_window.h"

#include <cstdlib>

#include "dos/dos_names.h"

namespace zk::dosbox {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value != nullptr && *value != '\0';
}

bool window_refused() {
  const char* value = std::getenv("ZKMENU_DOSBOX_WINDOW");
  // Only "no" refuses; unset, empty or "0" does not.
  return value != nullptr && same_name_any_case(value, "no");
}

}  // namespace

bool dosbox_gets_window() {
  return (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) && !window_refused();
}

std::vector<std::string> windowless_environment() {
  return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

std::string needs_window_message(std::string_view program) {
  return std::string(program) + " uses graphics: install xvfb to see them in the terminal";
}

}  // namespace zk::dosbox
