// DOS programs started from the menu as the user meets them: the built
// zkmenu in a terminal, DOSBox headless behind it, and our DOS test programs
// in the game directory as the game, the editor and the generator.

#include <gtest/gtest.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless_dosbox.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"
#include "support/case_names.h"

namespace zk::e2e {
namespace {

namespace fs = std::filesystem;
using dos_test::dos_test_program;
using dos_test::HeadlessDosbox;

// Room for DOSBox's start (about 0.7 s) on a loaded machine.
constexpr Duration dosbox_timeout = 20000ms;

const std::string all_options = "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ";
const std::string fewest_options = "-e -f ";

// The command tails TAIL.EXE logged, one after the other.
std::vector<std::string> logged_tails(const GameDirectory& game) {
  std::vector<std::string> tails;
  for (const dos_test::TailRecord& record : dos_test::tail_records(game.read("TAILS.LOG").value_or(""))) {
    tails.push_back(record.tail);
  }
  return tails;
}

// The menu with DOS programs in its directory; no DOSBox needed yet. The
// configuration file has the fewest options unless a test writes another.
class DosProgramsE2E : public ::testing::Test {
 protected:
  DosProgramsE2E() { game.write("zkmenu.cfg", fewest_options); }

  // A DOS program as it comes from a PC: no execute bit.
  void install(const std::string& program, const std::string& as) const {
    fs::copy_file(dos_test_program(program), game / as);
    fs::permissions(game / as, fs::perms::owner_read | fs::perms::owner_write);
  }

  Options headless() const {
    Options options;
    for (const auto& [name, value] : dosbox.environment()) options.env[name] = value;
    return options;
  }

  // Where there is no graphical display at all: zkmenu itself must keep
  // SDL from looking for one.
  // Xvfb is taken to be missing (ZKMENU_XVFB names none): the terminal
  // shows the program's text screen alone.
  Options no_display() const {
    Options options = private_display();
    options.env["ZKMENU_XVFB"] = (dosbox.home() / "no-xvfb").string();
    return options;
  }

  // No display, and Xvfb as installed: DOSBox draws on the private X
  // server, and the terminal shows its picture.
  Options private_display() const {
    Options options = headless();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "ZKMENU_XVFB"}) {
      options.env[name] = std::nullopt;
    }
    return options;
  }

  // Choice 4 with `path` typed at the statistics question.
  static void start_generator(Terminal& term, const std::string& path) {
    term.send("4");
    ASSERT_TRUE(term.wait_for_cursor(4, 3));
    term.send(path + "\r");
  }

  // The variable as the running DOSBox has it in its environment.
  std::optional<std::string> dosbox_variable(const std::string& name) const {
    std::vector<pid_t> running = dosbox.dosbox_processes();
    if (running.size() != 1) return std::nullopt;
    std::ifstream in(fs::path("/proc") / std::to_string(running.front()) / "environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0')) {
      if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    }
    return std::nullopt;
  }

  Terminal start(Options options) {
    Terminal term = start_zkmenu(game, std::move(options));
    EXPECT_TRUE(wait_for_menu(term));
    return term;
  }

  // Choice 1 with `name` typed at the selection.
  static void start_game(Terminal& term, const std::string& name) {
    term.send("1");
    ASSERT_TRUE(term.wait_for_text(30, 1, "Select a tile set"));
    ASSERT_TRUE(term.wait_for_cursor(33, 2));
    term.send(name + "\r");
  }

  // Choice 3, with TAIL.EXE as the editor: until its run has been logged.
  // The menu stands on the screen while the editor runs, and what is typed
  // meanwhile is the editor's: the menu's next key must wait for the run.
  void run_editor(Terminal& term) const {
    std::size_t runs = logged_tails(game).size();
    term.send("3");
    ASSERT_TRUE(term.wait_for([&] { return logged_tails(game).size() > runs; }, "the editor's run",
                              dosbox_timeout));
  }

  // Until the program (one of ours that creates RUNNING as it starts) runs
  // inside DOSBox.
  bool wait_until_running(Terminal& term, const std::string& program) const {
    return term.wait_for([this] { return game.exists("RUNNING"); }, program + " running inside DOSBox",
                         dosbox_timeout);
  }

  static void leave(Terminal& term) {
    ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
    term.send("x");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.modes_restored());
  }

  // A space for "Press any key to continue...", then the menu is left.
  static void leave_from_prompt(Terminal& term) {
    term.send(" ");
    leave(term);
  }

  void expect_nothing_left() const {
    EXPECT_TRUE(dosbox.dosbox_processes().empty());
    EXPECT_TRUE(dosbox.run_processes().empty());
    EXPECT_TRUE(dosbox.leftover_directories().empty());
  }

  HeadlessDosbox dosbox;
  GameDirectory game;
};

// The same, running DOSBox.
class DosboxE2E : public DosProgramsE2E {
 protected:
  void SetUp() override {
    if (!dos_test::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
  }
};

// Both examples of the configuration file with a typed name, and the
// editor's empty command line.
TEST_F(DosboxE2E, GameAndEditorGetTheirCommandLines) {
  install("TAIL.EXE", "zandorik.exe");
  install("TAIL.EXE", "VINDREL.EXE");
  game.write("zkmenu.cfg", all_options);
  Terminal term = start(headless());

  start_game(term, "forest.til");
  ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
  game.write("zkmenu.cfg", fewest_options);
  start_game(term, "Swamp");
  ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
  run_editor(term);
  leave(term);

  EXPECT_EQ(logged_tails(game),
            (std::vector<std::string>{" " + all_options + " -uforest.til",
                                      " " + fewest_options + " -uSwamp", ""}));
  expect_nothing_left();
}

// The generator's report stays on the screen after DOSBox's window has
// closed, and "Press any key to continue..." follows where its cursor was.
TEST_F(DosboxE2E, ChoiceFourShowsTheGeneratorsScreen) {
  install("PAINT.EXE", "kalvimo.exe");
  Terminal term = start(headless());

  start_generator(term, "C:\\ZANDORIK\\ZANSTATS");
  ASSERT_TRUE(term.wait_for_text(41, 13, "Press any key to continue...", dosbox_timeout));
  EXPECT_TRUE(term.wait_for_cursor(69, 13));
  EXPECT_EQ(term.cell(41, 13).fg, dos::yellow);
  // What PAINT.EXE wrote: its command tail, the statistics path.
  EXPECT_EQ(term.text_at(5, 3, 21), " C:\\ZANDORIK\\ZANSTATS");
  EXPECT_EQ(term.cell(6, 3).fg, dos::light_cyan);
  EXPECT_EQ(term.cell(6, 3).bg, dos::blue);
  EXPECT_EQ(term.text_at(1, 25, 5), "TOTAL");
  EXPECT_EQ(term.cell(1, 25).fg, dos::yellow);
  EXPECT_EQ(term.cell(1, 25).bg, dos::red);
  EXPECT_EQ(term.text_at(80, 25, 1), "#");
  EXPECT_EQ(term.cell(1, 1).bg, dos::blue);
  EXPECT_EQ(term.text_at(1, 1, 20), std::string(20, ' '));  // the question is gone

  leave_from_prompt(term);
  expect_nothing_left();
}

// The generator's blinking "TOTAL" blinks, and the blanks after it and the
// menu's cells do not: urxvt shows blinking as a bright background. Under
// screen, which clears in its own colours, every blank is written.
TEST_F(DosboxE2E, TheMenuAfterABlinkingScreenHasNoBlinkingCell) {
  install("PAINT.EXE", "kalvimo.exe");
  Options options = headless();
  options.env["TERM"] = "screen";
  Terminal term = start(options);

  start_generator(term, "C:\\ZANDORIK\\ZANSTATS");
  ASSERT_TRUE(term.wait_for_text(41, 13, "Press any key to continue...", dosbox_timeout));
  auto blinking_cells = [&term] {
    std::string blinking;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (term.cell(column, row).blink) blinking += " (" + std::to_string(column) + ", " + std::to_string(row) + ")";
      }
    }
    return blinking;
  };
  EXPECT_EQ(blinking_cells(), " (1, 25) (2, 25) (3, 25) (4, 25) (5, 25)") << "only PAINT.EXE's TOTAL blinks";
  term.send(" ");
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(blinking_cells(), "") << term.dump();
  leave(term);
  expect_nothing_left();
}

