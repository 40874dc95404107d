// DOSBox as the menu runs it: its own process group, ended as a whole.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dosbox/dosbox_process.h"
#include "headless_dosbox.h"
#include "process/child_process.h"
#include "process/signals.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- The DOSBox process ---------------------------------------------------------------

// A DOSBox stand-in: a shell running `script`, whose standard output is a
// pipe the test reads its first line from (a pid it started, say).
class DosboxProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<DosboxProcess> start(const std::string& script) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ChildSetup setup;
    setup.standard_output = out[1];
    std::unique_ptr<DosboxProcess> process = DosboxProcess::start({"/bin/sh", "-c", script}, setup);
    ::close(out[1]);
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
  EXPECT_EQ(fake.clock.descriptor_waits, (std::vector<std::optional<int>>{std::nullopt}));
  EXPECT_TRUE(dos_test::process_ends(left_behind));
}

// SIGTERM to the whole group; after the grace (which the fake clock lets
// pass at once) SIGKILL, also for what a wrapper started in the background.
TEST_F(DosboxProcessTest, AGroupThatIgnoresSigtermIsKilledAfterTheGrace) {
  std::unique_ptr<DosboxProcess> dosbox = start("trap '' TERM; sleep 1000 & echo $!; wait");
  ASSERT_TRUE(dosbox);
  pid_t left_behind = std::stoi(line());
  dosbox->end();
  ASSERT_TRUE(dosbox->status());
  EXPECT_TRUE(WIFSIGNALED(*dosbox->status()) && WTERMSIG(*dosbox->status()) == SIGKILL);
  EXPECT_EQ(fake.clock.descriptor_waits, (std::vector<std::optional<int>>{DosboxProcess::grace_ms}));
  EXPECT_TRUE(dos_test::process_ends(left_behind));
}

// A stopped DOSBox (the menu was stopped with it) hears SIGTERM too.
TEST_F(DosboxProcessTest, AStoppedGroupIsContinuedToHearSigterm) {
  fake.clock.timeouts_pass_at_once = false;
  std::unique_ptr<DosboxProcess> dosbox = start("trap 'exit 5' TERM; echo ready; while :; do sleep 0.01; done");
  ASSERT_TRUE(dosbox);
  ASSERT_EQ(line(), "ready");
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
  errno = 0;
  EXPECT_FALSE(DosboxProcess::start({"/nonexistent/dosbox"}, {}));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(terminal_holder(), TerminalHolder::menu);
}

// DOSBox that ends before the program's report came (bad settings, no
// window, closed by the user): said, with the log of that run kept.

}  // namespace
}  // namespace zk::dosbox
