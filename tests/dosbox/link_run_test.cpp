// The DOS side of the live link through a real DOSBox, headless: the start
// program sends the token, the screen as it changes and the ending over
// COM1, puts the keys it is sent into the BIOS keyboard buffer, and writes
// its report. The test stands where zkmenu's listener would.

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "link_run.h"
#include "support/bytes.h"
#include "support/case_names.h"

namespace zk::dos_test {
namespace {

using namespace std::chrono_literals;

// 32 characters, which fill request bytes 256 to 287 exactly. The requests of a run share it.
const std::string token = "5f0c2e9a41d7b3086e2f9c1a7d4b5e30";

std::string frame_name(std::uint8_t type) {
  switch (static_cast<LinkType>(type)) {
    case LinkType::mode: return "MODE";
    case LinkType::cursor: return "CURSOR";
    case LinkType::cells: return "CELLS";
    case LinkType::text: return "TEXT";
    case LinkType::scroll: return "SCROLL";
    case LinkType::show: return "SHOW";
    case LinkType::end: return "END";
    case LinkType::fill: return "FILL";
    case LinkType::room: return "ROOM";
    case LinkType::swap: return "SWITCH";
    case LinkType::rows: return "ROWS";
    default: return "?";
  }
}

// The types in order, so that a comparison or a failure message shows the whole sequence.
std::vector<std::string> names(const std::vector<TimedFrame>& frames) {
  std::vector<std::string> result;
  for (const TimedFrame& frame : frames) result.push_back(frame_name(frame.frame.type));
  return result;
}

bool is(const TimedFrame& frame, LinkType type) { return frame.frame.type == static_cast<std::uint8_t>(type); }

using zk::testing::bytes;

// A screen like the menu's: every cell's character and colour its own.
std::string menu_screen() {
  std::string screen;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // Row 1, column 1 is 'C' with 10h + 1 + 20h = 31h. Neighbours differ in character, so a
      // screen shifted by one row or column does not compare equal.
      screen += static_cast<char>('A' + (row + column) % 26);
      screen += static_cast<char>(0x10 + (row % 7) + (column % 2) * 0x20);
    }
  }
  return screen;
}

// At 80 columns a row is 160 bytes, so row 23 starts at byte 3680.
std::string row_of(const std::string& screen, int row, int columns = 80) {
  return screen.substr(static_cast<std::size_t>(row * columns * 2), static_cast<std::size_t>(columns * 2));
}

// Text as video memory holds it: each character with its attribute.
std::string cells(const std::string& text, int attribute) {
  std::string result;
  for (char c : text) result += {c, static_cast<char>(attribute)};
  return result;
}

long milliseconds(Clock::duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

class LinkRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (!dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
  }
  // A member of the fixture, so it outlives the LinkRun in the test body that refers to it.
  HeadlessDosbox dosbox;
};

// ---- Keys -------------------------------------------------------------------

struct PromptCase {
  const char* name;
  const char* tail;  // PROMPT.EXE reads with int 16h AH=00h; " P" polls with AH=01h first
  bool through_dos;  // " D": int 21h AH=07h, which reads through int 16h and gives no scan code
};

class LinkRunPrompt : public LinkRunTest, public ::testing::WithParamInterface<PromptCase> {};

// The pair a BIOS keyboard read returns; a character of 0 stands for keys without one, such as F1.
struct Key {
  int scan;
  int character;
};

std::string hex(int value) {
  // Two digits for a value from 0 to 255: 1Eh gives "1E".
  const char* digits = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15]};
}

