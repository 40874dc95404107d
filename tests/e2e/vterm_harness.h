#pragma once
// End-to-end harness: runs a real program in a pseudo-terminal and reads
// what a user would see back through a terminal emulator (libvterm).
//
// How to use it
// -------------
// Put tests in tests/e2e/<subject>_e2e_test.cpp: every such file is built
// into the one program e2e_tests (label e2e), which knows the built zkmenu
// through zkmenu_e2e.h. Each test gets its own GameDirectory, so the tests
// run in parallel; real waits are fine here, fixed sleeps are not.
//
//   #include "vterm_harness.h"   // Terminal, GameDirectory, Key, dos colours
//   #include "zkmenu_e2e.h"      // start_zkmenu, wait_for_menu (e2e_tests only)
//
//   TEST(Something, Shows) {
//     zk::e2e::GameDirectory game;              // fresh temporary directory
//     game.write("zkmenu.cfg", zk::e2e::minimal_configuration);  // files it needs
//     zk::e2e::Terminal term = zk::e2e::start_zkmenu(game);
//     ASSERT_TRUE(zk::e2e::wait_for_menu(term));
//     term.send("2");                           // typed keys, raw bytes
//     term.send_key(zk::e2e::Key::f1);          // keys as xterm sends them
//     ASSERT_TRUE(term.wait_for_text(23, 21, "Invalid Choice"));
//     EXPECT_EQ(term.cell(23, 21).fg, zk::e2e::dos::light_red);
//     term.send("x");
//     EXPECT_EQ(term.wait_exit(), 0);
//     EXPECT_TRUE(term.modes_restored());
//   }
//
// Positions are (column, row), 1-based, column first, as on the PC screen.
// A cell reports its text as UTF-8 (" " when nothing was written there) and
// its colours as DOS colour numbers 0-15: the terminal's ANSI colours are
// mapped back (ANSI 1 red is DOS 4, ANSI 4 blue is DOS 1, 8-15 the bright
// ones). The terminal's default foreground reads as 7 and its default
// background as 0, with `fg_default`/`bg_default` telling them apart from
// an explicit Light Gray or Black; a colour that is no DOS colour (256-colour
// cube, true colour) reads as `no_dos_colour`. Reverse video is already
// applied: fg/bg are the colours the user sees. The emulator has xterm's
// alternate screen: a program that draws there and switches back at its
// end leaves the user's screen as it was before, as a real xterm does.
// dump() and colour_dump() print the screen for failure messages.
//
// Every wait polls the program's output against a deadline and returns a
// gtest AssertionResult whose failure message holds the whole screen, so
// `ASSERT_TRUE(term.wait_for_text(...))` explains itself. Waits end early,
// failing, once the program has ended and nothing more can arrive. Never
// sleep in a test: wait for what the screen should show, or for the output
// to go quiet (wait_for_quiet) before counting bytes.
//
// Each Terminal is its own session: the program is its session leader and
// the pty its controlling terminal, so it can open /dev/tty even when its
// standard input comes from a file or a pipe (Options::stdin_file,
// Options::stdin_pipe). The environment is the test's own with every LC_*
// removed, TERM=xterm-256color and LANG=C.UTF-8, then Options::env applied
// (a value of nullopt removes a variable). A Terminal that is destroyed with
// its program still running kills that program's process group.

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Long enough for a loaded machine; waits return as soon as their condition
// holds, so a generous deadline costs nothing when the program is right.
inline constexpr Duration default_timeout = 5000ms;

// The PC's colour numbers.
namespace dos {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_gray = 7;
inline constexpr int dark_gray = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace dos

// A colour the PC could not show (256-colour cube or true colour).
inline constexpr int no_dos_colour = -1;

struct Cell {
  std::string text = " ";  // UTF-8; " " for an empty cell, "" for the right half of a wide glyph
  int fg = dos::light_gray;
  int bg = dos::black;
  bool fg_default = true;  // fg is the terminal's default foreground
  bool bg_default = true;  // bg is the terminal's default background
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;  // already applied to fg and bg
  // The colours as the terminal shows them, 0xRRGGBB (its palette's for an
  // indexed colour, the default ones included).
  std::uint32_t fg_rgb = 0;
  std::uint32_t bg_rgb = 0;
  // The foreground as an 8-colour terminal shows it, bold meaning bright.
  int bright_fg() const { return bold && fg >= 0 && fg < 8 ? fg + 8 : fg; }
};

// Keys without a character of their own, sent as the emulated xterm sends
// them in the mode the program has set (cursor keys follow DECCKM).
enum class Key {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, home, end, page_up, page_down, insert, del,
  enter, tab, backspace, escape,
};

enum Modifier : unsigned { no_modifier = 0, shift = 1, alt = 2, ctrl = 4 };

struct Options {
  std::vector<std::string> args{};  // after argv[0], which is the program path
  // Environment changes over the default; nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env{};
  std::filesystem::path directory{};  // working directory; empty: the test's own
  int columns = 80;
  int rows = 25;
  // Standard input from this file instead of the terminal.
  std::optional<std::filesystem::path> stdin_file{};
  // Standard input from a pipe fed by Terminal::send_stdin/close_stdin.
  bool stdin_pipe = false;
  // The emulator answers questions for a colour of its palette (OSC 4 ;
  // n ; ?) as xterm does, for colours 0-15; libvterm itself leaves them
  // unanswered.
  bool tells_palette = false;
};

class Terminal {
 public:
  // Starts `program` (a path; no PATH search). Throws std::runtime_error
  // when no pseudo-terminal can be had. A program that cannot be executed
  // ends at once with status 127 and a message on the screen.
  explicit Terminal(const std::filesystem::path& program, Options options = {});
  ~Terminal();
  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // --- What the screen shows (after the output read so far) -------------
  int columns() const;
  int rows() const;
  // A cell outside the screen reads as an empty default cell.
  Cell cell(int column, int row) const;
  std::string row_text(int row) const;  // the whole row, trailing blanks kept
  std::string text_at(int column, int row, int length) const;
  // Where `text` first stands, reading rows top to bottom.
  std::optional<std::pair<int, int>> find_text(std::string_view text) const;
  int cursor_column() const;  // 1-based
  int cursor_row() const;
  bool cursor_visible() const;
  bool alternate_screen() const;
  int bells() const;  // bells rung so far
  int palette_questions() const;  // OSC 4 questions the program asked
  // The screen as numbered rows of text, and as fg/bg hex digits per cell
  // ('.' for a default colour), for failure messages.
  std::string dump() const;
  std::string colour_dump() const;

