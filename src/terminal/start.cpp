// Taking over the real terminal and giving it back. Every way out of the
// program passes stop_terminal: the end of main, exit, a signal that ends
// the program, and the C library's exit handlers for anything else.

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "terminal/terminal.h"
#include "terminal/session.h"

namespace zk {

namespace {

struct Session {
  int tty = -1;
  termios shell_modes{};  // as the terminal was found
  std::unique_ptr<terminal::TerminalDisplay> display;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Clock> clock;
  bool running = false;
};

Session& session() {
  static Session the_session;
  return the_session;
}

void end_program(int status) {
  stop_terminal();
  std::exit(status);
}

void stop_at_exit() { stop_terminal(); }

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool start_terminal(std::string& error) {
  Session& s = session();
  if (s.running) return true;
  std::setlocale(LC_CTYPE, "");  // the user's character set: UTF-8 or not
  // The terminal itself, not standard input or output: those may be
  // redirected, and the screen is still drawn.
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    error = reason("no terminal to draw the screen on (/dev/tty)");
    return false;
  }
  termios shell_modes{};
  if (::tcgetattr(tty, &shell_modes) != 0) {
    error = reason("cannot read the terminal's modes");
    ::close(tty);
    return false;
  }
  // Before curses starts, so that curses leaves these signals to us.
  if (!terminal::watch_signals(tty, shell_modes, error)) {
    ::close(tty);
    return false;
  }
  std::unique_ptr<terminal::TerminalDisplay> display = terminal::open_display(tty, error);
  if (!display) {
    terminal::stop_watching_signals();
    ::tcsetattr(tty, TCSADRAIN, &shell_modes);
    ::close(tty);
    return false;
  }
  terminal::set_crash_reset(display->reset_bytes());

  s.tty = tty;
  s.shell_modes = shell_modes;
  s.keys = ::isatty(STDIN_FILENO) ? terminal::terminal_keys(tty, *display)
                                  : terminal::redirected_keys(STDIN_FILENO, *display);
  s.clock = terminal::terminal_clock(*display);
  s.display = std::move(display);
  s.running = true;

  Platform& p = platform();
  p.display = s.display.get();
  p.keys = s.keys.get();
  p.clock = s.clock.get();
  p.end_program = end_program;

  static bool exit_handler_registered = false;
  if (!exit_handler_registered) exit_handler_registered = std::atexit(stop_at_exit) == 0;
  return true;
}

void stop_terminal() {
  Session& s = session();
  if (!s.running) return;
  s.running = false;
  s.display->finish();
  ::tcsetattr(s.tty, TCSADRAIN, &s.shell_modes);
  terminal::stop_watching_signals();
  // Nothing is drawn or read any more. The parts stay in memory, and
  // end_program stays as it is: this may run from inside one of them, on
  // the way to the program's end.
  Platform& p = platform();
  p.display = nullptr;
  p.keys = nullptr;
  p.clock = nullptr;
}

}  // namespace zk
