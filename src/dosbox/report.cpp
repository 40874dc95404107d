/*
 * Builds the request as one string of fixed size and reads the report back, both by byte offsets.
 * Decoding checks the mark and the outcome first, then takes the screen only when its mode is
 * text, its shape fits ProgramScreen and all its bytes are there. The helpers that read the header
 * check no bounds themselves and rely on decode_report having done so. spawn_result then reduces
 * the decoded report to a single number.
 */
#include "dosbox/report.h"

#include <algorithm>

#include "dosbox/link_frames.h"
#include "process/ending.h"

namespace zk::dosbox {

namespace {

constexpr std::uint8_t carriage_return = 0x0D;

// Where the request's fields start.
enum RequestOffset : std::size_t {
  tail_at = 0,
  path_at = 128,
  token_at = 256,
  flags_at = 288,
  port_at = 289,
  interrupt_at = 291,
  request_cursor_at = 292,
  request_screen_at = 352,
};
constexpr std::uint8_t screen_into_video_memory = 0x01;
constexpr int com1_port = 0x3F8;
constexpr int com1_interrupt = 4;
// 352 + 80 * 25 * 2 = 4352: the screen ends on the request's last byte, and a layout that no
// longer adds up stops the build.
static_assert(request_screen_at + screen_columns * screen_rows * 2 == request_size);

// The report as ZKSTART.COM writes it.
constexpr std::string_view report_mark = "ZKR2";
constexpr std::size_t header_size = 32;

// Offsets of the report header.
enum HeaderOffset : std::size_t {
  outcome_at = 4,
  ending_kind_at = 5,
  exit_code_at = 6,
  dos_error_at = 7,
  video_mode_at = 9,
  columns_at = 10,
  page_at = 11,
  rows_at = 12,
  cursor_column_at = 13,
  cursor_row_at = 14,
  cursor_start_at = 15,
  cursor_end_at = 16,
  blink_at = 17,
};

int byte_at(std::string_view bytes, std::size_t offset) {
  // The cast comes first because char may be signed: a byte of 80h would otherwise read as -128.
  return static_cast<std::uint8_t>(bytes[offset]);
}

void put_byte(std::string& bytes, std::size_t offset, int value) {
  // Values outside a byte stick to its ends instead of wrapping: -1 becomes 0 and 300 becomes 255,
  // not 44.
  bytes[offset] = static_cast<char>(static_cast<std::uint8_t>(std::clamp(value, 0, 0xFF)));
}

void put_start_screen(std::string& request, const ProgramScreen& screen) {
  request[flags_at] = static_cast<char>(screen_into_video_memory);
  put_byte(request, request_cursor_at, screen.cursor_column);
  put_byte(request, request_cursor_at + 1, screen.cursor_row);
  put_byte(request, request_cursor_at + 2, screen.cursor_start);
  put_byte(request, request_cursor_at + 3, screen.cursor_end);
  // The first 80x25 cells of the screen; blanks where it has none.
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      std::uint8_t glyph = ' ';
      std::uint8_t attribute = 0x07;
      // The column is held against the screen's own width, or a 40-column screen would run on into
      // its next row. The + 1 makes sure the attribute byte is inside too.
      if (column < screen.columns && row < screen.rows &&
          static_cast<std::size_t>((row * screen.columns + column) * 2 + 1) < screen.cells.size()) {
        auto from = static_cast<std::size_t>((row * screen.columns + column) * 2);
        glyph = screen.cells[from];
        attribute = screen.cells[from + 1];
      }
      // The two strides differ: for 40 columns, row 1 column 0 is read at 80 and written at 352 +
      // 160 = 512.
      std::size_t to = request_screen_at + static_cast<std::size_t>((row * screen_columns + column) * 2);
      request[to] = static_cast<char>(glyph);
      request[to + 1] = static_cast<char>(attribute);
    }
  }
}

// The BIOS of a CGA or MDA keeps no row count (it reads 0): their text
// screens have 25 rows.
int rows_in(std::string_view bytes) {
  int rows_less_one = byte_at(bytes, rows_at);
  // The byte holds one less than the rows: 24 gives 25, 49 gives 50.
  return rows_less_one == 0 ? screen_rows : rows_less_one + 1;
}

