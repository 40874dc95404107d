#pragma once
// The one owner of signals: the handlers, what they recorded, and who has
// the terminal while they come. A handler only records what came, passes an
// ending signal on to a program that has the terminal, and wakes the
// waiting loop through a descriptor; the loop (the terminal's waits) then
// acts on the record. Only a crash acts inside its handler, and then only
// with calls that are safe there.
//
// An ending takes one way, whatever the menu was doing: the waits learn of
// it by one question (wait_ends_for_ending) and stop; a run that was going
// on unwinds (its program ended, what it made removed, the terminal taken
// back); then the menu ends by one function (end_for_signal, dos/dos.h),
// with the exit status of process/ending.h.
//
// Who has the terminal decides what a signal does:
//   menu                 the menu draws and reads it. An ending signal
//                        ends the menu at its next wait; a stop gives the
//                        terminal back and the menu stops.
//   program              a started Linux program has it, in the shell's
//                        modes. An ending signal is passed on to it and the
//                        menu ends after it; a stop stops the menu along
//                        with it, leaving the terminal as the program has
//                        it.
//   menu_beside_program  DOSBox runs in a process group of its own (in a
//                        window of its own or without one) while the menu
//                        keeps the terminal, its modes and its screen,
//                        which shows the program's through the live link.
//                        An ending signal ends the menu's wait for DOSBox
//                        (Clock::wait_for), which then ends DOSBox and
//                        removes its files before the menu ends; a stop
//                        gives the terminal back and stops DOSBox's group
//                        with the menu, a continue goes on with both and
//                        draws the screen again.

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <string>

namespace zk {

enum class TerminalHolder {
  menu,
  program,
  menu_beside_program,
};

// Who has the terminal now.
TerminalHolder terminal_holder();

// For its lifetime, `process` runs and `holder` (program or
// menu_beside_program) has the terminal; afterwards the menu has it again.
// With menu_beside_program, `process` leads a process group of its own.
// For a program, made as soon as the process exists, while the ending
// signals are held (EndingSignalsHeld): an ending signal that came before
// is passed on to it as if it came now.
class ProgramRun {
 public:
  ProgramRun(pid_t process, TerminalHolder holder);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
};

// ---- The handlers --------------------------------------------------------------

// Catches window resizes, job control and the signals that end the menu
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT), except those ignored when the menu
// started. False, with the reason in `error`, when they cannot be caught.
bool watch_signals(std::string& error);
// On a crash, before it goes on, the handler calls `restore` (the terminal's
// owner puts the terminal back with it); only calls that are safe in a
// signal handler may run there. nullptr: nothing is called.
using CrashRestore = void (*)();
void set_crash_restore(CrashRestore restore);
// The signals as they were before watch_signals.
void stop_watching_signals();

// ---- What the handlers recorded ------------------------------------------------

// Readable when a handler has recorded something; -1 while none watch.
int signal_wake_descriptor();
// Empties it, once the loop is about to look at the record.
void drain_signal_wakes();

// Records `signal_number` as if its handler had caught it, for an ending
// the terminal found itself: the terminal gone ends the menu as the hang-up
// signal does, also where that signal was ignored at the start (nohup) or
// never comes (a shell leads the session).
void record_ending_signal(int signal_number);
// The one question a wait asks of the record: whether it must stop because
// a signal that ends the menu came. With nothing beside the menu, for as
// long as that signal stays recorded; while a program runs beside it, once
// for each such signal, so that the run's unwinding (DOSBox's grace) is
// waited for whole, unless another one comes meanwhile.
bool wait_ends_for_ending();
// The ending signal that came, which the menu now ends by (end_for_signal,
// dos/dos.h): taken once nothing is left to unwind. 0 when none came.
int take_ending_signal();

bool take_resize();
bool take_stop();
// A continue that came without our stop (the menu was stopped by SIGSTOP,
// which cannot be caught): the shell may have had the terminal meanwhile.
bool take_continue();

// The menu stops for job control (the terminal already given back) and
// with it a program that runs beside it in its own process group and the
// helpers of the run; returns once the menu is continued, those continued
// first.
void stop_for_job_control();

// A process group that serves the program's run from its own group (the
// private X server, the picture reader): stopped and continued with the
// menu's job. Removed before the group is reaped, so that a number given
// to another group is never signalled. Room for run_helper_room groups;
// past that a helper is not stopped with the job.
inline constexpr std::size_t run_helper_room = 4;
void add_run_helper(pid_t group);
void remove_run_helper(pid_t group);

// ---- Signals as the menu found them ---------------------------------------------

// The signals whose disposition at start matters to the menu or to the
// programs it starts.
inline constexpr std::array<int, 8> remembered_signals = {SIGINT,  SIGQUIT, SIGHUP,  SIGTERM,
                                                          SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

// Notes which signals were ignored when the program started (`nohup`,
// `trap '' HUP`, a background job's SIGINT): those stay ignored, in the menu
// and in every program it starts. Called before any handler is set; later
// calls change nothing.
void remember_start_dispositions();
bool ignored_at_start(int signal_number);

// ---- Around the start of a program -----------------------------------------------

// While a program that has the terminal runs, Ctrl-C and Ctrl-\ belong to
// it: the menu ignores them, as system() does, from before the terminal is
// handed over until after it is taken back, so that a key typed at either
// edge never ends the menu.
class BreakSignalsIgnored {
 public:
  BreakSignalsIgnored();
  ~BreakSignalsIgnored();
  BreakSignalsIgnored(const BreakSignalsIgnored&) = delete;
  BreakSignalsIgnored& operator=(const BreakSignalsIgnored&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
};

// The signals that end the menu, held back around the fork, so that one
// that comes before the program's ProgramRun is made finds it all the same.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace zk
