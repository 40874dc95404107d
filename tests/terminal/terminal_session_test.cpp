// The real terminal layer on a pseudo-terminal: each test runs the program's
// side in a child process whose terminal is a fresh 80x25 pty, and plays the
// terminal (and the user) from the parent.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_runner.h"
#include "dosbox/run_program.h"
#include "screen/console.h"
#include "screen/platform.h"
#include "support/dos_program.h"
#include "support/fake_platform.h"
#include "terminal/terminal.h"

namespace zk {
namespace {

constexpr auto patience = std::chrono::seconds(5);
const std::string alternate_screen_on = "\033[?1049h";
const std::string alternate_screen_off = "\033[?1049l";

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// The program's side: a child process on the pty, with a pipe to report
// what it saw (one int at a time).
class PseudoTerminal {
 public:
  using Body = std::function<int(int report)>;

  explicit PseudoTerminal(const Body& body) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    ::tcgetattr(slave, &modes_before_);
    int report[2];
    if (::pipe(report) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(master_);
      ::close(report[0]);
      ::login_tty(slave);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("ESCDELAY");
      std::_Exit(body(report[1]));
    }
    ::close(slave);
    ::close(report[1]);
    report_ = report[0];
  }

  ~PseudoTerminal() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (report_ >= 0) ::close(report_);
  }

  bool started() const { return child_ > 0; }
  const std::string& output() const { return output_; }
  const termios& modes_before() const { return modes_before_; }
  termios modes_now() const {
    termios modes{};
    ::tcgetattr(master_, &modes);
    return modes;
  }