// Without DOSBox along the PATH the user is told what to install; without
// a display for DOSBox's window, that. Then the menu goes on as for a
// program that could not be started.
TEST_F(DosProgramsE2E, SaysWhenDosboxIsMissing) {
  install("TAIL.EXE", "zandorik.exe");
  Options options = headless();
  options.env["PATH"] = "/nonexistent";
  Terminal term = start(options);

  start_game(term, "forest");
  const std::string message = "zandorik.exe is a DOS program: install DOSBox to start it";
  ASSERT_TRUE(term.wait_for_text(1, 25, message));
  EXPECT_EQ(term.cell(1, 25).fg, dos::light_red);
  EXPECT_EQ(term.text_at(30, 1, 17), "Select a tile set");  // on the selection screen
  leave(term);
  EXPECT_FALSE(game.exists("TAILS.LOG"));
}

// ---- The program live in the terminal ---------------------------------------

// A typed key, and how PROMPT.EXE echoes what int 16h gave it: scan code
// and character in hexadecimal.
struct TypedKey {
  const char* name;
  std::function<void(Terminal&)> type;
  const char* echo;
};

void typed(Terminal& term, const std::string& bytes) { term.send(bytes); }

const std::vector<TypedKey>& typed_keys() {
  static const std::vector<TypedKey> keys = {
      {"a", [](Terminal& t) { typed(t, "a"); }, "1E:61"},
      {"Q", [](Terminal& t) { typed(t, "Q"); }, "10:51"},
      {"7", [](Terminal& t) { typed(t, "7"); }, "08:37"},
      {"?", [](Terminal& t) { typed(t, "?"); }, "35:3F"},
      {"Enter", [](Terminal& t) { t.send_key(Key::enter); }, "1C:0D"},
      {"Backspace", [](Terminal& t) { t.send_key(Key::backspace); }, "0E:08"},
      {"Tab", [](Terminal& t) { t.send_key(Key::tab); }, "0F:09"},
      {"Ctrl-C", [](Terminal& t) { typed(t, "\x03"); }, "2E:03"},
      {"F1", [](Terminal& t) { t.send_key(Key::f1); }, "3B:00"},
      {"Shift+F5", [](Terminal& t) { t.send_key(Key::f5, shift); }, "58:00"},
      {"Ctrl+Left", [](Terminal& t) { t.send_key(Key::left, ctrl); }, "73:00"},
      {"Up", [](Terminal& t) { t.send_key(Key::up); }, "48:00"},
      {"Alt+X", [](Terminal& t) { t.send_alt('x'); }, "2D:00"},
  };
  return keys;
}

// The text of rows 1 and 2 as one line: PROMPT.EXE's echoes wrap.
std::string top_rows(const Terminal& term) { return term.row_text(1) + term.row_text(2); }

// Without a display DOSBox runs with no window: the program's prompt is in
// the terminal while it waits, and each key typed there reaches it with
// the character and scan code a PC keyboard gives. Nothing typed is left
// for the menu afterwards.
TEST_F(DosboxE2E, AProgramLivesInTheTerminalWithoutADisplay) {
  install("PROMPT.EXE", "kalvimo.exe");
  Terminal term = start(no_display());

  start_generator(term, "stats");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends):", dosbox_timeout));
  EXPECT_EQ(dosbox.dosbox_processes().size(), 1u);  // still waiting for its keys
  EXPECT_EQ(dosbox_variable("SDL_VIDEODRIVER"), "dummy");
  EXPECT_EQ(dosbox_variable("SDL_AUDIODRIVER"), "dummy");
  std::string echoes = "Keys (Esc ends):";
  std::string logged;
  for (const TypedKey& key : typed_keys()) {
    key.type(term);
    echoes += std::string(" ") + key.echo;
    ASSERT_TRUE(term.wait_for([&] { return top_rows(term).rfind(echoes, 0) == 0; },
                              std::string("the echo of ") + key.name))
        << top_rows(term);
  }
  term.send_key(Key::escape);  // PROMPT.EXE ends with Esc
  echoes += " 01:1B";
  ASSERT_TRUE(term.wait_for(
      [&] { return top_rows(term).rfind(echoes + "Press any key to continue...", 0) == 0; },
      "the end of the run", dosbox_timeout));
  std::string log;
  for (const TypedKey& key : typed_keys()) {
    log += static_cast<char>(std::stoi(std::string(key.echo).substr(0, 2), nullptr, 16));
    log += static_cast<char>(std::stoi(std::string(key.echo).substr(3, 2), nullptr, 16));
  }
  EXPECT_EQ(game.read("KEYS.LOG"), log + "\x01\x1b");
  leave_from_prompt(term);
  expect_nothing_left();
}

// Whether the terminal shows `text`, on one row or wrapped onto the next.
bool shows(const Terminal& term, const std::string& text) {
  std::string rows;
  for (int row = 1; row <= 25; ++row) rows += term.row_text(row);
  return rows.find(text) != std::string::npos;
}

// Keys pasted much faster than a program takes them, and more than the
// PC's keyboard buffer holds: each waits for room there, so all of them
// arrive, in order. A program that polls the keyboard between other work,
// and one that reads standard input through DOS (while DOS reads, the
// screen goes over the serial line: DOS's own buffer is in use).
TEST_F(DosboxE2E, APasteIntoAPollingProgramOrOneReadingThroughDosArrivesWholeAndInOrder) {
  for (const char* program : {"PROMPTP.EXE", "PROMPTF.EXE"}) {
    SCOPED_TRACE(program);
    fs::remove(game / "kalvimo.exe");
    fs::remove(game / "KEYS.LOG");
    install(program, "kalvimo.exe");
    Terminal term = start(no_display());
    start_generator(term, "stats");
    ASSERT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends):", dosbox_timeout));
    std::string pasted;
    for (int i = 0; i < 300; ++i) pasted += static_cast<char>('a' + i % 26);
    term.send(pasted + "\x1b");
    ASSERT_TRUE(term.wait_for([&] { return shows(term, "Press any key to continue..."); }, "the end of the run",
                              dosbox_timeout));
    std::string log = game.read("KEYS.LOG").value_or("");
    std::string characters;
    for (std::size_t i = 1; i < log.size(); i += 2) characters += log[i];
    EXPECT_EQ(characters, pasted + "\x1b");
    leave_from_prompt(term);
    expect_nothing_left();
  }
}

