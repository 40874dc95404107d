// The screen model drawn on the real terminal with ncursesw: the only file
// of the program that knows curses.
//
// The model is copied into curses' window cell by cell on every frame, and
// curses works out what differs from what the terminal already shows; on
// its way out the frame loses the colour settings curses repeats needlessly.
// The 80x25 screen stands at the top-left; the rest of a larger window is
// left in the terminal's own colours.

#define NCURSES_NOMACROS
#include <curses.h>

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_render.h"
#include "platform/terminal_session.h"

namespace zk::terminal {

namespace {

// A terminfo string capability as the terminal gets it, or nothing when
// the terminal lacks it.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

// A capability with its two numbers filled in (a scroll region, a cursor
// address).
std::string with_parameters(const std::string& capability_string, int first, int second) {
  if (capability_string.empty()) return {};
  const char* filled = tiparm(capability_string.c_str(), first, second);
  return filled != nullptr ? without_padding(filled) : std::string();
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal has gone; nothing more to do
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

chtype line_drawing_character(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::horizontal: return ACS_HLINE;
    case LineGlyph::vertical: return ACS_VLINE;
    case LineGlyph::top_left: return ACS_ULCORNER;
    case LineGlyph::top_right: return ACS_URCORNER;
    case LineGlyph::bottom_left: return ACS_LLCORNER;
    case LineGlyph::bottom_right: return ACS_LRCORNER;
    case LineGlyph::left_tee: return ACS_LTEE;
    case LineGlyph::right_tee: return ACS_RTEE;
    case LineGlyph::top_tee: return ACS_TTEE;
    case LineGlyph::bottom_tee: return ACS_BTEE;
    case LineGlyph::cross: return ACS_PLUS;
    case LineGlyph::block: return ACS_BLOCK;
    case LineGlyph::checker_board: return ACS_CKBOARD;
    case LineGlyph::degree: return ACS_DEGREE;
    case LineGlyph::plus_minus: return ACS_PLMINUS;
    case LineGlyph::bullet: return ACS_BULLET;
    case LineGlyph::less_equal: return ACS_LEQUAL;
    case LineGlyph::greater_equal: return ACS_GEQUAL;
    case LineGlyph::pi: return ACS_PI;
    case LineGlyph::sterling: return ACS_STERLING;
    case LineGlyph::diamond: return ACS_DIAMOND;
    case LineGlyph::arrow_right: return ACS_RARROW;
    case LineGlyph::arrow_left: return ACS_LARROW;
    case LineGlyph::arrow_up: return ACS_UARROW;
    case LineGlyph::arrow_down: return ACS_DARROW;
    case LineGlyph::none: break;
  }
  return ' ';
}

class CursesDisplay final : public TerminalDisplay {
 public:
  CursesDisplay(int tty, int output, bool utf8) : tty_(tty), output_(output), utf8_(utf8) {}

  void present(const Screen& screen) override;
  void hand_over() override;
  void take_back() override;
  void follow_program_cursor() override;
  void follow_window_size() override;
  void finish() override;
  std::string reset_bytes() const override { return capability("sgr0") + capability("cnorm"); }
  bool utf8() const override { return utf8_; }

  // Sets up colours and glyphs and sends what curses queued while it
  // started, all but the switch to the terminal's alternate screen: the
  // program runs on the normal screen, so that the last one stays readable
  // after the program has ended, as on the PC.
  bool start_on_the_normal_screen();

 private:
  static bool window_too_small() { return LINES < screen_rows || COLS < screen_columns; }

  void set_up_colours();
  void find_glyphs_the_terminal_shows();
  template <typename Calls>
  bool with_output_to(int fd, Calls calls);
  std::string clearing_bytes(const TerminalStyle& blank) const;
  void clear_in_colours_of(const Screen& screen);
  void draw_model(const Screen& screen);
  void draw_size_notice();
  void blank_outside_the_model();
  void place_cursor(const Screen& screen);
  void send_update();
  void update();
  void sound_bells(const Screen& screen);
  std::string mode_resets(const Screen& screen, bool with_cursor) const;
  cchar_t character_of(const Cell& cell, const TerminalStyle& style);
  Cell most_common_blank(const Screen& screen) const;
  short pair_of(const TerminalStyle& style);

