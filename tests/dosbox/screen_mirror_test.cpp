// The mirror of the DOS program's screen: each frame from the start
// program applied to its copy, anything out of range cut off.

#include "dosbox/screen_mirror.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/case_names.h"

namespace zk::dosbox {
namespace {

using Step = ScreenMirror::Step;

using zk::testing::bytes;

// Builds a frame as the mirror receives it, its type already a plain byte. The empty default
// payload serves types sent without one, such as show or ack. A byte that LinkType may not name
// has to be written as a LinkFrame directly, as one case below does with 0x44.
LinkFrame frame(LinkType type, std::string payload = {}) { return LinkFrame{static_cast<std::uint8_t>(type), payload}; }

// 80x25, blank but for 'S' top left, 'R' starting the second row and 'E'
// bottom right.
ProgramScreen start_screen() {
  // The shape is left at the defaults of ProgramScreen; the case without frames expects these to
  // be 80 columns and 25 rows.
  ProgramScreen screen;
  // Each cell takes two bytes, the character first and its attribute after it, so cell i starts at
  // byte i * 2. Attribute 0x07, light gray on black, is also what the cases expect in rows
  // uncovered by a scroll or added by a taller mode.
  for (std::size_t i = 0; i < 80 * 25; ++i) {
    screen.cells[i * 2] = ' ';
    screen.cells[i * 2 + 1] = 0x07;
  }
  // Each marker has an attribute of its own, so a probe notices a cell that moved by a row as well
  // as one whose two bytes parted.
  screen.cells[0] = 'S';
  screen.cells[1] = 0x1F;
  screen.cells[80 * 2] = 'R';
  screen.cells[80 * 2 + 1] = 0x2F;
  // Cell 1999 is the last of the 2000, so its character is byte 3998 and its attribute byte 3999.
  screen.cells[(80 * 25 - 1) * 2] = 'E';
  screen.cells[(80 * 25 - 1) * 2 + 1] = 0x4E;
  return screen;
}

// A cell of the mirror's screen (0-based, as the BIOS counts), and what
// it holds afterwards.
struct Probe {
  int column;
  int row;
  int glyph;
  int attribute;
};

// One run of frames and the state it must leave. The defaults describe text mode at 80x25 with
// nothing to draw, so a case names the later members only when it ends differently. They are
// filled by position: a case that sets graphics must also write out the step, columns and rows
// before it.
struct MirrorCase {
  const char* name;
  std::vector<LinkFrame> frames;
  std::vector<Probe> probes;
  Step last_step = Step::nothing;
  int columns = 80;
  int rows = 25;
  bool graphics = false;
  // GoogleTest finds this by argument lookup and prints the case's name instead of a dump of its
  // bytes.
  friend void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }
};

class ScreenMirrorFrames : public ::testing::TestWithParam<MirrorCase> {};

// Applies all frames of a case to one mirror, in order, and looks at the screen only after the
// last. Frames can therefore build on each other, as when a mode frame sets 40 columns and a cells
// frame then writes to column 39.
TEST_P(ScreenMirrorFrames, ChangeTheScreenAsTheyTell) {
  const MirrorCase& c = GetParam();
  ScreenMirror mirror(start_screen());
  Step step = Step::nothing;
  // Only the last frame's step survives the loop. A case that ends in show expects Step::show,
  // while one with a cursor frame after the show expects Step::nothing again. Without frames the
  // initial value stands.
  for (const LinkFrame& each : c.frames) step = mirror.apply(each);
  EXPECT_EQ(step, c.last_step);
  const ProgramScreen& screen = mirror.screen();
  EXPECT_EQ(screen.columns, c.columns);
  EXPECT_EQ(screen.rows, c.rows);
  EXPECT_EQ(mirror.in_graphics_mode(), c.graphics);
  for (const Probe& probe : c.probes) {
    // The offset follows the mirror's present width, not 80. After the change to 40 columns the
    // 'R' at column 0, row 1 is looked for at byte (1 * 40 + 0) * 2 = 80, where it was at 160
    // before, so the probe shows that cells were moved and not just reinterpreted.
    auto at = static_cast<std::size_t>((probe.row * screen.columns + probe.column) * 2);
    EXPECT_EQ(screen.cells[at], probe.glyph) << "column " << probe.column << ", row " << probe.row;
    EXPECT_EQ(screen.cells[at + 1], probe.attribute) << "column " << probe.column << ", row " << probe.row;
  }
}

// The markers of start_screen() at their first places, for cases where frames must leave them
// alone. They have to change together with that function.
const Probe start_kept = {0, 0, 'S', 0x1F};
const Probe second_row_kept = {0, 1, 'R', 0x2F};
const Probe end_kept = {79, 24, 'E', 0x4E};

// Payloads for cells, text and fill give the row before the column, while a Probe gives the column
// first: cells at {2, 5} are probed at {5, 2}. The fill count comes low byte first, so 0xD0, 0x07
// is 2000, the whole 80x25 screen. Cells and text stop at the row's end, so "abcdef" from column
// 77 leaves only "abc"; a fill runs on into the next row. The rows case with 163 bytes of cells
// holds 81 pairs and a half, of which row 24 takes 80.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScreenMirrorFrames,
    ::testing::Values(
        MirrorCase{"NoneLeavesTheStart", {}, {start_kept, second_row_kept, end_kept}},
        MirrorCase{"CellsAlongARow",
                   {frame(LinkType::cells, bytes({2, 5, 'a', 0x1E, 'b', 0x2F}))},
                   {{5, 2, 'a', 0x1E}, {6, 2, 'b', 0x2F}, {7, 2, ' ', 0x07}, {4, 2, ' ', 0x07}}},
        MirrorCase{"CellsPastTheRowsEndCut",
                   {frame(LinkType::cells, bytes({0, 78, 'x', 1, 'y', 2, 'z', 3}))},
                   {{78, 0, 'x', 1}, {79, 0, 'y', 2}, second_row_kept}},
        MirrorCase{"CellsHalfACellLeftOff",
                   {frame(LinkType::cells, bytes({0, 0, 'x', 1, 'y'}))},
                   {{0, 0, 'x', 1}, {1, 0, ' ', 0x07}}},
        MirrorCase{"CellsBelowTheScreenDropped",
                   {frame(LinkType::cells, bytes({25, 0, 'x', 1})), frame(LinkType::cells, bytes({255, 255, 'x', 1}))},
                   {start_kept, second_row_kept, end_kept}},
        MirrorCase{"CellsTooShortChangeNothing",
                   {frame(LinkType::cells, bytes({0})), frame(LinkType::cells, "")},
                   {start_kept}},
        MirrorCase{"TextInOneAttribute",
                   {frame(LinkType::text, bytes({3, 10, 0x4E}) + "hello")},
                   {{10, 3, 'h', 0x4E}, {14, 3, 'o', 0x4E}, {15, 3, ' ', 0x07}}},
        MirrorCase{"TextPastTheRowsEndCut",
                   {frame(LinkType::text, bytes({0, 77, 0x70}) + "abcdef")},
                   {{77, 0, 'a', 0x70}, {79, 0, 'c', 0x70}, second_row_kept}},
        MirrorCase{"TextTooShortChangesNothing", {frame(LinkType::text, bytes({0, 0}))}, {start_kept}},
        MirrorCase{"ScrollOneRow",
                   {frame(LinkType::scroll, bytes({1}))},
                   {{0, 0, 'R', 0x2F}, {79, 23, 'E', 0x4E}, {79, 24, ' ', 0x07}, {0, 24, ' ', 0x07}}},
        MirrorCase{"ScrollNone", {frame(LinkType::scroll, bytes({0}))}, {start_kept, end_kept}},
        MirrorCase{"ScrollTheWholeScreen",
                   {frame(LinkType::scroll, bytes({25}))},
                   {{0, 0, ' ', 0x07}, {0, 1, ' ', 0x07}, {79, 24, ' ', 0x07}}},
        MirrorCase{"ScrollMoreThanTheScreen",
                   {frame(LinkType::scroll, bytes({200}))},
                   {{0, 0, ' ', 0x07}, {79, 24, ' ', 0x07}}},
        MirrorCase{"ScrollTooShortChangesNothing", {frame(LinkType::scroll, "")}, {start_kept}},
        MirrorCase{"FillTheWholeScreen",
                   {frame(LinkType::fill, bytes({0, 0, 0xD0, 0x07, ' ', 0x1E}))},
                   {{0, 0, ' ', 0x1E}, {0, 1, ' ', 0x1E}, {79, 24, ' ', 0x1E}}},
        MirrorCase{"FillRunsOnAcrossRows",
                   {frame(LinkType::fill, bytes({0, 79, 2, 0, '#', 0x2F}))},
                   {{79, 0, '#', 0x2F}, {0, 1, '#', 0x2F}, {1, 1, ' ', 0x07}}},
        MirrorCase{"FillPastTheScreenCut",
                   {frame(LinkType::fill, bytes({24, 79, 0xFF, 0xFF, '#', 0x2F}))},
                   {start_kept, second_row_kept, {79, 24, '#', 0x2F}}},
        MirrorCase{"FillOffTheScreenOrShortChangesNothing",
                   {frame(LinkType::fill, bytes({25, 0, 1, 0, '#', 1})), frame(LinkType::fill, bytes({0, 80, 1, 0, '#', 1})),
                    frame(LinkType::fill, bytes({0, 0, 1, 0, '#'}))},
                   {start_kept, end_kept}},
        MirrorCase{"RowsFromARowsStart",
                   {frame(LinkType::rows, bytes({1, 'a', 0x1E, 'b', 0x2F}))},
                   {start_kept, {0, 1, 'a', 0x1E}, {1, 1, 'b', 0x2F}, {2, 1, ' ', 0x07}}},
        MirrorCase{"RowsPastTheScreenCutAndHalfACellLeftOff",
                   {frame(LinkType::rows, bytes({24}) + std::string(162, 'x') + "y")},
                   {{79, 24, 'x', 'x'}, start_kept}},
        MirrorCase{"RowsBelowTheScreenDropped", {frame(LinkType::rows, bytes({25, 'x', 1}))}, {start_kept, end_kept}},
        // A new shape keeps each cell where it stands, as far as it still fits.
        MirrorCase{"ModeFortyColumns",
                   {frame(LinkType::mode, bytes({1, 40, 25, 0, 1})), frame(LinkType::cells, bytes({0, 39, 'r', 5})),
                    frame(LinkType::cells, bytes({0, 40, 'x', 5}))},
                   {start_kept, {0, 1, 'R', 0x2F}, {39, 0, 'r', 5}, {39, 24, ' ', 0x07}},
                   Step::nothing, 40, 25},
        MirrorCase{"ModeFiftyRows",
                   {frame(LinkType::mode, bytes({3, 80, 50, 0, 1})), frame(LinkType::cells, bytes({49, 79, 'z', 7}))},
                   {start_kept, end_kept, {0, 25, ' ', 0x07}, {79, 49, 'z', 7}},
                   Step::nothing, 80, 50},
        MirrorCase{"ModeWithNoRowCountHas25Rows",
                   {frame(LinkType::mode, bytes({3, 80, 50, 0, 1})), frame(LinkType::mode, bytes({7, 80, 0, 0, 1}))},
                   {start_kept, end_kept}},
        MirrorCase{"ModeLargerThanAnyTextScreenCut",
                   {frame(LinkType::mode, bytes({3, 200, 200, 0, 1})), frame(LinkType::cells, bytes({49, 79, 'z', 7}))},
                   {start_kept, {79, 49, 'z', 7}},
                   Step::nothing, 80, 50},
        MirrorCase{"ModeTooShortChangesNothing", {frame(LinkType::mode, bytes({1, 40}))}, {start_kept}},
        // Graphics: no cells while it lasts; the text screen waits for the return.
        MirrorCase{"GraphicsModeTakesNoCells",
                   {frame(LinkType::mode, bytes({0x13, 40, 25, 0, 1})), frame(LinkType::cells, bytes({0, 0, 'x', 1})),
                    frame(LinkType::text, bytes({0, 0, 1}) + "y"), frame(LinkType::scroll, bytes({1}))},
                   {start_kept, second_row_kept, end_kept},
                   Step::nothing, 80, 25, true},
        MirrorCase{"BackFromGraphicsToText",
                   {frame(LinkType::mode, bytes({0x12, 80, 30, 0, 1})), frame(LinkType::mode, bytes({3, 80, 25, 0, 1})),
                    frame(LinkType::cells, bytes({0, 1, 'x', 1}))},
                   {start_kept, {1, 0, 'x', 1}}},
        MirrorCase{"FramesOfZkmenusOwnTypesIgnored",
                   {frame(LinkType::key, bytes({0x1C, 0x0D})), frame(LinkType::ack), frame(LinkType::refresh),
                    LinkFrame{0x44, "xyz"}},
                   {start_kept, end_kept}},
        MirrorCase{"ShowSaysToDraw", {frame(LinkType::cells, bytes({0, 0, 'x', 1})), frame(LinkType::show)},
                   {{0, 0, 'x', 1}}, Step::show},
        MirrorCase{"AfterShowNothingMore", {frame(LinkType::show), frame(LinkType::cursor, bytes({1, 1, 6, 7}))},
                   {start_kept}}),
    zk::testing::by_name<MirrorCase>);