// Sends one key at a time and waits for its echo on the mirrored screen before the next, then
// checks the log, the exit code and the report against what was sent. The three cases differ in
// how the program reads its keys.
TEST_P(LinkRunPrompt, ThePromptComesBeforeAnyKeyAndEachKeyArrivesAsABiosKey) {
  LinkRun run(dosbox);
  run.install("PROMPT.EXE");
  // The cursor starts at column 5, row 10, where the prompt is then expected.
  run.add_request({"C:\\PROMPT.EXE", GetParam().tail, token, true, {5, 10, 6, 7}, menu_screen()});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);

  // The program starts on the menu's screen, and so does the mirror: the
  // first update is the prompt alone.
  MirroredScreen screen(menu_screen());
  std::vector<TimedFrame> prompt;
  // The prompt is 16 characters from column 5, so it is complete once the cursor stands at 5 + 16
  // = 21. Running out of frames ends the loop too, and the checks below then fail.
  while (screen.text(10, 5, 16) != "Keys (Esc ends):" || screen.cursor[0] != 21) {  // a tick may split it
    std::vector<TimedFrame> more = run.frames_until(LinkType::show, screen, 5s);
    if (more.empty()) break;
    prompt.insert(prompt.end(), more.begin(), more.end());
  }
  ASSERT_FALSE(prompt.empty());
  ASSERT_TRUE(is(prompt.back(), LinkType::show)) << ::testing::PrintToString(names(prompt));
  EXPECT_EQ(screen.text(10, 5, 16), "Keys (Esc ends):");
  // Rows beside the prompt and at both edges must still be the menu's, on a mirror that started
  // from the same screen.
  for (int row : {0, 9, 11, 24}) EXPECT_EQ(row_of(screen.page_bytes(), row), row_of(menu_screen(), row)) << row;
  EXPECT_EQ(screen.cursor, (std::array<int, 4>{21, 10, 6, 7}));
  // Fewer than 132 bytes with the token, where a whole screen has 4000 bytes of cells.
  EXPECT_LT(prompt.back().bytes_before, token.size() + 100) << "only the prompt and the cursor were sent";

  // a, Enter, F1, Up, Ctrl+C, Backspace, space, / and Esc. Esc has to stay last, since it ends the
  // program.
  const std::vector<Key> keys = {{0x1E, 'a'}, {0x1C, 0x0D}, {0x3B, 0x00}, {0x48, 0x00}, {0x2E, 0x03},
                                 {0x0E, 0x08}, {0x39, ' '},  {0x35, '/'},  {0x01, 0x1B}};
  std::vector<long> echoes;
  std::string logged;
  int column = 21;
  int read = 0;
  for (const Key& key : keys) {
    if (GetParam().through_dos && key.character == 0) continue;  // DOS gives these as two reads
    // Read through DOS, the scan code is logged and echoed as 0, though the frame sent still
    // carries the real one.
    int scan = GetParam().through_dos ? 0 : key.scan;
    // Builds what KEYS.LOG must hold, two bytes a key.
    logged += bytes({scan, key.character});
    ++read;
    auto sent = Clock::now();
    run.send(LinkType::key, bytes({key.scan, key.character}));
    // Six characters, such as " 1E:61" for 'a'. Nine of them from column 21 end before column 75,
    // so they stay on the row.
    std::string echo = " " + hex(scan) + ":" + hex(key.character);
    bool last = key.scan == 0x01;
    std::vector<TimedFrame> frames;
    // An update may show half an echo, so reading goes on until it is whole. After Esc the END
    // must have come as well, or the ACK below would be sent too early.
    while (screen.text(10, column, 6) != echo || (last && (frames.empty() || !is(frames.back(), LinkType::end)))) {
      std::vector<TimedFrame> more = run.frames_until(last ? LinkType::end : LinkType::show, screen, 5s);
      if (more.empty()) break;
      frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_EQ(screen.text(10, column, 6), echo) << ::testing::PrintToString(names(frames));
    // Measured to the last frame taken, the one that completed the echo.
    echoes.push_back(milliseconds(frames.back().when - sent));
    column += 6;

    // zkmenu lost frames: REFRESH brings the whole screen again.
    if (&key == &keys.front()) {
      // Done once, after the first key, when the screen holds both menu and program output.
      run.send(LinkType::refresh);
      MirroredScreen rebuilt;  // every cell wrong
      std::vector<TimedFrame> refresh = run.frames_until(LinkType::show, rebuilt, 5s);
      // The same frames go to the running mirror too, so it misses nothing that changed in the
      // meantime.
      for (const TimedFrame& frame : refresh) screen.apply(frame.frame);
      // The rebuilt mirror began with wrong cells, so it can match only if REFRESH brought the
      // full page.
      EXPECT_EQ(rebuilt.page_bytes(), screen.page_bytes());
      EXPECT_EQ(rebuilt.cursor, screen.cursor);
    }
  }
  run.send(LinkType::ack);
  EXPECT_TRUE(run.wait_exit(5s));

  EXPECT_EQ(run.game_file("KEYS.LOG"), logged);
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->mark, "ZKR2");
  // The program's exit code is the number of keys it read: 9, or 7 through DOS, where F1 and Up
  // are skipped.
  EXPECT_EQ(report->code, read);
  // The report and the frames are separate ways to the same screen; they must agree to the byte.
  EXPECT_EQ(report->screen, screen.page_bytes());
  EXPECT_EQ(report->cursor, screen.cursor);

  // Sorted for the median, the fifth of nine times. The times are printed and not checked, as they
  // depend on the machine.
  std::sort(echoes.begin(), echoes.end());
  std::cout << "[ LINK     ] " << GetParam().name << ": key to echo " << echoes[echoes.size() / 2]
            << " ms median, " << echoes.back() << " ms at most\n";
}