// A program that redraws all its 2,000 cells at each key: after each, the
// terminal shows every cell's character and colours as the program wrote
// them, nothing left of the screen before.
TEST_F(DosboxE2E, AWholeRedrawArrivesWholeAndRight) {
  install("REDRAW.EXE", "kalvimo.exe");
  Terminal term = start(no_display());
  start_generator(term, "stats");
  for (int key = 1; key <= 3; ++key) {
    term.send("r");
    auto expected = [key](int column, int row) { return ((row - 1) * 80 + column - 1 + key) % 390; };
    ASSERT_TRUE(term.wait_for(
        [&] {
          for (int row = 1; row <= 25; ++row) {
            std::string text = term.row_text(row);
            for (int column = 1; column <= 80; ++column) {
              if (text[static_cast<std::size_t>(column - 1)] != 'A' + expected(column, row) % 26) return false;
            }
          }
          return true;
        },
        "the redraw of key " + std::to_string(key), dosbox_timeout))
        << term.row_text(1);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        Cell cell = term.cell(column, row);
        ASSERT_EQ(cell.bright_fg(), 1 + expected(column, row) % 15) << column << "," << row;
        ASSERT_EQ(cell.bg, dos::black) << column << "," << row;
      }
    }
  }
  term.send_key(Key::escape);
  ASSERT_TRUE(term.wait_for([&] { return shows(term, "Press any key to continue..."); }, "the end of the run",
                            dosbox_timeout));
  leave_from_prompt(term);
  expect_nothing_left();
}

// Redraws enough to grow the link's file past its megabyte: the file is
// cut back and goes on, and every redraw still comes whole and right.
TEST_F(DosboxE2E, RedrawsPastTheLinksFileLimitStillComeWholeAndRight) {
  install("REDRAW.EXE", "kalvimo.exe");
  Terminal term = start(no_display());
  start_generator(term, "stats");
  auto letter = [](int column, int row, int key) { return static_cast<char>('A' + ((row - 1) * 80 + column - 1 + key) % 26); };
  constexpr int keys = 300;  // 4,000 bytes each
  for (int key = 1; key <= keys; ++key) {
    term.send("r");
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(25)[79] == letter(80, 25, key) &&
                                           term.row_text(1)[0] == letter(1, 1, key); },
                              "the redraw of key " + std::to_string(key), dosbox_timeout));
  }
  for (int row = 1; row <= 25; ++row) {
    std::string text = term.row_text(row);
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(text[static_cast<std::size_t>(column - 1)], letter(column, row, keys)) << column << "," << row;
    }
  }
  term.send_key(Key::escape);
  ASSERT_TRUE(term.wait_for([&] { return shows(term, "Press any key to continue..."); }, "the end of the run",
                            dosbox_timeout));
  leave_from_prompt(term);
  expect_nothing_left();
}

// The statistics generator's 60-line report: the terminal shows its last
// 25 rows, and "Press any key to continue..." follows below them.
TEST_F(DosboxE2E, ALongReportEndsWithItsLastRowsOnTheScreen) {
  install("REPORT60.EXE", "kalvimo.exe");
  Terminal term = start(no_display());

  start_generator(term, "C:\\ZANDORIK\\ZANSTATS");
  ASSERT_TRUE(term.wait_for_text(1, 25, "Press any key to continue...", dosbox_timeout));
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(term.row_text(row), "Report line " + std::to_string(36 + row) + " of 60" + std::string(60, ' '))
        << "row " << row;
  }
  EXPECT_TRUE(term.wait_for_cursor(29, 25));
  leave_from_prompt(term);
  expect_nothing_left();
}

// Ctrl-] is the user's way out of a program that never ends: DOSBox is
// ended and the menu goes on. What was typed before it is not the menu's.
TEST_F(DosboxE2E, CtrlBracketEndsAProgramThatHangs) {
  install("HANG.EXE", "vindrel.exe");
  Terminal term = start(no_display());

  term.send("3");
  ASSERT_TRUE(wait_until_running(term, "the editor"));
  term.send("zz");
  term.send("\x1d");
  ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
  EXPECT_TRUE(dosbox.dosbox_processes().empty());
  EXPECT_TRUE(term.wait_for_quiet(300ms));
  EXPECT_EQ(term.text_at(23, 21, 14), std::string(14, ' '));  // no "Invalid Choice" for the z's
  leave(term);
  expect_nothing_left();
}

// Ctrl-] at any moment of the run, also in its first instants, when
// DOSBox does not yet hear SIGTERM: DOSBox is gone within half a second.
TEST_F(DosboxE2E, CtrlBracketEndsDosboxAtOnceEvenAsItStarts) {
  install("HANG.EXE", "vindrel.exe");
  Terminal term = start(no_display());

  term.send("3");
  ASSERT_TRUE(term.wait_for([&] { return !dosbox.dosbox_processes().empty(); }, "DOSBox started",
                            dosbox_timeout));
  std::vector<pid_t> running = dosbox.dosbox_processes();
  // DOSBox 0.74 ignores SIGTERM from about 50 ms after its start until it
  // first reads its events, some 0.7 s later.
  std::this_thread::sleep_for(200ms);
  auto pressed = std::chrono::steady_clock::now();
  term.send("\x1d");
  for (pid_t pid : running) EXPECT_TRUE(dos_test::process_ends(pid, 2000ms));
  auto waited = std::chrono::steady_clock::now() - pressed;
  EXPECT_LT(waited, 1000ms) << "DOSBox was given the grace of a signal's ending";
  leave(term);
  expect_nothing_left();
}

// Without a display and without Xvfb a program that switches to graphics
// cannot be shown: the user is told what to install, and it is ended.
TEST_F(DosboxE2E, AGraphicsProgramWithoutADisplayIsEndedWithAMessage) {
  install("GRAPHIC.EXE", "zandorik.exe");
  Terminal term = start(no_display());

  start_game(term, "forest");
  const std::string message = "zandorik.exe uses graphics: install xvfb to see them in the terminal";
  ASSERT_TRUE(term.wait_for_text(1, 25, message, dosbox_timeout));
  EXPECT_EQ(term.cell(1, 25).fg, dos::light_red);
  ASSERT_TRUE(term.wait_for_text_gone(1, 25, message));
  EXPECT_TRUE(dosbox.dosbox_processes().empty());
  leave(term);
  expect_nothing_left();
}

// Strangers on this machine who reach the link before DOSBox does: a
// stand-in for DOSBox finds the link's port in the settings it is given
// (the last -conf file that names one), runs `strangers` with it in $port,
// writes what they saw to $STRANGER_LOG and then starts DOSBox. The run
// must go on as without them: PROMPT.EXE's screen comes, echoes a key and
// ends at Esc.
class DosboxStrangers : public DosboxE2E {
 protected:
  void run_with_strangers(const std::string& strangers, const std::string& seen) {
    install("PROMPT.EXE", "kalvimo.exe");
    game.write_executable("dosbox-with-strangers", R"(#!/bin/bash
port=
for ((i = 1; i < $#; i++)); do
  if [ "${!i}" = -conf ]; then
    next=$((i + 1))
    found=$(grep -ho 'serial1=nullmodem server:127.0.0.1 port:[0-9]*' "${!next}" | tail -n 1)
    [ -n "$found" ] && port=${found##*:}
  fi
done
)" + strangers + "exec dosbox \"$@\"\n");
    Options options = no_display();
    options.env["ZKMENU_DOSBOX"] = (game / "dosbox-with-strangers").string();
    options.env["STRANGER_LOG"] = (game / "STRANGER").string();
    Terminal term = start(options);

    start_generator(term, "stats");
    ASSERT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends):", dosbox_timeout));
    EXPECT_EQ(game.read("STRANGER"), seen);
    term.send("a");
    EXPECT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends): 1E:61"));
    term.send_key(Key::escape);
    ASSERT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends): 1E:61 01:1BPress any key to continue...",
                                   dosbox_timeout));
    leave_from_prompt(term);
    expect_nothing_left();
  }
};