// The last two payload bytes of a mode frame are the page and the blink flag, after the mode,
// columns and rows.
TEST(ScreenMirror, ModeTellsWhetherBit7BlinksAndThePage) {
  ScreenMirror mirror(start_screen());
  mirror.apply(frame(LinkType::mode, bytes({3, 80, 25, 1, 0})));
  EXPECT_FALSE(mirror.screen().blink);
  EXPECT_EQ(mirror.screen().page, 1);
  EXPECT_EQ(mirror.screen().cells[0], 'S') << "a change of blinking clears nothing";
  // The flag now goes the other way, so a mirror that ignored it and kept one default could not
  // pass both checks.
  mirror.apply(frame(LinkType::mode, bytes({7, 80, 25, 0, 1})));
  EXPECT_TRUE(mirror.screen().blink);
  EXPECT_EQ(mirror.screen().video_mode, 7);
}

// A cursor frame gives the column before the row, unlike a cells frame, then the start and end
// lines of the cursor's shape.
TEST(ScreenMirror, CursorAsTheBiosHasItOffTheScreenIncluded) {
  ScreenMirror mirror(start_screen());
  // A start line with bit 5 set, 0x20, is the BIOS way to hide the cursor. The mirror must hand it
  // on unchanged, even with an end line smaller than the start.
  mirror.apply(frame(LinkType::cursor, bytes({10, 20, 0x20, 0})));
  EXPECT_EQ(mirror.screen().cursor_column, 10);
  EXPECT_EQ(mirror.screen().cursor_row, 20);
  EXPECT_EQ(mirror.screen().cursor_start, 0x20);
  EXPECT_EQ(mirror.screen().cursor_end, 0);
  // Row 25 is one below the last row, 24. It must come through as sent and not be pulled back to
  // the screen.
  mirror.apply(frame(LinkType::cursor, bytes({0, 25, 6, 7})));
  EXPECT_EQ(mirror.screen().cursor_row, 25);
  mirror.apply(frame(LinkType::cursor, bytes({3, 4, 5})));  // too short
  // The column is still 0 from the frame before, not 3: a frame lacking its fourth byte is dropped
  // whole, not applied as far as it goes.
  EXPECT_EQ(mirror.screen().cursor_column, 0);
}

