// Starting DOS programs, the parts that need no DOSBox: which files are
// DOS programs, the command tail, the files zkmenu and its start program
// exchange, the temporary directory, and the messages when DOSBox cannot
// run.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "dos/dos.h"
#include "process/signals.h"
#include "dosbox/dosbox_process.h"
#include "dosbox/dosbox_settings.h"
#include "dosbox/find_dosbox.h"
#include "dosbox/kept_drive.h"
#include "dosbox/report.h"
#include "dosbox/run_program.h"
#include "dosbox/session.h"
#include "dosbox/user_places.h"
#include "dosbox/zkstart_com.h"
#include "headless_dosbox.h"
#include "support/scoped_environment.h"
#include "support/case_names.h"
#include "support/dos_program.h"
#include "support/fake_platform.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// Narrowing to char keeps the low eight bits, so 0xE1 becomes that byte whether char is signed or
// not. The string is built by appending, so a 0 in the list counts towards its size, where a
// literal read as a C string would end there.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// ---- The request file ----------------------------------------------------------------

TEST(Request, HoldsTheTailAsThePspHoldsItAndThePathAfterIt) {
  // The tail mixes characters a DOS shell acts on with bytes past 0x7F, so quoting, redirection or
  // translation on the way into the file would change it. It is 18 characters and 3 high bytes, 21
  // in all.
  std::string tail = " a|b <c >d %1 \"e\" " + bytes({0x82, 0xE1, 0xFF});
  std::string request = encode_request("C:\\ZANDORIK\\ZANDORIK.EXE", tail);
  ASSERT_EQ(request.size(), request_size);
  EXPECT_EQ(static_cast<unsigned char>(request[0]), tail.size());
  EXPECT_EQ(request.substr(1, tail.size()), tail);
  // The carriage return follows the tail but is not in the count: for this tail byte 0 says 21,
  // the text fills bytes 1 to 21, and the return stands at 22.
  EXPECT_EQ(request[1 + tail.size()], '\r');
  // The path has a fixed place at 128, whatever the tail's length. It is 24 characters long, and
  // the 25th byte compared is the zero that ends it.
  EXPECT_EQ(request.substr(128, 25), std::string("C:\\ZANDORIK\\ZANDORIK.EXE") + '\0');
}

// The tail's block is 128 bytes: one for the count, 126 for text at most, one for the carriage
// return. Of 130 characters the last four are dropped, the count says 126 and not 130, and the
// return lands on 127, the last byte before the path.
TEST(Request, CutsATailPastDosLimit) {
  std::string request = encode_request("C:\\X.EXE", std::string(130, 'y'));
  EXPECT_EQ(static_cast<unsigned char>(request[0]), 126);
  EXPECT_EQ(request.substr(1, 126), std::string(126, 'y'));
  EXPECT_EQ(request[127], '\r');
}

// Everything past the path, from the token on, as the start program reads it.
std::string after_the_path(const std::string& request) { return request.substr(256); }

TEST(Request, WithoutALinkHasNoTokenNoFlagsAndNoScreen) {
  std::string request = encode_request("C:\\X.EXE", " a");
  // The size is that of the fixed parts: 352 bytes before the cells, then 80 * 25 cells of two
  // bytes, 4000 in all. A request without a screen is as long as one with it.
  ASSERT_EQ(request.size(), 4352u);
  // Indexes are written as file offset minus 256, so the offsets can be matched with the other
  // tests here. Everything but the three COM1 bytes must be zero, and comparing the whole rest
  // catches a stray byte anywhere in it. The port is stored low byte first.
  std::string expected(4352 - 256, '\0');
  expected[289 - 256] = '\xF8';  // COM1: 3F8h, interrupt 4
  expected[290 - 256] = '\x03';
  expected[291 - 256] = '\x04';
  EXPECT_EQ(after_the_path(request), expected);
}

// The model is given colours, a scrolled row and a cursor away from the corner, so that a swapped
// axis, a one-based position or a lost attribute would show in the bytes.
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
  // The model counts columns and rows from 1 and the request from 0, so the cursor at 41, 13 goes
  // as 40, 12. The 6 and 7 after it are the cursor's first and last line.
  EXPECT_EQ(request.substr(292, 4), bytes({40, 12, 6, 7}));
  // The 56 bytes between the cursor and the first cell stay zero even when a token and a screen
  // are given.
  EXPECT_EQ(request.substr(296, 352 - 296), std::string(352 - 296, '\0'));
  // Finds a cell from its one-based column and row: two bytes each, 80 to a row, from offset 352.
  // Cell (1, 1) is at 352, and (80, 25) is number 1999, at 352 + 3998 = 4350, the last two bytes
  // of the file.
  auto cell = [&request](int column, int row) {
    return request.substr(352 + static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2), 2);
  };
  // Attribute 0x1E is blue, 1, as background in the high four bits and yellow, 14, in the low
  // four. The row that scrolled in at the bottom must have it too, not the default colours.
  EXPECT_EQ(cell(1, 1), bytes({' ', 0x1E}));
  EXPECT_EQ(cell(80, 24), bytes({'#', 0x1E}));
  EXPECT_EQ(cell(80, 25), bytes({' ', 0x1E}));

  model.set_cursor_visible(false);
  request = encode_request("C:\\X.EXE", "", token, program_screen_of(model));
  // Byte 294 is the cursor's first line, third of the four cursor bytes from 292. Bit 5 of it,
  // 0x20, is how PC video hardware is told to hide the cursor.
  EXPECT_NE(request[294] & 0x20, 0) << "a hidden cursor goes as one";
}

TEST(Request, StartScreenOfAnotherShapeGoesInAsItsTopLeft80x25) {
  ProgramScreen narrow;
  narrow.columns = 40;
  // The cells are packed at the screen's own width, 40 to a row, so row 2 starts at cell 40 here
  // but at cell 80 in the request.
  for (std::size_t i = 0; i < 40 * 25; ++i) {
    narrow.cells[i * 2] = static_cast<std::uint8_t>('a' + i % 26);
    narrow.cells[i * 2 + 1] = 0x4F;
  }
  std::string request = encode_request("C:\\X.EXE", "", "", narrow);
  // The four bytes are columns 40 and 41 of row 2. Column 40 comes from source cell 40 + 39 = 79,
  // and 79 % 26 = 1 makes it 'b'; copying without regard to the width would bring cell 119, a 'p'.
  // Column 41 has no source, so it is a blank in the usual grey on black, 0x07.
  EXPECT_EQ(request.substr(352 + (80 + 39) * 2, 4), bytes({'a' + 79 % 26, 0x4F, ' ', 0x07}));
}

// The result names the program as DOS will see it, through the ZANDORIK entry of drive C:, and in
// capitals, however the caller spelt it.
TEST(Request, ProgramPathOfTheGameDirectory) {
  EXPECT_EQ(dos_program_path("zandorik.exe"), "C:\\ZANDORIK\\ZANDORIK.EXE");
  EXPECT_EQ(dos_program_path("Kalvimo.Exe"), "C:\\ZANDORIK\\KALVIMO.EXE");
}

// ---- The report file -------------------------------------------------------------------

