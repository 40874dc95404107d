#include "dosbox/report.h"

#include <algorithm>

namespace zk::dos_detail {

namespace {

constexpr std::size_t tail_field_size = 128;
constexpr std::size_t header_size = 16;
constexpr std::string_view report_mark = "ZKR1";
constexpr std::size_t screen_bytes = screen_columns * screen_rows * 2;
constexpr std::uint8_t carriage_return = 0x0D;

// Offsets of the report header, as ZKSTART.COM writes it.
enum HeaderOffset : std::size_t {
  outcome_at = 4,
  ending_kind_at = 5,
  exit_code_at = 6,
  dos_error_at = 7,
  video_mode_at = 9,
  columns_at = 10,
  rows_at = 12,
  cursor_column_at = 13,
  cursor_row_at = 14,
};

int byte_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

bool is_text_mode(int mode) { return mode <= 3 || mode == 7; }

// The BIOS of a CGA or MDA keeps no row count (it reads 0): their text
// screens have 25 rows.
int rows_of(int rows_less_one) { return rows_less_one == 0 ? screen_rows : rows_less_one + 1; }

ProgramScreen screen_of(std::string_view bytes) {
  ProgramScreen screen;
  screen.video_mode = byte_at(bytes, video_mode_at);
  screen.columns = byte_at(bytes, columns_at);
  screen.rows = rows_of(byte_at(bytes, rows_at));
  screen.cursor_column = byte_at(bytes, cursor_column_at) + 1;
  screen.cursor_row = byte_at(bytes, cursor_row_at) + 1;
  std::copy_n(bytes.begin() + header_size, screen_bytes, screen.cells.begin());
  return screen;
}

}  // namespace

std::string encode_request(std::string_view dos_path, std::string_view tail) {
  tail = tail.substr(0, dos_tail_limit);
  dos_path = dos_path.substr(0, dos_path_limit);
  std::string request(request_size, '\0');
  request[0] = static_cast<char>(tail.size());
  std::copy(tail.begin(), tail.end(), request.begin() + 1);
  request[1 + tail.size()] = static_cast<char>(carriage_return);
  std::copy(dos_path.begin(), dos_path.end(), request.begin() + tail_field_size);
  return request;
}

std::optional<DosReport> decode_report(std::string_view bytes) {
  if (bytes.size() < header_size || bytes.substr(0, report_mark.size()) != report_mark) {
    return std::nullopt;
  }
  int outcome = byte_at(bytes, outcome_at);
  if (outcome > static_cast<int>(DosOutcome::no_memory)) return std::nullopt;
  DosReport report;
  report.outcome = static_cast<DosOutcome>(outcome);
  report.ending_kind = byte_at(bytes, ending_kind_at);
  report.exit_code = byte_at(bytes, exit_code_at);
  report.dos_error = byte_at(bytes, dos_error_at) | byte_at(bytes, dos_error_at + 1) << 8;
  bool has_screen = report.outcome == DosOutcome::ran &&
                    is_text_mode(byte_at(bytes, video_mode_at));
  if (has_screen) {
    // A text mode promises the screen after the header; without it the
    // report was cut short.
    if (bytes.size() < header_size + screen_bytes) return std::nullopt;
    report.screen = screen_of(bytes);
  }
  return report;
}

int spawn_result(const std::optional<DosReport>& report) {
  if (!report || report->outcome != DosOutcome::ran) return -1;
  return (report->ending_kind & 0xFF) << 8 | (report->exit_code & 0xFF);
}

}  // namespace zk::dos_detail