  int tty_;
  int output_;  // the descriptor curses writes to
  int nowhere_ = -1;  // /dev/null, for curses output the terminal need not get
  int frame_file_ = -1;  // where a frame is put together before it is sent
  bool utf8_;
  int colours_ = 0;  // 0: a terminal without colours
  std::array<bool, 256> shown_as_unicode_{};
  std::array<short, 16 * 8> pairs_{};  // by ANSI foreground and background; 0: not made yet
  short next_pair_ = 1;
  unsigned long bells_sounded_ = 0;
  // Set when another program has had the terminal: the clear count after
  // which the next frame is drawn from scratch.
  std::optional<unsigned long> repaint_after_clears_;
  bool repaint_pending_ = true;  // the terminal still shows what was there before
  bool notice_repaint_pending_ = true;
  bool showing_notice_ = false;
  bool cursor_visible_ = true;
  bool stayed_on_alternate_screen_ = false;
  bool finished_ = false;
};

// ---- Starting ------------------------------------------------------------

void CursesDisplay::set_up_colours() {
  if (!has_colors() || start_color() != OK) return;
  use_default_colors();  // the rest of a larger window keeps the terminal's colours
  colours_ = COLORS >= 8 ? COLORS : 0;
}

void CursesDisplay::find_glyphs_the_terminal_shows() {
  for (int byte = 0; byte < 256; ++byte) {
    int width = ::wcwidth(static_cast<wchar_t>(cp437_to_unicode(static_cast<std::uint8_t>(byte))));
    shown_as_unicode_[static_cast<std::size_t>(byte)] = utf8_ && width == 1;
  }
}

// Runs curses calls with what they send going to `fd` instead of the
// terminal. curses has nothing queued before or after: every call that
// draws sends its output at its end.
template <typename Calls>
bool CursesDisplay::with_output_to(int fd, Calls calls) {
  if (::dup3(fd, output_, O_CLOEXEC) < 0) return false;
  calls();
  return ::dup3(tty_, output_, O_CLOEXEC) >= 0;
}

// curses queues the switch to the alternate screen while it starts, and
// sends it with its first output. That output is caught in a pipe and
// dropped (curses writes to a descriptor of its own, pointed at the pipe
// for the moment); the terminal gets instead the few resets curses counts
// on. The program so runs on the normal screen, and its last screen stays
// readable after it has ended, as on the PC.
bool CursesDisplay::start_on_the_normal_screen() {
  nowhere_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  frame_file_ = ::memfd_create("zkmenu-frame", MFD_CLOEXEC);
  int pipe_ends[2];
  if (nowhere_ < 0 || ::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  bool caught = with_output_to(pipe_ends[1], [this] {
    set_up_colours();
    find_glyphs_the_terminal_shows();
    curs_set(1);  // the cursor's state known from here on
    leaveok(stdscr, FALSE);
    wmove(stdscr, 0, 0);
    wnoutrefresh(stdscr);
    doupdate();  // sends everything queued, and leaves the cursor home
  });
  std::string queued;
  char bytes[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0;) {
    queued.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  if (!caught) return false;
  // Not caught: then it went out before, and is undone at the end.
  std::string switch_over = capability("smcup");
  stayed_on_alternate_screen_ = !switch_over.empty() && queued.find(switch_over) == std::string::npos;
  // No cursor address: the first frame begins with a clear, which homes it.
  write_all(tty_, mode_resets(platform().screen, false));
  return true;
}

// ---- Drawing -------------------------------------------------------------

short CursesDisplay::pair_of(const TerminalStyle& style) {
  if (colours_ == 0) return 0;
  auto index = static_cast<std::size_t>(style.foreground * 8 + style.background);
  if (pairs_[index] == 0 && next_pair_ < std::min(COLOR_PAIRS, static_cast<int>(SHRT_MAX))) {
    // Made when first needed: most screens use only a few pairs.
    if (init_pair(next_pair_, static_cast<short>(style.foreground), static_cast<short>(style.background)) == OK) {
      pairs_[index] = next_pair_++;
    }
  }
  return pairs_[index];
}

cchar_t CursesDisplay::character_of(const Cell& cell, const TerminalStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.reverse) attributes |= A_REVERSE;
  GlyphPlan plan = plan_glyph(cell.glyph, shown_as_unicode_[cell.glyph]);
  wchar_t text[2] = {L' ', L'\0'};
  if (plan.unicode != 0) {
    text[0] = static_cast<wchar_t>(plan.unicode);
  } else if (plan.line != LineGlyph::none) {
    chtype line = line_drawing_character(plan.line);
    text[0] = static_cast<wchar_t>(line & A_CHARTEXT);
    attributes |= static_cast<attr_t>(line & A_ATTRIBUTES);
  } else {
    text[0] = static_cast<wchar_t>(static_cast<unsigned char>(plan.ascii));
  }
  cchar_t character{};
  setcchar(&character, text, attributes, pair_of(style), nullptr);
  return character;
}

// The blank most of the screen is made of becomes curses' background, so
// that a clear, or the end of a line, is drawn with one clearing command
// in its colours instead of with blanks one by one.
Cell CursesDisplay::most_common_blank(const Screen& screen) const {
  std::array<int, 16 * 8> counts{};
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = screen.cell(column, row);
      if (is_blank_glyph(cell.glyph)) ++counts[static_cast<std::size_t>(cell.foreground * 8 + cell.background)];
    }
  }
  auto most = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  if (counts[static_cast<std::size_t>(most)] == 0) most = light_gray * 8 + black;
  return Cell{' ', static_cast<std::uint8_t>(most / 8), static_cast<std::uint8_t>(most % 8)};
}

void CursesDisplay::blank_outside_the_model() {
  cchar_t plain{};
  wchar_t blank[2] = {L' ', L'\0'};
  setcchar(&plain, blank, A_NORMAL, 0, nullptr);
  wbkgrndset(stdscr, &plain);
  if (COLS > screen_columns) {
    for (int row = 0; row < std::min(LINES, screen_rows); ++row) {
      wmove(stdscr, row, screen_columns);
      wclrtoeol(stdscr);
    }
  }
  if (LINES > screen_rows) {
    wmove(stdscr, screen_rows, 0);
    wclrtobot(stdscr);
  }
}

// The shortest way to clear the terminal to `blank`'s background, the
// cursor home and attributes normal: on a terminal that clears in the
// current background colour. Empty where curses must do it.
std::string CursesDisplay::clearing_bytes(const TerminalStyle& blank) const {
  std::string background = with_parameters(capability("setab"), blank.background, 0);
  std::string clear = capability("clear");
  std::string normal = capability("sgr0");
  if (colours_ == 0 || tigetflag("bce") <= 0 || background.empty() || clear.empty() || normal.empty()) return {};
  return background + clear + normal;
}

// Before a frame drawn from scratch the terminal is cleared in the colours
// of the screen's own blanks: the frame then sends only what is not blank.
// curses is told of the clear by drawing it where nobody sees it; the
// terminal gets the few bytes that do the same.
void CursesDisplay::clear_in_colours_of(const Screen& screen) {
  Cell blank = most_common_blank(screen);
  TerminalStyle style = cell_style(blank, colours_);
  cchar_t background = character_of(blank, style);
  wbkgrndset(stdscr, &background);
  werase(stdscr);
  clearok(curscr, TRUE);
  std::string clearing = clearing_bytes(style);
  bool told = !clearing.empty() && with_output_to(nowhere_, [] {
    leaveok(stdscr, FALSE);
    wmove(stdscr, 0, 0);
    wnoutrefresh(stdscr);
    doupdate();
  });
  if (told) {
    write_all(tty_, clearing);
    return;
  }
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  send_update();
}

void CursesDisplay::draw_model(const Screen& screen) {
  if (showing_notice_) {
    werase(stdscr);
    showing_notice_ = false;
  }
  blank_outside_the_model();
  Cell blank = most_common_blank(screen);
  cchar_t background = character_of(blank, cell_style(blank, colours_));
  wbkgrndset(stdscr, &background);
  std::array<Cell, screen_columns> model_cells{};
  std::array<cchar_t, screen_columns> row_cells{};
  for (int row = 1; row <= std::min(screen_rows, LINES); ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      model_cells[static_cast<std::size_t>(column - 1)] = screen.cell(column, row);
    }
    std::vector<TerminalStyle> styles = row_styles(model_cells.data(), screen_columns, colours_);
    for (std::size_t i = 0; i < model_cells.size(); ++i) row_cells[i] = character_of(model_cells[i], styles[i]);
    // Written without moving the cursor or wrapping: the bottom-right cell
    // is drawn like any other.
    mvwadd_wchnstr(stdscr, row - 1, 0, row_cells.data(), screen_columns);
  }
}