struct ReportFields {
  // The defaults describe a program that ran, ended with 0 and left an 80x25 colour text screen. A
  // test names just the fields that differ, and its designated initializers must keep the order of
  // declaration here, so a new field's place matters to them.
  int outcome = 0;
  int kind = 0;
  int code = 0;
  // A 16-bit value, written low byte first: 0x102 goes out as 0x02, 0x01.
  int error = 0;
  int mode = 3;
  int columns = 80;
  int page = 0;
  // Rows are sent less one, so 24 stands for 25 rows. Zero does not mean one row: report_bytes and
  // the decoder both take it as 25.
  int rows_less_one = 24;
  int cursor_column = 0;
  int cursor_row = 0;
  int cursor_start = 6;
  int cursor_end = 7;
  int blink = 1;
  // Leaves out the cells and changes nothing in the header, so mode and size must be set to values
  // for which the decoder expects no cells. Otherwise the report counts as cut short.
  bool with_screen = true;
};

// A report as ZKSTART.COM writes it: a 32-byte header, then the screen's
// own cells. Cell n holds 'A' + n % 26 with attribute n % 256.
std::string report_bytes(const ReportFields& f) {
  // Four bytes of mark, 14 of fields and 14 zeros make the 32-byte header. The order here is the
  // file's layout, which decode_report must share.
  std::string report = "ZKR2" + bytes({f.outcome, f.kind, f.code, f.error & 0xFF, f.error >> 8, f.mode, f.columns,
                                       f.page, f.rows_less_one, f.cursor_column, f.cursor_row, f.cursor_start,
                                       f.cursor_end, f.blink}) +
                       std::string(14, '\0');
  if (f.with_screen) {
    // The same reading of a zero row count as the decoder's, so that such a report carries 80 * 25
    // cells and not a single row.
    int rows = f.rows_less_one == 0 ? 25 : f.rows_less_one + 1;
    int cells = f.columns * rows;
    for (int cell = 0; cell < cells; ++cell) {
      // Letters repeat after 26 cells and attributes after 256, so the pair repeats only after
      // 3328. On an 80x25 screen of 2000 cells no two are alike, and a shifted cell is noticed.
      report += static_cast<char>('A' + cell % 26);
      report += static_cast<char>(cell % 256);
    }
  }
  return report;
}

TEST(Report, OfAProgramThatRanGivesKindCodeAndScreen) {
  // Kind 3 and code 0x45 come back as one number, 0x345: the kind in the high byte and the exit
  // code in the low one.
  std::optional<DosReport> report =
      decode_report(report_bytes({.kind = 3, .code = 0x45, .cursor_column = 40, .cursor_row = 12, .cursor_start = 0x20}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, DosOutcome::ran);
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
  // Cell 0x8E has an attribute past 0x7F, which would come out negative if the cells were read as
  // signed char. The last cell, 1999, holds 'A' + 23 = 'X' and attribute 207, which shows that the
  // end of the screen is read from the right place.
  for (int n : {0, 1, 0x8E, 80 * 25 - 1}) {
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(n * 2)], 'A' + n % 26) << n;
    EXPECT_EQ(screen.cells[static_cast<std::size_t>(n * 2 + 1)], n % 256) << n;
  }
}

TEST(Report, OfAProgramDosCouldNotStartGivesMinusOne) {
  // The error is larger than a byte on purpose: with 0x102 a decoder that drops the high byte
  // would give 2.
  std::optional<DosReport> report =
      decode_report(report_bytes({.outcome = 1, .error = 0x102, .mode = 0xFF, .with_screen = false}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, DosOutcome::not_started);
  EXPECT_EQ(report->dos_error, 0x102);
  EXPECT_FALSE(report->screen);
  EXPECT_EQ(spawn_result(report), -1);
}

TEST(Report, AfterAGraphicsModeHoldsNoScreen) {
  // Whether cells follow the header is decided by the mode. A graphics mode has none, so 32 bytes
  // are a whole report here, and the program's exit code still counts.
  std::optional<DosReport> report =
      decode_report(report_bytes({.code = 1, .mode = 0x13, .columns = 40, .with_screen = false}));
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->screen);
  EXPECT_EQ(spawn_result(report), 1);
}

TEST(Report, ThatIsMissingCutOrNotOursGivesMinusOne) {
  std::string whole = report_bytes({.code = 7});
  // The older layout, which answers a request zkmenu no longer writes: a
  // 16-byte header and always 80x25 cells.
  std::string older = "ZKR1" + whole.substr(4, 12) + whole.substr(32);
  // In turn: an empty file; one byte less than a header; a screen one byte short; an unknown mark;
  // the older layout; and an outcome number that is not known. The last has a good mark and
  // length, so it must be refused for its value alone.
  for (const std::string& broken :
       {std::string(), whole.substr(0, 31), whole.substr(0, whole.size() - 1), "ZKR3" + whole.substr(4), older,
        report_bytes({.outcome = 9, .mode = 0xFF, .with_screen = false})}) {
    EXPECT_FALSE(decode_report(broken)) << broken.size() << " bytes";
    // spawn_result takes the empty optional as well, so a run without a usable report and a
    // program DOS could not start both give the caller -1.
    EXPECT_EQ(spawn_result(decode_report(broken)), -1);
  }
}

TEST(Report, TellsThePageTheCursorsEndLineAndWhetherBit7Blinks) {
  // A cursor start of 0 is a real value, a cursor that begins at the top line, and must come
  // through as 0. It is not a sign for a default, as a zero row count is.
  std::optional<DosReport> report =
      decode_report(report_bytes({.page = 1, .cursor_start = 0, .cursor_end = 7, .blink = 0}));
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
  // Found by GoogleTest through argument-dependent lookup. Without it a failing case would be
  // printed as the raw bytes of the struct instead of its name.
  friend void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }
};

class ReportScreenShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReportScreenShape, HoldsAsManyCellsAsTheScreenHas) {
  const ShapeCase& c = GetParam();
  std::string bytes_sent = report_bytes(c.fields);
  std::optional<DosReport> report = decode_report(bytes_sent);
  ASSERT_TRUE(report) << "a report of " << bytes_sent.size() << " bytes";
  EXPECT_EQ(spawn_result(report), 0);
  // A screen of a shape that is not taken over does not spoil the report: the exit code above is
  // still given, and just the screen is missing.
  if (c.columns == 0) {
    EXPECT_FALSE(report->screen);
    return;
  }
  ASSERT_TRUE(report->screen);
  EXPECT_EQ(report->screen->columns, c.columns);
  EXPECT_EQ(report->screen->rows, c.rows);
  // The last cell moves with the shape, so it tests width, height and length together. For 80x50
  // it is cell 3999, which holds 'A' + 21 = 'V' with attribute 159.
  auto last = static_cast<std::size_t>(c.columns * c.rows - 1);
  EXPECT_EQ(report->screen->cells[last * 2], 'A' + last % 26);
  EXPECT_EQ(report->screen->cells[last * 2 + 1], last % 256);
}

// The cases stand on both sides of the limits: 80 columns and 50 rows are taken, while 132 columns
// or 60 rows (59 + 1) give a report without a screen. A card that keeps no row count sends 0 and
// gets 25.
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

// ---- The run's temporary directory --------------------------------------------------

class Session : public ::testing::Test {
 protected:
  testing::TemporaryDirectory drive;  // drive C:
  // Declared after the drive so that it is the current directory while a test runs. Tests below
  // create "full" or "unrelated" by relative name and count on finding them here; with the two
  // members swapped they would land on drive C:.
  testing::TemporaryDirectory base;   // the current directory from here on
};

