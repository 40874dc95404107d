// Signals, as the real terminal meets them. A handler only records what
// came and wakes the waiting loop through a pipe; the loop redraws or ends
// the program in the ordinary course. Only a crash acts inside its handler,
// and then only with calls that are safe there.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/program_signals.h"
#include "terminal/signals.h"
#include "terminal/terminal.h"

namespace zk::terminal {

namespace {

// Signals that end the program, the terminal restored first. Ctrl-C and
// Ctrl-\ do not send SIGINT or SIGQUIT in raw mode, so those come only from
// another program; they end the program as cleanly as SIGTERM does.
constexpr std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

std::atomic<bool> pending_resize{false};
std::atomic<bool> pending_stop{false};
std::atomic<bool> pending_continue{false};
int wake_read = -1;
int wake_write = -1;

// For the crash handler; set before any crash handler is installed.
int crash_tty = -1;
termios crash_modes{};
std::array<char, 128> crash_reset{};
std::atomic<std::size_t> crash_reset_length{0};

struct Saved {
  int signal_number;
  struct sigaction action;
};
std::array<Saved, ending_signals.size() + crash_signals.size() + 3> saved_actions{};
std::size_t saved_count = 0;

void wake_the_loop() {
  int saved_errno = errno;
  char byte = 1;
  ssize_t ignored = ::write(wake_write, &byte, 1);  // a full pipe already wakes it
  static_cast<void>(ignored);
  errno = saved_errno;
}

extern "C" void on_ending_signal(int signal_number) {
  record_ending_signal(signal_number);
  wake_the_loop();
}

extern "C" void on_window_resize(int) {
  pending_resize.store(true);
  wake_the_loop();
}

// Job control. While a started program has the terminal, the menu stops
// and goes on with it as it stands: the terminal is the program's then.
// Otherwise the loop gives the terminal back before it stops.
extern "C" void on_stop(int) {
  if (running_program.load() != 0) {
    ::kill(::getpid(), SIGSTOP);
    return;
  }
  pending_stop.store(true);
  wake_the_loop();
}

extern "C" void on_continue(int) {
  if (running_program.load() != 0) return;
  pending_continue.store(true);
  wake_the_loop();
}

const struct sigaction* saved_action(int signal_number) {
  for (std::size_t i = 0; i < saved_count; ++i) {
    if (saved_actions[i].signal_number == signal_number) return &saved_actions[i].action;
  }
  return nullptr;
}

// The terminal's modes back, so that the shell works after the crash
// report; then the crash goes on as it would have without us.
extern "C" void on_crash(int signal_number) {
  if (crash_tty >= 0) {
    ::tcsetattr(crash_tty, TCSANOW, &crash_modes);
    ssize_t ignored = ::write(crash_tty, crash_reset.data(), crash_reset_length.load());
    static_cast<void>(ignored);
  }
  if (const struct sigaction* previous = saved_action(signal_number)) {
    ::sigaction(signal_number, previous, nullptr);
  } else {
    ::signal(signal_number, SIG_DFL);
  }
  ::raise(signal_number);
}

bool install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  Saved& saved = saved_actions[saved_count];
  if (::sigaction(signal_number, &action, &saved.action) != 0) return false;
  saved.signal_number = signal_number;
  ++saved_count;
  return true;
}

void drain_wake_pipe() {
  std::array<char, 64> bytes{};
  while (::read(wake_read, bytes.data(), bytes.size()) > 0) {
  }
}

[[noreturn]] void end_after_signal(int signal_number) {
  int status = 128 + signal_number;
  Platform& p = platform();
  if (p.end_program) p.end_program(status);
  stop_terminal();
  std::exit(status);
}

// The terminal as the shell needs it, then the stop; on the way on, the
// terminal taken back and drawn whole.
void stop_for_job_control(TerminalDisplay& display) {
  display.suspend();
  ::raise(SIGSTOP);
  pending_continue.store(false);
  display.resume();
}

void act_on_signals(TerminalDisplay& display) {
  if (int signal_number = pending_ending_signal.exchange(0); signal_number != 0) end_after_signal(signal_number);
  if (pending_stop.exchange(false)) stop_for_job_control(display);
  // Stopped by SIGSTOP, which cannot be caught: the shell may have had the
  // terminal meanwhile.
  if (pending_continue.exchange(false)) display.resume();
  if (pending_resize.exchange(false)) display.follow_window_size();
}

int milliseconds_until(Instant deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

bool watch_signals(int tty, const termios& shell_modes, std::string& error) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot watch for signals: ") + std::strerror(errno);
    return false;
  }
  wake_read = wake[0];
  wake_write = wake[1];
  crash_tty = tty;
  crash_modes = shell_modes;
  saved_count = 0;
  // SA_RESTART: a resize must not break off the reads and waits of the
  // rest of the program.
  remember_start_dispositions();
  bool installed = install(SIGWINCH, on_window_resize, SA_RESTART);
  // A signal ignored when the menu was started (nohup, `trap '' HUP`, a
  // background job's SIGINT) was meant to be ignored: it stays so.
  for (int signal_number : ending_signals) {
    if (ignored_at_start(signal_number)) continue;
    installed = installed && install(signal_number, on_ending_signal, SA_RESTART);
  }
  for (int signal_number : crash_signals) installed = installed && install(signal_number, on_crash, SA_NODEFER);
  // A shell without job control starts the menu with SIGTSTP ignored.
  if (!ignored_at_start(SIGTSTP)) installed = installed && install(SIGTSTP, on_stop, SA_RESTART);
  installed = installed && install(SIGCONT, on_continue, SA_RESTART);
  if (!installed) {
    error = std::string("cannot watch for signals: ") + std::strerror(errno);
    stop_watching_signals();
    return false;
  }
  return true;
}

void set_crash_reset(const std::string& bytes) {
  std::size_t length = std::min(bytes.size(), crash_reset.size());
  std::memcpy(crash_reset.data(), bytes.data(), length);
  crash_reset_length.store(length);
}

void stop_watching_signals() {
  while (saved_count > 0) {
    --saved_count;
    ::sigaction(saved_actions[saved_count].signal_number, &saved_actions[saved_count].action, nullptr);
  }
  crash_tty = -1;
  for (int* descriptor : {&wake_read, &wake_write}) {
    if (*descriptor >= 0) ::close(*descriptor);
    *descriptor = -1;
  }
}

bool wait_for_input(int fd, std::optional<Instant> deadline, TerminalDisplay& display) {
  for (;;) {
    act_on_signals(display);
    // Held: only a signal (a resize) can let the program go on.
    bool held = display.holding();
    int timeout = deadline && !held ? milliseconds_until(*deadline) : -1;
    if (deadline && !held && timeout == 0) return false;
    std::array<pollfd, 2> watched{{{wake_read, POLLIN, 0}, {fd, POLLIN, 0}}};
    nfds_t count = fd >= 0 && !held ? 2 : 1;
    int ready = ::poll(watched.data(), count, timeout);
    if (ready < 0 && errno != EINTR) {
      // Nothing sensible can be waited for; let the read find out why.
      return fd >= 0;
    }
    if (ready <= 0) continue;
    if (watched[0].revents != 0) drain_wake_pipe();
    act_on_signals(display);
    if (count == 2 && watched[1].revents != 0) return true;
  }
}

}  // namespace zk::terminal
