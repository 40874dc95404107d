#pragma once
// What zkmenu and its DOS start program (ZKSTART.COM, run inside DOSBox)
// tell each other through files on the start program's drive: the request
// (which program, with which command tail, the live link's token and the
// screen it starts on) and the report (how it ended, and the text screen
// it left).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/program_format.h"
#include "dosbox/program_screen.h"

namespace zk::dosbox {

// The longest DOS path of a program EXEC is given here (DOS's own limit is
// lower still).
inline constexpr std::size_t dos_path_limit = 127;
inline constexpr std::size_t request_size = 4352;

// The request file's bytes (start.asm reads the same layout):
//   0    the command tail as DOS keeps it at PSP 80h: length, bytes,
//        carriage return (128 bytes); a longer tail is cut at its limit
//   128  the program's DOS path, a zero byte after it (128 bytes); a longer
//        path is cut at its limit
//   256  the live link's token, its 32 characters; 32 zero bytes: no link
//        (a token of another length is cut, or padded with zero bytes)
//   288  flags: bit 0, the screen at 352 goes into video memory (mode 3)
//        and the cursor is set before the program starts
//   289  COM1's I/O base (3F8h, a word) and 291 its interrupt (4)
//   292  cursor column, 293 row (0-based), 294 start line, 295 end line
//   296  zero bytes up to 352
//   352  the 80x25 screen the program starts on: character and attribute
//        of each cell, row by row (4000 bytes)
// Without a link token or a start screen those fields are zero: the start
// program runs the program as it finds the PC.
std::string encode_request(std::string_view dos_path, std::string_view tail,
                           std::string_view link_token = {},
                           const std::optional<ProgramScreen>& start_screen = std::nullopt);

enum class DosOutcome {
  ran = 0,           // the program ran and ended
  not_started = 1,   // DOS could not start it (dos_error tells why)
  no_request = 2,    // the start program could not read its request
  no_memory = 3,     // the start program could not give memory back
};

struct DosReport {
  DosOutcome outcome = DosOutcome::not_started;
  int ending_kind = 0;  // DOS's kind of ending: 0 normal, 1 Ctrl-C, 2 critical error, 3 resident
  int exit_code = 0;
  int dos_error = 0;
  // Only when it left a text mode of at most 80x50.
  std::optional<ProgramScreen> screen;
};

// The report file's bytes read back; nullopt when they are not a whole
// report (missing, cut short when DOSBox was ended, or not ours). It is
// "ZKR2", a 32-byte header (start.asm describes it), then the program's
// text screen as its columns and rows make it.
std::optional<DosReport> decode_report(std::string_view bytes);

// spawnl's value for the report: DOS's kind of ending in the high byte and
// the exit code in the low byte, or -1 when the program did not run.
int spawn_result(const std::optional<DosReport>& report);

}  // namespace zk::dosbox
