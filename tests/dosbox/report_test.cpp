// The files zkmenu and its start program exchange: the request it writes
// and the report the start program leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dosbox/report.h"
#include "dosbox/session.h"
#include "support/bytes.h"
#include "support/case_names.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using zk::testing::bytes;

// ---- The request file ----------------------------------------------------------------

TEST(Request, HoldsTheTailAsThePspHoldsItAndThePathAfterIt) {
  // Characters a shell or DOS would treat specially, and bytes above 0x7F, must arrive unchanged:
  // nothing is quoted, escaped or converted.
  std::string tail = " a|b <c >d %1 \"e\" " + bytes({0x82, 0xE1, 0xFF});
  std::string request = encode_request("C:\\ZANDORIK\\ZANDORIK.EXE", tail);
  ASSERT_EQ(request.size(), request_size);
  EXPECT_EQ(static_cast<unsigned char>(request[0]), tail.size());
  EXPECT_EQ(request.substr(1, tail.size()), tail);
  EXPECT_EQ(request[1 + tail.size()], '\r');
  // The path starts at byte 128 whatever the tail's length; its 24 characters are compared
  // together with the NUL that ends them.
  EXPECT_EQ(request.substr(128, 25), std::string("C:\\ZANDORIK\\ZANDORIK.EXE") + '\0');
}

TEST(Request, CutsATailPastDosLimit) {
  std::string request = encode_request("C:\\X.EXE", std::string(130, 'y'));
  // The count byte, 126 characters and the carriage return fill exactly the 128 bytes before the
  // path, so a longer tail would run into it.
  EXPECT_EQ(static_cast<unsigned char>(request[0]), 126);
  EXPECT_EQ(request.substr(1, 126), std::string(126, 'y'));
  EXPECT_EQ(request[127], '\r');
}

// Everything past the path, from the token on, as the start program reads it.
std::string after_the_path(const std::string& request) { return request.substr(256); }

TEST(Request, WithoutALinkHasNoTokenNoFlagsAndNoScreen) {
  std::string request = encode_request("C:\\X.EXE", " a");
  // 352 bytes of fields and then 80 * 25 * 2 = 4000 bytes of cells; the size is the same whether
  // or not there is a screen to start on.
  ASSERT_EQ(request.size(), 4352u);
  // Offsets in the request less 256, to match after_the_path. All but the three COM1 bytes must be
  // zero, the cells included.
  std::string expected(4352 - 256, '\0');
  expected[289 - 256] = '\xF8';  // COM1: 3F8h, interrupt 4
  expected[290 - 256] = '\x03';
  expected[291 - 256] = '\x04';
  EXPECT_EQ(after_the_path(request), expected);
}

TEST(Request, WithALinkCarriesTheTokenTheCursorAndTheScreenToStartOn) {
  Screen model;
  model.set_foreground(yellow);
  model.set_background(blue);
  model.clear();
  model.move_cursor(80, 25);
  model.write_text("#");  // scrolls: row 25 blank, row 24 ends with '#'
  model.move_cursor(41, 13);
  const std::string token = "0123456789abcdef0123456789abcdef";
  std::string request = encode_request("C:\\X.EXE", "", token, program_screen_of(model));
  ASSERT_EQ(request.size(), 4352u);
  EXPECT_EQ(request.substr(256, 32), token);
  EXPECT_EQ(request[288], '\x01');  // the screen goes into video memory
  // Column and row go 0-based, so (41, 13) is 40 and 12; the cursor's first and last line follow.
  EXPECT_EQ(request.substr(292, 4), bytes({40, 12, 6, 7}));
  EXPECT_EQ(request.substr(296, 352 - 296), std::string(352 - 296, '\0'));
  // Takes the model's 1-based position and gives glyph and attribute: (80, 24) is cell 23 * 80 +
  // 79 = 1919, at byte 352 + 3838 = 4190.
  auto cell = [&request](int column, int row) {
    return request.substr(352 + static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2), 2);
  };
  EXPECT_EQ(cell(1, 1), bytes({' ', 0x1E}));
  EXPECT_EQ(cell(80, 24), bytes({'#', 0x1E}));
  // The row scrolled in must carry the model's colours, yellow on blue, not a default attribute.
  EXPECT_EQ(cell(80, 25), bytes({' ', 0x1E}));

  model.set_cursor_visible(false);
  request = encode_request("C:\\X.EXE", "", token, program_screen_of(model));
  // Byte 294 is the cursor's first line, where bit 5 hides it.
  EXPECT_NE(request[294] & 0x20, 0) << "a hidden cursor goes as one";
}

