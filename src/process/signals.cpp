// The one owner of signals: handlers, their record, and who has the
// terminal.

#include "process/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zk {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

// Ctrl-C and Ctrl-\ do not send SIGINT or SIGQUIT in raw mode, so those come
// only from another program; they end the menu as cleanly as SIGTERM does.
constexpr std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// ---- The record ----

std::atomic<int> recorded_ending{0};
std::atomic<bool> new_ending{false};
std::atomic<bool> pending_resize{false};
std::atomic<bool> pending_stop{false};
std::atomic<bool> pending_continue{false};

// Who has the terminal, and the program that runs meanwhile (0: none). The
// process is set before the holder and cleared after it, so that a
// handler that sees a program's holder sees its process too.
std::atomic<int> holder{static_cast<int>(TerminalHolder::menu)};
std::atomic<pid_t> running_process{0};
// The run's helpers' groups (0: a free slot).
std::array<std::atomic<pid_t>, run_helper_room> run_helpers{};

int wake_read = -1;
int wake_write = -1;

// What the crash handler calls first; nullptr: nothing.
std::atomic<CrashRestore> crash_restore{nullptr};

struct Saved {
  int signal_number;
  struct sigaction action;
};
std::array<Saved, ending_signals.size() + crash_signals.size() + 3> saved_actions{};
std::size_t saved_count = 0;

std::array<bool, remembered_signals.size()> ignored{};
bool remembered = false;

TerminalHolder current_holder() { return static_cast<TerminalHolder>(holder.load()); }

void wake_the_loop() {
  if (wake_write < 0) return;
  int saved_errno = errno;
  char byte = 1;
  ssize_t written = ::write(wake_write, &byte, 1);  // a full pipe already wakes it
  static_cast<void>(written);
  errno = saved_errno;
}

// A program that has the terminal gets the menu's own signal. DOSBox,
// beside the menu, is ended by the menu's wait for it (SIGTERM to its
// group, whatever the menu's own signal was: SIGQUIT would have it dump
// core).
void pass_on(int signal_number) {
  pid_t child = running_process.load();
  if (child > 0 && current_holder() == TerminalHolder::program) ::kill(child, signal_number);
}

// ---- The handlers ----

extern "C" void on_ending_signal(int signal_number) {
  recorded_ending.store(signal_number);
  new_ending.store(true);
  pass_on(signal_number);
  wake_the_loop();
}

extern "C" void on_window_resize(int) {
  pending_resize.store(true);
  wake_the_loop();
}

// A program that has the terminal has it in the shell's modes: the menu
// stops and goes on with it as it stands. Otherwise the loop gives the
// terminal back before it stops.
extern "C" void on_stop(int) {
  if (current_holder() == TerminalHolder::program) {
    int saved_errno = errno;
    ::kill(::getpid(), SIGSTOP);
    errno = saved_errno;
    return;
  }
  pending_stop.store(true);
  wake_the_loop();
}

extern "C" void on_continue(int) {
  if (current_holder() == TerminalHolder::program) return;
  pending_continue.store(true);
  wake_the_loop();
}

const struct sigaction* saved_action(int signal_number) {
  for (std::size_t i = 0; i < saved_count; ++i) {
    if (saved_actions[i].signal_number == signal_number) return &saved_actions[i].action;
  }
  return nullptr;
}

// What was registered puts the terminal back, so that the shell works
// after the crash report; then the crash goes on as it would have without
// us.
extern "C" void on_crash(int signal_number) {
  if (CrashRestore restore = crash_restore.load()) restore();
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

void close_wake_pipe() {
  for (int* descriptor : {&wake_read, &wake_write}) {
    if (*descriptor >= 0) ::close(*descriptor);
    *descriptor = -1;
  }
}

}  // namespace

// ---- Who has the terminal ----------------------------------------------------------

TerminalHolder terminal_holder() { return current_holder(); }

ProgramRun::ProgramRun(pid_t process, TerminalHolder run_holder) {
  running_process.store(process);
  holder.store(static_cast<int>(run_holder));
  if (int signal_number = recorded_ending.load(); signal_number != 0) pass_on(signal_number);
}

