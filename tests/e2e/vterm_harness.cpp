/*
 * Runs a program on a pseudo-terminal so that a test can type into it and check what it shows,
 * with libvterm playing the terminal. Bytes the program writes go from the pty master through
 * read_available into the emulator, whose cells, cursor and modes the checks read; keys and the
 * emulator's answers go back through on_output. Nothing moves in the background: output and the
 * exit status arrive when pump runs, and the waits call it in a loop until a condition or deadline
 * is met. Impl owns the emulator, the descriptors and the child. GameDirectory separately provides
 * a temporary directory that its destructor removes.
 */
#include "vterm_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zk::e2e {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------
// Small POSIX helpers
// ---------------------------------------------------------------------------

[[noreturn]] void throw_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A negative timeout makes poll wait without end, so a deadline that has already passed must
// become 0, which only looks.
int poll_timeout(Duration left) {
  if (left <= Duration::zero()) return 0;
  return static_cast<int>(left.count());
}

// Writes everything, waiting while the pty's input queue is full. A program
// that has gone away takes nothing more; that is no error for a test, whose
// next wait reports what the screen shows.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take part of the bytes: if 4 of 10 went out, the loop goes on with the other
      // 6.
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // Only a non-blocking descriptor gets here, which is the pty master; the stdin pipe blocks
      // inside write instead. After two seconds without room the remaining bytes are dropped and
      // the caller is not told.
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, 2000) > 0) continue;
    }
    return;
  }
}

// Takes the descriptor by reference and leaves -1 behind, so closing twice does nothing. Without
// that, the destructor could close a number that has since been given to another file.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Encodes by size: one byte below 0x80, then two, three or four. U+2588 takes the three-byte
// branch: 0xE0 | 2 is E2, 0x80 | 0x16 is 96, 0x80 | 0x08 is 88.
std::string utf8(std::uint32_t code_point) {
  std::string out;
  auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The child's environment: the test's own, made predictable
// ---------------------------------------------------------------------------

std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& overrides) {
  // A map keeps one value per name, so later assignments replace inherited ones instead of adding
  // a second entry for the same name.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(text.substr(0, equals));
    // The locale comes from LANG alone; LINES and COLUMNS would override
    // the window size that the program reads from the pty.
    if (name.rfind("LC_", 0) == 0 || name == "LINES" || name == "COLUMNS") continue;
    variables[name] = std::string(text.substr(equals + 1));
  }
  variables["TERM"] = "xterm-256color";
  variables["LANG"] = "C.UTF-8";
  // Overrides come last and so win over the fixed TERM and LANG, and can bring back a name that
  // the loop above left out. An override without a value removes the variable, while an empty
  // string sets it to empty.
  for (const auto& [name, value] : overrides) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and must not change after this call. execve finds the end of the list by the null pointer.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(int slave, int stdin_fd, const char* directory, char** argv,
                                 char** envp) {
  // The signal mask survives exec, so a signal blocked in the test process would stay blocked in
  // the program.
  sigset_t nothing;
  sigemptyset(&nothing);
  sigprocmask(SIG_SETMASK, &nothing, nullptr);
  // Ignored signals stay ignored across exec too. The Impl constructor ignores SIGPIPE, which the
  // program must not inherit.
  for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD,
                            SIGWINCH, SIGHUP, SIGTERM}) {
    ::signal(signal_number, SIG_DFL);
  }
  // A new session with the pty as controlling terminal: /dev/tty is the
  // pty, and Ctrl-C or SIGWINCH reach the program's process group.
  if (login_tty(slave) != 0) _exit(127);
  // login_tty has just put the pty on descriptors 0, 1 and 2. Replacing only 0 leaves output and
  // errors on the terminal while input comes from the file or pipe.
  if (stdin_fd >= 0) {
    // The copy that dup2 makes does not carry close-on-exec, so it stays open in the program
    // although the original was opened with that flag.
    dup2(stdin_fd, STDIN_FILENO);
    ::close(stdin_fd);
  }
  if (directory[0] != '\0' && chdir(directory) != 0) {
    // Standard error is the pty by now, so the message lands on the emulated screen, where dump
    // shows it. The size less one leaves out the terminating null.
    const char message[] = "e2e harness: cannot enter the working directory\r\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
  }
  // There is no search through PATH, and a relative program path is resolved from the directory
  // entered above. execve returns only when it fails.
  execve(argv[0], argv, envp);
  const char message[] = "e2e harness: cannot start the program\r\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
  // _exit rather than exit, because this is still a copy of the test process, whose exit handlers
  // and buffered output must not run a second time.
  _exit(127);
}

// ---------------------------------------------------------------------------
// Colours: the terminal's palette read back as DOS colour numbers
// ---------------------------------------------------------------------------

// ANSI orders red before blue, the PC blue before red.
constexpr std::array<int, 8> dos_from_ansi = {dos::black,   dos::red,     dos::green,
                                              dos::brown,   dos::blue,    dos::magenta,
                                              dos::cyan,    dos::light_gray};

// The low three bits choose the hue and the upper half is the bright version: index 9 gives 9 % 8
// = 1, which is dos::red, plus 8. Indexes from 16 up have no DOS number.
int dos_from_index(int index) {
  if (index < 0 || index >= 16) return no_dos_colour;
  int base = dos_from_ansi[static_cast<std::size_t>(index % 8)];
  return index < 8 ? base : base + 8;
}