TEST(Request, StartScreenOfAnotherShapeGoesInAsItsTopLeft80x25) {
  ProgramScreen narrow;
  narrow.columns = 40;
  // The source is packed 40 cells to a row, so its second row begins at cell 40, not 80.
  for (std::size_t i = 0; i < 40 * 25; ++i) {
    narrow.cells[i * 2] = static_cast<std::uint8_t>('a' + i % 26);
    narrow.cells[i * 2 + 1] = 0x4F;
  }
  std::string request = encode_request("C:\\X.EXE", "", "", narrow);
  // Two cells across the edge of the narrow text, on row 2. Column 40 is source cell 79, and 79 %
  // 26 = 1 gives 'b'; column 41 must be a blank in 0x07. Copying the cells straight through,
  // without widening the rows, would put other glyphs here.
  EXPECT_EQ(request.substr(352 + (80 + 39) * 2, 4), bytes({'a' + 79 % 26, 0x4F, ' ', 0x07}));
}

TEST(Request, ProgramPathOfTheGameDirectory) {
  EXPECT_EQ(dos_program_path("zandorik.exe"), "C:\\ZANDORIK\\ZANDORIK.EXE");
  // The name is put in upper case whatever its mix of cases was.
  EXPECT_EQ(dos_program_path("Kalvimo.Exe"), "C:\\ZANDORIK\\KALVIMO.EXE");
}

// ---- The report file -------------------------------------------------------------------

struct ReportFields {
  // The defaults describe a program that ran and ended with code 0 in an ordinary 80x25 colour
  // screen, so each test names only what differs.
  int outcome = 0;
  int kind = 0;
  int code = 0;
  // Sixteen bits, written low byte first.
  int error = 0;
  int mode = 3;
  int columns = 80;
  int page = 0;
  // Zero stands for 25 rows, not for one.
  int rows_less_one = 24;
  int cursor_column = 0;
  int cursor_row = 0;
  int cursor_start = 6;
  int cursor_end = 7;
  int blink = 1;
  // Leaves the cells out but keeps the header as it is, for modes and shapes whose screen is not
  // sent.
  bool with_screen = true;
};

// A report as ZKSTART.COM writes it: a 32-byte header, then the screen's
// own cells. Cell n holds 'A' + n % 26 with attribute n % 256.
std::string report_bytes(const ReportFields& f) {
  // Four bytes of signature, fourteen fields and fourteen zeros make the 32-byte header; the order
  // of the fields is the layout decode_report reads.
  std::string report = "ZKR2" + bytes({f.outcome, f.kind, f.code, f.error & 0xFF, f.error >> 8, f.mode, f.columns,
                                       f.page, f.rows_less_one, f.cursor_column, f.cursor_row, f.cursor_start,
                                       f.cursor_end, f.blink}) +
                       std::string(14, '\0');
  if (f.with_screen) {
    int rows = f.rows_less_one == 0 ? 25 : f.rows_less_one + 1;
    int cells = f.columns * rows;
    for (int cell = 0; cell < cells; ++cell) {
      report += static_cast<char>('A' + cell % 26);
      report += static_cast<char>(cell % 256);
    }
  }
  return report;
}

TEST(Report, OfAProgramThatRanGivesKindCodeAndScreen) {
  std::optional<DosReport> report =
      decode_report(report_bytes({.kind = 3, .code = 0x45, .cursor_column = 40, .cursor_row = 12, .cursor_start = 0x20}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, DosOutcome::ran);
  // The kind of ending goes in the high byte and the exit code in the low one: 3 and 0x45 give
  // 0x345.
  EXPECT_EQ(spawn_result(report), 0x345);
  ASSERT_TRUE(report->screen);
  const ProgramScreen& screen = *report->screen;
  EXPECT_EQ(screen.video_mode, 3);
  EXPECT_EQ(screen.columns, 80);
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(screen.cursor_column, 40);
  EXPECT_EQ(screen.cursor_row, 12);
  EXPECT_EQ(screen.cursor_start, 0x20);
  EXPECT_TRUE(screen.blink);
  // 0x8E and the last cell, 1999 with attribute 1999 % 256 = 207, have bit 7 set, which would show
  // a byte taken as signed.
  for (int n : {0, 1, 0x8E, 80 * 25 - 1}) {
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(n * 2)], 'A' + n % 26) << n;
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(n * 2 + 1)], n % 256) << n;
  }
}