  // --- Input ---------------------------------------------------------------
  void send(std::string_view bytes);  // typed as they stand ("\r" is Enter)
  void send_key(Key key, unsigned modifiers = no_modifier);
  void send_alt(char letter);  // Esc prefix, as xterm sends Alt+letter
  void send_stdin(std::string_view bytes);  // only with Options::stdin_pipe
  void close_stdin();
  // The window changes size; the program gets SIGWINCH.
  void resize(int columns, int rows);
  // A signal to the program itself (e.g. SIGTERM, SIGHUP).
  void send_signal(int signal_number);
  // The emulator's answers to the program's questions (where the cursor
  // is) are kept back until released: an answer that comes late.
  void hold_answers();
  void release_answers();
  // Bytes written to the terminal by someone else than the program: the
  // shell, while the program is stopped or after it has ended.
  void feed(std::string_view bytes);
  // The terminal goes away, as when its window is closed: the pty's other
  // side is closed, and nothing more is read or shown.
  void hang_up();

  // --- Waiting -------------------------------------------------------------
  ::testing::AssertionResult wait_for(const std::function<bool()>& condition,
                                      std::string_view what,
                                      Duration timeout = default_timeout);
  ::testing::AssertionResult wait_for_text(int column, int row, std::string_view text,
                                           Duration timeout = default_timeout);
  // Until `text` is no longer at (column, row).
  ::testing::AssertionResult wait_for_text_gone(int column, int row, std::string_view text,
                                                Duration timeout = default_timeout);
  ::testing::AssertionResult wait_for_cursor(int column, int row,
                                             Duration timeout = default_timeout);
  // Until no output has come for `quiet`.
  ::testing::AssertionResult wait_for_quiet(Duration quiet = 200ms,
                                            Duration timeout = default_timeout);
  // The exit status (128 + signal number for a program killed by a signal),
  // or nullopt when the program is still running at the deadline. All its
  // output is read before this returns.
  std::optional<int> wait_exit(Duration timeout = default_timeout);
  bool running();
  // Until the program has been stopped (job control); it can still be
  // continued with SIGCONT.
  ::testing::AssertionResult wait_for_stop(Duration timeout = default_timeout);
  // Reads whatever output is there now, without waiting.
  void pump();

  // --- Output accounting (for differential output) ------------------------
  std::size_t bytes_received() const;
  std::size_t mark() const { return bytes_received(); }
  std::size_t bytes_since(std::size_t mark) const { return bytes_received() - mark; }
  std::string output_since(std::size_t mark) const;  // raw bytes

  // --- The terminal's modes ------------------------------------------------
  // The pty's termios now (also after the program has ended).
  termios modes() const;
  // Success when the line discipline is back as the program found it:
  // canonical input, echo, signals, CR-to-NL, output processing.
  ::testing::AssertionResult modes_restored() const;
  // Success when the emulator is as the next program expects to find it:
  // the normal screen, the cursor shown, no mouse reports, plain cursor
  // keys and keypad, no bracketed paste, attributes and colours normal,
  // ASCII shown as ASCII, autowrap on, the whole window one scroll region
  // and positions counted from its top-left. Probes by writing into the
  // emulator as a shell would, which changes what the screen shows.
  ::testing::AssertionResult modes_sane();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A fresh temporary directory, removed with everything in it afterwards.
class GameDirectory {
 public:
  GameDirectory();
  ~GameDirectory();
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  void write(const std::filesystem::path& name, std::string_view content) const;
  // A file the program can start, e.g. a "#!/bin/sh" stand-in.
  void write_executable(const std::filesystem::path& name, std::string_view content) const;
  void make_directory(const std::filesystem::path& name) const;
  std::optional<std::string> read(const std::filesystem::path& name) const;
  bool exists(const std::filesystem::path& name) const;
  // Names in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace zk::e2e
