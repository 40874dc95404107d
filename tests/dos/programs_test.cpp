#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "dos/dos.h"
#include "process/signals.h"
#include "support/case_names.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// ---- A stand-in program ------------------------------------------------------------
//
// This test program doubles as the program that spawnl starts: linked into
// the test directory under a DOS name, it is started with ZK_STANDIN_REPORT
// in its environment, writes what it received there (its argv exactly as
// exec gave it, the descriptors it found open beyond 0-2, and the value of
// ZK_STANDIN_MARK) and ends with the status ZK_STANDIN_STATUS asks for,
// before any test runs.

void write_text(const std::string& path, const std::string& text) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  ssize_t written = ::write(descriptor, text.data(), text.size());
  static_cast<void>(written);
  ::close(descriptor);
}

std::string open_descriptors() {
  std::string found;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return "?";
  while (const dirent* entry = ::readdir(listing)) {
    int number = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || number <= 2 || number == ::dirfd(listing)) continue;
    found += std::string(entry->d_name) + " ";
  }
  ::closedir(listing);
  return found;
}

std::string command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const bool started_as_stand_in = [] {
  const char* report = std::getenv("ZK_STANDIN_REPORT");
  if (report == nullptr) return false;
  std::string base = report;
  write_text(base + ".fds", open_descriptors());
  write_text(base + ".argv", command_line());
  const char* mark = std::getenv("ZK_STANDIN_MARK");
  write_text(base + ".env", mark != nullptr ? mark : "(none)");
  const char* status = std::getenv("ZK_STANDIN_STATUS");
  ::_exit(status != nullptr ? std::atoi(status) : 0);
}();

std::string this_program() { return fs::read_symlink("/proc/self/exe").string(); }

// The same program as a menu started with some signals already ignored
// (nohup, a background job's SIGINT): with ZK_IGNORED_PROBE set it ignores
// SIGHUP and SIGINT, as such a shell leaves them, starts "probe.exe" of the current directory and
// ends with its result.
const bool started_as_probe = [] {
  if (std::getenv("ZK_IGNORED_PROBE") == nullptr) return false;
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  ::_exit(spawnl(P_WAIT, "probe.exe", {"probe.exe"}) == 0 ? 0 : 1);
}();

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    ::setenv("ZK_STANDIN_REPORT", (directory.path() / "report").c_str(), 1);
    ::unsetenv("ZK_STANDIN_STATUS");
  }
  ~ProcessTest() override {
    ::unsetenv("ZK_STANDIN_REPORT");
    ::unsetenv("ZK_STANDIN_STATUS");
    ::unsetenv("ZK_STANDIN_MARK");
  }

  // The stand-in under a name of the directory.
  void install_stand_in(const std::string& name) {
    fs::create_symlink(this_program(), directory.path() / name);
  }
  void write_script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    directory.write(name, "#!/bin/sh\n" + body);
    ::chmod(name.c_str(), mode);
  }
  // argv as the stand-in received it, one argument a string.
  std::vector<std::string> received_argv() {
    std::vector<std::string> argv;
    std::string raw = directory.read("report.argv").value_or("");
    for (std::size_t begin = 0; begin < raw.size();) {
      std::size_t end = raw.find('\0', begin);
      argv.push_back(raw.substr(begin, end - begin));
      begin = end + 1;
    }
    return argv;
  }

  testing::FakePlatform fake;
  testing::TemporaryDirectory directory;
};

// ---- The arguments -------------------------------------------------------------------

struct ArgvCase {
  const char* name;
  std::vector<std::string> args;      // arg0 first
  std::vector<std::string> received;  // argv as the program sees it
  friend void PrintTo(const ArgvCase& argv, std::ostream* out) { *out << argv.name; }
};

class SpawnArguments : public ProcessTest, public ::testing::WithParamInterface<ArgvCase> {};