void CursesDisplay::draw_size_notice() {
  cchar_t plain{};
  wchar_t blank[2] = {L' ', L'\0'};
  setcchar(&plain, blank, A_NORMAL, 0, nullptr);
  wbkgrndset(stdscr, &plain);
  werase(stdscr);
  std::vector<std::string> lines = size_notice(COLS, LINES);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), COLS);
  }
  showing_notice_ = true;
}

// A hidden cursor is left wherever drawing ends (curses need not move it
// back); it is hidden before the frame and shown after it, so it never
// runs across the screen while the frame is drawn.
void CursesDisplay::place_cursor(const Screen& screen) {
  cursor_visible_ = screen.cursor_visible() && !showing_notice_;
  if (!cursor_visible_) curs_set(0);
  leaveok(stdscr, cursor_visible_ ? FALSE : TRUE);
  if (!showing_notice_) wmove(stdscr, screen.cursor_row() - 1, screen.cursor_column() - 1);
}

// curses sends the frame into a file of its own first: on its way to the
// terminal it loses the colour settings that change nothing.
void CursesDisplay::send_update() {
  if (frame_file_ < 0 || !with_output_to(frame_file_, [] { doupdate(); })) {
    doupdate();
    return;
  }
  std::string frame;
  char bytes[4096];
  ::lseek(frame_file_, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(frame_file_, bytes, sizeof bytes)) > 0;) {
    frame.append(bytes, static_cast<std::size_t>(got));
  }
  ::lseek(frame_file_, 0, SEEK_SET);
  if (::ftruncate(frame_file_, 0) != 0) {
    // Cannot be emptied: the next frame is sent as curses writes it.
    ::close(frame_file_);
    frame_file_ = -1;
  }
  write_all(tty_, without_repeated_colours(frame));
}

