// Starting DOS programs, the parts that need no DOSBox: which files are
// DOS programs, the command tail, the files zkmenu and its start program
// exchange, the temporary directory, and the messages when DOSBox cannot
// run.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dosbox/report.h"
#include "dosbox/session.h"
#include "dosbox/run_program.h"
#include "dosbox/zkstart_com.h"
#include "scoped_environment.h"
#include "support/fake_platform.h"
#include "support/case_names.h"

namespace zk::dos_detail {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// ---- Which files are DOS programs ---------------------------------------------

struct FormatCase {
  const char* name;
  std::string start;  // the file's first bytes
  ProgramFormat format;
  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramFormatOfFile : public ::testing::TestWithParam<FormatCase> {
 protected:
  testing::TemporaryDirectory directory;
};

TEST_P(ProgramFormatOfFile, ComesFromItsFirstBytes) {
  directory.write("program", GetParam().start);
  EXPECT_EQ(program_format("./program"), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFormatOfFile,
    ::testing::Values(FormatCase{"MzExecutable", "MZ\x90\x00\x03", ProgramFormat::dos},
                      FormatCase{"ZmExecutable", "ZM\x90\x00\x03", ProgramFormat::dos},
                      FormatCase{"MarkAlone", "MZ", ProgramFormat::dos},
                      FormatCase{"LowerCaseMark", "mz\x90", ProgramFormat::unloadable},
                      FormatCase{"Elf", "\x7F" "ELF\x02\x01", ProgramFormat::native},
                      FormatCase{"Script", "#!/bin/sh\n", ProgramFormat::native},
                      FormatCase{"ComFileBytes", bytes({0xB4, 0x4C, 0xCD, 0x21}),
                                 ProgramFormat::unloadable},
                      FormatCase{"OneByte", "M", ProgramFormat::unloadable},
                      FormatCase{"Empty", "", ProgramFormat::unloadable}),
    zk::testing::by_name<FormatCase>);

TEST(ProgramFormat, OfAFileThatCannotBeReadIsUnloadable) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(program_format("./missing"), ProgramFormat::unloadable);
  fs::create_directory("folder");
  EXPECT_EQ(program_format("./folder"), ProgramFormat::unloadable);
}

// ---- The command tail ------------------------------------------------------------

struct TailCase {
  const char* name;
  std::vector<std::string> args;  // argument 0 first
  std::string tail;
  friend void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsEachArgumentAfterABlank) {
  // spawnl's arguments come as a braced list: one call for each length.
  const std::vector<std::string>& a = GetParam().args;
  ASSERT_TRUE(a.size() >= 1 && a.size() <= 4) << "a table row this test cannot pass on";
  std::string tail;
  switch (a.size()) {
    case 1: tail = dos_command_tail({a[0]}); break;
    case 2: tail = dos_command_tail({a[0], a[1]}); break;
    case 3: tail = dos_command_tail({a[0], a[1], a[2]}); break;
    default: tail = dos_command_tail({a[0], a[1], a[2], a[3]}); break;
  }
  EXPECT_EQ(tail, GetParam().tail);
}

const std::string long_125(125, 'x');
const std::string long_126(126, 'x');

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandTail,
    ::testing::Values(
        TailCase{"NoArgument", {"vindrel.exe"}, ""},
        TailCase{"OneArgument", {"kalvimo.exe", "C:\\ZANDORIK\\ZANSTATS"}, " C:\\ZANDORIK\\ZANSTATS"},
        TailCase{"BlanksInsideKept", {"zandorik.exe", "-e -f  -u"}, " -e -f  -u"},
        TailCase{"EmptyArgumentEndsTheList", {"kalvimo.exe", "", "more"}, ""},
        TailCase{"AfterAnEmptyOneNothing", {"p", "a", "", "b"}, " a"},
        TailCase{"FillsDosLimit", {"p", long_125}, " " + long_125},
        TailCase{"LoneLongerOneDropped", {"p", long_126}, ""},
        TailCase{"OneThatDoesNotFitEndsTheTail", {"p", "ab", long_125, "c"}, " ab"}),
    zk::testing::by_name<TailCase>);

// ---- The request file ----------------------------------------------------------------

TEST(Request, HoldsTheTailAsThePspHoldsItAndThePathAfterIt) {
  std::string tail = " a|b <c >d %1 \"e\" " + bytes({0x82, 0xE1, 0xFF});
  std::string request = encode_request("C:\\ZANDORIK\\ZANDORIK.EXE", tail);
  ASSERT_EQ(request.size(), request_size);
  EXPECT_EQ(static_cast<unsigned char>(request[0]), tail.size());
  EXPECT_EQ(request.substr(1, tail.size()), tail);
  EXPECT_EQ(request[1 + tail.size()], '\r');
  EXPECT_EQ(request.substr(128, 25), std::string("C:\\ZANDORIK\\ZANDORIK.EXE") + '\0');
}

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
  ASSERT_EQ(request.size(), 4352u);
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
  EXPECT_EQ(request.substr(292, 4), bytes({40, 12, 6, 7}));
  EXPECT_EQ(request.substr(296, 352 - 296), std::string(352 - 296, '\0'));
  auto cell = [&request](int column, int row) {
    return request.substr(352 + static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2), 2);
  };
  EXPECT_EQ(cell(1, 1), bytes({' ', 0x1E}));
  EXPECT_EQ(cell(80, 24), bytes({'#', 0x1E}));
  EXPECT_EQ(cell(80, 25), bytes({' ', 0x1E}));

  model.set_cursor_visible(false);
  request = encode_request("C:\\X.EXE", "", token, program_screen_of(model));
  EXPECT_NE(request[294] & 0x20, 0) << "a hidden cursor goes as one";
}