TEST_P(SpawnArguments, ReachTheProgramExactly) {
  const ArgvCase& argv = GetParam();
  install_stand_in("zandorik.exe");
  std::vector<std::string_view> args(argv.args.begin(), argv.args.end());
  int result = -1;
  switch (args.size()) {
    case 1: result = spawnl(P_WAIT, "zandorik.exe", {args[0]}); break;
    case 2: result = spawnl(P_WAIT, "zandorik.exe", {args[0], args[1]}); break;
    case 3: result = spawnl(P_WAIT, "zandorik.exe", {args[0], args[1], args[2]}); break;
    default: FAIL() << "case with " << args.size() << " arguments";
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(received_argv(), argv.received);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SpawnArguments,
    ::testing::Values(
        ArgvCase{"ProgramNameOnly", {"vindrel.exe"}, {"vindrel.exe"}},
        ArgvCase{"OneArgument", {"zandorik.exe", "-li -n -m -c1 -d14 -y -f  -utown"},
                 {"zandorik.exe", "-li -n -m -c1 -d14 -y -f  -utown"}},
        ArgvCase{"ShellTextRunsNothing", {"zandorik.exe", "a;rm -rf x", "$(touch y) `id` *"},
                 {"zandorik.exe", "a;rm -rf x", "$(touch y) `id` *"}},
        ArgvCase{"EmptyArgumentEndsTheList", {"kalvimo.exe", "", "after"}, {"kalvimo.exe"}},
        ArgvCase{"ArgumentZeroAsGiven", {"ZANDORIK.EXE", "x"}, {"ZANDORIK.EXE", "x"}}),
    zk::testing::by_name<ArgvCase>);

TEST_F(ProcessTest, ShellTextInArgumentsStaysText) {
  write_script("kalvimo.exe", "printf '%s\\n' \"$@\" > args.txt\n");
  EXPECT_EQ(spawnl(P_WAIT, "kalvimo.exe", {"kalvimo.exe", "$(touch y);touch z", "a b"}), 0);
  EXPECT_EQ(directory.read("args.txt"), "$(touch y);touch z\na b\n");
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_FALSE(fs::exists("z"));
}

TEST_F(ProcessTest, TheProgramFileIsFoundInAnyCase) {
  install_stand_in("ZANDORIK.EXE");
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), 0);
  EXPECT_EQ(received_argv(), std::vector<std::string>{"zandorik.exe"});
}

// ---- What the program inherits --------------------------------------------------------

TEST_F(ProcessTest, TheProgramGetsTheEnvironmentButNoneOfTheMenusFiles) {
  directory.write("zkmenu.cfg", "-e -f ");
  TextFile config = fopen("zkmenu.cfg", "r");
  ASSERT_TRUE(config);
  int careless = ::open("/dev/null", O_RDONLY);  // opened without close-on-exec
  ASSERT_GE(careless, 0);
  ::setenv("ZK_STANDIN_MARK", "inherited", 1);
  install_stand_in("vindrel.exe");

  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), 0);

  ::close(careless);
  EXPECT_EQ(directory.read("report.env"), "inherited");
  EXPECT_EQ(directory.read("report.fds"), "");
  EXPECT_EQ(fread(config, 50), "-e -f ");  // still the menu's own
}

TEST_F(ProcessTest, TheTerminalIsHandedOverAndTakenBack) {
  install_stand_in("vindrel.exe");
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), 0);
  EXPECT_GE(fake.display.frames, 1);
  EXPECT_EQ(fake.display.hand_overs, 1);
  EXPECT_EQ(fake.display.take_backs, 1);
}

// ---- How the program ended ------------------------------------------------------------------

TEST_F(ProcessTest, TheExitCodeIsTheLowByte) {
  install_stand_in("kalvimo.exe");
  ::setenv("ZK_STANDIN_STATUS", "3", 1);
  EXPECT_EQ(spawnl(P_WAIT, "kalvimo.exe", {"kalvimo.exe"}), 3);
  ::setenv("ZK_STANDIN_STATUS", "255", 1);
  EXPECT_EQ(spawnl(P_WAIT, "kalvimo.exe", {"kalvimo.exe"}), 255);
}