TEST_F(Session, LinksDriveCAndHoldsTheStartProgramAndItsLock) {
  std::string root;
  {
    // The session lives in an inner block because its destructor removes the directory. The root
    // is copied out first, so that the checks after the block still have a path to look at.
    DosboxSession session(base.path().string(), drive.path().string());
    ASSERT_TRUE(session.ready());
    root = session.root();
    EXPECT_EQ(fs::path(root).parent_path(), base.path());
    EXPECT_EQ(fs::path(root).filename().string().substr(0, 11), "zkmenu-dos-");
    EXPECT_EQ(fs::read_symlink(root + "/c"), drive.path());
    std::ifstream in(root + "/d/ZKSTART.COM", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, start_program());
    EXPECT_GT(written.size(), 100u);
    EXPECT_TRUE(session.add_request("C:\\ZANDORIK\\ZANDORIK.EXE", " -e -f  -u"));
    std::ifstream request(root + "/d/ZKSTART.RQ0", std::ios::binary);
    std::string request_bytes((std::istreambuf_iterator<char>(request)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(request_bytes, encode_request("C:\\ZANDORIK\\ZANDORIK.EXE", " -e -f  -u"));
    EXPECT_FALSE(session.report(0));  // DOSBox never ran
    // Held by this menu while the run lasts.
    int lock = ::open((root + "/zkmenu.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // The lock file is opened anew, which gives a separate open file description, and flock treats
    // that as another holder even within one process. LOCK_NB makes the refusal come at once;
    // without it the test would wait on itself.
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
    // What a program writes on C: through the link.
    std::ofstream(root + "/c/ZANSTATS.DAT") << "kept";
  }
  EXPECT_FALSE(fs::exists(root));
  // Removing the run must take away the link "c" itself and not follow it. A removal that went
  // through it would empty the user's drive C:.
  EXPECT_EQ(drive.read("ZANSTATS.DAT"), "kept");
}

// A request's number is one digit in its file's name, ZKSTART.RQ0 to ZKSTART.RQ9, so the eleventh
// has no name to go under and is refused.
TEST_F(Session, TakesTenRequestsAtMost) {
  DosboxSession session(base.path().string(), drive.path().string());
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(session.add_request("C:\\A.EXE", "")) << i;
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

// The base must exist already; the session does not create it. The constructor reports through
// ready() and error() and does not throw, and a session that is not ready refuses requests, so a
// caller that missed the first check is told here.
TEST_F(Session, ThatCannotBeMadeIsNotReadyAndSaysWhy) {
  DosboxSession session((base.path() / "missing").string(), drive.path().string());
  EXPECT_FALSE(session.ready());
  EXPECT_EQ(session.error(), ENOENT);
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

TEST_F(Session, DosboxShellSeesOnlyFixedTextAndOurPaths) {
  DosboxSession session(base.path().string(), drive.path().string());
  const std::string& root = session.root();
  std::vector<std::string> arguments = session.dosbox_arguments({});
  std::vector<std::string> commands;
  // Each "-c" is followed by its command. The bound i + 1 < size keeps the look at the next
  // argument inside the vector even if "-c" were last.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-c") commands.push_back(arguments[i + 1]);
  }
  // DOSBox runs the commands in this order: the drives must be mounted before C: can be entered,
  // and EXIT closes DOSBox once the start program returns. The DOS program's name and tail do not
  // appear, since they travel in the request file, out of reach of the shell's own reading of | <
  // > and %.
  EXPECT_EQ(commands, (std::vector<std::string>{"@ECHO OFF", "MOUNT C " + root + "/c >NUL",
                                                "MOUNT D " + root + "/d >NUL", "C:",
                                                "CD \\ZANDORIK", "CLS", "D:\\ZKSTART.COM",
                                                "EXIT"}));
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-noautoexec"), arguments.end());
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-userconf"), arguments.end());
}

// Each by its name: -userconf would make DOSBox write a settings file of
// its own into the user's home.
TEST_F(Session, SettingsComeTheUsersOursThenTheGames) {
  DosboxSession session(base.path().string(), drive.path().string());
  std::vector<std::string> arguments =
      session.dosbox_arguments({"/home/u/.dosbox/dosbox-0.74.conf", (base.path() / "DOSBOX.CONF").string()});
  std::vector<std::string> settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-conf") settings.push_back(arguments[i + 1]);
  }
  // Where two files set the same thing, DOSBox keeps what it read last. So ours overrides the
  // user's, and the game directory's overrides both; changing the order changes who wins.
  EXPECT_EQ(settings, (std::vector<std::string>{"/home/u/.dosbox/dosbox-0.74.conf", session.root() + "/zkmenu.conf",
                                                (base.path() / "DOSBOX.CONF").string()}));
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-userconf"), arguments.end());
}

struct BaseCase {
  const char* name;
  // Unset and empty are different cases: nullopt removes TMPDIR from the environment, while ""
  // sets it to nothing. Both must lead to /tmp.
  std::optional<std::string> tmpdir;
  std::vector<std::string> bases;
  friend void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.name; }
};

class TemporaryBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(TemporaryBases, AreTmpdirWhereDosboxCanUseItThenTmp) {
  ScopedEnvironment environment;
  if (GetParam().tmpdir) {
    environment.set("TMPDIR", *GetParam().tmpdir);
  } else {
    environment.unset("TMPDIR");
  }
  EXPECT_EQ(temporary_bases(), GetParam().bases);
}

// One slash and 199 letters, the longest path still taken. The case with one more letter, 201 in
// all, must be passed over.
const std::string path_of_200 = "/" + std::string(199, 'p');

// The base becomes part of a MOUNT command without quotes, where a blank, a % or a > would be read
// as something else, so such a TMPDIR is dropped. A directory that does not exist is kept in the
// list, as no look at the disk is made here; open_session finds out and goes on to the next. /tmp
// is not listed twice.
INSTANTIATE_TEST_SUITE_P(
    Tmpdir, TemporaryBases,
    ::testing::Values(BaseCase{"Unset", std::nullopt, {"/tmp"}},
                      BaseCase{"Plain", "/var/tmp/zk-1.x_y", {"/var/tmp/zk-1.x_y", "/tmp"}},
                      BaseCase{"TmpItself", "/tmp", {"/tmp"}},
                      BaseCase{"MissingIsTriedFirst", "/nonexistent/dir", {"/nonexistent/dir", "/tmp"}},
                      BaseCase{"LongestDosboxMounts", path_of_200, {path_of_200, "/tmp"}},
                      BaseCase{"TooLongForDosbox", path_of_200 + "q", {"/tmp"}},
                      BaseCase{"Blank", "/tmp/a b", {"/tmp"}},
                      BaseCase{"Percent", "/tmp/100%", {"/tmp"}},
                      BaseCase{"Redirection", "/tmp/a>b", {"/tmp"}},
                      BaseCase{"Relative", "relative", {"/tmp"}},
                      BaseCase{"Empty", "", {"/tmp"}}),
    zk::testing::by_name<BaseCase>);

// The first base where a whole run can be made; where none will do, the
// last one's reason.
TEST_F(Session, OpensUnderTheFirstBaseThatWorks) {
  // A plain file as a base: making a directory under it fails with ENOTDIR, which can be told
  // apart from the ENOENT of the missing base tried before it.
  base.write("a-file", "");
  PlaceProblem problem;
  std::unique_ptr<DosboxSession> session =
      open_session({(base.path() / "missing").string(), base.path().string()}, drive.path().string(),
                   "C:\\ZANDORIK\\ZANDORIK.EXE", "", problem);
  ASSERT_TRUE(session);
  EXPECT_EQ(fs::path(session->root()).parent_path(), base.path());
  // Ends the first session so that its directory is gone. The last check expects nothing but
  // "a-file" in the base, which shows that the failed attempts left nothing either.
  session.reset();
  EXPECT_FALSE(open_session({(base.path() / "missing").string(), (base.path() / "a-file").string()},
                            drive.path().string(), "C:\\ZANDORIK\\ZANDORIK.EXE", "", problem));
  // Both bases failed, and it is the second that is named: a later failure replaces the one noted
  // before it.
  EXPECT_EQ(problem.path, (base.path() / "a-file").string());
  EXPECT_EQ(problem.error, ENOTDIR);
  EXPECT_EQ(base.names(), std::vector<std::string>{"a-file"});
}

// A full file system: a base on a tmpfs of one page, filled up. Needs a
// mount namespace of its own (root); run in a child process.
TEST_F(Session, AFullBaseGivesWayAndSaysSo) {
  fs::create_directory("full");
  fs::create_directory("roomy");
  std::string full = (base.path() / "full").string();
  std::string roomy = (base.path() / "roomy").string();
  std::string drive_c = drive.path().string();
  // The new namespace and the mount belong to the child alone and vanish with it. The child leaves
  // through _exit, so it does not run the fixture's destructors, which would remove the
  // directories the parent still uses.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The mounts are made private throughout before the tmpfs is added; otherwise a shared root
    // could pass the new mount on to the rest of the system. If one of the three steps is not
    // allowed, the child ends with 77, which the parent turns into a skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") != 0) {
      ::_exit(77);
    }
    // The stream is a temporary, so it is closed and its data written out when the statement ends.
    // The page is therefore full before the first session is tried.
    std::ofstream(full + "/filler") << std::string(4096, 'x');
    PlaceProblem problem;
    // The session returned is a temporary too, destroyed at the end of this statement. Its
    // directory under "roomy" is gone again by the time the parent looks there.
    bool gave_way = open_session({full, roomy}, drive_c, "C:\\A.EXE", "", problem) != nullptr;
    // The left side of && runs first, so the problem is examined after open_session has filled it
    // in. The full base is the single one offered, so the failure has to name it with ENOSPC.
    bool said_so = !open_session({full}, drive_c, "C:\\A.EXE", "", problem) && problem.path == full &&
                   problem.error == ENOSPC;
    // Exactly one entry, the filler: a first one exists and the one after it is the end. A
    // half-made run left behind would be a second.
    bool nothing_left = fs::directory_iterator(full) != fs::directory_iterator() &&
                        std::next(fs::directory_iterator(full)) == fs::directory_iterator();
    ::_exit(gave_way && said_so && nothing_left ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of our own here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(roomy));
}

// ---- What dead menus left --------------------------------------------------------

// A menu killed while its DOSBox ran leaves its run's directory; the next
// menu removes it, because no living menu holds its lock. The menu here
// is a child process that makes a run and dies.
TEST_F(Session, ADeadMenusRunIsRemovedALivingOnesStays) {
  DosboxSession living(base.path().string(), drive.path().string());
  ASSERT_TRUE(living.ready());
  pid_t menu = ::fork();
  ASSERT_GE(menu, 0);
  if (menu == 0) {
    DosboxSession dying(base.path().string(), drive.path().string());
    // SIGKILL lets no destructor run, so the directory stays, while the kernel drops the lock with
    // the process. A session that could not be made ends in _exit instead, and the parent's
    // WIFSIGNALED check then fails the test.
    if (dying.ready()) ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(menu, &status, 0), menu);
  ASSERT_TRUE(WIFSIGNALED(status));
  fs::create_directory("zkmenu-dos-making");  // no lock yet: being made
  fs::create_directory("unrelated");
  // The living run, the dead one, the one being made and the unrelated directory. The count proves
  // that the dead menu did leave something to remove.
  ASSERT_EQ(base.names().size(), 4u);

  remove_abandoned_runs(base.path().string());
  // The living run's name has a part that differs from run to run, so its place among the others
  // is not known beforehand; the expected names are sorted to match the listing.
  std::vector<std::string> staying{fs::path(living.root()).filename().string(), "unrelated", "zkmenu-dos-making"};
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(base.names(), staying);
  EXPECT_TRUE(fs::exists(drive.path())) << "drive C: is only linked";
}

// ---- The kept drive C: -----------------------------------------------------------

TEST(DriveName, IsTheDirectorysNameAndAHashOfItsPath) {
  // The name must come out the same at each call with the same path, because it is how a game
  // directory finds its kept files again. The two paths compared next end in the same directory
  // name, so the hash has to tell them apart.
  EXPECT_EQ(drive_name("/home/j/games/zandorik"), drive_name("/home/j/games/zandorik"));
  EXPECT_NE(drive_name("/home/j/games/zandorik"), drive_name("/home/k/games/zandorik"));
  std::string name = drive_name("/home/j/games/zandorik");
  EXPECT_EQ(name.substr(0, 9), "zandorik-");
  // "zandorik-" is 9 characters, followed by 16 hexadecimal digits.
  EXPECT_EQ(name.size(), 9u + 16u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 9), std::string::npos);
  std::string odd = drive_name("/mnt/Spiele f\xC3\xBCr DOS");
  // The last 17 characters are the dash and the hash. Replacement goes byte by byte: the two
  // blanks become one underscore each, and the u-umlaut, two bytes in UTF-8, becomes two.
  EXPECT_EQ(odd.substr(0, odd.size() - 17), "Spiele_f__r_DOS");
  // The root directory has no name of its own, so "drive" stands in for it. A name that begins
  // with a dot gets "drive" put before it, which keeps the drive from being a hidden directory.
  EXPECT_EQ(drive_name("/").substr(0, 6), "drive-");
  EXPECT_EQ(drive_name("/x/.hidden").substr(0, 13), "drive.hidden-");
  // The readable part is cut to 32 bytes at most. With the 17 of dash and hash the name stays far
  // below the 255 bytes that common file systems allow.
  EXPECT_LE(drive_name("/" + std::string(300, 'n')).size(), 32u + 17u);
}

class KeptDrive : public ::testing::Test {
 protected:
  // The data directory is named here but not made, so kept_drive has to create the whole chain
  // down to the drive. Home is declared before the environment and is thus ready when its path is
  // used.
  KeptDrive() { environment.set("XDG_DATA_HOME", (home.path() / "data").string()); }
  fs::path drive_of(const fs::path& game_directory) const {
    return home.path() / "data/zkmenu/drives" / drive_name(game_directory.string());
  }
  testing::TemporaryDirectory game;
  testing::TemporaryDirectory other_game;
  testing::TemporaryDirectory home;
  ScopedEnvironment environment;
};

TEST_F(KeptDrive, IsMadeForTheUserOnlyWithTheGameLinkedAsZandorik) {
  std::variant<std::string, PlaceProblem> drive = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<std::string>(drive));
  EXPECT_EQ(std::get<std::string>(drive), drive_of(game.path()).string());
  EXPECT_EQ(fs::read_symlink(drive_of(game.path()) / "ZANDORIK"), game.path());
  // Each level made on the way is checked, not just the drive: a parent open to others would let
  // them see which drives there are.
  for (const fs::path& made : {home.path() / "data", home.path() / "data/zkmenu", home.path() / "data/zkmenu/drives",
                               drive_of(game.path())}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  // Another game directory has a drive of its own.
  kept_drive(other_game.path().string());
  EXPECT_NE(drive_of(other_game.path()), drive_of(game.path()));
  EXPECT_EQ(fs::read_symlink(drive_of(other_game.path()) / "ZANDORIK"), other_game.path());
}

TEST_F(KeptDrive, KeepsWhatIsOnItAndMendsTheLink) {
  kept_drive(game.path().string());
  fs::path drive = drive_of(game.path());
  std::ofstream(drive / "ZANSTATS.DAT") << "kept";
  fs::remove(drive / "ZANDORIK");
  // Points the link at another game's directory, as if the drive had been taken over wrongly. A
  // second call must notice the wrong target, since checking merely that a link exists would start
  // the wrong game's files.
  fs::create_symlink(other_game.path(), drive / "ZANDORIK");
  ASSERT_TRUE(std::holds_alternative<std::string>(kept_drive(game.path().string())));
  EXPECT_EQ(fs::read_symlink(drive / "ZANDORIK"), game.path());
  std::ifstream kept(drive / "ZANSTATS.DAT");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(drive)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Two names and no more: the repair leaves no half-made link beside the new one, and the kept
  // data file is still there.
  EXPECT_EQ(names, (std::vector<std::string>{"ZANDORIK", "ZANSTATS.DAT"}));
}

// A link can be replaced without loss, but a real directory may hold files. So kept_drive gives up
// with EEXIST and names the entry in the way, and does not remove it.
TEST_F(KeptDrive, AZandorikThatIsNotALinkIsLeftAloneAndSaidSo) {
  kept_drive(game.path().string());
  fs::path drive = drive_of(game.path());
  fs::remove(drive / "ZANDORIK");
  fs::create_directory(drive / "ZANDORIK");
  std::variant<std::string, PlaceProblem> result = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<PlaceProblem>(result));
  EXPECT_EQ(std::get<PlaceProblem>(result).path, (drive / "ZANDORIK").string());
  EXPECT_EQ(std::get<PlaceProblem>(result).error, EEXIST);
  EXPECT_TRUE(fs::is_directory(drive / "ZANDORIK"));
}