TEST(Request, StartScreenOfAnotherShapeGoesInAsItsTopLeft80x25) {
  ProgramScreen narrow;
  narrow.columns = 40;
  for (std::size_t i = 0; i < 40 * 25; ++i) {
    narrow.cells[i * 2] = static_cast<std::uint8_t>('a' + i % 26);
    narrow.cells[i * 2 + 1] = 0x4F;
  }
  std::string request = encode_request("C:\\X.EXE", "", "", narrow);
  EXPECT_EQ(request.substr(352 + (80 + 39) * 2, 4), bytes({'a' + 79 % 26, 0x4F, ' ', 0x07}));
}

TEST(Request, ProgramPathOfTheGameDirectory) {
  EXPECT_EQ(dos_program_path("zandorik.exe"), "C:\\ZANDORIK\\ZANDORIK.EXE");
  EXPECT_EQ(dos_program_path("Kalvimo.Exe"), "C:\\ZANDORIK\\KALVIMO.EXE");
}

// ---- The report file -------------------------------------------------------------------

struct ReportFields {
  int outcome = 0;
  int kind = 0;
  int code = 0;
  int error = 0;
  int mode = 3;
  int columns = 80;
  int page = 0;
  int rows_less_one = 24;
  int cursor_column = 0;
  int cursor_row = 0;
  int cursor_start = 6;
  int cursor_end = 7;
  int blink = 1;
  bool with_screen = true;
};

// A report as ZKSTART.COM writes it: a 32-byte header, then the screen's
// own cells. Cell n holds 'A' + n % 26 with attribute n % 256.
std::string report_bytes(const ReportFields& f) {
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
  EXPECT_EQ(spawn_result(report), 1);
}

TEST(Report, ThatIsMissingCutOrNotOursGivesMinusOne) {
  std::string whole = report_bytes({.code = 7});
  // The older layout, which answers a request zkmenu no longer writes: a
  // 16-byte header and always 80x25 cells.
  std::string older = "ZKR1" + whole.substr(4, 12) + whole.substr(32);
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
  EXPECT_EQ(spawn_result(report), 0);
  if (c.columns == 0) {
    EXPECT_FALSE(report->screen);
    return;
  }
  ASSERT_TRUE(report->screen);
  EXPECT_EQ(report->screen->columns, c.columns);
  EXPECT_EQ(report->screen->rows, c.rows);
  auto last = static_cast<std::size_t>(c.columns * c.rows - 1);
  EXPECT_EQ(report->screen->cells[last * 2], 'A' + last % 26);
  EXPECT_EQ(report->screen->cells[last * 2 + 1], last % 256);
}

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