void CursesDisplay::update() {
  wnoutrefresh(stdscr);
  send_update();
  if (cursor_visible_) curs_set(1);
}

void CursesDisplay::sound_bells(const Screen& screen) {
  // Beeps asked for together sound as one, as a terminal would run them
  // into one anyway.
  if (screen.bells() != bells_sounded_) beep();
  bells_sounded_ = screen.bells();
}

void CursesDisplay::present(const Screen& screen) {
  if (finished_) return;
  if (window_too_small()) {
    // Drawn whole after a resize; the model waits, still to be drawn
    // whole, for a window large enough.
    if (notice_repaint_pending_) clearok(curscr, TRUE);
    notice_repaint_pending_ = false;
    draw_size_notice();
  } else {
    if (showing_notice_) repaint_pending_ = true;
    if (repaint_after_clears_ && screen.clears() > *repaint_after_clears_) {
      repaint_pending_ = true;
      repaint_after_clears_.reset();
    }
    if (repaint_pending_) clear_in_colours_of(screen);
    repaint_pending_ = false;
    draw_model(screen);
  }
  place_cursor(screen);
  update();
  sound_bells(screen);
}

void CursesDisplay::follow_window_size() {
  if (finished_) return;
  winsize size{};
  if (::ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  // The terminal may have moved or cut what it showed: draw it all anew.
  repaint_pending_ = true;
  notice_repaint_pending_ = true;
  present(platform().screen);
}

// ---- Lending the terminal to another program -------------------------------

void CursesDisplay::hand_over() {
  if (finished_) return;
  const Screen& screen = platform().screen;
  // The screen was drawn just before (spawnl does so). The program starts writing where the menu's cursor stands, over the
  // menu's screen, as on the PC.
  if (!window_too_small()) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, screen.cursor_row() - 1, screen.cursor_column() - 1);
    wnoutrefresh(stdscr);
    send_update();
  }
  curs_set(1);
  reset_shell_mode();
}

// What a program may have left changed that curses counts on: the scroll
// region, attributes and character set, insert mode, wrapping, the cursor
// shown and where it stands (curses still takes all of these to be as it
// left them when it handed over). Written straight to the terminal: curses
// has nothing queued at this point.
std::string CursesDisplay::mode_resets(const Screen& screen, bool with_cursor) const {
  std::string resets = with_parameters(capability("csr"), 0, LINES - 1);
  for (const char* name : {"sgr0", "rmir", "smam", "cnorm"}) resets += capability(name);
  if (with_cursor && !window_too_small()) {
    resets += with_parameters(capability("cup"), screen.cursor_row() - 1, screen.cursor_column() - 1);
  }
  return resets;
}