// Compares the rgb members alone, so both colours must already be in RGB form.
bool same_rgb(const VTermColor& a, const VTermColor& b) {
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// A true-colour value counts when it is exactly one of the 16 palette
// entries; anything else is no colour the PC had.
int dos_from_rgb(VTermState* state, const VTermColor& colour) {
  for (int index = 0; index < 16; ++index) {
    VTermColor entry;
    vterm_state_get_palette_color(state, index, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    // The first match wins, so if two palette entries have the same RGB value the lower index is
    // reported.
    if (same_rgb(entry, colour)) return dos_from_index(index);
  }
  return no_dos_colour;
}

// An indexed colour is judged by its number alone: index 16 or above is no DOS colour, even where
// its RGB value equals one of the first 16 entries.
int dos_colour(VTermState* state, const VTermColor& colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) return dos_from_index(colour.indexed.idx);
  return dos_from_rgb(state, colour);
}

// Takes a copy because the conversion rewrites the colour in place. The result is 0xRRGGBB: red
// 255, green 128, blue 0 becomes 0xFF8000.
std::uint32_t rgb_of(VTermState* state, VTermColor colour) {
  vterm_state_convert_color_to_rgb(state, &colour);
  return static_cast<std::uint32_t>(colour.rgb.red) << 16U | static_cast<std::uint32_t>(colour.rgb.green) << 8U |
         colour.rgb.blue;
}

// The cells a UTF-8 text fills, one per character (no wide glyphs here),
// so that multi-byte glyphs compare right.
int cells_of(std::string_view text) {
  int cells = 0;
  // Continuation bytes have 10 as their top two bits and are not counted. The bytes C3 A9 21 give
  // 2: C3 starts a character, A9 continues it, 21 is the next one.
  for (char byte : text) cells += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

std::string hex_digit(int colour, bool is_default) {
  // The default flag is looked at first, because Impl::cell also gives default colours a number,
  // which would otherwise show as if the program had chosen it.
  if (is_default) return ".";
  if (colour < 0 || colour > 15) return "?";
  return std::string(1, "0123456789abcdef"[colour]);
}

// ---------------------------------------------------------------------------
// Termios comparison for modes_restored
// ---------------------------------------------------------------------------

struct ModeFlag {
  const char* name;
  // Pointer to the member of termios that holds the flag, so one loop can check input, output and
  // local flags alike.
  tcflag_t termios::*field;
  tcflag_t bit;
};

// The count must match the rows. With a larger count the extra entries would have a null name and
// a null member pointer, which modes_restored would then use.
constexpr std::array<ModeFlag, 13> checked_flags = {{
    {"ICANON", &termios::c_lflag, ICANON},
    {"ECHO", &termios::c_lflag, ECHO},
    {"ECHOE", &termios::c_lflag, ECHOE},
    {"ECHOK", &termios::c_lflag, ECHOK},
    {"ISIG", &termios::c_lflag, ISIG},
    {"IEXTEN", &termios::c_lflag, IEXTEN},
    {"ICRNL", &termios::c_iflag, ICRNL},
    {"INLCR", &termios::c_iflag, INLCR},
    {"IGNCR", &termios::c_iflag, IGNCR},
    {"IXON", &termios::c_iflag, IXON},
    {"ISTRIP", &termios::c_iflag, ISTRIP},
    {"OPOST", &termios::c_oflag, OPOST},
    {"ONLCR", &termios::c_oflag, ONLCR},
}};

struct ControlChar {
  const char* name;
  // Position in the c_cc array of termios.
  std::size_t index;
};

constexpr std::array<ControlChar, 6> checked_control_chars = {{
    {"VINTR", VINTR},
    {"VQUIT", VQUIT},
    {"VERASE", VERASE},
    {"VKILL", VKILL},
    {"VEOF", VEOF},
    {"VSUSP", VSUSP},
}};

VTermKey function_key(int number) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)); }

