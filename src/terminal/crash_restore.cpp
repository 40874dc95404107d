#include "terminal/crash_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "process/signals.h"

namespace zk::terminal {

namespace {

// Set before the handler can look: the descriptor last, as the handler
// reads it first.
std::atomic<int> crash_tty{-1};
termios crash_modes{};
std::array<char, 128> crash_reset{};
std::atomic<std::size_t> crash_reset_length{0};

// Only calls that are safe in a signal handler.
void put_back_on_crash() {
  int tty = crash_tty.load();
  if (tty < 0) return;
  ::tcsetattr(tty, TCSANOW, &crash_modes);
  ssize_t written = ::write(tty, crash_reset.data(), crash_reset_length.load());
  static_cast<void>(written);
}

}  // namespace

void restore_on_crash(const TtyModes& modes) {
  crash_tty.store(-1);
  crash_modes = modes.shell_modes();
  crash_tty.store(modes.tty());
  set_crash_restore(put_back_on_crash);
}

void set_crash_reset(std::string_view reset) {
  std::size_t length = std::min(reset.size(), crash_reset.size());
  crash_reset_length.store(0);
  std::memcpy(crash_reset.data(), reset.data(), length);
  crash_reset_length.store(length);
}

}  // namespace zk::terminal