ProgramRun::~ProgramRun() {
  holder.store(static_cast<int>(TerminalHolder::menu));
  running_process.store(0);
}

// ---- The handlers -----------------------------------------------------------------------

bool watch_signals(std::string& error) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot watch for signals: ") + std::strerror(errno);
    return false;
  }
  wake_read = wake[0];
  wake_write = wake[1];
  saved_count = 0;
  remember_start_dispositions();
  // SA_RESTART: a resize must not break off the reads and waits of the
  // rest of the program.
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

void set_crash_restore(CrashRestore restore) { crash_restore.store(restore); }

void stop_watching_signals() {
  while (saved_count > 0) {
    --saved_count;
    ::sigaction(saved_actions[saved_count].signal_number, &saved_actions[saved_count].action, nullptr);
  }
  crash_restore.store(nullptr);
  close_wake_pipe();
}

// ---- What the handlers recorded --------------------------------------------------------

int signal_wake_descriptor() { return wake_read; }

void drain_signal_wakes() {
  if (wake_read < 0) return;
  std::array<char, 64> bytes{};
  while (::read(wake_read, bytes.data(), bytes.size()) > 0) {
  }
}

void record_ending_signal(int signal_number) { on_ending_signal(signal_number); }

bool wait_ends_for_ending() {
  if (current_holder() == TerminalHolder::menu_beside_program) return new_ending.exchange(false);
  return recorded_ending.load() != 0;
}

int take_ending_signal() {
  new_ending.store(false);
  return recorded_ending.exchange(0);
}

bool take_resize() { return pending_resize.exchange(false); }
bool take_stop() { return pending_stop.exchange(false); }
bool take_continue() { return pending_continue.exchange(false); }

// A shell stops and continues a whole job; the program beside the menu is
// part of the menu's job, though in a group of its own. SIGSTOP: DOSBox
// cannot turn it down.
//
// The program stops first and is continued last, its helpers (its X server)
// about it.
void stop_for_job_control() {
  pid_t beside = current_holder() == TerminalHolder::menu_beside_program ? running_process.load() : 0;
  if (beside > 0) ::kill(-beside, SIGSTOP);
  std::array<pid_t, run_helper_room> helpers{};
  for (std::size_t i = 0; i < run_helper_room; ++i) {
    helpers[i] = run_helpers[i].load();
    if (helpers[i] > 0) ::kill(-helpers[i], SIGSTOP);
  }
  ::raise(SIGSTOP);
  for (pid_t helper : helpers) {
    if (helper > 0) ::kill(-helper, SIGCONT);
  }
  if (beside > 0) ::kill(-beside, SIGCONT);
  pending_continue.store(false);
}

void add_run_helper(pid_t group) {
  for (std::atomic<pid_t>& slot : run_helpers) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, group)) return;
  }
}

void remove_run_helper(pid_t group) {
  for (std::atomic<pid_t>& slot : run_helpers) {
    pid_t taken = group;
    slot.compare_exchange_strong(taken, 0);
  }
}

// ---- Signals as the menu found them -------------------------------------------------

void remember_start_dispositions() {
  if (remembered) return;
  remembered = true;
  for (std::size_t i = 0; i < remembered_signals.size(); ++i) {
    struct sigaction current {};
    ignored[i] = ::sigaction(remembered_signals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
  }
}

bool ignored_at_start(int signal_number) {
  for (std::size_t i = 0; i < remembered_signals.size(); ++i) {
    if (remembered_signals[i] == signal_number) return ignored[i];
  }
  return false;
}

// ---- Around the start of a program ------------------------------------------------------

BreakSignalsIgnored::BreakSignalsIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_interrupt_);
  ::sigaction(SIGQUIT, &ignore, &old_quit_);
}

BreakSignalsIgnored::~BreakSignalsIgnored() {
  ::sigaction(SIGINT, &old_interrupt_, nullptr);
  ::sigaction(SIGQUIT, &old_quit_, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : ending_signals) sigaddset(&held, signal_number);
  ::sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace zk