void CursesDisplay::take_back() {
  if (finished_) return;
  reset_prog_mode();
  Screen& screen = platform().screen;
  // The cursor stays where the program left it (the scroll region's reset
  // may home it, so it is saved around), in case the menu goes on from
  // there.
  write_all(tty_, capability("sc") + mode_resets(screen, false) + capability("rc"));
  repaint_after_clears_ = screen.clears();
  // The size notice is drawn whole: it is short, and curses cannot know
  // where the program left the cursor.
  notice_repaint_pending_ = true;
}

// The console's cursor goes on from where the program left the terminal's,
// as on the PC, where both are the same.
void CursesDisplay::follow_program_cursor() {
  if (finished_) return;
  Screen& screen = platform().screen;
  if (std::optional<CursorPosition> left_at = ask_cursor_position(tty_, capability("u7"))) {
    screen.move_cursor(left_at->column, left_at->row);
  }
  if (!window_too_small()) {
    write_all(tty_, with_parameters(capability("cup"), screen.cursor_row() - 1, screen.cursor_column() - 1));
  }
}

// ---- Ending ----------------------------------------------------------------

void CursesDisplay::finish() {
  if (finished_) return;
  const Screen& screen = platform().screen;
  draw_model(screen);  // even in a small window: as much of it as fits
  // The shell's prompt comes on the line below everything the screen
  // shows, so that none of it is written over.
  int last_row = screen.cursor_row();
  for (int row = screen_rows; row > last_row; --row) {
    if (screen.row_text(row).find_first_not_of(' ') != std::string::npos) {
      last_row = row;
      break;
    }
  }
  bool scroll_needed = last_row >= LINES;
  leaveok(stdscr, FALSE);
  wmove(stdscr, std::min(last_row, LINES - 1), 0);
  wnoutrefresh(stdscr);
  send_update();
  reset_shell_mode();
  std::string bytes = reset_bytes();
  if (stayed_on_alternate_screen_) bytes += capability("rmcup");
  if (scroll_needed) bytes += "\r\n";
  write_all(tty_, bytes);
  finished_ = true;
}

}  // namespace

std::unique_ptr<TerminalDisplay> open_display(int tty, std::string& error) {
  const char* codeset = ::nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr && codeset_is_utf8(codeset);
  // curses writes through a descriptor of its own, so that its first
  // output can be caught (see start_on_the_normal_screen).
  int output = ::fcntl(tty, F_DUPFD_CLOEXEC, 3);
  FILE* stream = output >= 0 ? ::fdopen(output, "r+") : nullptr;
  if (stream == nullptr) {
    error = std::string("cannot open the terminal: ") + std::strerror(errno);
    if (output >= 0) ::close(output);
    return nullptr;
  }
  // curses would take over Ctrl-Z's signal with a handler that goes to the
  // alternate screen on return; the program keeps the system's default.
  struct sigaction suspend {};
  ::sigaction(SIGTSTP, nullptr, &suspend);
  use_tioctl(TRUE);  // the window's own size, whatever LINES and COLUMNS say
  SCREEN* curses = newterm(nullptr, stream, stream);
  ::sigaction(SIGTSTP, &suspend, nullptr);
  if (curses == nullptr) {
    const char* name = std::getenv("TERM");
    error = name == nullptr || *name == '\0'
                ? std::string("TERM is not set, so the type of terminal is unknown")
                : std::string("cannot draw on a terminal of type \"") + name + "\"";
    std::fclose(stream);
    return nullptr;
  }
  // Raw bytes in: Ctrl-C, Ctrl-Z and Ctrl-S are keys, the decoder makes
  // sense of escape sequences, and nothing is echoed.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // every frame is drawn whole, keys pending or not
  termios modes{};
  if (::tcgetattr(tty, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_cflag |= CS8;
    ::tcsetattr(tty, TCSADRAIN, &modes);
    def_prog_mode();
  }
  auto display = std::make_unique<CursesDisplay>(tty, output, utf8);
  if (!display->start_on_the_normal_screen()) {
    error = "cannot keep the terminal on its normal screen";
    reset_shell_mode();
    return nullptr;
  }
  return display;
}

}  // namespace zk::terminal
