#pragma once
// A client of the live link's listener, in DOSBox's place, for the tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zk::dos_test {

// A connection as DOSBox's COM1 makes it.
class Client {
 public:
  explicit Client(int port, const char* address = "127.0.0.1") {
    descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &target.sin_addr);
    connected_ = ::connect(descriptor_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  }
  ~Client() { ::close(descriptor_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Whether the other side has closed the connection (within a while).
  bool closed_by_listener() const {
    pollfd watched{descriptor_, POLLIN, 0};
    if (::poll(&watched, 1, 2000) != 1) return false;
    char byte = 0;
    return ::recv(descriptor_, &byte, 1, MSG_DONTWAIT) <= 0;
  }
  // What the listener sent, once `count` bytes have come or nothing more
  // has come for `patience_ms`.
  std::string receive(std::size_t count, int patience_ms = 2000) const {
    std::string bytes;
    while (bytes.size() < count) {
      pollfd watched{descriptor_, POLLIN, 0};
      if (::poll(&watched, 1, patience_ms) != 1) break;
      char buffer[256];
      ssize_t got = ::recv(descriptor_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int descriptor_ = -1;
  bool connected_ = false;
};

// Serves the menu's side of the link as the run's wait does (`serve` each
// time `descriptor` is readable, or at least every 20 ms) until `done`
// holds (true) or `patience` has passed (false).
inline bool serve_until(int descriptor, const std::function<void()>& serve, const std::function<bool()>& done,
                        std::chrono::milliseconds patience = std::chrono::seconds(2)) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd watched{descriptor, POLLIN, 0};
    ::poll(&watched, 1, 20);
    serve();
  }
  return true;
}

}  // namespace zk::dos_test
