#pragma once
// zkmenu's end of the live link: a TCP listener on 127.0.0.1 that DOSBox's
// COM1 connects to while a DOS program runs (DOSBox's nullmodem port, as a
// client), and the one connection it keeps.
//
// Anyone on this machine may connect to a port on 127.0.0.1, so the port
// alone proves nothing: a connection is kept only when its first 32 bytes
// are the token zkmenu wrote into the start program's request file (in a
// directory only this user can read). A connection from another user's
// process is closed as it comes, before it may wait or send a byte (Linux
// says whose each end of a loopback connection is): however many other
// users open, none takes a place DOSBox's connection needs. Of this user's
// own, one with a wrong token is closed at once, one that sends nothing
// when its short time is up, and only a few such wait at a time. Once the
// link is made the listener closes: no further connection can be made at
// all.
//
// Everything the link has to do shows on one descriptor (an epoll set of
// the listener, the waiting connections, the link and a timer), which the
// run's wait watches beside DOSBox's end and the terminal's keys; service()
// then does it without ever waiting.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/link_frames.h"

namespace zk::dosbox {

// A token of 128 random bits (getrandom) as 32 lowercase hexadecimal
// characters; nullopt when no random bits can be had.
std::optional<std::string> make_link_token();

// The DOSBox settings that connect COM1 to the listener on `port`. They go
// after the user's and the game's settings, so that they hold.
std::string link_settings(int port);

// Whether `received` is `token`, in a time that does not depend on where
// they differ.
bool same_token(std::string_view received, std::string_view token);

class LinkListener {
 public:
  // How long a connection may take to send its token, and how many may
  // wait at once.
  static constexpr std::chrono::milliseconds default_token_time{3000};
  static constexpr std::size_t waiting_room = 4;

  // Listens on 127.0.0.1, on a port the kernel picks, for the connection
  // that sends `token` (32 characters). ready() says whether it does.
  explicit LinkListener(std::string token,
                        std::chrono::milliseconds token_time = default_token_time);
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

  bool ready() const { return events_ >= 0 && port_ > 0; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

  // Readable whenever service() has something to do.
  int descriptor() const { return events_; }
  // Takes or refuses connections, reads what came, sends what waits to be
  // sent; never waits.
  void service();

  // The start program's connection was kept.
  bool connected() const { return link_ >= 0 || link_ended_; }
  // It was, and has closed since (DOSBox ended).
  bool link_ended() const { return link_ended_; }
  // Connections of this user's closed without being kept, so far.
  std::size_t refused() const { return refused_; }
  // Connections from other users' processes, closed as they came.
  std::size_t strangers() const { return strangers_; }
  // Whether the system tells whose a connection is; where it does not,
  // the token alone tells DOSBox's connection from the others.
  bool knows_owners() const { return knows_owners_; }

  // The frames the start program sent, in order; nullopt until more come.
  std::optional<LinkFrame> next_frame() { return decoder_.next(); }
  // Bytes from the start program that were no frame (frames were lost).
  std::size_t dropped_bytes() const { return decoder_.dropped(); }

  // Sends a frame to the start program; what the connection cannot take
  // now goes with a later service(). Nothing goes before the link is made.
  void send(LinkType type, std::string_view payload = {});

 private:
  struct Waiting {
    int descriptor = -1;
    std::chrono::steady_clock::time_point deadline;
    std::string received;
  };

  void take_connections();
  bool from_a_stranger(int descriptor) const;
  void read_waiting();
  void expire_waiting();
  void read_link();
  void flush();
  void keep_link(Waiting& waiting);
  void refuse(int descriptor);
  void end_link();
  void close_listener();
  void set_timer();
  void watch(int descriptor, bool for_writing);

  std::string token_;
  std::chrono::milliseconds token_time_;
  int events_ = -1;    // the epoll set
  int listener_ = -1;
  int timer_ = -1;     // fires when the first waiting connection's time is up
  int link_ = -1;
  int port_ = 0;
  bool link_ended_ = false;
  bool knows_owners_ = false;
  std::size_t refused_ = 0;
  std::size_t strangers_ = 0;
  Waiting waiting_[waiting_room];
  LinkDecoder decoder_;
  std::string unsent_;
  bool watching_output_ = false;
};

}  // namespace zk::dosbox