TEST_F(KeptDrive, ThatCannotBeMadeSaysWhere) {
  home.write("data", "a file where the data home would be");
  std::variant<std::string, PlaceProblem> result = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<PlaceProblem>(result));
  // The path reported is the level that could not be used, "data", not the drive's full path far
  // below it. That is the one the user has to look at.
  EXPECT_EQ(std::get<PlaceProblem>(result).path, (home.path() / "data").string());
  EXPECT_EQ(std::get<PlaceProblem>(result).error, ENOTDIR);
}

// ---- The user's places -------------------------------------------------------------

TEST(UserPlaces, AreTheXdgOnesOrUnderHome) {
  ScopedEnvironment environment;
  environment.set("HOME", "/home/u");
  environment.unset("XDG_DATA_HOME");
  environment.unset("XDG_CACHE_HOME");
  EXPECT_EQ(data_home(), "/home/u/.local/share");
  EXPECT_EQ(cache_home(), "/home/u/.cache");
  environment.set("XDG_DATA_HOME", "/data");
  // A relative path in an XDG variable counts as not set, so the place under HOME is used. It
  // stays set for the last check, where HOME is gone too and no place is left to give.
  environment.set("XDG_CACHE_HOME", "relative/ignored");
  EXPECT_EQ(data_home(), "/data");
  EXPECT_EQ(cache_home(), "/home/u/.cache");
  environment.unset("HOME");
  EXPECT_EQ(cache_home(), std::nullopt);
}