INSTANTIATE_TEST_SUITE_P(Reads, LinkRunPrompt,
                         ::testing::Values(PromptCase{"waiting", "", false}, PromptCase{"polling", " P", false},
                                           PromptCase{"through_dos", " D", true}),
                         zk::testing::by_name<PromptCase>);

// A screen like the menu's at its start: yellow blanks on black, but for
// a title on rows 2 and 4 in other colours.
std::string blank_menu_screen() {
  std::string screen;
  for (int i = 0; i < 80 * 25; ++i) screen += "\x20\x0E";
  for (int column = 10; column < 70; ++column) {
    screen[static_cast<std::size_t>((2 * 80 + column) * 2)] = static_cast<char>('A' + column % 26);
    screen[static_cast<std::size_t>((2 * 80 + column) * 2 + 1)] = 0x1F;
    screen[static_cast<std::size_t>((4 * 80 + column) * 2)] = '=';
  }
  return screen;
}

// A program that sets its mode first clears the menu's screen to grey
// blanks, which look as the menu's yellow ones do: only what shows
// otherwise goes, the title's rows as fills, and then the prompt.
TEST_F(LinkRunTest, AModeSetAtTheStartSendsNoMoreThanTheCellsThatLookOther) {
  LinkRun run(dosbox);
  run.install("MODESET.EXE");
  run.add_request({"C:\\MODESET.EXE", "", token, true, {5, 10, 6, 7}, blank_menu_screen()});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  MirroredScreen screen(blank_menu_screen());
  std::vector<TimedFrame> frames;
  while (screen.text(0, 0, 16) != "Keys (Esc ends):" || screen.cursor[0] != 16) {
    std::vector<TimedFrame> more = run.frames_until(LinkType::show, screen, 5s);
    if (more.empty()) break;
    frames.insert(frames.end(), more.begin(), more.end());
  }
  ASSERT_EQ(screen.text(0, 0, 16), "Keys (Esc ends):") << ::testing::PrintToString(names(frames));
  // The prompt's 16 cells, and at most the few blanks that join them.
  std::size_t cells = 0;
  for (const TimedFrame& frame : frames) {
    if (is(frame, LinkType::cells)) cells += (frame.frame.payload.size() - 2) / 2;
    if (is(frame, LinkType::text)) cells += frame.frame.payload.size() - 3;
  }
  EXPECT_LE(cells, 16u + 3u) << ::testing::PrintToString(names(frames));
  EXPECT_LT(frames.back().bytes_before, token.size() + 90) << ::testing::PrintToString(names(frames));
  for (int row = 1; row < 25; ++row) {
    std::string shown = row_of(screen.page_bytes(), row);
    for (std::size_t i = 0; i < shown.size(); i += 2) {
      ASSERT_EQ(shown[i], ' ') << row;
      ASSERT_EQ(shown[i + 1] & 0x70, 0) << "a black background on row " << row;
    }
  }
  run.send(LinkType::key, bytes({0x01, 0x1B}));
  run.frames_until(LinkType::end, screen, 5s);
  run.send(LinkType::ack);
  EXPECT_TRUE(run.wait_exit(5s));
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->screen.substr(0, 32), screen.page_bytes().substr(0, 32)) << "the prompt as it is";
}