// Whether the report's screen is one a PC's text modes have: at most 80x50.
bool screen_fits(std::string_view bytes) {
  int columns = byte_at(bytes, columns_at);
  // These limits keep the copy in screen_of within `cells`: at most 80 * 50 * 2 = 8000 bytes, its
  // whole size.
  return columns >= 1 && columns <= screen_columns && rows_in(bytes) <= program_screen_rows;
}

// The screen's bytes after the header: as many as its shape has.
std::size_t screen_bytes(std::string_view bytes) {
  return static_cast<std::size_t>(byte_at(bytes, columns_at) * rows_in(bytes) * 2);
}

ProgramScreen screen_of(std::string_view bytes) {
  ProgramScreen screen;
  screen.video_mode = byte_at(bytes, video_mode_at);
  screen.columns = byte_at(bytes, columns_at);
  screen.rows = rows_in(bytes);
  screen.page = byte_at(bytes, page_at);
  screen.cursor_column = byte_at(bytes, cursor_column_at);
  screen.cursor_row = byte_at(bytes, cursor_row_at);
  screen.cursor_start = byte_at(bytes, cursor_start_at);
  screen.cursor_end = byte_at(bytes, cursor_end_at);
  screen.blink = byte_at(bytes, blink_at) != 0;
  // copy_n checks neither end, so screen_fits and the length check in decode_report must both have
  // passed.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(header_size), screen_bytes(bytes), screen.cells.begin());
  return screen;
}

}  // namespace

std::string encode_request(std::string_view dos_path, std::string_view tail, std::string_view link_token,
                           const std::optional<ProgramScreen>& start_screen) {
  // The cuts come before any length is used, so that each field stays within its own part of the
  // request.
  tail = tail.substr(0, dos_tail_limit);
  dos_path = dos_path.substr(0, dos_path_limit);
  link_token = link_token.substr(0, link_token_length);
  // The zero fill does real work: it ends the path, stands for a missing token and leaves the
  // flags clear.
  std::string request(request_size, '\0');
  request[tail_at] = static_cast<char>(tail.size());
  std::copy(tail.begin(), tail.end(), request.begin() + 1);
  request[1 + tail.size()] = static_cast<char>(carriage_return);
  std::copy(dos_path.begin(), dos_path.end(), request.begin() + path_at);
  std::copy(link_token.begin(), link_token.end(), request.begin() + token_at);
  // Low byte first, as the PC keeps a word: 3F8h becomes F8h, 03h.
  put_byte(request, port_at, com1_port & 0xFF);
  put_byte(request, port_at + 1, com1_port >> 8);
  put_byte(request, interrupt_at, com1_interrupt);
  if (start_screen) put_start_screen(request, *start_screen);
  return request;
}

std::optional<DosReport> decode_report(std::string_view bytes) {
  // The size is tested first; from here on every header offset can be read.
  if (bytes.size() < header_size || bytes.substr(0, report_mark.size()) != report_mark) return std::nullopt;
  int outcome = byte_at(bytes, outcome_at);
  // Only the upper end needs a test, as a byte is never negative; no_memory must stay the highest
  // outcome.
  if (outcome > static_cast<int>(DosOutcome::no_memory)) return std::nullopt;
  DosReport report;
  report.outcome = static_cast<DosOutcome>(outcome);
  report.ending_kind = byte_at(bytes, ending_kind_at);
  report.exit_code = byte_at(bytes, exit_code_at);
  report.dos_error = byte_at(bytes, dos_error_at) | byte_at(bytes, dos_error_at + 1) << 8;
  // A graphics mode or a shape too large is no error: the report stands, just without a screen.
  if (report.outcome == DosOutcome::ran && is_text_mode(byte_at(bytes, video_mode_at)) && screen_fits(bytes)) {
    // A text mode promises the screen after the header; without it the
    // report was cut short.
    if (bytes.size() < header_size + screen_bytes(bytes)) return std::nullopt;
    report.screen = screen_of(bytes);
  }
  return report;
}

int spawn_result(const std::optional<DosReport>& report) {
  // A missing report and a program that never ran both give -1; callers cannot tell them apart
  // here.
  if (!report || report->outcome != DosOutcome::ran) return -1;
  return spawn_value(report->ending_kind, report->exit_code);
}

}  // namespace zk::dosbox
