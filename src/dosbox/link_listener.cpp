#include "dosbox/link_listener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "dosbox/peer_owner.h"

namespace zk::dosbox {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t token_bytes = link_token_length / 2;
// What the start program has not taken yet: keys typed into a program that
// reads none wait here, up to a point; beyond it they are dropped.
constexpr std::size_t unsent_limit = 64 * 1024;
// Connections taken off the queue in one service(): a flood of them is
// then served a batch at a time, between the run's other work.
constexpr int most_accepted_at_once = 64;

bool interrupted() { return errno == EINTR; }
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Resetting to -1 makes a second call harmless, which the destructor relies on after a failed
// setup or an ended link.
void close_descriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

int listen_on_loopback() {
  int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the kernel picks a free port
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(descriptor, SOMAXCONN) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Returns the port in host byte order, or 0 on failure, which the constructor takes as a failed
// setup.
int port_of(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

std::optional<std::string> make_link_token() {
  std::array<unsigned char, token_bytes> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    ssize_t count = ::getrandom(random.data() + filled, random.size() - filled, 0);
    // A signal may interrupt the call before any byte is delivered; what is already filled stays,
    // and only the rest is asked for again.
    if (count < 0 && interrupted()) continue;
    if (count <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(count);
  }
  constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : random) {
    // High half first: byte 0xA7 gives "a7".
    token += digits[byte >> 4u];
    token += digits[byte & 0x0Fu];
  }
  return token;
}

std::string link_settings(int port) {
  // txdelay:0: what the start program sends goes out at once, where
  // DOSBox would gather it for 12 ms, a delay the user sees in each echo.
  return "# COM1 is zkmenu's while a DOS program runs: it carries the program's\n"
         "# screen to the terminal and the terminal's keys to the program.\n"
         "[serial]\n"
         "serial1=nullmodem server:127.0.0.1 port:" +
         std::to_string(port) + " transparent:1 txdelay:0\n";
}

bool same_token(std::string_view received, std::string_view token) {
  if (received.size() != token.size()) return false;
  // Differing bits are gathered with OR, so a later matching character cannot clear an earlier
  // mismatch: 'a' (0x61) against 'b' (0x62) leaves 3, and the result stays nonzero to the end.
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned>(static_cast<unsigned char>(received[i]) ^
                                        static_cast<unsigned char>(token[i]));
  }
  return difference == 0;
}

LinkListener::LinkListener(std::string token, std::chrono::milliseconds token_time)
    : token_(std::move(token)), token_time_(token_time) {
  if (token_.size() != link_token_length) return;
  events_ = ::epoll_create1(EPOLL_CLOEXEC);
  listener_ = listen_on_loopback();
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (events_ >= 0 && listener_ >= 0 && timer_ >= 0) {
    port_ = port_of(listener_);
    knows_owners_ = loopback_listener_owner(listener_) == ::geteuid();
    watch(listener_, false);
    watch(timer_, false);
  }
  if (port_ == 0) {
    close_descriptor(listener_);
    close_descriptor(timer_);
    close_descriptor(events_);
  }
}

LinkListener::~LinkListener() {
  for (Waiting& waiting : waiting_) close_descriptor(waiting.descriptor);
  close_descriptor(link_);
  close_descriptor(listener_);
  close_descriptor(timer_);
  close_descriptor(events_);
}

// Modifies the entry if the descriptor is already in the set and adds it otherwise, so callers
// need not track which applies.
void LinkListener::watch(int descriptor, bool for_writing) {
  epoll_event event{};
  event.events = EPOLLIN | (for_writing ? EPOLLOUT : 0u);
  event.data.fd = descriptor;
  if (::epoll_ctl(events_, EPOLL_CTL_MOD, descriptor, &event) != 0) {
    ::epoll_ctl(events_, EPOLL_CTL_ADD, descriptor, &event);
  }
}

void LinkListener::service() {
  if (!ready()) return;
  std::uint64_t expirations = 0;
  // Reading clears the expirations; left unread, the timer would keep the epoll set readable and
  // the caller's wait would return at once every time.
  while (::read(timer_, &expirations, sizeof expirations) > 0) {
  }
  // The order matters. A token that is already here is read before deadlines are checked, so a
  // late pass does not refuse it; the link is read after the slots, since frames may directly
  // follow the token; the timer is set last, when the remaining slots are known.
  take_connections();
  read_waiting();
  expire_waiting();
  read_link();
  flush();
  set_timer();
}

// Where the system tells whose the other end is: a socket of any other
// user, or one gone already (whose owner nobody can tell).
bool LinkListener::from_a_stranger(int descriptor) const {
  return knows_owners_ && loopback_peer_owner(descriptor) != ::geteuid();
}

// Every connection that came is taken off the listener's queue: a
// stranger's closed at once, the others kept waiting for their token
// where there is room, closed where there is none.
void LinkListener::take_connections() {
  for (int accepted = 0; listener_ >= 0 && accepted < most_accepted_at_once; ++accepted) {
    int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0) {
      if (interrupted() || errno == ECONNABORTED) continue;
      return;
    }
    if (from_a_stranger(descriptor)) {
      ::close(descriptor);
      ++strangers_;
      continue;
    }
    auto free = std::find_if(std::begin(waiting_), std::end(waiting_),
                             [](const Waiting& waiting) { return waiting.descriptor < 0; });
    if (free == std::end(waiting_)) {
      ::close(descriptor);
      ++refused_;
      continue;
    }
    *free = Waiting{descriptor, Clock::now() + token_time_, {}};
    watch(descriptor, false);
  }
}

