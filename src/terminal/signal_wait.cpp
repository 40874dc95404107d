// The terminal's waits. The signal owner's handlers only record what came
// and wake the waiting loop through a descriptor; the loop redraws, stops
// or ends the program in the ordinary course.

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "dos/dos.h"
#include "process/signals.h"
#include "terminal/signal_wait.h"
#include "terminal/terminal.h"

namespace zk::terminal {

namespace {

// The terminal as the shell needs it, then the stop; on the way on, the
// terminal taken back and drawn whole.
void stop_for_job_control(TerminalDisplay& display) {
  display.suspend();
  zk::stop_for_job_control();
  display.resume();
}

// True when the wait must end: a signal that ends the menu came while a
// program runs beside it, which is ended first.
bool act_on_signals(TerminalDisplay& display) {
  if (ending_signal() != 0) {
    if (terminal_holder() != TerminalHolder::menu_beside_program) end_for_signal(take_ending_signal());
    if (take_new_ending_signal()) return true;
  }
  if (take_stop()) stop_for_job_control(display);
  if (take_continue()) display.resume();
  if (take_resize()) display.follow_window_size();
  return false;
}

int milliseconds_until(Instant deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

enum class WhenHeld { hold, go_on };

bool wait(int fd, std::optional<Instant> deadline, TerminalDisplay& display, WhenHeld when_held) {
  for (;;) {
    if (act_on_signals(display)) return false;
    // Held: only a signal (a resize) can let the program go on.
    bool held = when_held == WhenHeld::hold && display.holding();
    int timeout = deadline && !held ? milliseconds_until(*deadline) : -1;
    if (deadline && !held && timeout == 0) return false;
    std::array<pollfd, 2> watched{{{signal_wake_descriptor(), POLLIN, 0}, {fd, POLLIN, 0}}};
    nfds_t count = fd >= 0 && !held ? 2 : 1;
    int ready = ::poll(watched.data(), count, timeout);
    if (ready < 0 && errno != EINTR) {
      // Nothing sensible can be waited for; let the read find out why.
      return fd >= 0;
    }
    if (ready <= 0) continue;
    if (watched[0].revents != 0) drain_signal_wakes();
    if (act_on_signals(display)) return false;
    if (count == 2 && watched[1].revents != 0) return true;
  }
}

}  // namespace

bool wait_for_input(int fd, std::optional<Instant> deadline, TerminalDisplay& display) {
  return wait(fd, deadline, display, WhenHeld::hold);
}

bool wait_for_descriptor(int fd, std::optional<Instant> deadline, TerminalDisplay& display) {
  return wait(fd, deadline, display, WhenHeld::go_on);
}

}  // namespace zk::terminal
