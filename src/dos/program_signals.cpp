// The signal state the handlers and the program start share.

#include "dos/program_signals.h"

#include <signal.h>

namespace zk {

namespace {

// Keeps, slot for slot with remembered_signals, which signals were ignored at the first look, and
// separately records an ending signal and passes it on.
std::array<bool, remembered_signals.size()> ignored{};
bool remembered = false;

}  // namespace

void record_ending_signal(int signal_number) noexcept {
  pending_ending_signal.store(signal_number);
  // A pid of 0 or below would make kill signal a whole group.
  if (pid_t child = running_program.load(); child > 0) ::kill(child, signal_number);
}

void remember_start_dispositions() {
  // A second look could find dispositions changed since the start.
  if (remembered) return;
  remembered = true;
  for (std::size_t i = 0; i < remembered_signals.size(); ++i) {
    struct sigaction current {};
    // A failed query counts as not ignored.
    ignored[i] = ::sigaction(remembered_signals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
  }
}

bool ignored_at_start(int signal_number) {
  for (std::size_t i = 0; i < remembered_signals.size(); ++i) {
    if (remembered_signals[i] == signal_number) return ignored[i];
  }
  return false;
}

}  // namespace zk