// ---- The temporary directory -----------------------------------------------------------

class Session : public ::testing::Test {
 protected:
  testing::TemporaryDirectory game;
  testing::TemporaryDirectory base;  // the current directory from here on
};

TEST_F(Session, LinksTheGameDirectoryAsCZandorikAndHoldsTheStartProgram) {
  std::string root;
  {
    DosboxSession session(base.path().string(), game.path().string());
    ASSERT_TRUE(session.ready());
    root = session.root();
    EXPECT_EQ(fs::path(root).parent_path(), base.path());
    EXPECT_EQ(fs::read_symlink(root + "/c/ZANDORIK"), game.path());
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
    // What a program writes into the game directory through the link.
    std::ofstream(root + "/c/ZANDORIK/ZANSTATS") << "kept";
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(game.read("ZANSTATS"), "kept");
}

TEST_F(Session, TakesTenRequestsAtMost) {
  DosboxSession session(base.path().string(), game.path().string());
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(session.add_request("C:\\A.EXE", "")) << i;
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

TEST_F(Session, ThatCannotBeMadeIsNotReady) {
  DosboxSession session((base.path() / "missing").string(), game.path().string());
  EXPECT_FALSE(session.ready());
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

TEST_F(Session, DosboxShellSeesOnlyFixedTextAndOurPaths) {
  DosboxSession session(base.path().string(), game.path().string());
  const std::string& root = session.root();
  std::vector<std::string> arguments = session.dosbox_arguments({});
  std::vector<std::string> commands;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-c") commands.push_back(arguments[i + 1]);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"@ECHO OFF", "MOUNT C " + root + "/c >NUL",
                                                "MOUNT D " + root + "/d >NUL", "C:",
                                                "CD \\ZANDORIK", "CLS", "D:\\ZKSTART.COM",
                                                "EXIT"}));
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-noautoexec"), arguments.end());
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-userconf"), arguments.end());
}

TEST_F(Session, SettingsComeOursTheUsersThenTheGames) {
  DosboxSession session(base.path().string(), game.path().string());
  std::vector<std::string> arguments =
      session.dosbox_arguments({true, (game.path() / "DOSBOX.CONF").string()});
  std::vector<std::string> settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-userconf") settings.push_back("user");
    if (arguments[i] == "-conf") settings.push_back(arguments[i + 1]);
  }
  EXPECT_EQ(settings, (std::vector<std::string>{"user", session.root() + "/zkmenu.conf",
                                                (game.path() / "DOSBOX.CONF").string()}));
}

TEST(TemporaryBase, IsTmpdirOnlyWhenDosboxReadsItAsOneWord) {
  ScopedEnvironment environment;
  environment.set("TMPDIR", "/var/tmp/zk-1.x_y");
  EXPECT_EQ(temporary_base(), "/var/tmp/zk-1.x_y");
  for (const char* unusable : {"/tmp/a b", "/tmp/100%", "/tmp/a>b", "relative", ""}) {
    environment.set("TMPDIR", unusable);
    EXPECT_EQ(temporary_base(), "/tmp") << unusable;
  }
  environment.unset("TMPDIR");
  EXPECT_EQ(temporary_base(), "/tmp");
}

// ---- Finding DOSBox and a display -------------------------------------------------

class DosboxLookup : public ::testing::Test {
 protected:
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
  environment.set("ZKMENU_DOSBOX", "other-dosbox");
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/other-dosbox");
  environment.set("ZKMENU_DOSBOX", (directory.path() / "other-dosbox").string());
  EXPECT_EQ(find_dosbox(), (directory.path() / "other-dosbox").string());
  environment.set("ZKMENU_DOSBOX", (directory.path() / "not-runnable").string());
  EXPECT_EQ(find_dosbox(), std::nullopt);
  environment.set("ZKMENU_DOSBOX", "");  // empty: as if unset
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/dosbox");
}

