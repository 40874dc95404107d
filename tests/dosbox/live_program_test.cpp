// The run's side of a live DOS program, with a client socket as the start
// program: what it sends is drawn in one frame per update, the keys typed
// go to it as the PC's keys, its end is acknowledged, and the user's key
// and a graphics mode without a window say DOSBox is to be ended.

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "dosbox/link_listener.h"
#include "dosbox/live_program.h"
#include "link_client.h"
#include "support/bytes.h"
#include "support/fake_platform.h"

namespace zk::dosbox {
namespace {

using namespace std::chrono_literals;
using dos_test::Client;

const std::string token = "00112233445566778899aabbccddeeff";
// Long enough for a byte on its way over loopback to have come.
constexpr int quiet_ms = 50;

using zk::testing::bytes;

class LiveProgramTest : public ::testing::Test {
 protected:
  // Serves the link as the run's wait does, until `done` holds or two
  // seconds have passed.
  bool serve_until(LiveProgram& live, const std::function<bool()>& done,
                   std::chrono::milliseconds patience = 2s) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd watched{listener.descriptor(), POLLIN, 0};
      ::poll(&watched, 1, 20);
      live.serve_link();
    }
    return true;
  }

  // The same for a listener of the test's own.
  static bool serve_until_for(LinkListener& other, LiveProgram& live, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd watched{other.descriptor(), POLLIN, 0};
      ::poll(&watched, 1, 20);
      live.serve_link();
    }
    return true;
  }

  // The start program connected, as it does before the program starts.
  void connect(LiveProgram& live) {
    dosbox.send(token);
    ASSERT_TRUE(serve_until(live, [this] { return listener.connected(); }));
  }

  testing::FakePlatform fake;
  LinkListener listener{token};
  Client dosbox{listener.port()};
  ProgramScreen start = program_screen_of(fake.screen());
};

TEST_F(LiveProgramTest, AnUpdateIsDrawnWhenItIsWholeInOneFrame) {
  LiveProgram live(&listener, start, true);
  connect(live);
  dosbox.send(encode_link_frame(LinkType::text, bytes({0, 0, 0x1E, 'H', 'i'})) +
              encode_link_frame(LinkType::cursor, bytes({2, 0, 6, 7})));
  int frames = fake.display.frames;
  ASSERT_FALSE(serve_until(live, [&] { return fake.display.frames != frames; }, 100ms))
      << "drawn before the update was whole";
  EXPECT_EQ(fake.screen().cell(1, 1).glyph, ' ');
  dosbox.send(encode_link_frame(LinkType::show));
  ASSERT_TRUE(serve_until(live, [&] { return fake.display.frames != frames; }));
  EXPECT_EQ(fake.display.frames, frames + 1);
  EXPECT_EQ(fake.screen().text_at(1, 1, 2), "Hi");
  EXPECT_EQ(fake.screen().cell(1, 1).foreground, yellow);
  EXPECT_EQ(fake.screen().cell(1, 1).background, blue);
  EXPECT_EQ(fake.screen().cursor_column(), 3);
  EXPECT_EQ(fake.screen().cursor_row(), 1);
  EXPECT_EQ(live.verdict(), LiveEnd::by_itself);
}

TEST_F(LiveProgramTest, KeysGoAsThePcsKeysAndTheEndIsAcknowledged) {
  LiveProgram live(&listener, start, true);
  connect(live);
  for (int code : {int{'a'}, 3, 0, 59}) live.key(code);  // a, Ctrl-C, F1
  EXPECT_EQ(dosbox.receive(18), encode_link_frame(LinkType::key, bytes({0x1E, 'a'})) +
                                    encode_link_frame(LinkType::key, bytes({0x2E, 3})) +
                                    encode_link_frame(LinkType::key, bytes({0x3B, 0})));
  dosbox.send(encode_link_frame(LinkType::end, bytes({0, 7})));
  ASSERT_TRUE(serve_until(live, [&] { return live.program_ended(); }));
  EXPECT_EQ(dosbox.receive(4), encode_link_frame(LinkType::ack));
  // The program has ended: a key typed now is nobody's.
  live.key('b');
  live.serve_link();
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
}

