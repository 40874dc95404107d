// The run's side of a live DOS program, with a client socket as the start
// program: what it sends is drawn in one frame per update, the keys typed
// go to it as the PC's keys, its end is acknowledged, and the user's key
// and a graphics mode without a window say DOSBox is to be ended.

#include <poll.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
    return dos_test::serve_until(listener.descriptor(), [&] { live.serve_link(); }, done, patience);
  }

  // The same for a listener of the test's own.
  static bool serve_until_for(LinkListener& other, LiveProgram& live, const std::function<bool()>& done) {
    return dos_test::serve_until(other.descriptor(), [&] { live.serve_link(); }, done);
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

// A mouse report's place becomes the pointer's place on the picture: the
// middle of its cell where the terminal reports cells, the middle of its
// pixel where it reports pixels (1016) of the cells' size it gave; places
// off the screen are its edge.
TEST(PointerFraction, CellsGoToTheirMiddleAndPixelsToTheirOwnPlace) {
  struct Case {
    int place;
    int cells;
    int cell_pixels;
    std::uint16_t fraction;
  };
  for (const Case c : {Case{1, 80, 0, 409}, Case{40, 80, 0, 32358}, Case{80, 80, 0, 65126},
                       Case{0, 80, 0, 409}, Case{81, 80, 0, 65126}, Case{13, 25, 0, 32768},
                       // 80 cells of 10 pixels: pixel 1 is the picture's first of 800
                       Case{1, 80, 10, 40}, Case{400, 80, 10, 32727}, Case{401, 80, 10, 32808},
                       Case{800, 80, 10, 65495}, Case{900, 80, 10, 65495}, Case{-3, 80, 10, 40},
                       // the same place in cells and in pixels of 20-pixel rows
                       Case{5, 25, 0, 11796}, Case{90, 25, 20, 11730}}) {
    EXPECT_EQ(pointer_fraction(c.place, c.cells, c.cell_pixels), c.fraction)
        << c.place << " of " << c.cells << " cells of " << c.cell_pixels;
  }
}

TEST_F(LiveProgramTest, AnUpdateIsDrawnWhenItIsWholeInOneFrame) {
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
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
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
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
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
  live.key('x');
  live.key('y');
  connect(live);
  EXPECT_EQ(dosbox.receive(12), encode_link_frame(LinkType::key, bytes({0x2D, 'x'})) +
                                    encode_link_frame(LinkType::key, bytes({0x15, 'y'})));
}

TEST_F(LiveProgramTest, KeysWaitForRoomInTheKeyboardBufferSoThatNoneIsLostHoweverFastTheyCome) {
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
  connect(live);
  for (int i = 0; i < 40; ++i) live.key('a');
  live.serve_link();
  std::string key = encode_link_frame(LinkType::key, bytes({0x1E, 'a'}));
  // The buffer holds 15 keys: no more go before the start program says so.
  EXPECT_EQ(dosbox.receive(15 * key.size()).size(), 15 * key.size());
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
  EXPECT_EQ(live.keys_waiting(), 25u);
  // It took those 15, and the program read 10 of them: room for 10, less
  // none on their way.
  dosbox.send(encode_link_frame(LinkType::room, bytes({15, 10})));
  ASSERT_TRUE(serve_until(live, [&] { return live.keys_waiting() == 15; }));
  EXPECT_EQ(dosbox.receive(10 * key.size()).size(), 10 * key.size());
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
  // A ROOM from before the last keys came: those 10 are still on their
  // way, and take all the room it tells.
  dosbox.send(encode_link_frame(LinkType::room, bytes({15, 10})));
  live.serve_link();
  ASSERT_FALSE(serve_until(live, [&] { return live.keys_waiting() != 15; }, 100ms));
  // The counts run on modulo 256.
  dosbox.send(encode_link_frame(LinkType::room, bytes({25, 15})));
  ASSERT_TRUE(serve_until(live, [&] { return live.keys_waiting() == 0; }));
  EXPECT_EQ(dosbox.receive(15 * key.size()).size(), 15 * key.size());
}

// The link's file beside the serial line, made where a run would make it.
class LiveProgramFileTest : public LiveProgramTest {
 protected:
  LiveProgramFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zkmenu-link-file-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) directory = pattern;
    file = LinkFile::create(path(), token);
  }
  ~LiveProgramFileTest() override {
    file.reset();
    if (!directory.empty()) std::filesystem::remove_all(directory);
  }
  std::string path() const { return directory + "/ZKLINK.DAT"; }
  // What the start program writes into it.
  void write(const std::string& bytes) const { std::ofstream(path(), std::ios::app | std::ios::binary) << bytes; }

  std::string directory;
  std::unique_ptr<LinkFile> file;
};