TEST(UserPlaces, ArePathsShownWithATildeForHome) {
  ScopedEnvironment environment;
  environment.set("HOME", "/home/u");
  EXPECT_EQ(shown_path("/home/u/.cache/zkmenu/dosbox.log"), "~/.cache/zkmenu/dosbox.log");
  EXPECT_EQ(shown_path("/home/u"), "~");
  // HOME must match up to a slash or the end of the path. A bare comparison of the first
  // characters would show this one as "~ser2/x".
  EXPECT_EQ(shown_path("/home/user2/x"), "/home/user2/x");
  EXPECT_EQ(shown_path("/tmp"), "/tmp");
  // A slash at the end of HOME makes no difference. With HOME as "/" paths are shown in full,
  // since otherwise each absolute path would count as being under it.
  environment.set("HOME", "/home/u/");
  EXPECT_EQ(shown_path("/home/u/x"), "~/x");
  environment.set("HOME", "/");
  EXPECT_EQ(shown_path("/tmp"), "/tmp");
}

TEST(UserPlaces, TheLastRunsLogIsKeptInTheCache) {
  testing::TemporaryDirectory cache;
  ScopedEnvironment environment;
  environment.set("XDG_CACHE_HOME", (cache.path() / "cache").string());
  cache.write("run.log", "first run");
  EXPECT_EQ(keep_log((cache.path() / "run.log").string()), (cache.path() / "cache/zkmenu/dosbox.log").string());
  cache.write("run.log", "second");
  keep_log((cache.path() / "run.log").string());
  // The second log replaces the first and is not added to it, so what the user is sent to read is
  // from the last run alone.
  EXPECT_EQ(cache.read("cache/zkmenu/dosbox.log"), "second");
  EXPECT_EQ(fs::status(cache.path() / "cache/zkmenu/dosbox.log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(cache.path() / "cache/zkmenu").permissions() & fs::perms::all, fs::perms::owner_all);
  // With no log to keep there is no path to give, and the caller gets nullopt; the earlier log's
  // path is not returned in its place.
  EXPECT_EQ(keep_log((cache.path() / "missing.log").string()), std::nullopt);
}

// ---- Finding DOSBox and a display -------------------------------------------------

class DosboxLookup : public ::testing::Test {
 protected:
  // The first directory in PATH does not exist, so the search has to go on past it. One file is
  // left without an execute bit for the case where the named program cannot be run, and
  // ZKMENU_DOSBOX is unset so that the tester's own choice does not decide.
  DosboxLookup() {
    directory.write("dosbox", "#!/bin/sh\n");
    ::chmod("dosbox", 0755);
    directory.write("other-dosbox", "#!/bin/sh\n");
    ::chmod("other-dosbox", 0755);
    directory.write("not-runnable", "#!/bin/sh\n");
    environment.set("PATH", "/nonexistent:" + directory.path().string());
    environment.unset("ZKMENU_DOSBOX");
  }
  testing::TemporaryDirectory directory;
  ScopedEnvironment environment;
};

TEST_F(DosboxLookup, FindsDosboxAlongThePath) {
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/dosbox");
  environment.set("PATH", "/nonexistent");
  EXPECT_EQ(find_dosbox(), std::nullopt);
}

TEST_F(DosboxLookup, TakesTheOneZkmenuDosboxNames) {
  // A bare name is looked up along PATH as "dosbox" would be; the next case, a path with slashes,
  // is taken as it stands.
  environment.set("ZKMENU_DOSBOX", "other-dosbox");
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/other-dosbox");
  environment.set("ZKMENU_DOSBOX", (directory.path() / "other-dosbox").string());
  EXPECT_EQ(find_dosbox(), (directory.path() / "other-dosbox").string());
  // There is a runnable "dosbox" on PATH, yet the answer is none: a wrong ZKMENU_DOSBOX is not
  // covered up by starting another DOSBox than the one asked for.
  environment.set("ZKMENU_DOSBOX", (directory.path() / "not-runnable").string());
  EXPECT_EQ(find_dosbox(), std::nullopt);
  environment.set("ZKMENU_DOSBOX", "");  // empty: as if unset
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/dosbox");
}

// The user's own file where there is one, the newest first; none is made.
TEST(DosboxSettingsFiles, AreTheUsersWhereThereIsOneAndTheGameDirectorys) {
  testing::TemporaryDirectory home;
  testing::TemporaryDirectory game;
  ScopedEnvironment environment;
  environment.set("HOME", home.path().string());
  DosboxSettings none = settings_for(game.path().string());
  EXPECT_FALSE(none.user_settings);
  EXPECT_FALSE(none.game_settings);
  fs::create_directory(home.path() / ".dosbox");
  EXPECT_FALSE(settings_for(game.path().string()).user_settings) << "an empty ~/.dosbox holds none";
  home.write(".dosbox/dosbox-0.74.conf", "[dosbox]\n");
  EXPECT_EQ(settings_for(game.path().string()).user_settings, (home.path() / ".dosbox/dosbox-0.74.conf").string());
  // The two names differ first at '-' against '.', and '-' sorts before '.'. Taking the name that
  // sorts last byte by byte would therefore pick 0.74 and not 0.74-3.
  home.write(".dosbox/dosbox-0.74-3.conf", "[dosbox]\n");
  game.write("DOSBOX.CONF", "[dosbox]\n");
  DosboxSettings both = settings_for(game.path().string());
  EXPECT_EQ(both.user_settings, (home.path() / ".dosbox/dosbox-0.74-3.conf").string());
  EXPECT_EQ(both.game_settings, (game.path() / "DOSBOX.CONF").string());
  environment.unset("HOME");
  EXPECT_FALSE(settings_for(game.path().string()).user_settings);
}

// ---- When DOSBox cannot run: the messages ------------------------------------------

// A DOS program in the current directory as it comes from a PC: no
// execute bit.
class DosProgramWithoutDosbox : public ::testing::Test {
 protected:
  // One name in capitals and one in small letters, while the tests ask for "zandorik.exe": finding
  // the file must not depend on case, as it does not on DOS.
  DosProgramWithoutDosbox() {
    for (const char* name : {"ZANDORIK.EXE", "kalvimo.exe"}) {
      directory.write(name, testing::smallest_dos_program());
      ::chmod(name, 0644);
    }
    tools.write("dosbox", "#!/bin/sh\nexit 0\n");
    ::chmod((tools.path() / "dosbox").c_str(), 0755);
    environment.unset("ZKMENU_DOSBOX");
    environment.set("DISPLAY", ":0");
    environment.unset("WAYLAND_DISPLAY");
    // Something on the screen the message must give back.
    fake.screen().set_foreground(yellow);
    fake.screen().write_text("-> 1");
    fake.screen().move_cursor(33, 2);
  }

  // The message as the user read it during the pause, and the screen
  // afterwards as before.
  void expect_message(const std::string& text, const Screen& before) {
    // One pause of three seconds and no other. The fake clock keeps a picture of the screen at
    // each sleep, and the first one shows the message as it stood. This ASSERT leaves just the
    // helper, not the test that called it.
    ASSERT_EQ(fake.clock.sleeps, std::vector<unsigned>{3});
    const Screen& shown = fake.clock.pictures.front();
    // One column more than the text is compared, and it must be blank, so a message with something
    // left over behind it fails.
    EXPECT_EQ(shown.text_at(1, 25, static_cast<int>(text.size()) + 1), text + " ");
    // The row's colours come as one hexadecimal digit per column; C is 12, Light Red.
    EXPECT_EQ(shown.row_foregrounds(25).substr(0, text.size()), std::string(text.size(), 'C'));
    // Row 24 is unchanged while the message shows: writing on the bottom row must not scroll the
    // screen.
    EXPECT_EQ(shown.row_text(24), before.row_text(24));
    const Screen& after = fake.screen();
    for (int row = 1; row <= screen_rows; ++row) {
      EXPECT_EQ(after.row_text(row), before.row_text(row)) << row;
      EXPECT_EQ(after.row_foregrounds(row), before.row_foregrounds(row)) << row;
    }
    // The cursor and colour are those the constructor set. The menu goes on drawing from where it
    // was, so they have to be restored along with the text.
    EXPECT_EQ(after.cursor_column(), 33);
    EXPECT_EQ(after.cursor_row(), 2);
    EXPECT_EQ(after.foreground(), yellow);
  }

  testing::FakePlatform fake;
  testing::TemporaryDirectory tools;
  testing::TemporaryDirectory directory;  // the current directory
  ScopedEnvironment environment;
};

TEST_F(DosProgramWithoutDosbox, SaysToInstallDosbox) {
  environment.set("PATH", "/nonexistent");
  // A copy taken before the call, since the same fake screen is written over by the message and
  // compared afterwards.
  Screen before = fake.screen();
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe", "-e -f  -u"}), -1);
  expect_message("zandorik.exe is a DOS program: install DOSBox to start it", before);
  EXPECT_EQ(fake.display.hand_overs, 0);
}

// The execute bit is set, so it is the content that keeps the file from being started. Nothing is
// shown to the user, as the advice to install DOSBox would not help; the caller just gets -1.
TEST_F(DosProgramWithoutDosbox, AFileOfNoKnownFormatIsNotStartedAtAll) {
  directory.write("VINDREL.EXE", "PK\x03\x04");
  ::chmod("VINDREL.EXE", 0755);
  environment.set("PATH", "/nonexistent");
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), -1);
  EXPECT_TRUE(fake.clock.sleeps.empty());
  EXPECT_EQ(fake.display.hand_overs, 0);
}