// There is no default case, so a compiler can warn when a new Key is left out here. A value
// outside the enumeration falls through to VTERM_KEY_NONE.
VTermKey vterm_key(Key key) {
  switch (key) {
    case Key::f1: return function_key(1);
    case Key::f2: return function_key(2);
    case Key::f3: return function_key(3);
    case Key::f4: return function_key(4);
    case Key::f5: return function_key(5);
    case Key::f6: return function_key(6);
    case Key::f7: return function_key(7);
    case Key::f8: return function_key(8);
    case Key::f9: return function_key(9);
    case Key::f10: return function_key(10);
    case Key::f11: return function_key(11);
    case Key::f12: return function_key(12);
    case Key::up: return VTERM_KEY_UP;
    case Key::down: return VTERM_KEY_DOWN;
    case Key::left: return VTERM_KEY_LEFT;
    case Key::right: return VTERM_KEY_RIGHT;
    case Key::home: return VTERM_KEY_HOME;
    case Key::end: return VTERM_KEY_END;
    case Key::page_up: return VTERM_KEY_PAGEUP;
    case Key::page_down: return VTERM_KEY_PAGEDOWN;
    case Key::insert: return VTERM_KEY_INS;
    case Key::del: return VTERM_KEY_DEL;
    case Key::enter: return VTERM_KEY_ENTER;
    case Key::tab: return VTERM_KEY_TAB;
    case Key::backspace: return VTERM_KEY_BACKSPACE;
    case Key::escape: return VTERM_KEY_ESCAPE;
  }
  return VTERM_KEY_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Terminal::Impl: the pty, the child and the emulator
// ---------------------------------------------------------------------------

struct Terminal::Impl {
  // Owned, and freed by the destructor or by the constructor's failure path. The screen and state
  // below belong to it and must not be freed on their own.
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  // Our side of the pty, non-blocking once the child runs, so that read_available can empty it
  // without getting stuck.
  int master = -1;
  // Stays -1 unless Options::stdin_pipe was chosen, and becomes -1 again after close_stdin.
  int stdin_writer = -1;
  // May be -1 while the child runs, if the kernel did not give one; wait_for_activity then falls
  // back to short sleeps.
  int pidfd = -1;
  pid_t pid = -1;
  // Empty until reap has collected the child. Once it is set, pid must no longer be signalled,
  // since the system may give the number to another process.
  std::optional<int> exit_status;
  bool hung_up = false;  // every holder of the pty's other side has closed it
  // Raw bytes the program has written since its start. It is never shortened, so an earlier size
  // stays valid as a mark for output_since.
  std::string output;
  // Modes of the pty just before the fork, which modes_restored compares with.
  termios initial_modes{};
  bool cursor_visible = true;
  bool altscreen = false;
  int mouse_mode = VTERM_PROP_MOUSE_NONE;
  bool feeding_output = false;   // the program's output is going into the emulator
  bool answers_held = false;
  // Answers to the program's queries, kept in order until release_answers.
  std::string held_answers;
  std::string* captured = nullptr;  // where the emulator's bytes go instead of the program
  int bells = 0;
  bool tells_palette = false;
  int palette_questions = 0;
  int columns = 80;
  int rows = 25;

  Impl(const fs::path& program, const Options& options);
  ~Impl();
  // The emulator's callbacks hold this object's address, so it can be neither copied nor moved.
  // Terminal stays movable because it hands over the pointer and the Impl remains in place.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void start_emulator();
  void start_child(const fs::path& program, const Options& options);
  void read_available();
  void reap();
  // Both halves are needed: a program can end while a grandchild still writes to the pty, and it
  // can close the pty and go on running.
  bool nothing_more_can_come() const { return exit_status.has_value() && hung_up; }
  void wait_for_activity(Duration left);
  Cell cell(int column, int row) const;
  std::string describe() const;

  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static int on_osc(const char* command, std::size_t length, void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);
};

Terminal::Impl::Impl(const fs::path& program, const Options& options)
    : tells_palette(options.tells_palette), columns(options.columns), rows(options.rows) {
  // Feeding a pipe whose program has ended must fail the write, not kill
  // the test.
  ::signal(SIGPIPE, SIG_IGN);
  start_emulator();
  try {
    start_child(program, options);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so what has been opened
    // so far is released here. The pidfd is missing from the list because it is opened last, after
    // the steps that can throw.
    close_fd(master);
    close_fd(stdin_writer);
    vterm_free(vt);
    throw;
  }
}

Terminal::Impl::~Impl() {
  // The child leads its own process group after login_tty, so the negative pid also reaches
  // processes it started in that group. The second kill covers a child that has not got that far
  // yet. A child already reaped is left alone, as its number may belong to another process.
  if (pid > 0 && !exit_status) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait is short; it keeps the child from staying behind as a
    // zombie. An interrupted wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(stdin_writer);
  close_fd(pidfd);
  close_fd(master);
  if (vt != nullptr) vterm_free(vt);
}

void Terminal::Impl::start_emulator() {
  // libvterm takes rows before columns, the reverse of the order used by the methods here.
  vt = vterm_new(rows, columns);
  if (vt == nullptr) throw std::runtime_error("cannot create the terminal emulator");
  // Without UTF-8 mode the emulator would take the bytes of one multi-byte glyph as separate
  // characters.
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, &Impl::on_output, this);
  screen = vterm_obtain_screen(vt);
  state = vterm_obtain_state(vt);
  // Like xterm: programs that switch to the alternate screen lose what
  // they drew there when they switch back.
  vterm_screen_enable_altscreen(screen, 1);
  // libvterm keeps the pointer and not a copy, so the table must outlive the emulator, hence
  // static. All terminals share it; the user pointer passed along tells a callback which Impl is
  // meant.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Impl::on_settermprop;
    c.bell = &Impl::on_bell;
    return c;
  }();
  vterm_screen_set_callbacks(screen, &callbacks, this);
  // The fallbacks see only sequences that libvterm does not handle itself, which is how palette
  // questions reach on_osc.
  static VTermParserCallbacks fallbacks = [] {
    VTermParserCallbacks c{};
    c.osc = &Impl::on_osc;
    return c;
  }();
  vterm_screen_set_unrecognised_fallbacks(screen, &fallbacks, this);
  // The hard reset puts the new screen in a defined state. It comes after the callbacks are set so
  // that properties it announces reach this object.
  vterm_screen_reset(screen, 1);
}

