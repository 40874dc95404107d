#pragma once
// What zkmenu and its DOS start program (ZKSTART.COM, run inside DOSBox)
// tell each other through files on the start program's drive: the request
// (which program, with which command tail) and the report (how it ended,
// and the text screen it left).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/program_screen.h"

namespace zk::dos_detail {

// The longest command tail DOS passes on.
inline constexpr std::size_t dos_tail_limit = 126;
// The longest DOS path of a program EXEC is given here (DOS's own limit is
// lower still).
inline constexpr std::size_t dos_path_limit = 127;
inline constexpr std::size_t request_size = 256;

// The request file's bytes: the tail as DOS keeps it at PSP 80h (length,
// bytes, carriage return) in the first 128 bytes, the program's DOS path
// with a zero byte after it in the next 128. A longer tail or path is cut
// at its limit.
std::string encode_request(std::string_view dos_path, std::string_view tail);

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
  std::optional<ProgramScreen> screen;  // only when it left a text mode
};

// The report file's bytes read back; nullopt when they are not a whole
// report (missing, cut short when DOSBox was ended, or not ours).
std::optional<DosReport> decode_report(std::string_view bytes);

// spawnl's value for the report: DOS's kind of ending in the high byte and
// the exit code in the low byte, or -1 when the program did not run.
int spawn_result(const std::optional<DosReport>& report);

}  // namespace zk::dos_detail