  void type(std::string_view bytes) {
    ssize_t written = ::write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(written, static_cast<ssize_t>(bytes.size()));
  }

  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);  // the system sends SIGWINCH
  }

  void send_signal(int signal_number) { ::kill(child_, signal_number); }

  // Reads what the program writes until `text` has come after `from`;
  // false when it does not come in time. Returns where it ended.
  bool wait_for(std::string_view text, std::size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (output_.find(text, from) == std::string::npos) {
      if (!read_some(deadline)) return false;
    }
    return true;
  }
  std::size_t end_of(std::string_view text, std::size_t from = 0) const {
    return output_.find(text, from) + text.size();
  }

  // Reads to the end of the program and returns its exit status, or 128
  // plus the signal that ended it.
  // A program still running by then is killed: -1.
  int finish() {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (read_some(deadline)) {
    }
    int status = 0;
    // The terminal closes a moment before the process is gone.
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
        ended_ = true;
        return -1;
      }
      ::usleep(1000);
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Until the program has stopped (job control), reading what it writes
  // meanwhile; it can go on with SIGCONT.
  bool wait_for_stop() {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child_) {
        return true;
      }
      read_some(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
    }
    return false;
  }

  // Waits until the program has reported `count` values in all.
  bool wait_for_reports(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (reports_.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd watched{report_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
      int value = 0;
      if (::read(report_, &value, sizeof value) != sizeof value) return false;
      reports_.push_back(value);
    }
    return true;
  }

  // Everything the program reported.
  std::vector<int> reports() {
    int value = 0;
    while (::read(report_, &value, sizeof value) == sizeof value) reports_.push_back(value);
    return reports_;
  }

 private:
  bool read_some(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{master_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
    char bytes[4096];
    ssize_t count = ::read(master_, bytes, sizeof bytes);
    if (count <= 0) return false;  // the program has closed the terminal
    output_.append(bytes, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  int report_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  termios modes_before_{};
  std::string output_;
  std::vector<int> reports_;
};

void report(int fd, int value) {
  ssize_t ignored = ::write(fd, &value, sizeof value);
  static_cast<void>(ignored);
}

// Starts the terminal and shows `text` at (1, 1); false when it cannot.
bool start_showing(const char* text) {
  std::string error;
  if (!start_terminal(error)) return false;
  clrscr();
  textcolor(yellow);
  cprintf("%s", text);
  present_screen();
  return true;
}

TEST(TerminalSession, RunsOnTheNormalScreenAndLeavesTheLastScreenAndModes) {
  PseudoTerminal pty([](int) {
    if (!start_showing("menu")) return 1;
    gotoxy(30, 6);
    cprintf("Thank you for playing.");
    stop_terminal();
    stop_terminal();  // a second stop changes nothing
    return 0;
  });
  ASSERT_TRUE(pty.started());
  EXPECT_EQ(pty.finish(), 0);
  EXPECT_NE(pty.output().find("Thank you for playing."), std::string::npos);
  EXPECT_EQ(pty.output().find(alternate_screen_on), std::string::npos);
  // Switched off only among the modes put back at the end, after the last
  // screen: it never goes on, so that screen stays.
  std::size_t switched_off = pty.output().find(alternate_screen_off);
  ASSERT_NE(switched_off, std::string::npos);
  EXPECT_GT(switched_off, pty.output().find("Thank you for playing."));
  EXPECT_TRUE(same_modes(pty.modes_now(), pty.modes_before()));
  // Cursor shown and attributes normal at the very end.
  std::string tail = pty.output().substr(pty.output().rfind("Thank you"));
  EXPECT_NE(tail.find("\033[?25h"), std::string::npos);
  EXPECT_NE(tail.find("\033[m"), std::string::npos);
}

TEST(TerminalSession, KeysComeAsPcCodesWithTypeAheadKept) {
  PseudoTerminal pty([](int results) {
    if (!start_showing("ready")) return 1;
    report(results, platform().keys->interactive() ? 1 : 0);
    for (int key = getch(); key != 'q'; key = getch()) report(results, key);
    stop_terminal();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("ready"));
  pty.type("\033[A\303\251\177\003x\033[15~");
  pty.type("\033");  // a lone Esc: settled by the escape delay
  ASSERT_TRUE(pty.wait_for_reports(10));
  pty.type("q");
  EXPECT_EQ(pty.finish(), 0);
  EXPECT_EQ(pty.reports(), (std::vector<int>{1, 0, 72, 130, 8, 3, 'x', 0, 63, 27}));
}

// At the start of a graphics run the terminal is asked what it draws; its
// answers come in among typed keys, which stay keys, and none of the
// answers becomes one.
TEST(TerminalSession, TheTerminalIsAskedWhatItDrawsAndTheKeysAroundTheAnswerStay) {
  PseudoTerminal pty([](int results) {
    if (!start_showing("ready")) return 1;
    const std::vector<std::string> arguments = platform().display->picture_arguments();
    const std::vector<std::string> expected{"--output=kitty", "--colours=256", "--glyphs=sextants",
                                            "--cell=10x20", "--window-rows=25"};
    report(results, arguments == expected ? 1 : 0);
    // It said it reports the mouse in pixels: they are turned on with the
    // mouse, and its positions come in pixels of its 10x20 cells.
    const MousePositions positions = platform().display->report_mouse_and_releases(true);
    report(results, positions.cell_width * 100 + positions.cell_height);
    for (int key = getch(); key != 'q'; key = getch()) report(results, key);
    platform().display->report_mouse_and_releases(false);
    stop_terminal();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("ready"));
  // The question: kitty's graphics query, the cell size (the pty gives no
  // pixels), the mouse in pixels, the device attributes last.
  ASSERT_TRUE(pty.wait_for("\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[16t\033[?1016$p\033[c"));
  pty.type("x");
  pty.type("\033_Gi=31;OK\033\\");
  pty.type("\033[6;20;10t");
  pty.type("\033[?1016;2$y");
  pty.type("y\033[?65;4;6;18;22c");
  ASSERT_TRUE(pty.wait_for("\033[?1000h\033[?1003h\033[?1006h\033[?1016h"));
  ASSERT_TRUE(pty.wait_for_reports(2));
  pty.type("q");
  ASSERT_TRUE(pty.wait_for("\033[?1016l"));
  EXPECT_EQ(pty.finish(), 0);
  EXPECT_EQ(pty.reports(), (std::vector<int>{1, 1020, 'x', 'y'}));
}

TEST(TerminalSession, RedirectedInputGivesItsBytesAndThenEnds) {
  PseudoTerminal pty([](int results) {
    int input[2];
    if (::pipe(input) != 0 || ::write(input[1], "a\r", 2) != 2) return 2;
    ::close(input[1]);
    ::dup2(input[0], STDIN_FILENO);
    if (!start_showing("ready")) return 1;
    report(results, platform().keys->interactive() ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
      std::optional<int> key = platform().keys->read_key();
      report(results, key.value_or(-1));
    }
    stop_terminal();
    return 0;
  });
  EXPECT_EQ(pty.finish(), 0);
  EXPECT_EQ(pty.reports(), (std::vector<int>{0, 'a', '\r', -1}));
}

TEST(TerminalSession, ASmallWindowShowsANoticeAndTheScreenComesBack) {
  PseudoTerminal pty([](int) {
    if (!start_showing("the menu")) return 1;
    getch();
    stop_terminal();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("the menu"));
  pty.resize(60, 20);
  ASSERT_TRUE(pty.wait_for("zkmenu needs a window of at least 80x25; this one is 60x20."));
  std::size_t notice_end = pty.end_of("this one is 60x20.");
  pty.resize(80, 25);
  EXPECT_TRUE(pty.wait_for("the menu", notice_end)) << "drawn again from the model";
  pty.type("q");
  EXPECT_EQ(pty.finish(), 0);
}

TEST(TerminalSession, SigtermRestoresTheTerminalBeforeTheEnd) {
  PseudoTerminal pty([](int) {
    if (!start_showing("waiting")) return 1;
    getch();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("waiting"));
  pty.send_signal(SIGTERM);
  EXPECT_EQ(pty.finish(), 128 + SIGTERM);
  EXPECT_TRUE(same_modes(pty.modes_now(), pty.modes_before()));
  EXPECT_EQ(pty.output().find(alternate_screen_on), std::string::npos);
}

TEST(TerminalSession, ACrashRestoresTheTerminalModes) {
  PseudoTerminal pty([](int) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (!start_showing("crashing")) return 1;
    std::abort();
  });
  ASSERT_TRUE(pty.wait_for("crashing"));
  EXPECT_EQ(pty.finish(), 128 + SIGABRT);
  EXPECT_TRUE(same_modes(pty.modes_now(), pty.modes_before()));
}

// What a started program sees, and what the menu finds afterwards when it
// goes on from the program's cursor.
TEST(TerminalSession, HandOverGivesTheShellModesAndTakeBackRepaintsAtTheNextClear) {
  PseudoTerminal pty([](int results) {
    termios shell_modes{};
    ::tcgetattr(STDIN_FILENO, &shell_modes);
    if (!start_showing("menu")) return 1;
    platform().display->hand_over();
    termios modes{};
    ::tcgetattr(STDIN_FILENO, &modes);
    report(results, same_modes(modes, shell_modes) ? 1 : 0);
    const char child_text[] = "\r\nchild writes here\033[31m";
    if (::write(STDOUT_FILENO, child_text, sizeof child_text - 1) < 0) return 2;
    platform().display->take_back();
    platform().display->follow_program_cursor();
    report(results, platform().screen.cursor_column());
    report(results, platform().screen.cursor_row());
    clrscr();
    cprintf("again");
    present_screen();
    stop_terminal();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("child writes here"));
  // The menu asks where the program left the cursor; the terminal answers.
  ASSERT_TRUE(pty.wait_for("\033[6n"));
  pty.type("\033[3;18R");
  EXPECT_EQ(pty.finish(), 0);
  EXPECT_EQ(pty.reports(), (std::vector<int>{1, 18, 3}));
  std::size_t after_child = pty.end_of("child writes here");
  std::size_t clear = pty.output().find("\033[2J", after_child);
  ASSERT_NE(clear, std::string::npos) << "the clear after the program repaints everything";
  EXPECT_NE(pty.output().find("again", clear), std::string::npos);
  EXPECT_NE(pty.output().find("\033[m", after_child), std::string::npos) << "attributes reset";
}

// DOSBox runs in a window of its own and the terminal stays the menu's:
// a stop then gives the terminal back in the shell's modes, and a continue
// takes it again, raw, with the screen drawn whole. The DOSBox here is a
// stand-in that stops the menu and runs on until the menu ends it.
TEST(TerminalSession, AStopWhileDosboxRunsGivesTheTerminalBackAndTakesItAgain) {
  testing::TemporaryDirectory game;  // the current directory, the program's too
  game.write("zandorik.exe", testing::smallest_dos_program());
  game.write("dosbox", "#!/bin/sh\nkill -TSTP $PPID\nwhile :; do sleep 0.01; done\n");
  ::chmod((game.path() / "dosbox").c_str(), 0755);
  const std::string directory = game.path().string();
  PseudoTerminal pty([&directory](int) {
    ::setenv("ZKMENU_DOSBOX", (directory + "/dosbox").c_str(), 1);
    ::setenv("DISPLAY", ":0", 1);
    ::setenv("TMPDIR", directory.c_str(), 1);
    ::setenv("HOME", directory.c_str(), 1);
    if (!start_showing("menu screen")) return 1;
    set_dos_runner(dosbox::run_dos_program);
    spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    getch();
    stop_terminal();
    return 0;
  });
  ASSERT_TRUE(pty.wait_for("menu screen"));
  ASSERT_TRUE(pty.wait_for_stop());
  EXPECT_TRUE(same_modes(pty.modes_now(), pty.modes_before())) << "the shell's modes while stopped";
  std::size_t before_continue = pty.output().size();
  pty.send_signal(SIGCONT);
  ASSERT_TRUE(pty.wait_for("menu screen", before_continue)) << "drawn whole again";
  EXPECT_EQ(pty.modes_now().c_lflag & (ICANON | ECHO), 0u) << "raw and silent again";
  pty.send_signal(SIGTERM);
  EXPECT_EQ(pty.finish(), 128 + SIGTERM);
  EXPECT_TRUE(same_modes(pty.modes_now(), pty.modes_before()));
}

}  // namespace
}  // namespace zk