TEST_F(LiveProgramFileTest, TheScreenComesThroughTheFileInTurnWithTheSerialLineOnceTheFileHasTheToken) {
  ASSERT_TRUE(file);
  EXPECT_EQ(std::filesystem::status(path()).permissions(), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  LiveProgram live(&listener, file.get(), start, LiveScreen{true, nullptr, "zandorik.exe"});
  connect(live);
  // Not before the token is in the file.
  live.serve_link();
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
  write(token);
  ASSERT_TRUE(serve_until(live, [&] { return file->verified(); }));
  EXPECT_EQ(dosbox.receive(4), encode_link_frame(LinkType::fast));
  // The file's frames are written before the serial line's SWITCH comes:
  // they wait for it. A whole screen of rows goes in one frame.
  std::string rows(1, '\0');
  for (int i = 0; i < 80 * 25; ++i) rows += std::string{static_cast<char>('A' + i % 26), 0x1E};
  write(encode_link_frame(LinkType::rows, rows) + encode_link_frame(LinkType::show));
  int frames = fake.display.frames;
  ASSERT_FALSE(serve_until(live, [&] { return fake.display.frames != frames; }, 100ms));
  dosbox.send(encode_link_frame(LinkType::text, bytes({0, 0, 0x07, 'S'})) + encode_link_frame(LinkType::swap));
  ASSERT_TRUE(serve_until(live, [&] { return fake.display.frames != frames; }));
  EXPECT_EQ(fake.screen().text_at(1, 1, 3), "ABC") << "the file's rows came after the line's text";
  EXPECT_EQ(fake.screen().text_at(1, 25, 2), "WX");
  EXPECT_EQ(fake.screen().cell(80, 25).background, blue);
  // Back to the serial line, for a rewind: FAST again says the file was
  // read to its end; it is read again from after its token, but only once
  // the line says the file is the channel again.
  write(encode_link_frame(LinkType::swap, bytes({1})));
  dosbox.send(encode_link_frame(LinkType::text, bytes({1, 0, 0x07, 'L'})) + encode_link_frame(LinkType::show));
  frames = fake.display.frames;
  ASSERT_TRUE(serve_until(live, [&] { return fake.display.frames != frames; }));
  EXPECT_EQ(fake.screen().text_at(1, 2, 1), "L");
  EXPECT_EQ(dosbox.receive(4), encode_link_frame(LinkType::fast));
  std::filesystem::resize_file(path(), token.size());
  write(encode_link_frame(LinkType::text, bytes({2, 0, 0x07, 'F'})) + encode_link_frame(LinkType::show));
  dosbox.send(encode_link_frame(LinkType::swap));
  frames = fake.display.frames;
  ASSERT_TRUE(serve_until(live, [&] { return fake.display.frames != frames; }));
  EXPECT_EQ(fake.screen().text_at(1, 3, 1), "F");
}

TEST_F(LiveProgramFileTest, AFileWithoutTheTokenIsRefusedAndTheSerialLineCarriesTheScreen) {
  ASSERT_TRUE(file);
  LiveProgram live(&listener, file.get(), start, LiveScreen{true, nullptr, "zandorik.exe"});
  connect(live);
  write("ffffffffffffffffffffffffffffffff" + encode_link_frame(LinkType::text, bytes({0, 0, 0x07, 'F'})) +
        encode_link_frame(LinkType::show));
  ASSERT_TRUE(serve_until(live, [&] { return file->refused(); }));
  // Even told to, it takes nothing from there.
  dosbox.send(encode_link_frame(LinkType::swap) + encode_link_frame(LinkType::text, bytes({0, 1, 0x07, 'S'})) +
              encode_link_frame(LinkType::show));
  int frames = fake.display.frames;
  ASSERT_TRUE(serve_until(live, [&] { return fake.display.frames != frames; }));
  EXPECT_EQ(fake.screen().text_at(1, 1, 2), " S");
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "") << "no FAST";
  // A file that is there already is never taken over.
  EXPECT_FALSE(LinkFile::create(path(), token));
}

TEST_F(LiveProgramTest, CtrlBracketIsTheUsersAndNoKeyOfTheProgram) {
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
  connect(live);
  live.key(0x1D);
  EXPECT_EQ(live.verdict(), LiveEnd::by_user);
  EXPECT_EQ(dosbox.receive(1, quiet_ms), "");
}

TEST_F(LiveProgramTest, WithoutALinkCtrlBracketStillEndsTheProgram) {
  LiveProgram live(nullptr, nullptr, start, LiveScreen{false, nullptr, "zandorik.exe"});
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
    LiveProgram live(&link, nullptr, start, LiveScreen{windowless, nullptr, "zandorik.exe"});
    int frames = fake.display.frames;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline && fake.display.frames == frames) {
      pollfd watched{link.descriptor(), POLLIN, 0};
      ::poll(&watched, 1, 20);
      live.serve_link();
    }
    EXPECT_EQ(live.verdict(), windowless ? LiveEnd::needs_window : LiveEnd::by_itself) << windowless;
    // With a window the terminal says where the program went.
    if (!windowless) {
      std::string row = fake.screen().text_at(1, 25, 34);
      EXPECT_EQ(row, "zandorik.exe is in DOSBox's window") << row;
    }
  }
}

TEST_F(LiveProgramTest, BytesLostOnTheWayAskForTheWholeScreenAgain) {
  LiveProgram live(&listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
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
  LiveProgram live(&lost_listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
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
  LiveProgram live(&ending_listener, nullptr, start, LiveScreen{true, nullptr, "zandorik.exe"});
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