void Terminal::Impl::start_child(const fs::path& program, const Options& options) {
  // Everything the child needs is made before the fork: after it, the
  // child may only make async-signal-safe calls.
  std::vector<std::string> argument_strings{program.string()};
  argument_strings.insert(argument_strings.end(), options.args.begin(), options.args.end());
  // The pointers are taken once the list is complete, since adding a string later could move the
  // others.
  std::vector<char*> argv = pointers_to(argument_strings);
  std::vector<std::string> environment_strings = child_environment(options.env);
  std::vector<char*> envp = pointers_to(environment_strings);
  std::string directory = options.directory.string();

  int stdin_fd = -1;
  // A file takes precedence if both a file and a pipe are asked for. With neither, standard input
  // is the pty.
  if (options.stdin_file) {
    stdin_fd = ::open(options.stdin_file->c_str(), O_RDONLY | O_CLOEXEC);
    if (stdin_fd < 0) throw_errno("cannot open " + options.stdin_file->string());
  } else if (options.stdin_pipe) {
    int ends[2];
    // Close-on-exec matters for the writing end: a program that inherited it would hold its own
    // standard input open and never see the end of file.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw_errno("cannot make a pipe");
    stdin_fd = ends[0];
    stdin_writer = ends[1];
  }

  winsize size{};
  // The size is given when the pty is made, so the program's first question about it already gets
  // the right answer.
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    // Local descriptors are closed here before throwing; master and stdin_writer are members, and
    // the constructor's handler closes those.
    close_fd(stdin_fd);
    throw_errno("cannot open a pseudo-terminal");
  }
  // A UTF-8 terminal, as a user's would be.
  termios modes{};
  ::tcgetattr(slave, &modes);
  // Set before initial_modes is read back below, so that the record matches what the program finds
  // at its start.
  modes.c_iflag |= IUTF8;
  ::tcsetattr(slave, TCSANOW, &modes);
  ::tcgetattr(slave, &initial_modes);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);

  pid = ::fork();
  if (pid < 0) {
    close_fd(slave);
    close_fd(stdin_fd);
    throw_errno("cannot fork");
  }
  if (pid == 0) {
    ::close(master);
    if (stdin_writer >= 0) ::close(stdin_writer);
    become_program(slave, stdin_fd, directory.c_str(), argv.data(), envp.data());
  }
  // The child must be left as the holder of the slave side. If the test kept a copy, reading the
  // master would never report that the program has gone, and hung_up would stay false.
  close_fd(slave);
  // For a pipe, keeping the reading end here would let send_stdin fill the pipe and block after
  // the program has ended, instead of failing.
  close_fd(stdin_fd);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // A descriptor that becomes readable when the child ends lets the waits
  // sleep in poll instead of checking in a loop.
  pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Empties the pty without waiting. Each chunk is recorded in output and then run through the
// emulator, which calls the callbacks from inside vterm_input_write.
void Terminal::Impl::read_available() {
  if (hung_up) return;
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t got = ::read(master, buffer.data(), buffer.size());
    if (got > 0) {
      std::size_t length = static_cast<std::size_t>(got);
      output.append(buffer.data(), length);
      // Marks what on_output receives during this call as an answer to the program, as opposed to
      // a key from the test. Only marked bytes can be held back.
      feeding_output = true;
      vterm_input_write(vt, buffer.data(), length);
      feeding_output = false;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    // EIO (or end of file): the program's side of the pty is closed for
    // good, and everything it wrote has been read.
    hung_up = true;
    return;
  }
}

void Terminal::Impl::reap() {
  if (exit_status || pid <= 0) return;
  int status = 0;
  // WNOHANG returns 0 while the child still runs. Stopped children are not reported here, which
  // leaves a stop for wait_for_stop to find.
  pid_t done = ::waitpid(pid, &status, WNOHANG);
  if (done != pid) return;
  if (WIFEXITED(status)) {
    exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // The numbering shells use: a program killed by signal 9 gives 137, so a crash can be told
    // from an ordinary small exit status.
    exit_status = 128 + WTERMSIG(status);
  } else {
    exit_status = 255;
  }
  close_fd(pidfd);
}

// Sleeps until the program writes, closes the pty or ends, or the time is up. It reads nothing
// itself, so callers must pump afterwards to see what happened.
void Terminal::Impl::wait_for_activity(Duration left) {
  std::array<pollfd, 2> watched{};
  nfds_t count = 0;
  // A pty that has hung up stays ready for good, so polling it again would turn the wait into a
  // busy loop.
  if (!hung_up) watched[count++] = pollfd{master, POLLIN, 0};
  if (!exit_status && pidfd >= 0) watched[count++] = pollfd{pidfd, POLLIN, 0};
  if (count == 0 && nothing_more_can_come()) return;
  // Without a pidfd, a program that has closed the pty but not yet ended
  // is looked at again shortly.
  int timeout = poll_timeout(left);
  // No descriptor reports the end of the program in these cases, so a wait of 20 ms is cut to 5 ms
  // and the caller's next pump looks with waitpid.
  if (count == 0 || (!exit_status && pidfd < 0)) timeout = std::min(timeout, 5);
  ::poll(watched.data(), count, timeout);
}

// Columns and rows count from 1, as in cursor escape sequences, while libvterm counts from 0 and
// wants the row first. A position outside the screen gives a default Cell and no error.
Cell Terminal::Impl::cell(int column, int row) const {
  Cell result;
  if (column < 1 || column > columns || row < 1 || row > rows) return result;
  VTermScreenCell raw{};
  VTermPos position{row - 1, column - 1};
  if (vterm_screen_get_cell(screen, position, &raw) == 0) return result;
  // A cell never written to, or erased, holds no character; as a space it compares equal to text
  // that the program padded with blanks.
  if (raw.chars[0] == 0) {
    result.text = " ";
  } else if (raw.chars[0] > 0x10FFFF) {
    result.text = "";  // right half of a wide glyph
  } else {
    result.text.clear();
    // A cell can hold a base character followed by combining marks. A zero ends the list early,
    // and a full list has none.
    for (std::uint32_t code_point : raw.chars) {
      if (code_point == 0) break;
      result.text += utf8(code_point);
    }
  }
  VTermColor fg = raw.fg;
  VTermColor bg = raw.bg;
  // The defaults are no palette entries, so they get the numbers light gray on black plus a flag
  // that tells them from the same colours set on purpose.
  result.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&fg);
  result.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&bg);
  result.fg = result.fg_default ? dos::light_gray : dos_colour(state, fg);
  result.bg = result.bg_default ? dos::black : dos_colour(state, bg);
  result.fg_rgb = rgb_of(state, fg);
  result.bg_rgb = rgb_of(state, bg);
  result.bold = raw.attrs.bold != 0;
  result.underline = raw.attrs.underline != 0;
  result.blink = raw.attrs.blink != 0;
  result.reverse = raw.attrs.reverse != 0;
  // libvterm reports the colours as set and reverse as a separate attribute. Swapping gives what
  // the eye sees: default colours in reverse become black on light gray, both still flagged as
  // default.
  if (result.reverse) {
    std::swap(result.fg, result.bg);
    std::swap(result.fg_default, result.bg_default);
    std::swap(result.fg_rgb, result.bg_rgb);
  }
  return result;
}