// No more than the token is read from a waiting connection: whatever
// follows it is the link's.
void LinkListener::read_waiting() {
  for (Waiting& waiting : waiting_) {
    while (waiting.descriptor >= 0 && waiting.received.size() < link_token_length) {
      std::array<char, link_token_length> bytes{};
      ssize_t count = ::recv(waiting.descriptor, bytes.data(),
                             link_token_length - waiting.received.size(), 0);
      if (count < 0 && interrupted()) continue;
      if (count < 0 && would_block()) break;
      // Zero means the peer closed before its token was complete.
      if (count <= 0) {
        refuse(waiting.descriptor);
        waiting.descriptor = -1;
        break;
      }
      waiting.received.append(bytes.data(), static_cast<std::size_t>(count));
    }
    // A partial token stays in its slot for a later pass: after 20 characters, the next read asks
    // for at most 12.
    if (waiting.descriptor < 0 || waiting.received.size() < link_token_length) continue;
    if (link_ < 0 && same_token(waiting.received, token_)) {
      keep_link(waiting);
      // keep_link() has already emptied the other slots.
      return;
    }
    refuse(waiting.descriptor);
    waiting.descriptor = -1;
  }
}

void LinkListener::expire_waiting() {
  Clock::time_point now = Clock::now();
  for (Waiting& waiting : waiting_) {
    if (waiting.descriptor >= 0 && now >= waiting.deadline) {
      refuse(waiting.descriptor);
      waiting.descriptor = -1;
    }
  }
}

// The link is made: nobody else may connect any more, and whoever waits
// is sent away.
void LinkListener::keep_link(Waiting& waiting) {
  link_ = waiting.descriptor;
  // Emptying the slot first keeps the loop below from closing the new link. The descriptor stays
  // in the epoll set, already watched for input.
  waiting.descriptor = -1;
  // Keys go out as they are typed, not gathered into fewer packets.
  int on = 1;
  ::setsockopt(link_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  for (Waiting& other : waiting_) {
    if (other.descriptor < 0) continue;
    refuse(other.descriptor);
    other.descriptor = -1;
  }
  close_listener();
}

void LinkListener::refuse(int descriptor) {
  ::epoll_ctl(events_, EPOLL_CTL_DEL, descriptor, nullptr);
  ::close(descriptor);
  ++refused_;
}

// port_ keeps its value, so ready() stays true and service() goes on serving the link.
void LinkListener::close_listener() {
  if (listener_ < 0) return;
  ::epoll_ctl(events_, EPOLL_CTL_DEL, listener_, nullptr);
  close_descriptor(listener_);
}

void LinkListener::read_link() {
  while (link_ >= 0) {
    std::array<char, 4096> bytes{};
    ssize_t count = ::recv(link_, bytes.data(), bytes.size(), 0);
    if (count < 0 && interrupted()) continue;
    if (count < 0 && would_block()) return;
    // The link closed or failed; frames already pushed into the decoder can still be taken.
    if (count <= 0) {
      end_link();
      return;
    }
    decoder_.push(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
  }
}

void LinkListener::send(LinkType type, std::string_view payload) {
  if (link_ < 0) return;
  std::string frame = encode_link_frame(type, payload);
  // A frame is dropped whole, never cut: with 65,530 bytes waiting, a 10-byte frame would pass
  // 65,536 and is left out.
  if (unsent_.size() + frame.size() > unsent_limit) return;
  unsent_ += frame;
  flush();
}

void LinkListener::flush() {
  while (link_ >= 0 && !unsent_.empty()) {
    ssize_t count = ::send(link_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0 && interrupted()) continue;
    if (count < 0 && would_block()) break;
    if (count <= 0) {
      end_link();
      return;
    }
    // A partial send removes only what went out, so the next one resumes in mid-frame.
    unsent_.erase(0, static_cast<std::size_t>(count));
  }
  if (link_ < 0) return;
  // Output is watched only while bytes wait. A socket with room is always writable, and watching
  // it without need would wake the caller endlessly.
  bool output_waits = !unsent_.empty();
  if (output_waits != watching_output_) {
    watch(link_, output_waits);
    watching_output_ = output_waits;
  }
}

// link_ended_ keeps connected() true after the close. Unsent bytes are discarded, as no other
// connection will take them.
void LinkListener::end_link() {
  ::epoll_ctl(events_, EPOLL_CTL_DEL, link_, nullptr);
  close_descriptor(link_);
  link_ended_ = true;
  unsent_.clear();
  watching_output_ = false;
}

void LinkListener::set_timer() {
  std::optional<Clock::time_point> first;
  for (const Waiting& waiting : waiting_) {
    if (waiting.descriptor >= 0 && (!first || waiting.deadline < *first)) first = waiting.deadline;
  }
  // With no connection waiting the setting stays zero, which disarms the timer.
  itimerspec setting{};
  if (first) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*first - Clock::now());
    // Zero would disarm the timer: a time already up fires at once.
    std::int64_t nanoseconds = std::max<std::int64_t>(left.count(), 1);
    // For example, 2,500,000,000 ns left becomes 2 s and 500,000,000 ns, as tv_nsec must stay
    // below one second.
    setting.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    setting.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  }
  ::timerfd_settime(timer_, 0, &setting, nullptr);
}

}  // namespace zk::dosbox
