// Keys and waits on the real terminal. The console shows the screen before
// every wait; the waits keep it drawn through a resize.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal_session.h"

namespace zk::terminal {

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Instant instant_of(std::int64_t ms) { return Instant(std::chrono::milliseconds(ms)); }

bool read_was_interrupted() { return errno == EINTR || errno == EAGAIN; }

// Bytes read from the terminal while asking it something, which belong to
// the keys.
std::string& typed_ahead() {
  static std::string bytes;
  return bytes;
}

// Keys typed at the terminal. Bytes are decoded as they come; whatever was
// typed ahead stays queued for the next read, nothing is thrown away.
class TerminalKeys final : public KeySource {
 public:
  TerminalKeys(int tty, TerminalDisplay& display)
      : tty_(tty),
        display_(display),
        decoder_(escape_delay_from(std::getenv("ESCDELAY")), display.utf8()) {}

  std::optional<int> read_key() override {
    for (;;) {
      take_typed_ahead();
      if (std::optional<int> code = decoder_.next_code()) return code;
      if (hung_up_) return std::nullopt;
      std::optional<Instant> deadline;
      if (std::optional<std::int64_t> ms = decoder_.deadline()) deadline = instant_of(*ms);
      if (wait_for_input(tty_, deadline, display_)) {
        read_bytes();
      } else {
        decoder_.poll(now_ms());
      }
    }
  }

  bool interactive() const override { return true; }

 private:
  void take_typed_ahead() {
    if (typed_ahead().empty()) return;
    std::int64_t now = now_ms();
    for (char byte : typed_ahead()) decoder_.feed(static_cast<std::uint8_t>(byte), now);
    typed_ahead().clear();
  }

  void read_bytes() {
    unsigned char bytes[256];
    ssize_t count = ::read(tty_, bytes, sizeof bytes);
    if (count > 0) {
      std::int64_t now = now_ms();
      for (ssize_t i = 0; i < count; ++i) decoder_.feed(bytes[i], now);
    } else if (count == 0 || !read_was_interrupted()) {
      // The terminal has gone (hung up): no key can ever come. The program
      // ends as the hang-up signal ends it, also when that signal comes
      // later or never (the shell, not this program, leads the session).
      if (platform().end_program) platform().end_program(128 + SIGHUP);
      hung_up_ = true;
    }
  }

  int tty_;
  TerminalDisplay& display_;
  KeyDecoder decoder_;
  bool hung_up_ = false;
};

// Redirected standard input: its bytes as they stand, one read each, so
// that a program started from the menu finds the rest of the input where
// DOS would leave it.
class RedirectedKeys final : public KeySource {
 public:
  RedirectedKeys(int input, TerminalDisplay& display) : input_(input), display_(display) {}

  std::optional<int> read_key() override {
    while (!ended_) {
      if (!wait_for_input(input_, std::nullopt, display_)) continue;
      unsigned char byte = 0;
      ssize_t count = ::read(input_, &byte, 1);
      if (count == 1) return byte;
      if (count < 0 && read_was_interrupted()) continue;
      ended_ = true;
    }
    return std::nullopt;
  }

  bool interactive() const override { return false; }

 private:
  int input_;
  TerminalDisplay& display_;
  bool ended_ = false;
};

// Whole-second waits that never read a key: keys typed meanwhile are for
// the next read.
class TerminalClock final : public zk::Clock {
 public:
  explicit TerminalClock(TerminalDisplay& display) : display_(display) {}

  void sleep_seconds(unsigned seconds) override {
    Instant deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (wait_for_input(-1, deadline, display_)) {
    }
  }

 private:
  TerminalDisplay& display_;
};

}  // namespace

std::optional<CursorPosition> ask_cursor_position(int tty, const std::string& question) {
  // Long enough for a terminal at the far end of a slow connection; an
  // answer that came later still would be taken for a key.
  constexpr auto patience = std::chrono::milliseconds(500);
  if (question.empty()) return std::nullopt;
  ssize_t written = ::write(tty, question.data(), question.size());
  if (written != static_cast<ssize_t>(question.size())) return std::nullopt;
  Instant deadline = std::chrono::steady_clock::now() + patience;
  std::string bytes;
  for (;;) {
    if (std::optional<CursorReport> report = find_cursor_report(bytes)) {
      typed_ahead() += report->typed;
      return CursorPosition{report->column, report->row};
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched{tty, POLLIN, 0};
    int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[256];
    ssize_t count = ::read(tty, chunk, sizeof chunk);
    if (count < 0 && read_was_interrupted()) continue;
    if (count <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  typed_ahead() += bytes;
  return std::nullopt;
}

std::unique_ptr<KeySource> terminal_keys(int tty, TerminalDisplay& display) {
  return std::make_unique<TerminalKeys>(tty, display);
}

std::unique_ptr<KeySource> redirected_keys(int input, TerminalDisplay& display) {
  return std::make_unique<RedirectedKeys>(input, display);
}

std::unique_ptr<zk::Clock> terminal_clock(TerminalDisplay& display) {
  return std::make_unique<TerminalClock>(display);
}

}  // namespace zk::terminal
