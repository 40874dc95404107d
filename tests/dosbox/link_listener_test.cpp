// zkmenu's end of the live link, with client sockets of the test's own in
// DOSBox's place: only the connection with the token is kept, every other
// one goes without holding anything up, and frames pass both ways.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <grp.h>

#include "dosbox/link_listener.h"
#include "link_client.h"
#include "dosbox/session.h"
#include "support/fake_platform.h"

namespace zk::dosbox {
namespace {

using namespace std::chrono_literals;
using dos_test::Client;

const std::string token = "0123456789abcdef0123456789abcdef";

// Serves the listener as the run's wait does, until `done` holds or two
// seconds have passed.
bool serve_until(LinkListener& listener, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd watched{listener.descriptor(), POLLIN, 0};
    ::poll(&watched, 1, 50);
    listener.service();
  }
  return true;
}

// Whether the listener's descriptor shows work to do right now.
bool has_work(const LinkListener& listener) {
  pollfd watched{listener.descriptor(), POLLIN, 0};
  return ::poll(&watched, 1, 0) == 1;
}

TEST(LinkToken, Is32LowercaseHexDigitsAndNewEachTime) {
  std::set<std::string> tokens;
  for (int i = 0; i < 8; ++i) {
    std::optional<std::string> made = make_link_token();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 32u);
    EXPECT_EQ(made->find_first_not_of("0123456789abcdef"), std::string::npos) << *made;
    tokens.insert(*made);
  }
  EXPECT_EQ(tokens.size(), 8u);
}

TEST(LinkToken, MatchesOnlyWhenEveryByteIsTheSame) {
  EXPECT_TRUE(same_token(token, token));
  std::string last_differs = token;
  last_differs.back() = '0';
  std::string first_differs = token;
  first_differs.front() = 'f';
  EXPECT_FALSE(same_token(last_differs, token));
  EXPECT_FALSE(same_token(first_differs, token));
  EXPECT_FALSE(same_token(token.substr(0, 31), token));
  EXPECT_FALSE(same_token(token + "0", token));
  EXPECT_FALSE(same_token("", token));
}

TEST(LinkSettings, ConnectCom1ToTheListenerOnLoopbackOnly) {
  std::string settings = link_settings(40123);
  EXPECT_NE(settings.find("[serial]\nserial1=nullmodem server:127.0.0.1 port:40123 transparent:1 txdelay:0\n"),
            std::string::npos)
      << settings;
}

// Read after the user's settings and the game's, so that they cannot take
// COM1 from the link.
TEST(LinkSettings, ComeLastOfAllSettingsFiles) {
  testing::TemporaryDirectory drive;
  testing::TemporaryDirectory base;
  DosboxSession session(base.path().string(), drive.path().string());
  ASSERT_TRUE(session.add_link_settings(40123));
  std::vector<std::string> arguments = session.dosbox_arguments({"/home/u/.dosbox/dosbox-0.74.conf", "/g/DOSBOX.CONF"});
  std::vector<std::string> settings;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-conf") settings.push_back(arguments[i + 1]);
  }
  ASSERT_EQ(settings.size(), 4u);
  EXPECT_EQ(settings.back(), session.root() + "/link.conf");
  std::ifstream file(settings.back());
  std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, link_settings(40123));
}

TEST(LinkListener, ListensOn127001AloneOnAPortOfItsOwn) {
  LinkListener listener(token);
  ASSERT_TRUE(listener.ready());
  EXPECT_GT(listener.port(), 0);
  LinkListener other(token);
  EXPECT_NE(other.port(), listener.port());
  // 127.0.0.2 reaches this machine too, but not a socket bound to
  // 127.0.0.1 alone (as one bound to every address would be reached).
  EXPECT_FALSE(Client(listener.port(), "127.0.0.2").connected());
  EXPECT_TRUE(Client(listener.port()).connected());
}

TEST(LinkListener, IsNotReadyWithoutAWholeToken) {
  EXPECT_FALSE(LinkListener("short").ready());
}

TEST(LinkListener, KeepsTheConnectionWithTheTokenAndPassesFramesBothWays) {
  LinkListener listener(token);
  Client dosbox(listener.port());
  // The token and the first frames in one piece, as a fast start program
  // may send them.
  dosbox.send(token + encode_link_frame(LinkType::cursor, std::string("\x04\x02\x06\x07", 4)));
  ASSERT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
  dosbox.send(encode_link_frame(LinkType::show));
  std::vector<LinkFrame> frames;
  ASSERT_TRUE(serve_until(listener, [&] {
    while (std::optional<LinkFrame> frame = listener.next_frame()) frames.push_back(*frame);
    return frames.size() == 2;
  }));
  EXPECT_EQ(frames[0], (LinkFrame{0x02, std::string("\x04\x02\x06\x07", 4)}));
  EXPECT_EQ(frames[1], (LinkFrame{0x06, ""}));

  listener.send(LinkType::key, std::string("\x2E\x03", 2));
  listener.send(LinkType::ack);
  EXPECT_EQ(dosbox.receive(10), encode_link_frame(LinkType::key, std::string("\x2E\x03", 2)) +
                                    encode_link_frame(LinkType::ack));
  EXPECT_EQ(listener.refused(), 0u);
}