// One that sends a wrong token is closed at once, one that sends nothing
// is left waiting, and neither keeps DOSBox's own connection from being
// taken.
TEST_F(DosboxStrangers, AConnectionWithoutTheTokenIsRefusedAndTheRunGoesOn) {
  run_with_strangers(R"(exec 4<>"/dev/tcp/127.0.0.1/$port"  # says nothing, and stays open
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf '%032d' 0 >&3
read -r -t 5 -N 1 -u 3 answer
case $? in
  1) echo closed >"$STRANGER_LOG" ;;
  *) echo "kept open" >"$STRANGER_LOG" ;;
esac
exec 3>&-
)",
                     "closed\n");
}

// Another user who opens silent connections, as many as would wait for a
// token at once, and keeps them open: they are closed as they come, and
// the program's screen comes all the same.
TEST_F(DosboxStrangers, SilentStrangersBeforeDosboxConnectsDoNotKeepItsScreenAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can open connections as another user";
  run_with_strangers(R"(coproc strangers {
  exec setpriv --reuid=65534 --regid=65534 --clear-groups bash -c '
    for descriptor in 4 5 6 7; do eval "exec $descriptor<>/dev/tcp/127.0.0.1/$1"; done
    echo open
    exec sleep 60' strangers "$port"
}
read -r -t 10 -u "${strangers[0]}" state
echo "$state" >"$STRANGER_LOG"
)",
                     "open\n");
}

// While DOSBox runs, the terminal stays as the menu had it: its modes and
// its screen. A signal that ends the menu then: DOSBox is ended, its
// temporary directory removed, the terminal restored, and the menu ends as
// for that signal.
// With SIGQUIT too: DOSBox is asked to end with SIGTERM, never with the
// menu's own signal, so no core dump lands anywhere, however large the
// limit for them.
struct EndingSignal {
  int number;
  const char* name;
  friend void PrintTo(const EndingSignal& signal, std::ostream* out) { *out << signal.name; }
};

// Core dumps allowed for the programs started meanwhile.
class CoreDumpsAllowed {
 public:
  CoreDumpsAllowed() {
    ::getrlimit(RLIMIT_CORE, &before_);
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CORE, &unlimited) != 0) {
      rlimit up_to_hard{before_.rlim_max, before_.rlim_max};
      ::setrlimit(RLIMIT_CORE, &up_to_hard);
    }
  }
  ~CoreDumpsAllowed() { ::setrlimit(RLIMIT_CORE, &before_); }
  CoreDumpsAllowed(const CoreDumpsAllowed&) = delete;
  CoreDumpsAllowed& operator=(const CoreDumpsAllowed&) = delete;

 private:
  rlimit before_{};
};

