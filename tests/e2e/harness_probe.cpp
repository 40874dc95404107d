// A small program the harness's own tests run in the pseudo-terminal: it
// shows what it gets (window size, key bytes, its standard input, answers
// to terminal queries) so the tests can read it back from the screen.
//
//   harness_probe keys    raw mode; row 1 "size CxR" (again after each
//                         resize), row 2 the key bytes in hex; "q" restores
//                         the terminal and exits with status 3
//   harness_probe stdin   row 1 what standard input is, row 2 what it held
//   harness_probe query   asks the terminal where the cursor is, shows the
//                         answer
//   harness_probe raw     leaves the terminal in raw mode on exit

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

volatile sig_atomic_t resized = 0;

void note_resize(int) { resized = 1; }

void put(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

termios enter_raw_mode(int fd) {
  termios saved{};
  tcgetattr(fd, &saved);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  return saved;
}

std::string hex(unsigned char byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x ", byte);
  return text;
}

void show_size(int fd) {
  winsize size{};
  ioctl(fd, TIOCGWINSZ, &size);
  put(fd, "\033[1;1H\033[2Ksize " + std::to_string(size.ws_col) + "x" +
              std::to_string(size.ws_row));
}

int keys() {
  termios saved = enter_raw_mode(STDIN_FILENO);
  struct sigaction action{};
  action.sa_handler = note_resize;
  sigaction(SIGWINCH, &action, nullptr);
  // SIGWINCH is let in only while waiting in ppoll, so a resize between the
  // look at the flag and the wait cannot be missed.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigset_t waiting;
  sigprocmask(SIG_BLOCK, &winch, &waiting);
  sigdelset(&waiting, SIGWINCH);
  put(STDOUT_FILENO, "\033[2J");
  show_size(STDOUT_FILENO);
  std::string seen;
  for (;;) {
    if (resized) {
      resized = 0;
      show_size(STDOUT_FILENO);
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &waiting) < 0) continue;  // EINTR: a resize
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) break;
    if (byte == 'q') break;
    seen += hex(byte);
    put(STDOUT_FILENO, "\033[2;1H\033[2Kkeys " + seen);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 3;
}

int describe_stdin() {
  int tty = open("/dev/tty", O_RDWR);
  if (tty < 0) return 1;
  bool leader = getsid(0) == getpid();
  bool foreground = tcgetpgrp(tty) == getpgrp();
  std::string what = isatty(STDIN_FILENO) ? "stdin tty" : "stdin redirected";
  what += leader ? " leader" : " not-leader";
  what += foreground ? " foreground" : " background";
  put(tty, "\033[2J\033[1;1H" + what);
  std::string content;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<std::size_t>(got));
  }
  put(tty, "\033[2;1Hstdin " + std::to_string(content.size()) + " bytes: " + content);
  return 0;
}

int query() {
  termios saved = enter_raw_mode(STDIN_FILENO);
  put(STDOUT_FILENO, "\033[2J\033[3;5H\033[6n");
  std::string reply;
  unsigned char byte = 0;
  while (reply.size() < 32 && read(STDIN_FILENO, &byte, 1) == 1) {
    reply += byte == 27 ? std::string("ESC") : std::string(1, static_cast<char>(byte));
    if (byte == 'R') break;
  }
  put(STDOUT_FILENO, "\033[1;1Hreply " + reply);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}

int leave_raw() {
  enter_raw_mode(STDIN_FILENO);
  put(STDOUT_FILENO, "raw");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keys") return keys();
  if (mode == "stdin") return describe_stdin();
  if (mode == "query") return query();
  if (mode == "raw") return leave_raw();
  std::fprintf(stderr, "usage: harness_probe keys|stdin|query|raw\n");
  return 2;
}