// ---- A run with a DOSBox stand-in ---------------------------------------------------

// A DOSBox stand-in (a shell script that ZKMENU_DOSBOX names) with the
// signal owner's handlers installed, as the terminal installs them, and a
// HOME of the test's own.
class DosboxStandIn : public ::testing::Test {
 protected:
  // TMPDIR, HOME and the XDG variables are all steered to the test's own directories. That lets a
  // test demand an empty temporary directory after a run, and find the log under home without
  // touching the tester's files.
  DosboxStandIn() {
    directory.write("zandorik.exe", testing::smallest_dos_program());
    environment.set("ZKMENU_DOSBOX", (tools.path() / "dosbox").string());
    environment.set("DISPLAY", ":0");
    environment.set("TMPDIR", temporary.path().string());
    environment.set("HOME", home.path().string());
    environment.unset("XDG_DATA_HOME");
    environment.unset("XDG_CACHE_HOME");
    std::string error;
    EXPECT_TRUE(watch_signals(error)) << error;
  }
  ~DosboxStandIn() override {
    // First the handlers go, then what they recorded is taken and thrown away. An ending signal or
    // a stop left pending would otherwise be acted on in the next test.
    stop_watching_signals();
    take_ending_signal();
    take_stop();
  }

  void stand_in(const std::string& body) const {
    tools.write("dosbox", "#!/bin/sh\n" + body);
    ::chmod((tools.path() / "dosbox").c_str(), 0755);
  }

  // What row 25 said during the one pause, in Light Red.
  std::string message() const {
    // Trouble is returned as text in brackets, so a failing comparison prints what went wrong
    // beside the message that was expected.
    if (fake.clock.sleeps != std::vector<unsigned>{3}) return "(no message)";
    const Screen& shown = fake.clock.pictures.front();
    std::string text = shown.row_text(25);
    // Cuts the blanks that fill up the row. On an empty row nothing is found, and npos + 1 wraps
    // to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    if (shown.row_foregrounds(25).substr(0, text.size()) != std::string(text.size(), 'C')) return "(not in Light Red)";
    return text;
  }