// The link's file: the start program writes the token into it first, and
// once told FAST it moves there, leaving the serial line with SWITCH; a
// whole redraw then comes through the file whole and right, and so does
// the end.
TEST_F(LinkRunTest, OnceToldTheScreenComesThroughTheFileAndAWholeRedrawComesWholeAndRight) {
  LinkRun run(dosbox);
  run.install("REDRAW.EXE");
  run.make_link_file();
  run.add_request({"C:\\REDRAW.EXE", "", token, true, {0, 0, 6, 7}, menu_screen()});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  auto deadline = Clock::now() + 5s;
  while (run.link_file().size() < token.size() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(run.link_file(), token) << "the token first, and nothing before FAST";
  MirroredScreen screen(menu_screen());
  run.send(LinkType::fast);
  std::vector<TimedFrame> serial = run.frames_until(LinkType::swap, screen, 5s);
  ASSERT_FALSE(serial.empty());
  ASSERT_TRUE(is(serial.back(), LinkType::swap)) << ::testing::PrintToString(names(serial));

  run.send(LinkType::key, bytes({0x13, 'r'}));
  std::string expected;
  for (int i = 0; i < 80 * 25; ++i) expected += std::string{static_cast<char>('A' + (i + 1) % 26), static_cast<char>(1 + (i + 1) % 15)};
  std::vector<std::string> seen;
  deadline = Clock::now() + 5s;
  while (screen.page_bytes() != expected && Clock::now() < deadline) {
    LinkDecoder file;
    file.push(run.link_file().substr(token.size()));
    screen = MirroredScreen(menu_screen());
    seen.clear();
    while (std::optional<LinkFrame> frame = file.next()) {
      screen.apply(*frame);
      seen.push_back(frame_name(frame->type));
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(screen.page_bytes(), expected) << ::testing::PrintToString(seen);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ROWS"), seen.end());
  EXPECT_LT(run.bytes_received(), token.size() + 200) << "the serial line carried next to nothing";

  run.send(LinkType::key, bytes({0x01, 0x1B}));
  deadline = Clock::now() + 5s;
  while (run.link_file().find(encode_link_frame(LinkType::end, bytes({0, 0}))) == std::string::npos &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(run.link_file().find(encode_link_frame(LinkType::end, bytes({0, 0}))), std::string::npos);
  run.send(LinkType::ack);
  std::optional<Clock::time_point> ended = run.wait_exit(5s);
  ASSERT_TRUE(ended);
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->screen, expected);
}

// ---- The end ------------------------------------------------------------------

TEST_F(LinkRunTest, AReportsFinalScreenAndItsEndComeBeforeTheAckAndTheReportIsWhole) {
  LinkRun run(dosbox);
  run.install("REPORT60.EXE");
  // No screen to start on: the mirror knows nothing, so everything is sent.
  run.add_request({"C:\\REPORT60.EXE", "", token, false, {}, {}});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  // Starts with '?' in each cell, so one that was not sent spoils the comparison with the report.
  MirroredScreen screen;
  std::vector<TimedFrame> frames = run.frames_until(LinkType::end, screen, 10s);
  // The frame before the END is looked at below, so there must be two.
  ASSERT_GE(frames.size(), 2u);
  ASSERT_TRUE(is(frames.back(), LinkType::end)) << ::testing::PrintToString(names(frames));
  // END carries the kind of ending and the exit code, which the report holds as well: 0 and 60
  // here.
  EXPECT_EQ(frames.back().frame.payload, bytes({0, 60}));
  EXPECT_TRUE(is(frames[frames.size() - 2], LinkType::show)) << "the final screen comes whole before the END";
  // Without a screen to start on, the size has to be told before any cells.
  EXPECT_TRUE(is(frames.front(), LinkType::mode));
  EXPECT_EQ(screen.text(0, 0, 20), "Report line 37 of 60");
  EXPECT_EQ(screen.text(23, 0, 20), "Report line 60 of 60");
  EXPECT_EQ(screen.text(24, 0, 80), std::string(80, ' '));
  EXPECT_EQ(screen.cursor[1], 24);

  run.send(LinkType::ack);
  EXPECT_TRUE(run.wait_exit(5s));
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->mark, "ZKR2");
  // The header and 80 * 25 * 2 bytes of cells.
  EXPECT_EQ(report->size, 32u + 4000u);
  EXPECT_EQ(report->code, 60);
  EXPECT_EQ(report->screen, screen.page_bytes());
  EXPECT_EQ(report->cursor, screen.cursor);
}

TEST_F(LinkRunTest, WithoutAnAckTheRunStillEndsAboutASecondAfterTheEnd) {
  LinkRun run(dosbox);
  run.install("GRAPHIC.EXE");
  run.add_request({"C:\\GRAPHIC.EXE", "", token, true, {0, 0, 6, 7}, menu_screen()});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  MirroredScreen screen(menu_screen());
  // The program waits for a key in mode 13h: the mode goes out, no cells,
  // and the keyboard buffer's room: 15 keys.
  std::vector<TimedFrame> frames = run.frames_until(LinkType::show, screen, 5s);
  EXPECT_EQ(names(frames), (std::vector<std::string>{"MODE", "ROOM", "SHOW"}));
  EXPECT_EQ(frames[1].frame.payload, bytes({0, 15}));
  EXPECT_EQ(screen.mode, 0x13);
  run.send(LinkType::key, bytes({0x1C, 0x0D}));
  // The key was taken, and read: the room is 15 again.
  frames = run.frames_until(LinkType::end, screen, 5s);
  ASSERT_EQ(names(frames), (std::vector<std::string>{"ROOM", "SHOW", "END"}));
  EXPECT_EQ(frames[0].frame.payload, bytes({1, 15}));
  EXPECT_EQ(frames.back().frame.payload, bytes({0, 13}));

  std::optional<Clock::time_point> ended = run.wait_exit(5s);
  ASSERT_TRUE(ended);
  long waited = milliseconds(*ended - frames.back().when);
  EXPECT_GE(waited, 500) << "it waited for the ACK";
  EXPECT_LT(waited, 3000) << "it did not wait for ever";
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->mode, 0x13);
  EXPECT_EQ(report->code, 13);
  EXPECT_EQ(report->size, 32u) << "no text screen in graphics";
}

// ---- Scrolling ----------------------------------------------------------------

TEST_F(LinkRunTest, AScreenThatScrollsGoesAsScrollAndTheNewRows) {
  constexpr int lines = 30;  // FLOOD.EXE's slow lines, one a timer tick
  LinkRun run(dosbox);
  run.install("FLOOD.EXE");
  // The cursor on the bottom row: every line scrolls the screen.
  run.add_request({"C:\\FLOOD.EXE", " S", token, true, {0, 24, 6, 7}, menu_screen()});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  // Sent before the output is read, so that the program need not be answered when it is done.
  run.send(LinkType::key, bytes({0x1C, 0x0D}));  // waits in the BIOS buffer for its end
  MirroredScreen screen(menu_screen());
  // The timer ticks about 18 times a second, so 30 lines take under two seconds; the rest of the
  // limit is for a slow start.
  std::vector<TimedFrame> frames = run.frames_until(LinkType::end, screen, 15s);
  ASSERT_FALSE(frames.empty());
  ASSERT_TRUE(is(frames.back(), LinkType::end)) << ::testing::PrintToString(names(frames));
  std::size_t scrolls = static_cast<std::size_t>(
      std::count_if(frames.begin(), frames.end(), [](const TimedFrame& frame) { return is(frame, LinkType::scroll); }));
  // Fewer than the 30 lines, because lines that come close together may go out as one scroll.
  EXPECT_GE(scrolls, 10u);
  // The average over what came after the token, other frames included. The limit of 320 bytes is
  // two rows of cells, where sending the screen anew would take 4000 a line.
  std::size_t per_line = (frames.back().bytes_before - token.size()) / lines;
  EXPECT_LE(per_line, 2u * 160u);
  std::cout << "[ LINK     ] " << per_line << " bytes a scrolled line, " << scrolls << " SCROLL frames for "
            << lines << " lines\n";

  // The last line was scrolled up by its own newline, from row 24 to row 23.
  EXPECT_EQ(screen.text(23, 0, 15), "Flood line 030 ");
  run.send(LinkType::ack);
  EXPECT_TRUE(run.wait_exit(5s));
  std::optional<LinkReport> report = decode_link_report(run.report(0));
  ASSERT_TRUE(report);
  // Shows that the scrolls and the rows sent after them add up to the real screen, with no error
  // carried along.
  EXPECT_EQ(report->screen, screen.page_bytes());
}

// ---- Other text screens --------------------------------------------------------

struct ScreenCase {
  const char* program;
  int code;
  // The order of MODE's payload bytes, which differs from the order in the report.
  std::array<int, 5> mode;  // MODE's payload: mode, columns, rows, page, blink
  int row, column;          // where `text` stands
  const char* text;
  // Of the first cell of `text`.
  int attribute;
};

// Runs four programs in one DOSBox, a mirror for each, and compares mode, a known text with its
// colour, and the report. The texts are placed to catch a wrong size: the bottom row of 50, and
// the last three columns of a 40-column screen.
TEST_F(LinkRunTest, TallNarrowMonochromeAndBrightBackgroundScreensComeWhole) {
  const std::vector<ScreenCase> cases = {
      {"SCREEN50.EXE", 50, {3, 80, 50, 0, 1}, 49, 0, "BOTTOM OF 50 ROWS", 0x4F},
      {"NOBLINK.EXE", 3, {3, 80, 25, 0, 0}, 0, 0, "BRIGHT", 0xCE},
      {"SCREEN40.EXE", 40, {1, 40, 25, 0, 1}, 24, 37, "END", 0x4F},
      {"MONO.EXE", 7, {7, 80, 25, 0, 1}, 0, 0, "UNDERLINE", 0x01},
  };
  LinkRun run(dosbox);
  // The requests are all written before the start, and one start of the program works through them
  // in order.
  for (const ScreenCase& c : cases) {
    run.install(c.program);
    run.add_request({std::string("C:\\") + c.program, "", token, false, {}, {}});
  }
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  std::vector<MirroredScreen> screens;
  for (const ScreenCase& c : cases) {
    // A token comes before the frames of each request, so the raw reading is needed again on each
    // pass.
    ASSERT_EQ(run.raw_bytes(token.size(), 5s), token) << c.program;
    // A new mirror, back at 80x25 and wrong cells, so nothing left by the program before can pass
    // for this one's output.
    screens.emplace_back();
    std::vector<TimedFrame> frames = run.frames_until(LinkType::end, screens.back(), 10s);
    ASSERT_FALSE(frames.empty()) << c.program;
    EXPECT_TRUE(is(frames.back(), LinkType::end)) << c.program;
    // The next request's link starts after this, so it is sent before the next token is awaited.
    run.send(LinkType::ack);
  }
  // The reports are read after DOSBox has ended, when the files are complete.
  EXPECT_TRUE(run.wait_exit(5s));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ScreenCase& c = cases[i];
    const MirroredScreen& screen = screens[i];
    SCOPED_TRACE(c.program);
    EXPECT_EQ((std::array<int, 5>{screen.mode, screen.columns, screen.rows, screen.page, screen.blink}), c.mode);
    std::string text = c.text;
    EXPECT_EQ(screen.text(c.row, c.column, static_cast<int>(text.size())), text);
    // + 1 for the attribute byte. The offset uses the expected width: for SCREEN40.EXE (24 * 40 +
    // 37) * 2 + 1 = 1995.
    EXPECT_EQ(screen.cells[static_cast<std::size_t>((c.row * c.mode[1] + c.column) * 2 + 1)], c.attribute);
    std::optional<LinkReport> report = decode_link_report(run.report(i));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->code, c.code);
    EXPECT_EQ((std::array<int, 4>{report->mode, report->columns, report->rows, report->blink}),
              (std::array<int, 4>{c.mode[0], c.mode[1], c.mode[2], c.mode[4]}));
    // 32 + 8000 for 50 rows, 32 + 2000 for 40 columns.
    EXPECT_EQ(report->size, 32u + static_cast<std::size_t>(c.mode[1] * c.mode[2] * 2));
    EXPECT_EQ(report->screen, screen.page_bytes());
    EXPECT_EQ(report->cursor, screen.cursor);
  }
}

