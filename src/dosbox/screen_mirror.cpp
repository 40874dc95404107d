#include "dosbox/screen_mirror.h"

#include <algorithm>

namespace zk::dosbox {

namespace {

constexpr std::uint8_t blank_glyph = 0x20;
constexpr std::uint8_t blank_attribute = 0x07;

int byte_at(std::string_view bytes, std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); }

// A shape `cells` holds: 1 to 80 columns, 1 to 50 rows.
int held_columns(int columns) { return std::clamp(columns, 1, screen_columns); }
int held_rows(int rows) { return std::clamp(rows, 1, program_screen_rows); }

void blank(std::uint8_t* cell) {
  cell[0] = blank_glyph;
  cell[1] = blank_attribute;
}

// The cells kept where they stand, row and column, in a screen of another
// shape; new cells blank.
void reshape(ProgramScreen& screen, int columns, int rows) {
  if (columns == screen.columns && rows == screen.rows) return;
  std::array<std::uint8_t, sizeof screen.cells> cells;
  for (std::size_t i = 0; i < cells.size(); i += 2) blank(&cells[i]);
  for (int row = 0; row < std::min(rows, screen.rows); ++row) {
    for (int column = 0; column < std::min(columns, screen.columns); ++column) {
      auto from = static_cast<std::size_t>((row * screen.columns + column) * 2);
      auto to = static_cast<std::size_t>((row * columns + column) * 2);
      cells[to] = screen.cells[from];
      cells[to + 1] = screen.cells[from + 1];
    }
  }
  screen.cells = cells;
  screen.columns = columns;
  screen.rows = rows;
}

}  // namespace

ScreenMirror::ScreenMirror(const ProgramScreen& start) : screen_(start) {
  // Whatever shape it came in, the mirror's is one its cells hold.
  screen_.columns = held_columns(start.columns);
  screen_.rows = held_rows(start.rows);
}

bool ScreenMirror::in_graphics_mode() const { return !is_text_mode(screen_.video_mode); }

ScreenMirror::Step ScreenMirror::apply(const LinkFrame& frame) {
  std::string_view payload = frame.payload;
  switch (static_cast<LinkType>(frame.type)) {
    case LinkType::mode: apply_mode(payload); break;
    case LinkType::cursor: apply_cursor(payload); break;
    case LinkType::cells: apply_cells(payload); break;
    case LinkType::text: apply_text(payload); break;
    case LinkType::scroll: apply_scroll(payload); break;
    case LinkType::fill: apply_fill(payload); break;
    case LinkType::rows: apply_rows(payload); break;
    case LinkType::show: return Step::show;
    case LinkType::end:
      // An END cut short still ends the program. How it ended comes with
      // the report file.
      return Step::ended;
    default: break;  // zkmenu's own types, or none there is
  }
  return Step::nothing;
}

std::uint8_t* ScreenMirror::cell_at(int column, int row) {
  if (column < 0 || column >= screen_.columns || row < 0 || row >= screen_.rows) return nullptr;
  return &screen_.cells[static_cast<std::size_t>((row * screen_.columns + column) * 2)];
}

// Mode, columns, rows, active page, blink. A BIOS that keeps no row count
// has 25 rows. The cells stay: a change of mode alone (or of blinking)
// clears nothing, and the start program sends what it changed. A graphics
// mode keeps the text screen's shape, for when the program comes back.
void ScreenMirror::apply_mode(std::string_view payload) {
  if (payload.size() < 5) return;
  int mode = byte_at(payload, 0);
  int rows = byte_at(payload, 2);
  if (is_text_mode(mode)) reshape(screen_, held_columns(byte_at(payload, 1)), held_rows(rows == 0 ? screen_rows : rows));
  screen_.video_mode = mode;
  screen_.page = byte_at(payload, 3);
  screen_.blink = byte_at(payload, 4) != 0;
}

// As the BIOS has them, off the screen included: that is how programs
// hide the cursor.
void ScreenMirror::apply_cursor(std::string_view payload) {
  if (payload.size() < 4) return;
  screen_.cursor_column = byte_at(payload, 0);
  screen_.cursor_row = byte_at(payload, 1);
  screen_.cursor_start = byte_at(payload, 2);
  screen_.cursor_end = byte_at(payload, 3);
}

// A graphics mode has no cells to write: what the text screen held stays
// for when the program comes back to text.
void ScreenMirror::apply_cells(std::string_view payload) {
  if (payload.size() < 2 || in_graphics_mode()) return;
  int row = byte_at(payload, 0);
  int column = byte_at(payload, 1);
  for (std::size_t i = 2; i + 1 < payload.size(); i += 2, ++column) {
    std::uint8_t* cell = cell_at(column, row);
    if (cell == nullptr) return;
    cell[0] = static_cast<std::uint8_t>(payload[i]);
    cell[1] = static_cast<std::uint8_t>(payload[i + 1]);
  }
}

void ScreenMirror::apply_text(std::string_view payload) {
  if (payload.size() < 3 || in_graphics_mode()) return;
  int row = byte_at(payload, 0);
  int column = byte_at(payload, 1);
  auto attribute = static_cast<std::uint8_t>(payload[2]);
  for (std::size_t i = 3; i < payload.size(); ++i, ++column) {
    std::uint8_t* cell = cell_at(column, row);
    if (cell == nullptr) return;
    cell[0] = static_cast<std::uint8_t>(payload[i]);
    cell[1] = attribute;
  }
}

// Cells from (column, row) on, running on across rows to the end of the
// screen at most.
void ScreenMirror::apply_fill(std::string_view payload) {
  if (payload.size() < 6 || in_graphics_mode()) return;
  int row = byte_at(payload, 0);
  int column = byte_at(payload, 1);
  int count = byte_at(payload, 2) | byte_at(payload, 3) << 8;
  if (row >= screen_.rows || column >= screen_.columns) return;
  int first = row * screen_.columns + column;
  int last = std::min(first + count, screen_.columns * screen_.rows);
  for (int cell = first; cell < last; ++cell) {
    screen_.cells[static_cast<std::size_t>(cell * 2)] = static_cast<std::uint8_t>(payload[4]);
    screen_.cells[static_cast<std::size_t>(cell * 2 + 1)] = static_cast<std::uint8_t>(payload[5]);
  }
}

void ScreenMirror::apply_rows(std::string_view payload) {
  if (payload.size() < 1 || in_graphics_mode()) return;
  int row = byte_at(payload, 0);
  if (row >= screen_.rows) return;
  auto first = static_cast<std::size_t>(row * screen_.columns * 2);
  auto room = static_cast<std::size_t>(screen_.columns * screen_.rows * 2) - first;
  std::string_view cells = payload.substr(1);
  cells = cells.substr(0, std::min(room, cells.size() & ~std::size_t{1}));
  std::copy(cells.begin(), cells.end(), screen_.cells.begin() + static_cast<std::ptrdiff_t>(first));
}

void ScreenMirror::apply_scroll(std::string_view payload) {
  if (payload.size() < 1 || in_graphics_mode()) return;
  int lines = std::min(byte_at(payload, 0), screen_.rows);
  auto row_bytes = static_cast<std::ptrdiff_t>(screen_.columns * 2);
  auto begin = screen_.cells.begin();
  auto end = begin + row_bytes * screen_.rows;
  std::move(begin + row_bytes * lines, end, begin);
  for (auto cell = end - row_bytes * lines; cell != end; cell += 2) blank(&*cell);
}

}  // namespace zk::dosbox