TEST_F(LiveProgramTest, KeysTypedBeforeTheLinkIsMadeGoOnceItIs) {
  LiveProgram live(&listener, start, true);
  live.key('x');
  live.key('y');
  connect(live);
  EXPECT_EQ(dosbox.receive(12), encode_link_frame(LinkType::key, bytes({0x2D, 'x'})) +
                                    encode_link_frame(LinkType::key, bytes({0x15, 'y'})));
}

TEST_F(LiveProgramTest, CtrlBracketIsTheUsersAndNoKeyOfTheProgram) {
  LiveProgram live(&listener, start, true);
  connect(live);
  live.key(0x1D);
  EXPECT_EQ(live.verdict(), LiveEnd::by_user);
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
}

TEST_F(LiveProgramTest, WithoutALinkCtrlBracketStillEndsTheProgram) {
  LiveProgram live(nullptr, start, false);
  live.key('a');
  live.serve_link();
  live.key(0x1D);
  EXPECT_EQ(live.verdict(), LiveEnd::by_user);
}

TEST_F(LiveProgramTest, GraphicsWithoutAWindowEndTheProgramWithAWindowTheyDoNot) {
  for (bool windowless : {true, false}) {
    LinkListener link(token);
    Client start_program(link.port());
    start_program.send(token + encode_link_frame(LinkType::mode, bytes({0x13, 40, 25, 0, 1})) +
                       encode_link_frame(LinkType::show));
    LiveProgram live(&link, start, windowless);
    int frames = fake.display.frames;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline && fake.display.frames == frames) {
      pollfd watched{link.descriptor(), POLLIN, 0};
      ::poll(&watched, 1, 20);
      live.serve_link();
    }
    EXPECT_EQ(live.verdict(), windowless ? LiveEnd::needs_window : LiveEnd::by_itself) << windowless;
  }
}

TEST_F(LiveProgramTest, BytesLostOnTheWayAskForTheWholeScreenAgain) {
  LiveProgram live(&listener, start, true);
  connect(live);
  std::string broken = encode_link_frame(LinkType::scroll, bytes({1}));
  broken.back() = static_cast<char>(broken.back() + 1);
  dosbox.send(broken);
  ASSERT_TRUE(serve_until(live, [&] { return listener.dropped_bytes() > 0; }));
  EXPECT_EQ(dosbox.receive(4), encode_link_frame(LinkType::refresh));
}

// The link lost while the program runs (DOSBox's connection closed
// before the program's end came): the last row says so, in light red, and
// the run goes on; DOSBox's own end says nothing of the kind.
TEST_F(LiveProgramTest, ALinkLostWhileTheProgramRunsIsSaidOnTheLastRow) {
  LinkListener lost_listener{token};
  LiveProgram live(&lost_listener, start, true);
  {
    Client lost(lost_listener.port());
    lost.send(token);
    ASSERT_TRUE(serve_until_for(lost_listener, live, [&] { return lost_listener.connected(); }));
  }
  ASSERT_TRUE(serve_until_for(lost_listener, live, [&] { return lost_listener.link_ended(); }));
  EXPECT_EQ(fake.screen().text_at(1, 25, 79),
            "The link to DOSBox is lost: the program goes on unseen; Ctrl-] ends it         ");
  EXPECT_EQ(fake.screen().cell(1, 25).foreground, light_red);
  EXPECT_EQ(live.verdict(), LiveEnd::by_itself) << "the run goes on";
}

TEST_F(LiveProgramTest, ALinkThatEndsWithDosboxIsNoLoss) {
  LinkListener ending_listener{token};
  LiveProgram live(&ending_listener, start, true);
  {
    Client ending(ending_listener.port());
    ending.send(token);
    ASSERT_TRUE(serve_until_for(ending_listener, live, [&] { return ending_listener.connected(); }));
  }
  pollfd watched{ending_listener.descriptor(), POLLIN, 0};
  ::poll(&watched, 1, 2000);
  live.serve_link_after_end();
  EXPECT_TRUE(ending_listener.link_ended());
  EXPECT_EQ(fake.screen().text_at(1, 25, 4), "    ");
}

}  // namespace
}  // namespace zk::dosbox