// The step depends on the frame's type alone, so a program's end is not missed when the payload is
// lost.
TEST(ScreenMirror, EndEndsTheProgramEvenCutShort) {
  ScreenMirror mirror(start_screen());
  EXPECT_EQ(mirror.apply(frame(LinkType::end, bytes({3, 0x45}))), Step::ended);
  // A fresh mirror, so that this result cannot be a leftover of the first end frame.
  ScreenMirror cut_short(start_screen());
  EXPECT_EQ(cut_short.apply(frame(LinkType::end, "")), Step::ended);
}

// The constructor must bring the shape into range itself, since later frames compute cell offsets
// from it: no columns become 1, and 300 rows are cut to 50.
TEST(ScreenMirror, StartOfNoShapeGetsOneItsCellsHold) {
  ProgramScreen odd = start_screen();
  odd.columns = 0;
  odd.rows = 300;
  ScreenMirror mirror(odd);
  EXPECT_EQ(mirror.screen().columns, 1);
  EXPECT_EQ(mirror.screen().rows, 50);
  mirror.apply(frame(LinkType::scroll, bytes({3})));  // the sanitizers watch the cells
  // Row 49 is the last of the 50 rows, so this write reaches the end of the corrected shape.
  mirror.apply(frame(LinkType::cells, bytes({49, 0, 'x', 1})));
  // With a width of one column, row 49 starts at cell 49, so the character is at byte 98.
  EXPECT_EQ(mirror.screen().cells[49 * 2], 'x');
}