TEST_F(ProcessTest, AProgramKilledByASignalEndsOfKindOne) {
  write_script("crash.exe", "kill -SEGV $$\n");
  EXPECT_EQ(spawnl(P_WAIT, "crash.exe", {"crash.exe"}), (1 << 8) | SIGSEGV);
}

// The menu ignores Ctrl-C while the program runs (a break typed then is the
// program's); the program itself has it at its default and dies of it.
TEST_F(ProcessTest, BreakSignalsAreTheProgramsWhileItRuns) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);

  write_script("game.exe", "kill -INT $PPID\nkill -QUIT $PPID\nprintf survived > done.txt\n");
  EXPECT_EQ(spawnl(P_WAIT, "game.exe", {"game.exe"}), 0);
  EXPECT_EQ(directory.read("done.txt"), "survived");

  write_script("broken.exe", "kill -INT $$\nprintf not-reached > done2.txt\n");
  EXPECT_EQ(spawnl(P_WAIT, "broken.exe", {"broken.exe"}), (1 << 8) | SIGINT);
  EXPECT_FALSE(fs::exists("done2.txt"));

  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ProcessTest, TheProgramStartsWithNoSignalBlocked) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &blocked, &old);
  write_script("term.exe", "kill -TERM $$\nprintf not-reached > done.txt\n");
  int result = spawnl(P_WAIT, "term.exe", {"term.exe"});
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(result, (1 << 8) | SIGTERM);
}

// ---- Programs that cannot be started ---------------------------------------------------------

TEST_F(ProcessTest, WhatCannotBeStartedGivesMinusOneAndLeavesTheScreen) {
  fake.screen().write_text("menu screen");
  fs::create_directory("bin");
  fs::create_symlink(this_program(), directory.path() / "bin" / "kalvimo.exe");
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ((directory.path() / "bin").string() + ":" + path).c_str(), 1);
  write_script("plain.exe", "exit 0\n", 0644);
  fs::create_directory("folder.exe");
  ::chmod("folder.exe", 0755);
  install_stand_in("vindrel.exe");

  EXPECT_EQ(spawnl(P_WAIT, "missing.exe", {"missing.exe"}), -1);
  EXPECT_EQ(spawnl(P_WAIT, "kalvimo.exe", {"kalvimo.exe"}), -1);  // only on the PATH
  EXPECT_EQ(spawnl(P_WAIT, "plain.exe", {"plain.exe"}), -1);       // not executable
  EXPECT_EQ(spawnl(P_WAIT, "folder.exe", {"folder.exe"}), -1);
  EXPECT_EQ(spawnl(P_WAIT, "", {""}), -1);
  EXPECT_EQ(spawnl(P_WAIT, "bin/kalvimo.exe", {"kalvimo.exe"}), -1);  // current directory only
  EXPECT_EQ(spawnl(1, "vindrel.exe", {"vindrel.exe"}), -1);          // only start-and-wait
  ::setenv("PATH", path.c_str(), 1);

  EXPECT_EQ(fake.display.hand_overs, 0);
  EXPECT_EQ(fake.display.take_backs, 0);
  EXPECT_FALSE(fs::exists("report.argv"));
  EXPECT_EQ(fake.screen().text_at(1, 1, 12), "menu screen ");
}

TEST_F(ProcessTest, AFileTheSystemCannotLoadGivesMinusOne) {
  directory.write("zandorik.exe", std::string("MZ\x90\0\x03\0\0\0", 8) + "DOS program");
  ::chmod("zandorik.exe", 0755);
  fake.screen().write_text("menu screen");
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe", "-e -f  -u"}), -1);
  EXPECT_EQ(fake.display.hand_overs, fake.display.take_backs);
  EXPECT_EQ(fake.screen().text_at(1, 1, 12), "menu screen ");
}

// ---- Current directory, waits and the end ------------------------------------------------

