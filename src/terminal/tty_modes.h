#pragma once
// The terminal's line modes: raw while the menu reads keys, the shell's own
// while a started program or the shell has the terminal.

#include <termios.h>

namespace zk::terminal {

class TtyModes {
 public:
  TtyModes(int tty, const termios& shell_modes);
  int tty() const { return tty_; }
  const termios& shell_modes() const { return shell_; }
  // Raw bytes in and out: no echo, no signals from keys, no line editing,
  // no output processing.
  void to_raw() const;
  void to_shell() const;

 private:
  int tty_;
  termios shell_;
  termios raw_;
};

}  // namespace zk::terminal