  testing::FakePlatform fake;
  testing::TemporaryDirectory tools;
  testing::TemporaryDirectory temporary;
  testing::TemporaryDirectory home;
  testing::TemporaryDirectory directory;  // the current directory
  ScopedEnvironment environment;
};

// Whatever signal ends the menu, DOSBox is asked to end with SIGTERM:
// SIGQUIT would have it dump core. The menu ends by its own signal after.
TEST_F(DosboxStandIn, AnEndingSignalReachesDosboxAsSigterm) {
  const std::string got = (tools.path() / "got").string();
  // The script sets its traps before it sends SIGQUIT to its parent, which is this test in the
  // menu's role. It then sleeps in short steps, because a shell runs a trap only after the command
  // in the foreground has ended.
  stand_in("trap 'printf TERM > " + got + "; exit 0' TERM\n"
           "trap 'printf QUIT > " + got + "; exit 0' QUIT\n"
           "kill -QUIT $PPID\nwhile :; do sleep 0.01; done\n");
  fake.clock.timeouts_pass_at_once = false;  // the stand-in ends within its grace
  try {
    spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    ADD_FAILURE() << "the menu went on after the signal";
  } catch (const testing::ProgramEnded& ended) {
    // ProgramEnded stands for the menu's exit. The status follows the shell's rule of 128 plus the
    // signal's number, 131 for SIGQUIT, although DOSBox itself was sent SIGTERM.
    EXPECT_EQ(ended.status, 128 + SIGQUIT);
  }
  EXPECT_EQ(tools.read("got"), "TERM");
  EXPECT_EQ(terminal_holder(), TerminalHolder::menu);
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// Where DOSBox has no window (no display, or the user said no), SDL is
// told to draw nothing and play nothing; otherwise it is left alone. In
// either case COM1 goes to the live link, in the settings read last.
struct WindowCase {
  const char* name;
  std::optional<std::string> display;
  std::optional<std::string> window_setting;
  std::string sdl_drivers;
  friend void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }
};

