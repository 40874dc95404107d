#pragma once
// What the signal handlers and the program start share. The handlers live
// with the terminal; the program start only needs to know which program to
// pass a signal on to and whether one came.

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <atomic>

namespace zk {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "signal handlers need lock-free atomics");

// A signal that ends the menu, as its handler recorded it; 0 when none came.
// The menu acts on it at its next wait, or as soon as a started program has
// ended.
inline std::atomic<int> pending_ending_signal{0};

// The program the menu has started and is waiting for; 0 when none runs. A
// signal that would end the menu is passed on to it, and the menu ends after
// it.
inline std::atomic<pid_t> running_program{0};

// Records an ending signal and passes it on to a running program. Safe in a
// signal handler.
void record_ending_signal(int signal_number) noexcept;

// The signals whose disposition at start matters to the menu or to the
// programs it starts.
inline constexpr std::array<int, 8> remembered_signals = {SIGINT,  SIGQUIT, SIGHUP,  SIGTERM,
                                                          SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

// Notes which signals were ignored when the program started (`nohup`,
// `trap '' HUP`, a background job's SIGINT): those stay ignored, in the menu
// and in every program it starts. Called once, before any handler is set.
void remember_start_dispositions();
bool ignored_at_start(int signal_number);

}  // namespace zk