std::string Terminal::Impl::describe() const {
  std::ostringstream out;
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  out << "screen " << columns << "x" << rows << ", cursor at (" << cursor.col + 1 << ", "
      << cursor.row + 1 << ")" << (cursor_visible ? "" : " hidden")
      << (exit_status ? ", program ended with status " + std::to_string(*exit_status)
                      : std::string(", program running"))
      << "\n";
  return out.str();
}

int Terminal::Impl::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<Impl*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altscreen = value->boolean != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode = value->number;
  // libvterm keeps a property's new value only when the callback returns non-zero.
  return 1;
}

// "4;15;?": which colour is number 15 of the palette. Answered, where the
// test says so, as xterm answers, in order with the emulator's other answers.
int Terminal::Impl::on_osc(const char* command, std::size_t length, void* user) {
  auto* self = static_cast<Impl*>(user);
  std::string_view text(command, length);
  // Setting a colour also starts with "4;", but only a question ends in ";?". Returning 0 leaves
  // the sequence unhandled.
  if (!text.starts_with("4;") || !text.ends_with(";?")) return 0;
  ++self->palette_questions;
  // The prefix takes 2 characters and the ending 2: for "4;15;?", 6 in length, this is the 2
  // characters from position 2, "15".
  std::string_view number = text.substr(2, text.size() - 4);
  // Stays -1 when no number can be read, and the question is then counted but not answered.
  int colour = -1;
  std::from_chars(number.data(), number.data() + number.size(), colour);
  if (!self->tells_palette || colour < 0 || colour > 15) return 1;
  // Every palette entry is reported as the same white, whatever number was asked for. The number
  // is sent back as the program wrote it.
  std::string answer = "\033]4;" + std::string(number) + ";rgb:ffff/ffff/ffff\033\\";
  on_output(answer.data(), answer.size(), user);
  return 1;
}

int Terminal::Impl::on_bell(void* user) {
  ++static_cast<Impl*>(user)->bells;
  return 1;
}

// The emulator's answers to the program's queries (cursor position, device
// attributes) and the keys it encodes go back to the program.
void Terminal::Impl::on_output(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<Impl*>(user);
  // The order of the cases matters. A capture takes everything, so that the probes in modes_sane
  // do not type into the program; holding applies to answers only, so keys sent meanwhile still go
  // out at once.
  if (self->captured != nullptr) {
    self->captured->append(bytes, length);
  } else if (self->answers_held && self->feeding_output) {
    self->held_answers.append(bytes, length);
  } else {
    write_all(self->master, std::string_view(bytes, length));
  }
}

// ---------------------------------------------------------------------------
// Terminal
// ---------------------------------------------------------------------------

Terminal::Terminal(const fs::path& program, Options options)
    : impl_(std::make_unique<Impl>(program, options)) {}

// These are defined here because Impl is a complete type only in this file, which destroying a
// unique_ptr to it needs. A moved-from Terminal has no Impl and may only be destroyed or assigned
// to; assigning over a live one kills its program.
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

int Terminal::columns() const { return impl_->columns; }
int Terminal::rows() const { return impl_->rows; }
// Shows the screen as the last pump or feed left it, without reading the pty first. The other
// functions that read the screen work the same way.
Cell Terminal::cell(int column, int row) const { return impl_->cell(column, row); }

std::string Terminal::row_text(int row) const { return text_at(1, row, impl_->columns); }

// The length counts cells and not bytes. It does not continue on the next row: offsets beyond the
// right edge add the text of a default Cell.
std::string Terminal::text_at(int column, int row, int length) const {
  std::string text;
  for (int offset = 0; offset < length; ++offset) text += cell(column + offset, row).text;
  return text;
}

std::optional<std::pair<int, int>> Terminal::find_text(std::string_view text) const {
  for (int row = 1; row <= rows(); ++row) {
    std::string line;
    // find gives a byte offset, but glyphs differ in length, so each byte remembers its column.
    // With a two-byte glyph in column 1 and "x" in column 2 the list is 1, 1, 2, and "x" at byte 2
    // gives column 2.
    std::vector<int> column_of_byte;
    for (int column = 1; column <= columns(); ++column) {
      std::string glyph = cell(column, row).text;
      column_of_byte.insert(column_of_byte.end(), glyph.size(), column);
      line += glyph;
    }
    std::size_t found = line.find(text);
    // Rows are searched one at a time from the top, so text that wraps onto a second row is not
    // found.
    if (found != std::string::npos) return std::pair{column_of_byte[found], row};
  }
  return std::nullopt;
}

int Terminal::cursor_column() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(impl_->state, &cursor);
  return cursor.col + 1;
}

int Terminal::cursor_row() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(impl_->state, &cursor);
  return cursor.row + 1;
}

bool Terminal::cursor_visible() const { return impl_->cursor_visible; }
bool Terminal::alternate_screen() const { return impl_->altscreen; }
int Terminal::bells() const { return impl_->bells; }
int Terminal::palette_questions() const { return impl_->palette_questions; }