TEST(Report, OfAProgramDosCouldNotStartGivesMinusOne) {
  std::optional<DosReport> report =
      decode_report(report_bytes({.outcome = 1, .error = 0x102, .mode = 0xFF, .with_screen = false}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, DosOutcome::not_started);
  EXPECT_EQ(report->dos_error, 0x102);
  EXPECT_FALSE(report->screen);
  EXPECT_EQ(spawn_result(report), -1);
}

TEST(Report, AfterAGraphicsModeHoldsNoScreen) {
  std::optional<DosReport> report =
      decode_report(report_bytes({.code = 1, .mode = 0x13, .columns = 40, .with_screen = false}));
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->screen);
  // The missing screen does not spoil the result: kind 0 and code 1 still give 1.
  EXPECT_EQ(spawn_result(report), 1);
}

TEST(Report, ThatIsMissingCutOrNotOursGivesMinusOne) {
  std::string whole = report_bytes({.code = 7});
  // The older layout, which answers a request zkmenu no longer writes: a
  // 16-byte header and always 80x25 cells.
  std::string older = "ZKR1" + whole.substr(4, 12) + whole.substr(32);
  // In turn: nothing, a header one byte short, cells one byte short, an unknown signature, the
  // older layout, and an outcome that has no meaning.
  for (const std::string& broken :
       {std::string(), whole.substr(0, 31), whole.substr(0, whole.size() - 1), "ZKR3" + whole.substr(4), older,
        report_bytes({.outcome = 9, .mode = 0xFF, .with_screen = false})}) {
    EXPECT_FALSE(decode_report(broken)) << broken.size() << " bytes";
    EXPECT_EQ(spawn_result(decode_report(broken)), -1);
  }
}

TEST(Report, TellsThePageTheCursorsEndLineAndWhetherBit7Blinks) {
  std::optional<DosReport> report =
      decode_report(report_bytes({.page = 1, .cursor_start = 0, .cursor_end = 7, .blink = 0}));
  // Both must hold before the lines below look inside the screen.
  ASSERT_TRUE(report && report->screen);
  EXPECT_EQ(report->screen->page, 1);
  EXPECT_EQ(report->screen->cursor_start, 0);
  EXPECT_EQ(report->screen->cursor_end, 7);
  EXPECT_FALSE(report->screen->blink);
}

// Each shape with as many cells as it has; cell n as report_bytes writes it.
struct ShapeCase {
  const char* name;
  ReportFields fields;
  int columns;  // 0: no screen
  int rows;
  friend void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }
};

class ReportScreenShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReportScreenShape, HoldsAsManyCellsAsTheScreenHas) {
  const ShapeCase& c = GetParam();
  std::string bytes_sent = report_bytes(c.fields);
  std::optional<DosReport> report = decode_report(bytes_sent);
  ASSERT_TRUE(report) << "a report of " << bytes_sent.size() << " bytes";
  // Holds for the shapes without a screen too: a size that is not shown must not turn a good run
  // into -1.
  EXPECT_EQ(spawn_result(report), 0);
  if (c.columns == 0) {
    EXPECT_FALSE(report->screen);
    return;
  }
  ASSERT_TRUE(report->screen);
  EXPECT_EQ(report->screen->columns, c.columns);
  EXPECT_EQ(report->screen->rows, c.rows);
  // The last cell shows whether the whole screen was read: for 80x50 it is 3999, with 'A' + 21 =
  // 'V' and attribute 159, well past the end of an 80x25 one.
  auto last = static_cast<std::size_t>(c.columns * c.rows - 1);
  EXPECT_EQ(report->screen->cells[last * 2], 'A' + last % 26);
  EXPECT_EQ(report->screen->cells[last * 2 + 1], last % 256);
}

// 132 columns and 60 rows go beyond the text shapes kept, so their reports are a bare header,
// which must still decode.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReportScreenShape,
    ::testing::Values(ShapeCase{"Monochrome", {.mode = 7}, 80, 25},
                      ShapeCase{"CgaKeepsNoRowCount", {.rows_less_one = 0}, 80, 25},
                      ShapeCase{"FortyColumns", {.mode = 1, .columns = 40}, 40, 25},
                      ShapeCase{"FiftyRows", {.rows_less_one = 49}, 80, 50},
                      ShapeCase{"FortyThreeRows", {.rows_less_one = 42}, 80, 43},
                      ShapeCase{"WiderThanTextModes", {.columns = 132, .with_screen = false}, 0, 0},
                      ShapeCase{"TallerThanTextModes", {.rows_less_one = 59, .with_screen = false}, 0, 0}),
    zk::testing::by_name<ShapeCase>);

}  // namespace
}  // namespace zk::dosbox