// ---- Requests ----------------------------------------------------------------

TEST_F(LinkRunTest, ARequestCutShortIsNotRunAndTheNextOneIs) {
  LinkRun run(dosbox);
  run.install("TAIL.COM");
  std::string cut = encode_link_request({"C:\\TAIL.COM", " CUT", token, false, {}, {}});
  // One byte short of the full 4352, with the fields themselves intact: the length alone must be
  // enough to refuse it.
  cut.pop_back();
  run.add_request_bytes(cut);
  run.add_request({"C:\\TAIL.COM", " B", token, false, {}, {}});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  // The one token read in this test belongs to the second request; the refused one opens no link.
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  MirroredScreen screen;
  std::vector<TimedFrame> frames = run.frames_until(LinkType::end, screen, 10s);
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(is(frames.back(), LinkType::end));
  run.send(LinkType::ack);
  EXPECT_TRUE(run.wait_exit(5s));

  // The refused request still gets its report, so the numbers of reports and requests stay in
  // step.
  std::optional<LinkReport> cut_report = decode_link_report(run.report(0));
  ASSERT_TRUE(cut_report);
  EXPECT_EQ(cut_report->mark, "ZKR2");
  EXPECT_EQ(cut_report->outcome, 2);  // the request could not be read
  EXPECT_EQ(cut_report->size, 32u);   // and no screen: nothing ran
  std::optional<LinkReport> next = decode_link_report(run.report(1));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->outcome, 0);
  EXPECT_EQ(next->code, 2);
  // TAIL.COM ran once: two FCBs, then the tail with its length byte.
  std::string log = run.game_file("TAILS.LOG");
  // 24 bytes for the two FCBs, then the length byte and two characters. A run with " CUT" would
  // have made the log longer.
  ASSERT_EQ(log.size(), 24u + 3u);
  // The hex escape ends at the space, so this is 02h, space, 'B'.
  EXPECT_EQ(log.substr(24), std::string("\x02 B"));
}

