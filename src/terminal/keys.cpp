// Keys and waits on the real terminal. The console shows the screen before
// every wait; the waits keep it drawn through a resize.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "process/signals.h"

#include "screen/byte_charset.h"
#include "terminal/key_decoder.h"
#include "terminal/keys.h"
#include "terminal/signal_wait.h"

namespace zk::terminal {

namespace {

// Long enough for a terminal at the far end of a slow connection; an
// answer that comes later still is known for what it is and dropped.
constexpr auto answer_patience = std::chrono::milliseconds(500);

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Instant instant_of(std::int64_t ms) { return Instant(std::chrono::milliseconds(ms)); }

bool read_was_interrupted() { return errno == EINTR || errno == EAGAIN; }

bool readable_now(int descriptor) {
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::optional<Instant> earlier(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The terminal's bytes, decoded as they come: keys, and the answers to
// questions asked of the terminal. Whatever was typed ahead stays queued
// for the next read; nothing is thrown away.
class TtyReader {
 public:
  TtyReader(int tty, TerminalDisplay& display)
      : tty_(tty),
        display_(display),
        decoder_(escape_delay_from(std::getenv("ESCDELAY")), display.utf8(),
                 display.utf8() ? nullptr : locale_byte_charset()) {}

  KeyDecoder& decoder() { return decoder_; }

  // Waits for bytes until `deadline`, or for good; false when time ran out.
  bool wait_and_read(std::optional<Instant> deadline) {
    if (!wait_for_input(tty_, deadline, display_)) return false;
    if (!read_typed()) hang_up();
    return true;
  }

  // What woke a wait beside a program that runs beside the menu.
  enum class Woken { typed, descriptor, time, ending };

  // Waits until the terminal or `descriptor` is readable, until `deadline`,
  // or until a signal that ends the menu came; what the terminal sent is
  // read and decoded.
  Woken wait_beside(int descriptor, std::optional<Instant> deadline) {
    if (hung_up_) return woken_by(wait_for_descriptor(descriptor, deadline, display_));
    if (beside_ < 0 && !watch_beside()) return Woken::time;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = descriptor;
    ::epoll_ctl(beside_, EPOLL_CTL_ADD, descriptor, &event);
    WaitEnd waited = wait_for_descriptor(beside_, deadline, display_);
    ::epoll_ctl(beside_, EPOLL_CTL_DEL, descriptor, nullptr);
    if (waited != WaitEnd::readable) return woken_by(waited);
    if (readable_now(tty_)) {
      if (!read_typed()) hang_up();
      return Woken::typed;
    }
    return Woken::descriptor;
  }

  ~TtyReader() {
    if (beside_ >= 0) ::close(beside_);
  }
  TtyReader(const TtyReader&) = delete;
  TtyReader& operator=(const TtyReader&) = delete;

  // The answers to the palette question and the cursor question after it
  // that the display has just sent: whether the palette's came first.
  bool await_palette_answer() {
    int answered_before = decoder_.palette_answers();
    std::optional<CursorReport> report = await(
        [this] {
          decoder_.expect_palette_answer();
          decoder_.expect_cursor_report();
        },
        [this] { return decoder_.take_cursor_report(); });
    return report && decoder_.palette_answers() > answered_before;
  }

  // The answer to the cursor question the display has just sent.
  std::optional<CursorPosition> await_cursor_position() {
    std::optional<CursorReport> report = await(
        [this] { decoder_.expect_cursor_report(); }, [this] { return decoder_.take_cursor_report(); });
    if (!report) return std::nullopt;
    return CursorPosition{report->column, report->row};
  }

  // The answers to the graphics question the display has just sent.
  std::optional<GraphicsReplies> await_graphics_replies() {
    return await([this] { decoder_.expect_graphics_replies(); },
                 [this] { return decoder_.take_graphics_replies(); });
  }

  // What the terminal still holds, and what was decoded but not taken: an
  // Esc or a sequence still waiting for the rest of its bytes goes too.
  void drop_typed() {
    ::tcflush(tty_, TCIFLUSH);
    decoder_.poll(std::numeric_limits<std::int64_t>::max());
    while (decoder_.next_code()) {
    }
  }

 private:
  // Reads until the answer is there (take) or the patience ran out; keys
  // read meanwhile stay queued.
  template <typename Expect, typename Take>
  auto await(Expect expect, Take take) -> decltype(take()) {
    if (hung_up_) return std::nullopt;
    expect();
    Instant deadline = std::chrono::steady_clock::now() + answer_patience;
    for (;;) {
      if (auto answer = take()) return answer;
      if (hung_up_ || !wait_and_read(deadline)) return std::nullopt;
    }
  }

  // The terminal, and in turn each descriptor waited for beside it.
  bool watch_beside() {
    beside_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = tty_;
    if (beside_ >= 0 && ::epoll_ctl(beside_, EPOLL_CTL_ADD, tty_, &event) == 0) return true;
    if (beside_ >= 0) ::close(beside_);
    beside_ = -1;
    return false;
  }

  static Woken woken_by(WaitEnd waited) {
    switch (waited) {
      case WaitEnd::readable: return Woken::descriptor;
      case WaitEnd::not_yet: return Woken::time;
      case WaitEnd::ending: return Woken::ending;
    }
    return Woken::time;
  }

  // The terminal has gone (hung up): no key can come, nor the screen reach
  // the user, any more. It ends the menu as the hang-up signal does, and
  // the same way: recorded, so that the next wait ends the menu, or the
  // run beside the menu first. Also when that signal was ignored at the
  // start or never comes (the shell, not this program, leads the session).
  void hang_up() {
    hung_up_ = true;
    record_ending_signal(SIGHUP);
  }

  // Reads what the terminal sent and feeds it to the decoder; false when
  // the terminal has gone: end of file, or an error other than a read
  // interrupted by a signal or finding nothing yet.
  bool read_typed() {
    unsigned char bytes[256];
    ssize_t count = ::read(tty_, bytes, sizeof bytes);
    if (count > 0) {
      std::int64_t now = now_ms();
      for (ssize_t i = 0; i < count; ++i) decoder_.feed(bytes[i], now);
      return true;
    }
    return count < 0 && read_was_interrupted();
  }

  int tty_;
  TerminalDisplay& display_;
  KeyDecoder decoder_;
  bool hung_up_ = false;
  int beside_ = -1;  // epoll set of the terminal, for the waits beside a program
};

class TerminalKeys final : public TerminalKeySource {
 public:
  TerminalKeys(int tty, TerminalDisplay& display) : reader_(tty, display) {}

  std::optional<int> read_key() override {
    KeyDecoder& decoder = reader_.decoder();
    for (;;) {
      if (std::optional<int> code = decoder.next_code()) {
        // A mouse report or a key's release report that came after its
        // program ended is no key for the menu.
        if ((*code & (mouse_code_flag | key_report_flag)) != 0) continue;
        return code;
      }
      // Once the terminal has hung up, this wait ends the menu by it.
      std::optional<Instant> deadline;
      if (std::optional<std::int64_t> ms = decoder.deadline()) deadline = instant_of(*ms);
      if (!reader_.wait_and_read(deadline)) decoder.poll(now_ms());
    }
  }

  bool interactive() const override { return true; }

  WaitEnd wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed) override {
    std::optional<Instant> deadline;
    if (timeout_ms) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*timeout_ms);
    KeyDecoder& decoder = reader_.decoder();
    for (;;) {
      while (std::optional<int> code = decoder.next_code()) typed.push_back(*code);
      if (!typed.empty()) return readable_now(descriptor) ? WaitEnd::readable : WaitEnd::not_yet;
      std::optional<Instant> settle;
      if (std::optional<std::int64_t> ms = decoder.deadline()) settle = instant_of(*ms);
      switch (reader_.wait_beside(descriptor, earlier(deadline, settle))) {
        case TtyReader::Woken::descriptor: return WaitEnd::readable;
        case TtyReader::Woken::ending: return WaitEnd::ending;
        case TtyReader::Woken::typed: break;
        case TtyReader::Woken::time:
          decoder.poll(now_ms());
          if (deadline && std::chrono::steady_clock::now() >= *deadline && !decoder.has_code()) {
            return WaitEnd::not_yet;
          }
          break;
      }
    }
  }

  void drop_typed() override { reader_.drop_typed(); }

  std::optional<CursorPosition> await_cursor_position() override { return reader_.await_cursor_position(); }
  bool await_palette_answer() override { return reader_.await_palette_answer(); }

  std::optional<GraphicsReplies> await_graphics_replies() override {
    return reader_.await_graphics_replies();
  }

 private:
  TtyReader reader_;
};

// With keys from redirected input the terminal is read only for its
// answers; what is typed there meanwhile is not input.
class TerminalAnswers final : public TerminalInput {
 public:
  TerminalAnswers(int tty, TerminalDisplay& display) : reader_(tty, display) {}