TEST(DosboxSettingsFiles, AreTheUsersWhereThereAreAnyAndTheGameDirectorys) {
  testing::TemporaryDirectory home;
  testing::TemporaryDirectory game;
  ScopedEnvironment environment;
  environment.set("HOME", home.path().string());
  DosboxSettings none = settings_for(game.path().string());
  EXPECT_FALSE(none.user_settings);
  EXPECT_FALSE(none.game_settings);
  fs::create_directory(home.path() / ".dosbox");
  game.write("DOSBOX.CONF", "[dosbox]\n");
  DosboxSettings both = settings_for(game.path().string());
  EXPECT_TRUE(both.user_settings);
  EXPECT_EQ(both.game_settings, (game.path() / "DOSBOX.CONF").string());
  environment.unset("HOME");
  EXPECT_FALSE(settings_for(game.path().string()).user_settings);
}

TEST(Display, IsX11OrWayland) {
  ScopedEnvironment environment;
  environment.unset("DISPLAY");
  environment.unset("WAYLAND_DISPLAY");
  EXPECT_FALSE(has_graphical_display());
  environment.set("DISPLAY", "");
  EXPECT_FALSE(has_graphical_display());
  environment.set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_TRUE(has_graphical_display());
  environment.unset("WAYLAND_DISPLAY");
  environment.set("DISPLAY", ":0");
  EXPECT_TRUE(has_graphical_display());
}

// ---- When DOSBox cannot run: the messages ------------------------------------------

// A DOS program in the current directory as it comes from a PC: no
// execute bit.
class DosProgramWithoutDosbox : public ::testing::Test {
 protected:
  DosProgramWithoutDosbox() {
    for (const char* name : {"ZANDORIK.EXE", "kalvimo.exe"}) {
      directory.write(name, "MZ\x10\x00");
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
    ASSERT_EQ(fake.clock.sleeps, std::vector<unsigned>{3});
    const Screen& shown = fake.clock.pictures.front();
    EXPECT_EQ(shown.text_at(1, 25, static_cast<int>(text.size()) + 1), text + " ");
    EXPECT_EQ(shown.row_foregrounds(25).substr(0, text.size()), std::string(text.size(), 'C'));
    EXPECT_EQ(shown.row_text(24), before.row_text(24));
    const Screen& after = fake.screen();
    for (int row = 1; row <= screen_rows; ++row) {
      EXPECT_EQ(after.row_text(row), before.row_text(row)) << row;
      EXPECT_EQ(after.row_foregrounds(row), before.row_foregrounds(row)) << row;
    }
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
  Screen before = fake.screen();
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe", "-e -f  -u"}), -1);
  expect_message("zandorik.exe is a DOS program: install DOSBox to start it", before);
  EXPECT_EQ(fake.display.hand_overs, 0);
}

TEST_F(DosProgramWithoutDosbox, SaysItNeedsADisplay) {
  environment.set("PATH", tools.path().string());
  environment.unset("DISPLAY");
  Screen before = fake.screen();
  EXPECT_EQ(spawnl(P_WAIT, "kalvimo.exe", {"kalvimo.exe"}), -1);
  expect_message("kalvimo.exe needs a graphical display for DOSBox", before);
  EXPECT_EQ(fake.display.hand_overs, 0);
}

TEST_F(DosProgramWithoutDosbox, AFileOfNoKnownFormatIsNotStartedAtAll) {
  directory.write("VINDREL.EXE", "PK\x03\x04");
  ::chmod("VINDREL.EXE", 0755);
  environment.set("PATH", "/nonexistent");
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), -1);
  EXPECT_TRUE(fake.clock.sleeps.empty());
  EXPECT_EQ(fake.display.hand_overs, 0);
}

}  // namespace
}  // namespace zk::dos_detail
