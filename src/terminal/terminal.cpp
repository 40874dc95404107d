// Taking over the real terminal and giving it back. Every way out of the
// program passes stop_terminal: the end of main, and the C library's exit
// handlers for every other one (exit, a signal that ends the menu).

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "process/signals.h"
#include "screen/cp437.h"
#include "terminal/crash_restore.h"
#include "terminal/display.h"
#include "terminal/keys.h"
#include "terminal/terminal.h"
#include "terminal/tty_modes.h"

namespace zk {

namespace {

struct Session {
  std::unique_ptr<terminal::TtyModes> modes;
  std::unique_ptr<terminal::TerminalDisplay> display;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<terminal::TerminalInput> answers;  // with redirected keys
  std::unique_ptr<Clock> clock;
  bool running = false;
};

Session& session() {
  static Session the_session;
  return the_session;
}

void stop_at_exit() { stop_terminal(); }

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void give_up(const terminal::TtyModes& modes) {
  stop_watching_signals();
  modes.to_shell();
  ::close(modes.tty());
}

void connect_keys(Session& s, int tty) {
  terminal::TerminalDisplay& display = *s.display;
  if (::isatty(STDIN_FILENO)) {
    std::unique_ptr<terminal::TerminalKeySource> keys = terminal::terminal_keys(tty, display);
    display.set_input(keys.get());
    s.keys = std::move(keys);
  } else {
    s.keys = terminal::redirected_keys(STDIN_FILENO, display);
    s.answers = terminal::terminal_answers(tty, display);
    display.set_input(s.answers.get());
  }
}

}  // namespace

bool start_terminal(std::string& error) {
  Session& s = session();
  if (s.running) return true;
  // The user's character set. A UTF-8 one the program reads and writes
  // itself, and every glyph of code page 437 fills one cell there, so the C
  // library's locale is loaded only for 8-bit sets: loading it reads the
  // locale's files and the character-set converters' list at every start.
  if (environment_locale_is_utf8()) {
    take_locale_as_utf8();
  } else {
    std::setlocale(LC_CTYPE, "");
  }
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
  if (!watch_signals(error)) {
    ::close(tty);
    return false;
  }
  auto modes = std::make_unique<terminal::TtyModes>(tty, shell_modes);
  terminal::restore_on_crash(*modes);
  std::unique_ptr<terminal::TerminalDisplay> display = terminal::open_display(*modes, error);
  if (!display) {
    give_up(*modes);
    return false;
  }
  modes->to_raw();
  terminal::set_crash_reset(display->reset_bytes());

  s.modes = std::move(modes);
  s.display = std::move(display);
  connect_keys(s, tty);
  s.display->ask_for_sixteen_colours();
  s.clock = terminal::terminal_clock(*s.display);
  s.running = true;

  Platform& p = platform();
  p.display = s.display.get();
  p.keys = s.keys.get();
  p.clock = s.clock.get();

  static bool exit_handler_registered = false;
  if (!exit_handler_registered) exit_handler_registered = std::atexit(stop_at_exit) == 0;
  return true;
}

void stop_terminal() {
  Session& s = session();
  if (!s.running) return;
  s.running = false;
  s.display->finish();
  s.modes->to_shell();
  stop_watching_signals();
  // Nothing is drawn or read any more. The parts stay in memory: this may
  // run from inside one of them, on the way to the program's end.
  Platform& p = platform();
  p.display = nullptr;
  p.keys = nullptr;
  p.clock = nullptr;
}

}  // namespace zk
