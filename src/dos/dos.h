#pragma once
// The services of DOS the program uses, on Linux: line input, scanning,
// text files, the directory search, the current directory, waits, starting
// another program, and the end of the program.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// ---- Line input -----------------------------------------------------------

// The most DOS takes on one line; callers keep their own, smaller room.
inline constexpr std::size_t dos_line_limit = 126;

// Reads one line: on a terminal through a line editor on the screen model
// (echo at the cursor, Backspace, Esc, Enter, Ctrl-Z, Ctrl-C), from
// redirected input as it stands. No line end is kept. nullopt once input has
// ended (Ctrl-Z was typed, or redirected input ran out): from then on every
// call returns nullopt at once. A line is only what Enter (in redirected
// input a line feed) ends: text that the end of input cuts short stays on
// the screen, ended there as by Enter, and the call returns nullopt, so a
// half-typed answer is never taken for a given one. Ctrl-C ends the program
// (exit status 130).
std::optional<std::string> gets();

// ---- Scanning -------------------------------------------------------------

// sscanf(text, "%s", word): skips white space (blank, tab, CR, LF, VT, FF)
// and copies the next word. 1, or -1 with `word` unchanged when the text is
// blank.
int sscanf(std::string_view text, std::string_view format, std::string& word);

// sscanf(text, "%i", number): skips white space; optional sign; "0x"/"0X"
// hexadecimal, a leading "0" octal, else decimal; ends at the first
// character that is not a digit of its base. 1, 0 (no number there) or -1
// (blank), `number` unchanged unless 1. Unlike DOS the number is not cut to
// 16 bits: it is the value as typed, held at the limits of long long when it
// is larger still, so 65536 never reads as 0.
int sscanf(std::string_view text, std::string_view format, long long& number);

// The same for texts held as C strings. Without these a call with a literal
// and a std::string target would be ambiguous with the C library's sscanf,
// which argument-dependent lookup brings in.
inline int sscanf(const char* text, const char* format, std::string& word) {
  return sscanf(std::string_view(text), std::string_view(format), word);
}
inline int sscanf(const char* text, const char* format, long long& number) {
  return sscanf(std::string_view(text), std::string_view(format), number);
}

// toupper: only "a" to "z" become capitals.
char toupper(char character);

// ---- File names -----------------------------------------------------------

// DOS names are case-insensitive: the name of the entry in the current
// directory that matches `dos_name` in any case, or the name in lower case
// when none does (the name a new file gets).
std::string resolve_dos_name(std::string_view dos_name);

// ---- Text files -----------------------------------------------------------

// A file opened for reading in text mode. Only ordinary files open (a
// directory, pipe or device does not, so nothing can hang on one). The
// handle is never inherited by a started program.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool is_open() const { return descriptor_ >= 0; }
  explicit operator bool() const { return is_open(); }

 private:
  friend TextFile fopen(std::string_view dos_name, std::string_view mode);
  friend std::string fread(TextFile& file, std::size_t max_chars);
  friend void fclose(TextFile& file);
  int descriptor_ = -1;
};

// fopen(name, "r"): the only mode the program reads with. A closed file on
// failure.
TextFile fopen(std::string_view dos_name, std::string_view mode);
// Reads up to `max_chars` characters from where the file stands, in text
// mode: carriage returns are dropped and a Ctrl-Z byte ends the text.
std::string fread(TextFile& file, std::size_t max_chars);
void fclose(TextFile& file);

// Whether `dos_name` in the current directory could be written, found out
// without changing anything on disk (the kernel's permission check, no
// probe file): an existing ordinary file the program may write, or, for a
// missing one, a directory that lets a file be created. A symbolic link
// counts as the file it points at, also when that does not exist yet.
bool can_write_file(std::string_view dos_name);

// Replaces `dos_name` whole with `bytes`; a symbolic link stays a link and
// the file it points at is written (made, when it does not exist yet). The
// file stays what it was: owner, group, permissions, access lists, extended
// attributes and hard links. Where a new file can keep all of that (the
// directory takes one, this user may give it the old owner and group, the
// file has one name and no extended attributes), the bytes go to a new file
// beside it, are flushed to disk and renamed over the old one, so that an
// interruption at any moment leaves the old file or the new one. That new
// file has no name until the rename (on file systems without unnamed files,
// a hidden one that a killed save leaves and the next save removes). Otherwise the file itself is rewritten so that at every moment
// it reads as the old text or the new one, perhaps followed by blanks: it
// grows by blanks first where the new text is longer, takes the new text
// padded with blanks to its length in one write, and is cut to the new text
// last. The new text is first kept in a journal beside the file
// (".zkmenu.cfg.journal", where the directory takes one), so that a save
// broken off in the middle is finished by the next start
// (finish_broken_off_save): the file is then the old text or the new
// one byte for byte. Saves of one file take turns: each holds a lock on the file, and a
// second save waits for the first. False when the file may not be written,
// a step fails (the file then reads as before, or, when only the last cut
// failed, as the new text with blanks after it), or another save held the
// file far longer than a save takes.
bool replace_file(std::string_view dos_name, std::string_view bytes);

