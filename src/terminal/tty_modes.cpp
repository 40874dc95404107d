#include <termios.h>

#include "terminal/tty_modes.h"

namespace zk::terminal {

namespace {

termios raw_of(const termios& shell) {
  termios raw = shell;
  // Ctrl-C, Ctrl-Z and Ctrl-S are keys, the decoder makes sense of escape
  // sequences, nothing is echoed, and frames go out byte for byte.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TtyModes::TtyModes(int tty, const termios& shell_modes) : tty_(tty), shell_(shell_modes), raw_(raw_of(shell_modes)) {}

void TtyModes::to_raw() const { ::tcsetattr(tty_, TCSADRAIN, &raw_); }

void TtyModes::to_shell() const { ::tcsetattr(tty_, TCSADRAIN, &shell_); }

}  // namespace zk::terminal