std::string Terminal::dump() const {
  std::ostringstream out;
  out << impl_->describe();
  out << "    ";
  for (int column = 1; column <= columns(); ++column) {
    // The ruler shows the tens digit in each tenth column: column 80 gives 8, and column 120 gives
    // 12 % 10 = 2. The four spaces before it match the width of the row numbers below.
    out << (column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : '.');
  }
  out << "\n";
  for (int row = 1; row <= rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d |", row);
    out << number << row_text(row) << "|\n";
  }
  return out.str();
}

std::string Terminal::colour_dump() const {
  std::ostringstream out;
  out << "colours as fg/bg hex digits ('.' the terminal's default):\n";
  for (int row = 1; row <= rows(); ++row) {
    std::string foregrounds;
    std::string backgrounds;
    for (int column = 1; column <= columns(); ++column) {
      // Colours come from cell, so reverse video appears here already swapped.
      Cell shown = cell(column, row);
      foregrounds += hex_digit(shown.fg, shown.fg_default);
      backgrounds += hex_digit(shown.bg, shown.bg_default);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%2d ", row);
    out << number << foregrounds << " " << backgrounds << "\n";
  }
  return out.str();
}

// Goes straight to the pty as typed input, past the emulator, so hold_answers has no effect on it.
void Terminal::send(std::string_view bytes) { write_all(impl_->master, bytes); }

void Terminal::send_key(Key key, unsigned modifiers) {
  // The emulator chooses the bytes by the modes the program has set, for example application
  // cursor keys, and it knows only modes that have been pumped in. The mask keeps the shift, alt
  // and ctrl bits.
  vterm_keyboard_key(impl_->vt, vterm_key(key), static_cast<VTermModifier>(modifiers & 7u));
}

void Terminal::send_alt(char letter) {
  // A plain char can be negative; without the cast it would widen to a huge code point. Alt
  // reaches the program as an escape byte before the letter.
  vterm_keyboard_unichar(impl_->vt, static_cast<unsigned char>(letter), VTERM_MOD_ALT);
}

void Terminal::send_stdin(std::string_view bytes) {
  // Also thrown after close_stdin, which leaves the same -1.
  if (impl_->stdin_writer < 0) throw std::logic_error("send_stdin needs Options::stdin_pipe");
  write_all(impl_->stdin_writer, bytes);
}

// The program reads what is still in the pipe and then sees the end of file.
void Terminal::close_stdin() { close_fd(impl_->stdin_writer); }

void Terminal::resize(int new_columns, int new_rows) {
  // The emulator first, so that what the program draws after SIGWINCH is
  // read at the new size.
  pump();
  // The fields and the emulator's size must change together, as cell checks positions against the
  // fields before it asks the emulator.
  impl_->columns = new_columns;
  impl_->rows = new_rows;
  vterm_set_size(impl_->vt, new_rows, new_columns);
  // The kernel sends SIGWINCH to the foreground process group when the size differs, so asking for
  // the present size gives the program no signal.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(new_rows);
  size.ws_col = static_cast<unsigned short>(new_columns);
  ::ioctl(impl_->master, TIOCSWINSZ, &size);
}

void Terminal::send_signal(int signal_number) {
  // Only the program itself gets the signal, not its group. The check on pid matters because kill
  // gives zero and negative numbers a wider meaning.
  if (impl_->pid > 0 && !impl_->exit_status) ::kill(impl_->pid, signal_number);
}

void Terminal::hold_answers() { impl_->answers_held = true; }

void Terminal::release_answers() {
  impl_->answers_held = false;
  // The held answers arrive after any keys sent in the meantime, which lets a test show the
  // program a key before the reply it waits for.
  write_all(impl_->master, impl_->held_answers);
  impl_->held_answers.clear();
}

// Draws as if the program had written the bytes, but they do not enter output or bytes_received.
// Any answer they cause is not held back, since feeding_output is not set.
void Terminal::feed(std::string_view bytes) { vterm_input_write(impl_->vt, bytes.data(), bytes.size()); }

::testing::AssertionResult Terminal::wait_for_stop(Duration timeout) {
  auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    pump();
    // Must start as zero: waitid also succeeds when WNOHANG finds nothing to report, and si_pid
    // then tells the two cases apart.
    siginfo_t info{};
    // WNOWAIT: the stop stays to be seen, and the end to be reaped later.
    if (impl_->pid > 0 && !impl_->exit_status &&
        ::waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == impl_->pid) {
      return ::testing::AssertionSuccess();
    }
    if (impl_->exit_status || SteadyClock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program did not stop\n" << dump();
    }
    // A stop does not make the pidfd readable, so the wait is kept to 10 ms at most and the state
    // is asked for again.
    impl_->wait_for_activity(std::min<Duration>(Duration(10), timeout));
  }
}

void Terminal::hang_up() {
  // Collects what has been written so far, which could no longer be read once the master is
  // closed. Closing it hangs up the terminal for the program, as when a user closes the window.
  pump();
  close_fd(impl_->master);
  // Set by hand so that read_available and wait_for_activity keep away from the closed descriptor.
  // From here on the waits depend on the program ending.
  impl_->hung_up = true;
}

::testing::AssertionResult Terminal::wait_for(const std::function<bool()>& condition,
                                              std::string_view what, Duration timeout) {
  auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    pump();
    // Tested before the two ways of giving up, so a program that draws the expected text and ends
    // at once still counts, and so does a condition that comes true just at the deadline.
    if (condition()) return ::testing::AssertionSuccess();
    if (impl_->nothing_more_can_come()) {
      return ::testing::AssertionFailure()
             << "the program ended before " << what << "\n" << dump();
    }
    // Rounded up, because rounding 0.4 ms down to 0 would give up before the deadline.
    auto left = std::chrono::ceil<Duration>(deadline - SteadyClock::now());
    if (left <= Duration::zero()) {
      return ::testing::AssertionFailure() << "gave up after " << timeout.count()
                                           << " ms waiting for " << what << "\n" << dump();
    }
    // A condition may hold without any output (a file the program made):
    // it is looked at again now and then.
    impl_->wait_for_activity(std::min(left, Duration(20)));
  }
}