// What the start program sends, with noise on the line between frames:
// the decoder drops the noise and the mirror ends as without it.
TEST(ScreenMirror, FromTheLinksBytesThroughTheDecoder) {
  // The text goes to the bottom row, 24, and the scroll then lifts it to row 23, which is why the
  // cursor frame names row 23 and column 4, just after the four characters.
  std::string line = encode_link_frame(LinkType::text, bytes({24, 0, 0x0E}) + "C:\\>") + "\x7E\x01noise" +
                     encode_link_frame(LinkType::scroll, bytes({1})) +
                     encode_link_frame(LinkType::cursor, bytes({4, 23, 6, 7})) + encode_link_frame(LinkType::show);
  LinkDecoder decoder;
  ScreenMirror mirror(start_screen());
  std::vector<Step> steps;
  for (char byte : line) {
    // Feeding single bytes splits every frame at every possible point, so the decoder has to carry
    // its state from push to push. Draining it after each byte applies a frame as soon as it is
    // complete.
    decoder.push(std::string_view(&byte, 1));
    while (std::optional<LinkFrame> next = decoder.next()) steps.push_back(mirror.apply(*next));
  }
  // Exactly four steps: the noise neither produced a frame of its own nor swallowed the scroll
  // that follows it.
  EXPECT_EQ(steps, (std::vector<Step>{Step::nothing, Step::nothing, Step::nothing, Step::show}));
  Screen model;
  // Screen counts columns and rows from 1, the mirror from 0, so the text in row 23 is read back
  // at row 24 and the cursor at 4, 23 becomes 5, 24.
  show_program_screen(model, mirror.screen());
  EXPECT_EQ(model.text_at(1, 24, 4), "C:\\>");
  // Attribute 0x0E has 14, yellow, in its low four bits.
  EXPECT_EQ(model.cell(1, 24).foreground, yellow);
  // The 'R' that began the second row has moved up to the first with the scroll.
  EXPECT_EQ(model.text_at(1, 1, 1), "R");
  EXPECT_EQ(model.cursor_column(), 5);
  EXPECT_EQ(model.cursor_row(), 24);
}

}  // namespace
}  // namespace zk::dosbox