class DosboxStandInWindow : public DosboxStandIn, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DosboxStandInWindow, DosboxGetsTheDummyDriversOnlyWithoutAWindow) {
  const WindowCase& c = GetParam();
  c.display ? environment.set("DISPLAY", *c.display) : environment.unset("DISPLAY");
  c.window_setting ? environment.set("ZKMENU_DOSBOX_WINDOW", *c.window_setting)
                   : environment.unset("ZKMENU_DOSBOX_WINDOW");
  environment.unset("WAYLAND_DISPLAY");
  environment.unset("SDL_VIDEODRIVER");
  environment.unset("SDL_AUDIODRIVER");
  const std::string got = (tools.path() / "got").string();
  // The loop walks the arguments and remembers the previous one, so "last" ends as the file after
  // the final -conf. grep then counts the lines there that match whole: one serial1 line, with the
  // port left open because it changes from run to run.
  stand_in("printf '%s %s' \"$SDL_VIDEODRIVER\" \"$SDL_AUDIODRIVER\" > " + got + "\n"
           "prev=; last=\n"
           "for arg; do [ \"$prev\" = -conf ] && last=$arg; prev=$arg; done\n"
           "grep -c '^serial1=nullmodem server:127.0.0.1 port:[0-9]* transparent:1$' \"$last\" > " + got + ".link\n"
           "exit 0\n");
  spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
  EXPECT_EQ(tools.read("got"), c.sdl_drivers);
  EXPECT_EQ(tools.read("got.link"), "1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DosboxStandInWindow,
    ::testing::Values(WindowCase{"Display", ":0", std::nullopt, " "},
                      WindowCase{"NoDisplay", std::nullopt, std::nullopt, "dummy dummy"},
                      WindowCase{"WindowRefused", ":0", "no", "dummy dummy"}),
    zk::testing::by_name<WindowCase>);

// DOSBox has a window of its own; the terminal stays the menu's, so a stop
// is the menu's to act on (it gives the terminal back first), not one that
// stops the menu where it stands. Run in a child process, which a fault
// would leave stopped.
TEST_F(DosboxStandIn, AStopIsLeftForTheMenuToActOn) {
  stand_in("kill -TSTP $PPID\nexit 0\n");
  pid_t menu = ::fork();
  ASSERT_GE(menu, 0);
  if (menu == 0) {
    spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    ::_exit(take_stop() ? 0 : 1);
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a child that is stopped as well as for one that ended.
  // Without it a menu that did stop would leave the test waiting for ever.
  ASSERT_EQ(::waitpid(menu, &status, WUNTRACED), menu);
  if (WIFSTOPPED(status)) {
    ::kill(menu, SIGKILL);
    ::waitpid(menu, nullptr, 0);
    // SIGKILL works on a stopped process too, and the child has been reaped above, so the failure
    // leaves no process behind.
    FAIL() << "the menu stopped with the terminal in its own modes";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the stop was not recorded";
}

// ---- The DOSBox process ---------------------------------------------------------------

// A DOSBox stand-in: a shell running `script`, whose standard output is a
// pipe the test reads its first line from (a pid it started, say).
class DosboxProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<DosboxProcess> start(const std::string& script) {
    int out[2];
    // With O_CLOEXEC the pipe's ends are closed at exec, and the script has its standard output as
    // its one way to write.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ChildSetup setup;
    setup.standard_output = out[1];
    std::unique_ptr<DosboxProcess> process = DosboxProcess::start({"/bin/sh", "-c", script}, setup);
    ::close(out[1]);
    // The test's copy of the write end is closed by now. Once the last process that holds the pipe
    // is gone, line() sees the end of the data and does not block.
    output_ = out[0];
    return process;
  }
  ~DosboxProcessTest() override {
    if (output_ >= 0) ::close(output_);
  }
  // The next line the stand-in wrote.
  std::string line() {
    std::string text;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }

  testing::FakePlatform fake;
  int output_ = -1;
};

TEST_F(DosboxProcessTest, RunsInAProcessGroupOfItsOwn) {
  // The shell prints its own pid and then becomes sleep by exec, which keeps the pid. So the
  // number printed, the group and the running process are one and the same.
  std::unique_ptr<DosboxProcess> dosbox = start("echo $$; exec sleep 1000");
  ASSERT_TRUE(dosbox);
  EXPECT_EQ(line(), std::to_string(dosbox->group()));
  EXPECT_EQ(::getpgid(dosbox->group()), dosbox->group());
  EXPECT_NE(::getpgid(dosbox->group()), ::getpgrp());
  EXPECT_EQ(terminal_holder(), TerminalHolder::menu_beside_program);
  dosbox->end();
  EXPECT_EQ(terminal_holder(), TerminalHolder::menu);
}

// What a wrapper leaves running in the background goes with DOSBox's end.
TEST_F(DosboxProcessTest, WaitGivesHowItEndedAndEndsWhatItLeftInItsGroup) {
  std::unique_ptr<DosboxProcess> dosbox = start("sleep 1000 & echo $!; exit 3");
  ASSERT_TRUE(dosbox);
  pid_t left_behind = std::stoi(line());
  EXPECT_EQ(ending_of(dosbox->wait()), 3);
  // One wait, without a time limit: a DOS program may run as long as the user likes, and the grace
  // applies only when DOSBox is told to end.
  EXPECT_EQ(fake.clock.descriptor_waits, (std::vector<std::optional<int>>{std::nullopt}));
  EXPECT_TRUE(dos_test::process_ends(left_behind));
}

// SIGTERM to the whole group; after the grace (which the fake clock lets
// pass at once) SIGKILL, also for what a wrapper started in the background.
TEST_F(DosboxProcessTest, AGroupThatIgnoresSigtermIsKilledAfterTheGrace) {
  // A signal that is ignored stays ignored in the processes a shell starts, so the background
  // sleep is deaf to SIGTERM as well. "wait" keeps the shell itself alive until it is killed.
  std::unique_ptr<DosboxProcess> dosbox = start("trap '' TERM; sleep 1000 & echo $!; wait");
  ASSERT_TRUE(dosbox);
  pid_t left_behind = std::stoi(line());
  dosbox->end();
  ASSERT_TRUE(dosbox->status());
  EXPECT_TRUE(WIFSIGNALED(*dosbox->status()) && WTERMSIG(*dosbox->status()) == SIGKILL);
  // The list shows one wait of the grace's length. SIGKILL comes after that and not straight away.
  EXPECT_EQ(fake.clock.descriptor_waits, (std::vector<std::optional<int>>{DosboxProcess::grace_ms}));
  EXPECT_TRUE(dos_test::process_ends(left_behind));
}

// A stopped DOSBox (the menu was stopped with it) hears SIGTERM too.
TEST_F(DosboxProcessTest, AStoppedGroupIsContinuedToHearSigterm) {
  // Here the shell needs real time to run its trap. If the grace passed at once, SIGKILL would
  // come first and the exit code 5 would not be seen.
  fake.clock.timeouts_pass_at_once = false;
  std::unique_ptr<DosboxProcess> dosbox = start("trap 'exit 5' TERM; echo ready; while :; do sleep 0.01; done");
  ASSERT_TRUE(dosbox);
  // "ready" is written after the trap is set, so reading it makes sure that SIGSTOP and SIGTERM do
  // not arrive before the trap exists.
  ASSERT_EQ(line(), "ready");
  // A negative number addresses the whole group. A stopped process does not act on SIGTERM until
  // it is continued, so end() has to send SIGCONT as well; the 5 below proves that the trap ran.
  ASSERT_EQ(::kill(-dosbox->group(), SIGSTOP), 0);
  dosbox->end();
  ASSERT_TRUE(dosbox->status());
  EXPECT_EQ(ending_of(*dosbox->status()), 5);
}

// The parent-death signal: a menu that dies (kill -9, a crash) takes
// DOSBox with it. The menu here is a child process that starts the
// stand-in and dies at once.
TEST_F(DosboxProcessTest, EndsWhenTheMenuDies) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t menu = ::fork();
  ASSERT_GE(menu, 0);
  if (menu == 0) {
    ::close(out[0]);
    std::unique_ptr<DosboxProcess> dosbox = DosboxProcess::start({"/bin/sh", "-c", "exec sleep 1000"}, {});
    if (dosbox) {
      std::string pid = std::to_string(dosbox->group()) + "\n";
      if (::write(out[1], pid.data(), pid.size()) > 0) ::kill(::getpid(), SIGKILL);
    }
    ::_exit(1);
  }
  ::close(out[1]);
  output_ = out[0];
  pid_t stand_in = std::stoi(line());
  int status = 0;
  ASSERT_EQ(::waitpid(menu, &status, 0), menu);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(dos_test::process_ends(stand_in));
}

TEST_F(DosboxProcessTest, ThatCannotStartSaysWhy) {
  // Cleared first, so that an ENOENT left over from an earlier call cannot pass for the reason of
  // this failure.
  errno = 0;
  EXPECT_FALSE(DosboxProcess::start({"/nonexistent/dosbox"}, {}));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(terminal_holder(), TerminalHolder::menu);
}

// DOSBox that ends before the program's report came (bad settings, no
// window, closed by the user): said, with the log of that run kept.
TEST_F(DosboxStandIn, DosboxThatEndsFirstIsSaidWithItsLogKept) {
  stand_in("echo 'CONFIG: bad line in the settings'\nexit 0\n");
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  EXPECT_EQ(message(), "DOSBox ended before zandorik.exe did: see ~/.cache/zkmenu/dosbox.log");
  EXPECT_EQ(home.read(".cache/zkmenu/dosbox.log"), "CONFIG: bad line in the settings\n");
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// When no run can be made, the user is told why.
TEST_F(DosboxStandIn, NoRoomForDriveCIsSaid) {
  home.write("data", "a file where the data home would be");
  environment.set("XDG_DATA_HOME", (home.path() / "data").string());
  // Leaves a file behind if it is run at all. That the file is missing at the end shows that drive
  // C: is made before DOSBox is started, and that its failure stops the run.
  stand_in(": > " + (tools.path() / "started").string() + "\n");
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  EXPECT_EQ(message(), "Cannot run zandorik.exe in DOSBox: ~/data: Not a directory");
  EXPECT_FALSE(fs::exists(tools.path() / "started"));
}

TEST_F(DosboxStandIn, ADosboxThatCannotBeStartedIsSaid) {
  // The file may be executed but has neither a "#!" line nor a program's header, so exec fails
  // with ENOEXEC. The message gives that reason, which means the file is not handed to a shell as
  // some exec variants do.
  tools.write("dosbox", "no program at all\n");
  ::chmod((tools.path() / "dosbox").c_str(), 0755);
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  EXPECT_EQ(message(), "Cannot run zandorik.exe in DOSBox: " + (tools.path() / "dosbox").string() +
                           ": Exec format error");
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// A TMPDIR that is missing gives way to /tmp; the run goes on there, and
// its directory goes with it.
TEST_F(DosboxStandIn, AMissingTmpdirGivesWayToTmp) {
  environment.set("TMPDIR", (temporary.path() / "missing").string());
  // Writes down its working directory, which is the only way for the test to learn where the run
  // was made, since its name is not known beforehand.
  stand_in("pwd > " + (tools.path() / "where").string() + "\n");
  spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
  std::string where = tools.read("where").value_or("");
  // "/tmp/" and "zkmenu-dos-" are 5 and 11 characters, 16 together; what follows differs from run
  // to run.
  EXPECT_EQ(where.substr(0, 16), "/tmp/zkmenu-dos-");
  where.pop_back();
  EXPECT_FALSE(fs::exists(where));
  // The missing TMPDIR is passed over and not created.
  EXPECT_FALSE(fs::exists(temporary.path() / "missing"));
}

// On drive D: the start program's files are the run's; everything else
// there is what programs wrote, which is kept.
TEST(StartProgramFiles, AreZkstartItsRequestsAndItsReportsInAnyCase) {
  for (const char* name : {"ZKSTART.COM", "zkstart.com", "ZKSTART.RQ0", "ZKSTART.RP9", "zkstart.rp3"}) {
    EXPECT_TRUE(is_start_program_file(name)) << name;
  }
  // The number must be exactly one digit: RQ has none, RQ10 has two and RPX has a letter. A name
  // wrongly taken for the start program's would be treated as the run's, and what a program saved
  // under it would not be kept.
  for (const char* name : {"ZANSTATS.DAT", "ZKSTART.EXE", "ZKSTART.RQ", "ZKSTART.RQ10", "ZKSTART.RPX", "KEPT.DAT"}) {
    EXPECT_FALSE(is_start_program_file(name)) << name;
  }
}

}  // namespace
}  // namespace zk::dosbox