::testing::AssertionResult Terminal::wait_for_text(int column, int row, std::string_view text,
                                                   Duration timeout) {
  // The length is in cells, as text_at wants it; the byte count would take in cells to the right
  // of a text with multi-byte glyphs and never match.
  int length = cells_of(text);
  std::ostringstream what;
  what << "\"" << text << "\" at (" << column << ", " << row << ")";
  return wait_for([&] { return text_at(column, row, length) == text; }, what.str(), timeout);
}

::testing::AssertionResult Terminal::wait_for_text_gone(int column, int row,
                                                        std::string_view text,
                                                        Duration timeout) {
  // Succeeds at once if the text is not there yet, so wait for it to appear first.
  int length = cells_of(text);
  std::ostringstream what;
  what << "\"" << text << "\" to leave (" << column << ", " << row << ")";
  return wait_for([&] { return text_at(column, row, length) != text; }, what.str(), timeout);
}

::testing::AssertionResult Terminal::wait_for_cursor(int column, int row, Duration timeout) {
  std::ostringstream what;
  what << "the cursor at (" << column << ", " << row << ")";
  return wait_for([&] { return cursor_column() == column && cursor_row() == row; }, what.str(),
                  timeout);
}

::testing::AssertionResult Terminal::wait_for_quiet(Duration quiet, Duration timeout) {
  auto deadline = SteadyClock::now() + timeout;
  std::size_t seen = bytes_received();
  // Silence is counted from the call, so a program that writes nothing at all passes after the
  // quiet time and not immediately.
  auto quiet_since = SteadyClock::now();
  for (;;) {
    pump();
    auto now = SteadyClock::now();
    if (bytes_received() != seen) {
      seen = bytes_received();
      quiet_since = now;
    }
    // Comes before the deadline check, so if both are reached in the same round the wait succeeds.
    // A program that has ended needs no further silence.
    if (now - quiet_since >= quiet || impl_->nothing_more_can_come()) {
      return ::testing::AssertionSuccess();
    }
    if (now >= deadline) {
      return ::testing::AssertionFailure()
             << "output did not stop for " << quiet.count() << " ms within " << timeout.count()
             << " ms\n" << dump();
    }
    // With 50 ms asked for and the last output seen 30 ms ago, this leaves 20 ms. New output ends
    // the sleep early and starts the count again.
    auto until_quiet = std::chrono::ceil<Duration>(quiet_since + quiet - now);
    auto left = std::chrono::ceil<Duration>(deadline - now);
    impl_->wait_for_activity(std::min(until_quiet, left));
  }
}

// Empty means the program was still running when the time ran out. If a grandchild keeps the pty
// open, the whole timeout passes before the status is returned.
std::optional<int> Terminal::wait_exit(Duration timeout) {
  // The result only matters through the status: a program that ended but
  // left a grandchild on the pty still reports its status.
  [[maybe_unused]] auto ended =
      wait_for([this] { return impl_->nothing_more_can_come(); }, "the program to end", timeout);
  return impl_->exit_status;
}

bool Terminal::running() {
  pump();
  return !impl_->exit_status.has_value();
}

// All of the program's output and its exit status come in through here. Between calls output waits
// in the pty, and a program that fills it blocks until the next pump.
void Terminal::pump() {
  impl_->read_available();
  impl_->reap();
  // A program can end just after the read above; read what it wrote last.
  if (impl_->exit_status) impl_->read_available();
}

std::size_t Terminal::bytes_received() const { return impl_->output.size(); }

std::string Terminal::output_since(std::size_t mark) const {
  // The mark is an earlier bytes_received. One beyond the end gives an empty string, where substr
  // would throw.
  if (mark >= impl_->output.size()) return {};
  return impl_->output.substr(mark);
}

// Asks the pty directly, so it shows the present modes without a pump. If the call fails, for
// example after hang_up, the result is all zeros.
termios Terminal::modes() const {
  termios now{};
  ::tcgetattr(impl_->master, &now);
  return now;
}