// ---- A program that stays resident on our vector -------------------------------

TEST_F(LinkRunTest, AProgramResidentOnTheTimerAfterUsLeavesOurHandlerInPlaceAndTheRunWhole) {
  LinkRun run(dosbox);
  run.install("STAYRES.EXE");
  run.install("REPORT60.EXE");
  run.add_request({"C:\\STAYRES.EXE", "", token, false, {}, {}});
  run.add_request({"C:\\REPORT60.EXE", "", token, false, {}, {}});
  ASSERT_TRUE(run.start()) << run.dosbox_log();
  EXPECT_EQ(run.raw_bytes(token.size(), 5s), token);
  MirroredScreen screen;
  std::vector<TimedFrame> frames = run.frames_until(LinkType::end, screen, 10s);
  ASSERT_FALSE(frames.empty());
  ASSERT_TRUE(is(frames.back(), LinkType::end));
  // 3 is the kind for a program that stayed resident, and the report's kind must say the same.
  EXPECT_EQ(frames.back().frame.payload, bytes({3, 0x31}));  // stayed resident
  // Taken after the END and before the ACK. wait_exit() goes on counting what it reads, so a token
  // or frame from the second request would raise the number.
  std::size_t before = run.bytes_received();
  run.send(LinkType::ack);
  // The timer's vector leads through the resident program to our handler:
  // the next request runs without the link rather than hook it twice.
  ASSERT_TRUE(run.wait_exit(10s)) << "DOSBox did not end";
  EXPECT_EQ(run.bytes_received(), before);
  std::optional<LinkReport> first = decode_link_report(run.report(0));
  std::optional<LinkReport> second = decode_link_report(run.report(1));
  // Both reports must be there: the second program ran too, though nothing of it was seen on the
  // link.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->kind, 3);
  EXPECT_EQ(second->code, 60);
  // The text is 20 characters, so 40 bytes with the attributes. The second screen comes from the
  // report alone.
  EXPECT_EQ(row_of(second->screen, 23).substr(0, 40), cells("Report line 60 of 60", 0x07));
}

}  // namespace
}  // namespace zk::dos_test