std::vector<std::string> core_dumps(const fs::path& directory) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.path().filename().string().rfind("core", 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

class DosboxEndingSignal : public DosboxE2E, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(DosboxEndingSignal, EndsDosboxAndCleansUp) {
  install("HANG.EXE", "zandorik.exe");
  CoreDumpsAllowed cores;
  Terminal term = start(headless());

  start_game(term, "forest");
  // The terminal's waits look at the game directory again now and then.
  ASSERT_TRUE(wait_until_running(term, "the game"));
  std::vector<pid_t> running = dosbox.dosbox_processes();
  ASSERT_EQ(running.size(), 1u);
  std::vector<std::string> directories = dosbox.leftover_directories();
  ASSERT_EQ(directories.size(), 1u);
  // DOSBox reads nothing from the terminal and writes to its log.
  fs::path descriptors = fs::path("/proc") / std::to_string(running.front()) / "fd";
  EXPECT_EQ(fs::read_symlink(descriptors / "0"), "/dev/null");
  fs::path log = dosbox.temporary() / directories.front() / "dosbox.log";
  EXPECT_EQ(fs::read_symlink(descriptors / "1"), log);
  EXPECT_EQ(fs::read_symlink(descriptors / "2"), log);
  EXPECT_FALSE(term.modes_restored());  // still the menu's raw modes: not handed over
  EXPECT_EQ(term.text_at(30, 1, 17), "Select a tile set");
  EXPECT_EQ(term.text_at(30, 2, 9), "-> forest");
  term.send_signal(GetParam().number);
  EXPECT_EQ(term.wait_exit(dosbox_timeout), 128 + GetParam().number);
  EXPECT_TRUE(term.modes_restored());
  expect_nothing_left();
  EXPECT_EQ(core_dumps(game.path()), std::vector<std::string>{});
  EXPECT_EQ(core_dumps(dosbox.home().parent_path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, DosboxEndingSignal,
                         ::testing::Values(EndingSignal{SIGTERM, "Sigterm"},
                                           EndingSignal{SIGHUP, "Sighup"},
                                           EndingSignal{SIGINT, "Sigint"},
                                           EndingSignal{SIGQUIT, "Sigquit"}),
                         zk::testing::by_name<EndingSignal>);

// The terminal goes away while a program runs, as when an ssh connection
// drops: the pty's far side is closed, reads find it gone. Whether a
// hang-up signal comes too depends on who leads the terminal's session:
// the menu itself gets one; under a shell that lives on (it ignores or
// catches the signal) none comes, and the menu, which then only finds the
// terminal gone, may even have been started with the signal ignored
// (`trap '' HUP`, as nohup does). Either way nothing of the run outlives
// it: DOSBox's group is ended, its temporary directory removed, and the
// menu ends as the hang-up ends it.
struct HangUpCase {
  const char* name;
  const char* shell_trap;  // nullptr: the menu leads the session
  friend void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }
};

// No process left in `group`, for at most `patience`.
bool process_group_ends(pid_t group, std::chrono::milliseconds patience = 5000ms) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (::kill(-group, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class DosboxHangUp : public DosboxE2E, public ::testing::WithParamInterface<HangUpCase> {
 protected:
  Terminal start_under_test() {
    Options options = no_display();
    if (GetParam().shell_trap == nullptr) return start(std::move(options));
    options.args = {"-c", std::string("trap ") + GetParam().shell_trap + " HUP; \"$0\"; exit $?",
                    zkmenu_program().string()};
    options.directory = game.path();
    Terminal term("/bin/sh", std::move(options));
    EXPECT_TRUE(wait_for_menu(term));
    return term;
  }
};

TEST_P(DosboxHangUp, EndsTheRunAndTheMenu) {
  install("HANG.EXE", "vindrel.exe");
  Terminal term = start_under_test();

  term.send("3");
  ASSERT_TRUE(wait_until_running(term, "the editor"));
  std::vector<pid_t> running = dosbox.dosbox_processes();
  ASSERT_EQ(running.size(), 1u);
  pid_t group = ::getpgid(running.front());
  ASSERT_EQ(group, running.front()) << "DOSBox leads a process group of its own";
  ASSERT_EQ(dosbox.leftover_directories().size(), 1u);

  term.hang_up();
  EXPECT_EQ(term.wait_exit(8000ms), 128 + SIGHUP) << "the menu still runs after the hang-up";
  EXPECT_TRUE(process_group_ends(group)) << "DOSBox's group outlived the hang-up";
  EXPECT_EQ(dosbox.leftover_directories(), std::vector<std::string>{});
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(Terminals, DosboxHangUp,
                         ::testing::Values(HangUpCase{"MenuLeadsTheSession", nullptr},
                                           HangUpCase{"UnderAShellThatIgnoresIt", "''"},
                                           HangUpCase{"UnderAShellThatCatchesIt", ":"}),
                         zk::testing::by_name<HangUpCase>);

// A stop while DOSBox runs gives the terminal back to the shell and stops
// DOSBox with the menu, as job control stops a whole job; a continue goes
// on with both, the terminal raw again and the screen drawn whole.
TEST_F(DosboxE2E, AStopAndContinueWhileDosboxRunsGiveTheTerminalBackAndTakeItAgain) {
  install("HANG.EXE", "zandorik.exe");
  Terminal term = start(headless());
  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  std::vector<pid_t> running = dosbox.dosbox_processes();
  ASSERT_EQ(running.size(), 1u);

  term.send_signal(SIGTSTP);
  ASSERT_TRUE(term.wait_for_stop());
  term.pump();
  EXPECT_TRUE(term.modes_restored()) << "the shell gets its terminal as it was";
  EXPECT_GT(term.cursor_row(), 2) << "the shell's lines come below the screen\n" << term.dump();
  EXPECT_TRUE(term.wait_for([&] { return dos_test::process_state(running.front()) == 'T'; }, "DOSBox stopped"));
  term.feed("\033[2J\033[Hshell was here");

  term.send_signal(SIGCONT);
  ASSERT_TRUE(term.wait_for_text(30, 1, "Select a tile set"));
  ASSERT_TRUE(term.wait_for_quiet());
  EXPECT_FALSE(term.find_text("shell was here")) << term.dump();
  EXPECT_EQ(term.text_at(30, 2, 9), "-> forest");
  EXPECT_EQ(term.modes().c_lflag & (ICANON | ECHO), 0u) << "raw and silent again";
  EXPECT_TRUE(term.wait_for([&] { return dos_test::process_state(running.front()) != 'T'; }, "DOSBox going on"));

  term.send_signal(SIGTERM);
  EXPECT_EQ(term.wait_exit(dosbox_timeout), 128 + SIGTERM);
  expect_nothing_left();
}

// A DOSBox (here a stand-in that ZKMENU_DOSBOX names) that ignores SIGTERM
// is killed after its grace of 3 seconds, together with what it started in
// the background; the menu then ends as the signal asked.
TEST_F(DosProgramsE2E, ADosboxThatIgnoresSigtermIsKilledWithItsGroup) {
  install("TAIL.EXE", "zandorik.exe");
  fs::path home = dosbox.home();
  std::ofstream(home / "dosbox") << "#!/bin/sh\ntrap '' TERM\nsleep 1000 &\necho $! > " << (home / "background").string()
                                 << "\n: > " << (home / "running").string() << "\nwhile :; do sleep 0.05; done\n";
  fs::permissions(home / "dosbox", fs::perms::owner_all);
  Options options = headless();
  options.env["ZKMENU_DOSBOX"] = (home / "dosbox").string();
  Terminal term = start(options);

  start_game(term, "forest");
  ASSERT_TRUE(term.wait_for([&] { return fs::exists(home / "running") && fs::file_size(home / "background") > 0; },
                            "the stand-in running"));
  std::ifstream pid_file(home / "background");
  pid_t background = 0;
  pid_file >> background;
  ASSERT_GT(background, 0);
  auto signalled = std::chrono::steady_clock::now();
  term.send_signal(SIGTERM);
  EXPECT_EQ(term.wait_exit(dosbox_timeout), 128 + SIGTERM);
  auto waited = std::chrono::steady_clock::now() - signalled;
  EXPECT_GE(waited, 2900ms) << "SIGKILL came before the grace was over";
  EXPECT_LT(waited, 10000ms);
  EXPECT_TRUE(term.modes_restored());
  EXPECT_TRUE(dos_test::process_ends(background)) << "the background job lives on";
  EXPECT_TRUE(dosbox.leftover_directories().empty());
}

// The menu killed while DOSBox runs (kill -9, a crash): DOSBox ends with it
// (the parent-death signal), and the next menu's DOS run removes the
// directory the dead one left, whose lock nobody holds any more.
TEST_F(DosboxE2E, AKilledMenusDosboxEndsAndItsDirectoryGoesAtTheNextRun) {
  install("HANG.EXE", "zandorik.exe");
  install("TAIL.EXE", "vindrel.exe");
  {
    Terminal term = start(headless());
    start_game(term, "forest");
    ASSERT_TRUE(wait_until_running(term, "the game"));
    std::vector<pid_t> running = dosbox.dosbox_processes();
    ASSERT_EQ(running.size(), 1u);
    term.send_signal(SIGKILL);
    EXPECT_EQ(term.wait_exit(), 128 + SIGKILL);
    EXPECT_TRUE(dos_test::process_ends(running.front())) << "DOSBox outlived the menu";
  }
  EXPECT_EQ(dosbox.leftover_directories().size(), 1u);

  Terminal term = start(headless());
  run_editor(term);
  leave(term);
  EXPECT_EQ(logged_tails(game), std::vector<std::string>{""});
  expect_nothing_left();
}

// A wrapper script in ZKMENU_DOSBOX that runs DOSBox as its child, and
// the menu killed meanwhile: the parent-death signal ends only the wrapper,
// and the run's keeper ends the rest of the run's group.
TEST_F(DosboxE2E, AKilledMenusWrappedDosboxEndsWithIt) {
  install("HANG.EXE", "zandorik.exe");
  fs::path home = dosbox.home();
  std::ofstream(home / "wrapper") << "#!/bin/sh\necho $$ >" << (home / "wrapper.pid").string() << "\ndosbox \"$@\"\n";
  fs::permissions(home / "wrapper", fs::perms::owner_all);
  Options options = headless();
  options.env["ZKMENU_DOSBOX"] = (home / "wrapper").string();
  Terminal term = start(options);
  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  std::vector<pid_t> running = dosbox.dosbox_processes();
  ASSERT_EQ(running.size(), 2u) << "the wrapper and its DOSBox";
  term.send_signal(SIGKILL);
  EXPECT_EQ(term.wait_exit(), 128 + SIGKILL);
  for (pid_t pid : running) EXPECT_TRUE(dos_test::process_ends(pid, 2000ms)) << pid << " outlived the menu";
}

// A wrapper that ends by itself and leaves behind a child of its own that
// ignores SIGTERM: the child is ended with the run, before the menu goes
// on.
TEST_F(DosProgramsE2E, WhatAWrapperLeftRunningEndsWithTheRun) {
  install("TAIL.EXE", "vindrel.exe");
  fs::path home = dosbox.home();
  // The wrapper ends only once its child ignores SIGTERM and has said so.
  std::string left_file = (home / "left.pid").string();
  std::ofstream(home / "wrapper") << "#!/bin/sh\nsh -c 'trap \"\" TERM; echo $$ >" << left_file << ".new; mv "
                                  << left_file << ".new " << left_file << "; exec sleep 1000' &\n"
                                  << "while [ ! -s " << left_file << " ]; do sleep 0.01; done\nexit 0\n";
  fs::permissions(home / "wrapper", fs::perms::owner_all);
  Options options = headless();
  options.env["ZKMENU_DOSBOX"] = (home / "wrapper").string();
  Terminal term = start(options);
  term.send("3");
  ASSERT_TRUE(term.wait_for([&] { return fs::exists(home / "left.pid") && fs::file_size(home / "left.pid") > 0; },
                            "the wrapper's run", dosbox_timeout));
  std::ifstream pid_file(home / "left.pid");
  pid_t left = 0;
  pid_file >> left;
  ASSERT_GT(left, 0);
  EXPECT_TRUE(dos_test::process_ends(left, 5000ms)) << "the wrapper's child outlived the run";
  leave(term);
}

// A TMPDIR too long for DOSBox's MOUNT (and one that is missing, or full)
// gives way to /tmp: the program runs all the same, and its directory
// there goes with the run.
TEST_F(DosboxE2E, ATmpdirDosboxCannotUseGivesWayToTmp) {
  install("TAIL.EXE", "vindrel.exe");
  fs::path long_tmpdir = dosbox.home();
  while (long_tmpdir.string().size() < 623) long_tmpdir /= std::string(60, 'd');
  fs::create_directories(long_tmpdir);
  Options options = headless();
  options.env["TMPDIR"] = long_tmpdir.string();
  Terminal term = start(options);
  run_editor(term);
  leave(term);
  EXPECT_EQ(logged_tails(game), std::vector<std::string>{""});
  EXPECT_TRUE(fs::is_empty(long_tmpdir));
  // No directory of this run stays in /tmp: theirs link to drives in our HOME.
  for (const fs::directory_entry& entry : fs::directory_iterator("/tmp")) {
    if (entry.path().filename().string().rfind("zkmenu-dos-", 0) != 0) continue;
    std::error_code error;
    fs::path drive = fs::read_symlink(entry.path() / "c", error);
    EXPECT_NE(drive.string().rfind(dosbox.home().string(), 0), 0u) << entry.path() << " was left behind";
  }
}

// When no run can be made, row 25 says why in Light Red for three seconds,
// and the menu goes on as for a program that could not be started.
TEST_F(DosProgramsE2E, SaysWhyNoRunCanBeMade) {
  install("TAIL.EXE", "vindrel.exe");
  std::ofstream(dosbox.home() / "data") << "a file where the data home would be";
  Options options = headless();
  options.env["XDG_DATA_HOME"] = (dosbox.home() / "data").string();
  options.env["ZKMENU_DOSBOX"] = "/bin/true";  // never started
  Terminal term = start(options);

  term.send("3");
  const std::string message = "Cannot run vindrel.exe in DOSBox: ~/data: Not a directory";
  ASSERT_TRUE(term.wait_for_text(1, 25, message));
  EXPECT_EQ(term.cell(1, 25).fg, dos::light_red);
  EXPECT_EQ(term.text_at(20, 17, 15), "X - Exit to DOS");
  ASSERT_TRUE(term.wait_for_text_gone(1, 25, message));
  leave(term);
  expect_nothing_left();
}

// Keys typed into the terminal while DOSBox has its window (where no window
// manager gave that window the focus) were meant for the program: they do
// not dismiss "Press any key to continue..." afterwards. And a DOSBox
// wrapper that writes to the terminal and sets its modes leaves nothing
// behind: the terminal is raw again with every mode put back and the
// whole screen drawn anew, as after any program.
TEST_F(DosboxE2E, AfterARunTheTerminalIsPutBackAndKeysTypedMeanwhileAreDropped) {
  install("WAITGO.EXE", "kalvimo.exe");
  fs::path wrapper = dosbox.home() / "dosbox-wrapper";
  std::ofstream(wrapper) << "#!/bin/sh\nprintf 'wrapper was here\\033[?1049h' > /dev/tty\nstty sane < /dev/tty\n"
                            "exec dosbox \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  Options options = headless();
  options.env["ZKMENU_DOSBOX"] = wrapper.string();
  Terminal term = start(options);

  start_generator(term, "STATS");
  ASSERT_TRUE(wait_until_running(term, "the generator"));
  term.send("ab");
  game.write("GO", "");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Press any key to continue...", dosbox_timeout)) << term.dump();
  ASSERT_TRUE(term.wait_for_quiet(500ms));
  EXPECT_TRUE(term.find_text("Press any key to continue...")) << "dismissed by a key typed during the run\n"
                                                              << term.dump();
  EXPECT_FALSE(term.find_text("wrapper was here")) << term.dump();
  EXPECT_FALSE(term.alternate_screen());
  EXPECT_EQ(term.modes().c_lflag & (ICANON | ECHO), 0u) << "raw and silent again";
  leave_from_prompt(term);
  expect_nothing_left();
}

// The text screens a program leaves that are not the menu's 80x25 in
// sixteen colours, as the PC shows them: the bottom 25 rows of 80x50 text
// with the cursor in them, bright backgrounds after blinking was turned
// off, a monochrome screen's underlined, intense and reverse text.
struct ShownText {
  int column;
  int row;
  const char* text;
  int fg;
  int bg;
  bool underline = false;
};

struct LeftScreen {
  const char* name;
  const char* program;
  int prompt_column;  // where "Press any key to continue..." follows: the cursor
  int prompt_row;
  std::vector<ShownText> shown;
  friend void PrintTo(const LeftScreen& c, std::ostream* out) { *out << c.name; }
};

class DosboxLeftScreen : public DosboxE2E, public ::testing::WithParamInterface<LeftScreen> {};

TEST_P(DosboxLeftScreen, ShowsInTheTerminalAsOnThePc) {
  const LeftScreen& c = GetParam();
  install(c.program, "kalvimo.exe");
  Terminal term = start(headless());

  start_generator(term, "C:\\ZANDORIK\\ZANSTATS");
  ASSERT_TRUE(term.wait_for_text(c.prompt_column, c.prompt_row, "Press any key to continue...", dosbox_timeout));
  for (const ShownText& shown : c.shown) {
    std::string where = std::to_string(shown.column) + ", " + std::to_string(shown.row) + "\n" + term.dump() +
                        term.colour_dump();
    EXPECT_EQ(term.text_at(shown.column, shown.row, static_cast<int>(std::string(shown.text).size())), shown.text)
        << where;
    const Cell& cell = term.cell(shown.column, shown.row);
    EXPECT_EQ(cell.fg, shown.fg) << where;
    EXPECT_EQ(cell.bg, shown.bg) << where;
    EXPECT_EQ(cell.underline, shown.underline) << where;
  }
  leave_from_prompt(term);
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DosboxLeftScreen,
    ::testing::Values(
        // Rows 26 to 50 of 50: the cursor was on row 49, column 11.
        LeftScreen{"FiftyRows", "SCREEN50.EXE", 11, 24,
                   {{1, 25, "BOTTOM OF 50 ROWS", dos::white, dos::red}, {80, 25, "#", dos::white, dos::blue},
                    {1, 1, "         ", dos::light_gray, dos::black}}},
        // Row 1 is where the prompt follows.
        LeftScreen{"BrightBackgrounds", "NOBLINK.EXE", 1, 1,
                   {{1, 2, "LIGHT BLUE", dos::white, dos::light_blue}, {1, 3, "PLAIN", dos::white, dos::blue}}},
        LeftScreen{"Monochrome", "MONO.EXE", 1, 1,
                   {{1, 2, "INTENSE", dos::white, dos::black},
                    {1, 3, "REVERSE", dos::black, dos::light_gray},
                    {1, 4, "NORMAL", dos::light_gray, dos::black},
                    {1, 5, "INTENSE UNDERLINE", dos::white, dos::black, true}}}),
    zk::testing::by_name<LeftScreen>);

// ---- On the private X server ---------------------------------------------------

// The same, where Xvfb is installed: DOSBox draws on a private X server
// of the run's own, the terminal shows the program's picture, and keys
// and the mouse go in as a PC keyboard's and a mouse's.
class PrivateDisplayE2E : public DosboxE2E {
 protected:
  void SetUp() override {
    DosboxE2E::SetUp();
    if (IsSkipped()) return;
    if (!dos_test::installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  }

  // The sockets (abstract, or files) that listen for display `name`
  // (":N"), by their inodes: another test's server may take the same
  // number once this run's has gone, but never the same socket.
  static std::set<std::string> display_sockets(const std::string& name) {
    std::string number = name.substr(1);
    std::set<std::string> inodes;
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    while (std::getline(sockets, line)) {
      if (!line.ends_with("/tmp/.X11-unix/X" + number)) continue;
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 7 && fields >> field; ++i) {
      }
      inodes.insert(field);  // the seventh field, Inode
    }
    return inodes;
  }

  // Whether anything of the private server of display `name` outlived its
  // run: one of the sockets it had while it ran (`sockets`), or a socket
  // file or lock file of its number.
  static bool display_left(const std::string& name, const std::set<std::string>& sockets) {
    std::string number = name.substr(1);
    if (fs::exists("/tmp/.X11-unix/X" + number) || fs::exists("/tmp/.X" + number + "-lock")) return true;
    for (const std::string& inode : display_sockets(name)) {
      if (sockets.contains(inode)) return true;
    }
    return false;
  }

  // DISPLAY as the run's DOSBox has it.
  std::optional<std::string> private_display_name() const {
    for (pid_t pid : dosbox.run_processes()) {
      std::ifstream in(fs::path("/proc") / std::to_string(pid) / "environ", std::ios::binary);
      std::string entry;
      while (std::getline(in, entry, '\0')) {
        if (entry.rfind("DISPLAY=", 0) == 0) return entry.substr(8);
      }
    }
    return std::nullopt;
  }
};

// The EGA palette: colours 0 to 15 as the PC's monitor showed them.
constexpr std::uint32_t ega_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Near enough for the terminal's 256 colours (the cube's steps are 40 apart).
bool near_colour(std::uint32_t shown, std::uint32_t wanted) {
  for (unsigned shift : {16U, 8U, 0U}) {
    int a = static_cast<int>((shown >> shift) & 0xFFU);
    int b = static_cast<int>((wanted >> shift) & 0xFFU);
    if (std::abs(a - b) > 0x28) return false;
  }
  return true;
}

// What a cell of the picture shows is its background where it is blank,
// its foreground where it is full, and both where the glyph shares it.
bool cell_shows(const Cell& cell, std::uint32_t wanted) {
  if (cell.text == " " || cell.text.empty()) return near_colour(cell.bg_rgb, wanted);
  if (cell.text == "\u2588") return near_colour(cell.fg_rgb, wanted);
  return near_colour(cell.fg_rgb, wanted) && near_colour(cell.bg_rgb, wanted);
}

std::string hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

// An EGA program's 16 bars, each 40 of the 640 pixels wide, land on the
// terminal's cells five columns each, in their colours, also after a
// resize has drawn the terminal's screen anew. Back in text mode
// its text screen takes over, with nothing of the picture left; at its
// end the menu's screen is back as after any program.
TEST_F(PrivateDisplayE2E, AnEgaProgramsColourBarsLandOnTheirCells) {
  install("BARS.EXE", "zandorik.exe");
  Terminal term = start(private_display());

  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  auto all_bars_shown = [&] {
    for (int bar = 0; bar < 16; ++bar) {
      for (int row : {2, 13, 24}) {
        if (!cell_shows(term.cell(5 * bar + 3, row), ega_colours[bar])) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(term.wait_for(all_bars_shown, "the 16 bars", dosbox_timeout)) << [&] {
    std::string shown;
    for (int bar = 0; bar < 16; ++bar) {
      const Cell& cell = term.cell(5 * bar + 3, 13);
      shown += "bar " + std::to_string(bar) + ": '" + cell.text + "' " + hex(cell.fg_rgb) + "/" + hex(cell.bg_rgb) +
               " wanted " + hex(ega_colours[bar]) + "\n";
    }
    return shown;
  }();
  std::optional<std::string> display = private_display_name();
  ASSERT_TRUE(display.has_value());
  std::set<std::string> sockets = display_sockets(*display);
  EXPECT_FALSE(sockets.empty()) << "the private server is not there while the program runs";
  // A resize draws the screen anew: the picture comes back over it.
  term.resize(100, 30);
  ASSERT_TRUE(term.wait_for([&] { return !all_bars_shown(); }, "the screen drawn anew", 5000ms));
  ASSERT_TRUE(term.wait_for(all_bars_shown, "the 16 bars after a resize", dosbox_timeout));
  term.send(" ");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Back in text", dosbox_timeout));
  for (int row : {1, 13, 25}) {
    for (int column : {3, 40, 78}) {
      if (row == 1 && column == 3) continue;
      const Cell& cell = term.cell(column, row);
      EXPECT_EQ(cell.text, " ") << column << "," << row;
      EXPECT_EQ(cell.bg, dos::black) << column << "," << row;
    }
  }
  term.send(" ");
  leave(term);
  expect_nothing_left();
  EXPECT_FALSE(display_left(*display, sockets)) << "the private server left its socket or lock";
}

// A program with its own int 9 handler (KEYS9.EXE, which logs what its
// handler reads) gets the presses and releases a PC keyboard sends for
// what is typed in the terminal.
struct KeyboardHandlerCase {
  const char* name;
  void (*type)(Terminal&);
  const char* expected;  // KEYS9.LOG
  friend void PrintTo(const KeyboardHandlerCase& c, std::ostream* out) { *out << c.name; }
};

class PrivateDisplayKeyboardHandler : public PrivateDisplayE2E,
                                      public ::testing::WithParamInterface<KeyboardHandlerCase> {};

TEST_P(PrivateDisplayKeyboardHandler, GetsTheStrokesOfWhatIsTyped) {
  install("KEYS9.EXE", "zandorik.exe");
  Terminal term = start(private_display());

  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  GetParam().type(term);
  ASSERT_TRUE(term.wait_for([&] { return game.exists("KEYS9.LOG"); }, "the keys' log", dosbox_timeout));
  EXPECT_EQ(game.read("KEYS9.LOG"), std::string(GetParam().expected));
  leave(term);
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PrivateDisplayKeyboardHandler,
    ::testing::Values(
        // Keys as a terminal sends them, without releases: each goes as a
        // press and its release, Shift around a capital, E0h before the grey
        // cursor keys.
        KeyboardHandlerCase{"AProgramsOwnKeyboardHandlerGetsPressesAndReleases",
                            [](Terminal& term) {
                              term.send("a");
                              term.send("A");
                              term.send_key(Key::up);
                              term.send_key(Key::left);
                              term.send_key(Key::escape);
                            },
                            "\x1e\x9e"              // a
                            "\x2a\x1e\x9e\xaa"      // Shift, a, Shift let go
                            "\xe0\x48\xe0\xc8"      // Up (grey)
                            "\xe0\x4b\xe0\xcb"      // Left (grey)
                            "\x01\x81"},            // Esc
        // Where the terminal reports releases (the kitty keyboard protocol's
        // event types, which zkmenu asks for while the program runs), they go
        // as they come: a key held while another is pressed stays held, Shift
        // is pressed and let go when the user does. A plain press the terminal
        // shortens to its usual sequence (Up) is the press alone.
        KeyboardHandlerCase{"KeyReleasesReportedByTheTerminalGoAsTheyCome",
                            [](Terminal& term) {
                              term.send("\x1b[97u\x1b[98u\x1b[97;1:3u\x1b[98;1:3u");             // a, b down; a, b up
                              term.send("\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u");  // Shift-a
                              term.send("\x1b[A\x1b[1;1:3A");                                     // Up
                              term.send("\x1b[27u\x1b[27;1:3u");                                  // Esc
                            },
                            "\x1e\x30\x9e\xb0"    // a, b down; a, b up
                            "\x2a\x1e\x9e\xaa"    // Shift, a, Shift let go
                            "\xe0\x48\xe0\xc8"    // Up (grey)
                            "\x01\x81"}),         // Esc
    zk::testing::by_name<KeyboardHandlerCase>);

// A program that asks the BIOS for its keys (int 16h) gets every key of
// the table with the scan code and character a PC gives, when the keys go
// in as presses and releases of DOSBox's keyboard: the BIOS makes them
// from the same strokes as on the PC.
TEST_F(PrivateDisplayE2E, TheBiosMakesTheSameKeysOfTheStrokes) {
  install("PROMPT.EXE", "kalvimo.exe");
  Terminal term = start(private_display());

  start_generator(term, "stats");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Keys (Esc ends):", dosbox_timeout));
  std::string echoes = "Keys (Esc ends):";
  for (const TypedKey& key : typed_keys()) {
    key.type(term);
    echoes += std::string(" ") + key.echo;
    ASSERT_TRUE(term.wait_for([&] { return top_rows(term).rfind(echoes, 0) == 0; },
                              std::string("the echo of ") + key.name, dosbox_timeout))
        << top_rows(term);
  }
  term.send_key(Key::escape);
  echoes += " 01:1B";
  ASSERT_TRUE(term.wait_for(
      [&] { return top_rows(term).rfind(echoes + "Press any key to continue...", 0) == 0; },
      "the end of the run", dosbox_timeout));
  leave_from_prompt(term);
  expect_nothing_left();
}

// A click on the picture reaches the DOS program's mouse (int 33h) at the
// place under it: the middle of the cell clicked, on 640x350.
TEST_F(PrivateDisplayE2E, AClickOnThePictureArrivesWhereItWasMade) {
  install("MOUSE33.EXE", "zandorik.exe");
  Terminal term = start(private_display());

  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  term.send("\x1b[<35;41;13M");  // a move there first, as a terminal reports it
  term.send("\x1b[<0;41;13M\x1b[<0;41;13m");
  ASSERT_TRUE(term.wait_for([&] { return game.exists("MOUSE.LOG"); }, "the click's log", dosbox_timeout));
  std::string log = game.read("MOUSE.LOG").value_or("");
  ASSERT_EQ(log.size(), 4u);
  auto word = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(log[at]) | static_cast<unsigned char>(log[at + 1]) << 8);
  };
  // Column 41 is x 320 to 327 of 640, row 13 y 168 to 181 of 350.
  EXPECT_GE(word(0), 320);
  EXPECT_LE(word(0), 327);
  EXPECT_GE(word(2), 168);
  EXPECT_LE(word(2), 181);
  leave(term);
  expect_nothing_left();
}

// Ctrl-] ends a program on the private server, and the server and
// zkpicture end with it; a killed menu's go with it too (the
// parent-death signal), and none leaves a socket or a lock file.
TEST_F(PrivateDisplayE2E, EveryEndingTakesTheServerAndItsFilesAlong) {
  install("HANG.EXE", "zandorik.exe");
  install("TAIL.EXE", "vindrel.exe");
  std::string first_display;
  std::set<std::string> first_sockets;
  {
    Terminal term = start(private_display());
    start_game(term, "forest");
    ASSERT_TRUE(wait_until_running(term, "the game"));
    std::optional<std::string> display = private_display_name();
    ASSERT_TRUE(display.has_value());
    first_display = *display;
    std::set<std::string> sockets = display_sockets(first_display);
    EXPECT_FALSE(sockets.empty());
    EXPECT_EQ(dosbox.run_processes().size(), 3u);  // DOSBox, Xvfb, zkpicture
    term.send("\x1d");
    ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
    EXPECT_TRUE(dosbox.run_processes().empty());
    EXPECT_FALSE(display_left(first_display, sockets));
    fs::remove(game / "RUNNING");

    start_game(term, "forest");
    ASSERT_TRUE(wait_until_running(term, "the game again"));
    std::vector<pid_t> running = dosbox.run_processes();
    ASSERT_EQ(running.size(), 3u);
    display = private_display_name();
    ASSERT_TRUE(display.has_value());
    first_display = *display;
    first_sockets = display_sockets(first_display);
    EXPECT_FALSE(first_sockets.empty());
    term.send_signal(SIGKILL);
    EXPECT_EQ(term.wait_exit(), 128 + SIGKILL);
    for (pid_t pid : running) EXPECT_TRUE(dos_test::process_ends(pid)) << pid << " outlived the menu";
  }
  EXPECT_FALSE(display_left(first_display, first_sockets));
  EXPECT_EQ(dosbox.leftover_directories().size(), 1u);

  Terminal term = start(private_display());
  run_editor(term);
  leave(term);
  expect_nothing_left();
}

// A stop during a run on the private server stops the whole run (DOSBox,
// Xvfb, zkpicture), so nothing of it goes on while the menu is stopped; a
// continue lets it all go on, and the run still ends as it should.
TEST_F(PrivateDisplayE2E, AStopStopsTheWholeRunAndAContinueGoesOn) {
  install("HANG.EXE", "zandorik.exe");
  Terminal term = start(private_display());
  start_game(term, "forest");
  ASSERT_TRUE(wait_until_running(term, "the game"));
  std::vector<pid_t> running = dosbox.run_processes();
  ASSERT_EQ(running.size(), 3u);  // DOSBox, Xvfb, zkpicture

  term.send_signal(SIGTSTP);
  ASSERT_TRUE(term.wait_for_stop());
  for (pid_t pid : running) {
    EXPECT_TRUE(term.wait_for([&] { return dos_test::process_state(pid) == 'T'; }, "stopped")) << pid;
  }
  term.send_signal(SIGCONT);
  for (pid_t pid : running) {
    EXPECT_TRUE(term.wait_for([&] { return dos_test::process_state(pid) != 'T'; }, "going on")) << pid;
  }
  term.send("\x1d");
  ASSERT_TRUE(wait_for_menu(term, dosbox_timeout));
  EXPECT_TRUE(dosbox.run_processes().empty());
  leave(term);
  expect_nothing_left();
}

}  // namespace
}  // namespace zk::e2e