::testing::AssertionResult Terminal::modes_restored() const {
  termios now{};
  // Both sides of a pty share one set of modes, so the master still gives them after the program
  // has closed its side. After hang_up it fails.
  if (::tcgetattr(impl_->master, &now) != 0) {
    return ::testing::AssertionFailure() << "cannot read the terminal's modes: "
                                         << std::strerror(errno);
  }
  const termios& before = impl_->initial_modes;
  std::ostringstream wrong;
  for (const ModeFlag& flag : checked_flags) {
    bool was = (before.*flag.field & flag.bit) != 0;
    bool is = (now.*flag.field & flag.bit) != 0;
    // Differences are collected and not reported one at a time: a program that left echo off adds
    // " ECHO off (was on)".
    if (was != is) wrong << " " << flag.name << (is ? " on" : " off") << " (was "
                         << (was ? "on" : "off") << ")";
  }
  for (const ControlChar& control : checked_control_chars) {
    if (before.c_cc[control.index] != now.c_cc[control.index]) {
      wrong << " " << control.name << " is " << static_cast<int>(now.c_cc[control.index])
            << " (was " << static_cast<int>(before.c_cc[control.index]) << ")";
    }
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal modes not restored:" << wrong.str();
}

::testing::AssertionResult Terminal::modes_sane() {
  // The probes below draw over the emulated screen and are written for 80 columns and 25 rows, so
  // a test must look at the program's own screen before it calls this. The checks that only read
  // state come first, before anything is fed.
  pump();
  Impl& t = *impl_;
  std::vector<std::string> wrong;
  if (t.altscreen) wrong.push_back("on the alternate screen");
  if (!t.cursor_visible) wrong.push_back("cursor hidden");
  if (t.mouse_mode != VTERM_PROP_MOUSE_NONE) wrong.push_back("mouse reports on");
  // One union reused for each question; the attribute asked for decides which member is valid.
  VTermValue value{};
  vterm_state_get_penattr(t.state, VTERM_ATTR_BOLD, &value);
  if (value.boolean) wrong.push_back("bold on");
  vterm_state_get_penattr(t.state, VTERM_ATTR_REVERSE, &value);
  if (value.boolean) wrong.push_back("reverse video on");
  vterm_state_get_penattr(t.state, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) wrong.push_back("a foreground colour set");
  vterm_state_get_penattr(t.state, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) wrong.push_back("a background colour set");

  // Keys as the emulator would send them now.
  std::string sent;
  // While this is set, the bytes for the probe keys land in the local string and not in the
  // program.
  t.captured = &sent;
  vterm_keyboard_key(t.vt, VTERM_KEY_UP, VTERM_MOD_NONE);
  // In application mode the up key would be ESC O A instead of ESC [ A.
  if (sent != "\033[A") wrong.push_back("cursor keys in application mode");
  sent.clear();
  vterm_keyboard_key(t.vt, VTERM_KEY_KP_0, VTERM_MOD_NONE);
  if (sent != "0") wrong.push_back("keypad in application mode");
  sent.clear();
  // With bracketed paste off neither call sends anything, so any byte shows that the mode is on.
  vterm_keyboard_start_paste(t.vt);
  vterm_keyboard_end_paste(t.vt);
  if (!sent.empty()) wrong.push_back("bracketed paste on");
  sent.clear();
  vterm_state_focus_in(t.state);
  if (!sent.empty()) wrong.push_back("focus reports on");
  // Must be cleared before the function returns, as it points to a local string.
  t.captured = nullptr;

  // Text as a shell would write it.
  feed("\033[24;1HA\033[25;1HB\n");
  if (cell(1, 23).text != "A" || cell(1, 24).text != "B") wrong.push_back("a scroll region set");
  // Origin mode shows only inside a region of the probe's own, which goes again.
  feed("\033[5;20r\033[1;1H");
  if (cursor_column() != 1 || cursor_row() != 1) wrong.push_back("origin mode on");
  feed("\033[r\033[1;1H");
  // The 81st letter is one more than the row holds: it goes to column 1 of row 2 with autowrap,
  // and overwrites column 80 without it.
  feed(std::string(81, 'w'));
  if (cell(1, 2).text != "w") wrong.push_back("autowrap off");
  // In the line-drawing character set q is a horizontal line, so a set left switched on shows up
  // in this cell.
  feed("\033[3;1Hq");
  if (cell(1, 3).text != "q") wrong.push_back("ASCII shown as \"" + cell(1, 3).text + "\"");
  // A single shift shows one character of G2, or of G3.
  feed("\033[3;1H\033Nq\033Oq");
  if (cell(1, 3).text != "q" || cell(2, 3).text != "q") wrong.push_back("G2 or G3 not ASCII");
  // Text written over a line goes over it, not in front of it.
  feed("\033[4;1Hab\033[4;1Hc");
  if (cell(2, 4).text != "b") wrong.push_back("insert mode on");
  if (wrong.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the terminal is not left sane:";
  for (const std::string& problem : wrong) failure << " " << problem << ";";
  // The dump is made after the probes, so it shows their letters along with what is left of the
  // program's screen.
  return failure << "\n" << dump();
}

// ---------------------------------------------------------------------------
// GameDirectory
// ---------------------------------------------------------------------------

GameDirectory::GameDirectory() {
  // mkdtemp needs the six X at the end and writes the chosen name over them, so the string must be
  // writable and is the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "zk-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw_errno("cannot make a temporary directory");
  path_ = pattern;
}

GameDirectory::~GameDirectory() {
  // The overloads that take an error code do not throw on file system errors, which a destructor
  // must not let out.
  std::error_code ignored;
  // Files a test made unwritable must not stop the clean-up.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void GameDirectory::write(const fs::path& name, std::string_view content) const {
  // Replaces an existing file and writes the bytes unchanged. A parent directory in the name must
  // already exist; make_directory creates it.
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open also ends here, because the stream keeps its error state through the write.
  if (!file) throw std::runtime_error("cannot write " + (path_ / name).string());
}

void GameDirectory::write_executable(const fs::path& name, std::string_view content) const {
  write(name, content);
  // Replaces the permissions with 0755, whatever the umask gave the new file.
  fs::permissions(path_ / name,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
}

void GameDirectory::make_directory(const fs::path& name) const {
  fs::create_directories(path_ / name);
}

std::optional<std::string> GameDirectory::read(const fs::path& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  // Tells a file that cannot be opened, which gives no value, from an empty one, which gives an
  // empty string.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool GameDirectory::exists(const fs::path& name) const {
  std::error_code ignored;
  // Looks at the name itself and does not follow a link, so a symbolic link with a missing target
  // counts as existing.
  return fs::exists(fs::symlink_status(path_ / name, ignored));
}

std::vector<std::string> GameDirectory::names() const {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(path_)) {
    result.push_back(entry.path().filename().string());
  }
  // The directory is listed in no defined order, so sorting lets a test compare with a fixed list.
  // Subdirectories appear by name, without their contents.
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace zk::e2e