TEST_F(ProcessTest, GetcwdGivesTheLinuxPath) {
  EXPECT_EQ(getcwd(), fs::current_path().string());
}

TEST_F(ProcessTest, GetcwdOfARemovedDirectoryCannotBeTold) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(directory.path() / "gone");
  EXPECT_EQ(getcwd(), std::nullopt);
  fs::current_path(directory.path());
}

TEST_F(ProcessTest, SleepWaitsOnThePlatformsClockAfterShowingTheScreen) {
  sleep(3);
  EXPECT_EQ(fake.clock.sleeps, std::vector<unsigned>{3});
  EXPECT_EQ(fake.display.frames, 1);
  sleep(0);
  EXPECT_EQ(fake.clock.sleeps, std::vector<unsigned>{3});
}

TEST_F(ProcessTest, ExitGoesThroughThePlatformsEnd) {
  try {
    exit(7);
    FAIL() << "exit returned";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 7);
  }
}

TEST(ExitWithoutPlatform, EndsTheProcessWithTheStatus) {
  EXPECT_EXIT(exit(5), ::testing::ExitedWithCode(5), "");
}

// ---- Signals that end the menu while a program runs -------------------------------

// The signal owner's handlers, as the terminal installs them.
class EndingSignalTest : public ProcessTest {
 protected:
  EndingSignalTest() {
    std::string error;
    EXPECT_TRUE(watch_signals(error)) << error;
  }
  ~EndingSignalTest() override {
    stop_watching_signals();
    take_ending_signal();
  }
};

// SIGTERM or SIGHUP sent to the menu goes on to the program, and once the
// program has ended the menu ends as that signal ends it.
TEST_F(EndingSignalTest, IsPassedOnAndEndsTheMenuAfterTheProgram) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    write_script("game.exe", "trap 'printf got > got.txt; exit 7' " + std::to_string(signal_number) +
                                 "\nkill -" + std::to_string(signal_number) +
                                 " $PPID\nwhile :; do sleep 0.01; done\n");
    try {
      spawnl(P_WAIT, "game.exe", {"game.exe"});
      ADD_FAILURE() << "the menu went on after the signal";
    } catch (const testing::ProgramEnded& ended) {
      EXPECT_EQ(ended.status, 128 + signal_number);
    }
    EXPECT_EQ(directory.read("got.txt"), "got");
    EXPECT_EQ(terminal_holder(), TerminalHolder::menu);
    fs::remove("got.txt");
  }
}

// Without a signal the menu goes on, and a later program is not sent one.
TEST_F(EndingSignalTest, NoSignalNoEnd) {
  write_script("game.exe", "exit 4\n");
  EXPECT_EQ(spawnl(P_WAIT, "game.exe", {"game.exe"}), 4);
  EXPECT_EQ(ending_signal(), 0);
}

// A signal that was ignored when the menu started stays ignored in the
// programs it starts; the break signals the menu ignores itself while a
// program runs reach the program at their defaults.
TEST_F(ProcessTest, ASignalIgnoredAtStartStaysIgnoredInThePrograms) {
  write_script("probe.exe", "grep SigIgn /proc/$$/status | cut -f2 > ignored.txt\n");
  pid_t menu = ::fork();
  if (menu == 0) {
    ::unsetenv("ZK_STANDIN_REPORT");
    ::setenv("ZK_IGNORED_PROBE", "1", 1);
    ::execl(this_program().c_str(), "probe", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(menu, &status, 0), menu);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  unsigned long long mask = std::stoull(directory.read("ignored.txt").value_or("0"), nullptr, 16);
  auto ignored = [&](int signal_number) { return ((mask >> (signal_number - 1)) & 1) != 0; };
  EXPECT_TRUE(ignored(SIGHUP));
  EXPECT_TRUE(ignored(SIGINT));
  EXPECT_FALSE(ignored(SIGQUIT)) << "ignored by the menu while the program runs, not by the program";
}

}  // namespace
}  // namespace zk