TEST(LinkListener, ClosesAConnectionWithAWrongTokenAtOnceAndStillTakesTheRightOne) {
  LinkListener listener(token);
  Client stranger(listener.port());
  std::string wrong = token;
  wrong[31] = 'e';  // all but the last character right
  stranger.send(wrong);
  ASSERT_TRUE(serve_until(listener, [&] { return listener.refused() == 1; }));
  EXPECT_TRUE(stranger.closed_by_listener());
  EXPECT_FALSE(listener.connected());

  Client dosbox(listener.port());
  dosbox.send(token);
  EXPECT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
}

TEST(LinkListener, AConnectionThatSendsNothingHoldsNothingUp) {
  LinkListener listener(token);
  Client silent(listener.port());
  Client half(listener.port());
  half.send(token.substr(0, 16));
  Client dosbox(listener.port());
  dosbox.send(token);
  ASSERT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
  // With the link made, whoever waited is sent away and nobody else can
  // connect any more.
  EXPECT_TRUE(silent.closed_by_listener());
  EXPECT_TRUE(half.closed_by_listener());
  EXPECT_FALSE(Client(listener.port()).connected());
  EXPECT_EQ(listener.refused(), 2u);
}

TEST(LinkListener, OnlyAFewWaitAtOnce) {
  LinkListener listener(token);
  std::vector<std::unique_ptr<Client>> silent;
  for (std::size_t i = 0; i < LinkListener::waiting_room; ++i) {
    silent.push_back(std::make_unique<Client>(listener.port()));
  }
  listener.service();  // they are taken, and wait
  Client one_too_many(listener.port());
  EXPECT_TRUE(serve_until(listener, [&] { return listener.refused() == 1; }));
  EXPECT_TRUE(one_too_many.closed_by_listener());
}

// Silent connections of another user, opened in a child that becomes
// nobody (only root can be another user); they stay open until `release`
// is closed. Returns the child's pid once they are all open, or -1.
pid_t strangers_connect(int port, int count, const int (&release)[2]) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    std::vector<int> open;
    for (int i = 0; i < count; ++i) {
      int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_port = htons(static_cast<std::uint16_t>(port));
      target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target);
      open.push_back(descriptor);
    }
    for (int descriptor : open) {
      pollfd writable{descriptor, POLLOUT, 0};
      ::poll(&writable, 1, 2000);
    }
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    char nothing = 0;
    while (::read(release[0], &nothing, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  bool opened = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (child > 0 && !opened) ::waitpid(child, nullptr, 0);
  return opened ? child : -1;
}

// Another user on this machine who opens connections before DOSBox does,
// silent ones that would each wait for a token, many more than may wait:
// each is closed as it comes, and DOSBox's connection is kept all the same.
TEST(LinkListener, StrangersAreClosedAsTheyComeAndTakeNoPlaceOfDosboxs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can open connections as another user";
  LinkListener listener(token);
  ASSERT_TRUE(listener.knows_owners()) << "the kernel tells no socket's owner";
  int release[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  constexpr int stranger_count = 50;
  pid_t strangers = strangers_connect(listener.port(), stranger_count, release);
  ::close(release[0]);
  ASSERT_GT(strangers, 0);
  EXPECT_TRUE(serve_until(listener, [&] { return listener.strangers() == stranger_count; }));
  Client dosbox(listener.port());
  dosbox.send(token);
  EXPECT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
  EXPECT_EQ(listener.refused(), 0u);
  ::close(release[1]);
  ::waitpid(strangers, nullptr, 0);
}

TEST(LinkListener, KnowsThatConnectionsOfItsOwnUserAreNoStrangers) {
  LinkListener listener(token);
  Client dosbox(listener.port());
  dosbox.send(token);
  EXPECT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
  EXPECT_EQ(listener.strangers(), 0u);
}

TEST(LinkListener, AConnectionWaitsForItsTokenOnlyForItsTime) {
  LinkListener listener(token, 50ms);
  Client silent(listener.port());
  listener.service();
  // The time runs out: the listener's descriptor says so by itself.
  pollfd watched{listener.descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&watched, 1, 2000), 1);
  listener.service();
  EXPECT_EQ(listener.refused(), 1u);
  EXPECT_TRUE(silent.closed_by_listener());

  Client dosbox(listener.port());
  dosbox.send(token);
  EXPECT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
}

TEST(LinkListener, AnEndedLinkLeavesNothingToDo) {
  LinkListener listener(token);
  {
    Client dosbox(listener.port());
    dosbox.send(token);
    ASSERT_TRUE(serve_until(listener, [&] { return listener.connected(); }));
  }
  ASSERT_TRUE(serve_until(listener, [&] { return listener.link_ended(); }));
  // Otherwise the run's wait would wake for ever.
  EXPECT_FALSE(has_work(listener));
  listener.send(LinkType::ack);  // goes nowhere, harmlessly
  EXPECT_TRUE(listener.connected());
}

}  // namespace
}  // namespace zk::dosbox
