// A DOS program's run through spawnl, with a DOSBox stand-in or none:
// what the user is told when DOSBox cannot run, signals and stops during
// the run, and what DOSBox gets without a window.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dosbox/run_program.h"
#include "headless_dosbox.h"
#include "process/signals.h"
#include "support/case_names.h"
#include "support/dos_program.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- When DOSBox cannot run: the messages ------------------------------------------

// A DOS program in the current directory as it comes from a PC: no
// execute bit.
class DosProgramWithoutDosbox : public ::testing::Test {
 protected:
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

// Not even DOSBox is looked for: DOS could not load the file anyway.
TEST_F(DosProgramWithoutDosbox, AFileThatIsNoProgramIsSaidSo) {
  directory.write("VINDREL.EXE", std::string(64, '\0'));
  environment.set("PATH", "/nonexistent");
  Screen before = fake.screen();
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), -1);
  expect_message("vindrel.exe is not a program DOS can load", before);
  EXPECT_EQ(fake.display.hand_overs, 0);
}

// ---- A run with a DOSBox stand-in ---------------------------------------------------

// A DOSBox stand-in (a shell script that ZKMENU_DOSBOX names) with the
// signal owner's handlers installed, as the terminal installs them, and a
// HOME of the test's own.
class DosboxStandIn : public ::testing::Test {
 protected:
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
    if (fake.clock.sleeps != std::vector<unsigned>{3}) return "(no message)";
    const Screen& shown = fake.clock.pictures.front();
    std::string text = shown.row_text(25);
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
  stand_in("trap 'printf TERM > " + got + "; exit 0' TERM\n"
           "trap 'printf QUIT > " + got + "; exit 0' QUIT\n"
           "kill -QUIT $PPID\nwhile :; do sleep 0.01; done\n");
  fake.clock.timeouts_pass_at_once = false;  // the stand-in ends within its grace
  try {
    spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    ADD_FAILURE() << "the menu went on after the signal";
  } catch (const testing::ProgramEnded& ended) {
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
  stand_in("printf '%s %s' \"$SDL_VIDEODRIVER\" \"$SDL_AUDIODRIVER\" > " + got + "\n"
           "prev=; last=\n"
           "for arg; do [ \"$prev\" = -conf ] && last=$arg; prev=$arg; done\n"
           "grep -c '^serial1=nullmodem server:127.0.0.1 port:[0-9]* transparent:1 txdelay:0$' \"$last\" > " + got + ".link\n"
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
  ASSERT_EQ(::waitpid(menu, &status, WUNTRACED), menu);
  if (WIFSTOPPED(status)) {
    ::kill(menu, SIGKILL);
    ::waitpid(menu, nullptr, 0);
    FAIL() << "the menu stopped with the terminal in its own modes";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the stop was not recorded";
}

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
  stand_in(": > " + (tools.path() / "started").string() + "\n");
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  EXPECT_EQ(message(), "Cannot run zandorik.exe in DOSBox: ~/data: Not a directory");
  EXPECT_FALSE(fs::exists(tools.path() / "started"));
}

TEST_F(DosboxStandIn, ADosboxThatCannotBeStartedIsSaid) {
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
  stand_in("pwd > " + (tools.path() / "where").string() + "\n");
  spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
  std::string where = tools.read("where").value_or("");
  EXPECT_EQ(where.substr(0, 16), "/tmp/zkmenu-dos-");
  where.pop_back();
  EXPECT_FALSE(fs::exists(where));
  EXPECT_FALSE(fs::exists(temporary.path() / "missing"));
}

}  // namespace
}  // namespace zk::dosbox