// Finishes a rewrite in place of `dos_name` that was broken off (the
// program killed) from its journal, once no other save is under way, and
// the journal goes. Found by its name alone: no directory is read, however
// many files it holds. The hidden files a broken-off save may leave beside
// the file (on a file system without unnamed files) go with the next save.
void finish_broken_off_save(std::string_view dos_name);

// ---- Directory search -----------------------------------------------------

#pragma pack(push, 1)
// DOS's 43-byte search record.
struct ffblk {
  char ff_reserved[21];      // the search's own state
  std::uint8_t ff_attrib;    // attribute byte of the file found
  std::uint16_t ff_ftime;    // time of the last write, packed DOS time
  std::uint16_t ff_fdate;    // date of the last write, packed DOS date
  std::int32_t ff_fsize;     // size in bytes
  char ff_name[13];          // 8.3 name with its dot, zero-ended
};
#pragma pack(pop)
static_assert(sizeof(ffblk) == 43);

// Searches the current directory for ordinary files matching `pattern` (in
// any case, "*.til"): regular files and links to them, not dot-files,
// directories, devices or pipes, and only names that are valid DOS 8.3
// names. Directory order. The name found is in upper case, as DOS keeps
// names; attribute, time, date and size stay zero (nothing reads them).
// 0 when a name was found into `block`, -1 when none is left. Attribute 0
// is the only one used. Pattern and name compare as DOS compares them, in
// their eight-plus-three form: a "*" fills the rest of its part, so "*"
// alone finds only names without an extension. One search runs at a time: a
// new findfirst ends the one before.
int findfirst(const char* pattern, ffblk* block, int attribute);
int findnext(ffblk* block);

// ---- Current directory ----------------------------------------------------

// The current directory as Linux gives it; nullopt when it cannot be told.
std::optional<std::string> getcwd();

// ---- Time -----------------------------------------------------------------

// Waits whole seconds (through the platform's clock); 0 returns at once.
void sleep(unsigned seconds);

// Waits for `descriptor` to become readable through the platform's clock
// (Clock::wait_for), which acts on signals and keys meanwhile; with a plain
// poll where no clock is installed. False when the time ran out first.
bool wait_readable(int descriptor, std::optional<int> timeout_ms);

// ---- Starting another program ---------------------------------------------

inline constexpr int P_WAIT = 0;

// spawnl(P_WAIT, program, {arg0, arg1, ...}): starts `program`, found in the
// current directory only (in any case; no PATH, no other extension), directly
// and never through a shell, and waits for its end. A DOS program (what DOS's
// loader runs: program_format.h) goes to the DOS runner (dos_runner.h) with
// DOS's command tail; the menu keeps the terminal meanwhile. A Linux program
// gets arg0 and then each further argument up to the end of the list or an
// empty one, and has the terminal in its normal mode with the menu's screen
// still showing; afterwards the menu takes the terminal back. Returns its
// exit code (low byte) and kind of ending (high byte: 0 a normal end, 1
// killed by a signal, whose number is then the low byte), or -1 when it is
// missing or cannot be started. A file that is there but is neither a
// program DOS can load nor an executable Linux one is said so on row 25
// (start_problem.h).
int spawnl(int mode, std::string_view program, std::initializer_list<std::string_view> args);

// After spawnl: the console's cursor goes on from where the program just
// run left its own, as on the PC, where both are the same. Asked of the
// terminal only here, where the menu writes next to what the program left.
void follow_program_cursor();

// ---- Ending ---------------------------------------------------------------

// Ends the program with `status`: the terminal is restored and the last
// screen stays readable.
[[noreturn]] void exit(int status);

// The one way the menu ends for a signal that ends it (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT, or the terminal hanging up), whatever it was doing: the
// terminal given back, status 128 + the signal's number.
[[noreturn]] void end_for_signal(int signal_number);

// Called once a started program has ended and everything made for it is
// cleaned up: when a signal that ends the menu came meanwhile, the menu ends
// now for it (end_for_signal).
void end_if_signalled();

}  // namespace zk