  std::optional<CursorPosition> await_cursor_position() override {
    return without_keys(reader_.await_cursor_position());
  }
  bool await_palette_answer() override { return without_keys(reader_.await_palette_answer()); }
  std::optional<GraphicsReplies> await_graphics_replies() override {
    return without_keys(reader_.await_graphics_replies());
  }

  void drop_typed() override { reader_.drop_typed(); }

 private:
  // The keys typed while the answer was awaited are dropped: they are not
  // input.
  template <typename Answer>
  Answer without_keys(Answer answer) {
    while (reader_.decoder().next_code()) {
    }
    return answer;
  }

  TtyReader reader_;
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

// Waits that never read a key: keys typed meanwhile are for the next read
// (or, after a program that ran beside the menu, dropped with it).
class TerminalClock final : public zk::Clock {
 public:
  explicit TerminalClock(TerminalDisplay& display) : display_(display) {}

  void sleep_seconds(unsigned seconds) override {
    Instant deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (wait_for_input(-1, deadline, display_)) {
    }
  }

  WaitEnd wait_for(int descriptor, std::optional<int> timeout_ms) override {
    std::optional<Instant> deadline;
    if (timeout_ms) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*timeout_ms);
    return wait_for_descriptor(descriptor, deadline, display_);
  }

 private:
  TerminalDisplay& display_;
};

}  // namespace

std::unique_ptr<TerminalKeySource> terminal_keys(int tty, TerminalDisplay& display) {
  return std::make_unique<TerminalKeys>(tty, display);
}

std::unique_ptr<KeySource> redirected_keys(int input, TerminalDisplay& display) {
  return std::make_unique<RedirectedKeys>(input, display);
}

std::unique_ptr<TerminalInput> terminal_answers(int tty, TerminalDisplay& display) {
  return std::make_unique<TerminalAnswers>(tty, display);
}

std::unique_ptr<zk::Clock> terminal_clock(TerminalDisplay& display) {
  return std::make_unique<TerminalClock>(display);
}

}  // namespace zk::terminal
