#include "dosbox/program_screen.h"

#include <algorithm>

namespace zk::dosbox {

namespace {

constexpr int monochrome_mode = 7;
constexpr std::uint8_t high_bit = 0x80;      // blink, or a bright background
constexpr std::uint8_t intensity_bit = 0x08;
constexpr int cursor_hidden_bit = 0x20;
constexpr int cursor_line_mask = 0x1F;

// The part of the program's screen the model shows: its first `columns`
// columns of rows first_row .. first_row + 24, where it has them.
struct ShownPart {
  int columns = 0;    // at most 80
  int rows = 0;       // the program's rows `cells` holds
  int stride = 0;     // cells in one of the program's rows
  int first_row = 0;  // the program's row on the model's row 1
};

ShownPart shown_part(const ProgramScreen& screen) {
  ShownPart part;
  if (screen.columns <= 0) return part;
  part.stride = screen.columns;
  part.columns = std::min(screen.columns, screen_columns);
  int held = static_cast<int>(screen.cells.size() / 2) / part.stride;
  part.rows = std::clamp(screen.rows, 0, std::min(held, program_screen_rows));
  // Taller text: its bottom 25 rows once the cursor is in them (a long
  // report's end, the cursor under it), else its top 25, which then hold
  // the cursor: up to 50 rows, the two cover the screen. The view stays
  // put while the cursor moves within it.
  int bottom = std::max(part.rows - screen_rows, 0);
  part.first_row = screen.cursor_row >= bottom ? bottom : 0;
  return part;
}

// A colour text mode: bit 7 of the attribute blinks the glyph, or, with
// blinking off, makes the background one of the bright eight.
Cell colour_cell(std::uint8_t glyph, std::uint8_t attribute, bool blink) {
  Cell cell{glyph, static_cast<std::uint8_t>(attribute & 0x0F),
            static_cast<std::uint8_t>(blink ? (attribute >> 4) & 0x07 : attribute >> 4)};
  cell.blink = blink && (attribute & high_bit) != 0;
  return cell;
}

// A monochrome screen knows no colours: its attributes mean nothing shown
// (00h, 08h, 80h, 88h), reverse video (70h), underlined (01h), or normal
// text, each brighter with bit 3; bit 7 blinks the glyph, or with blinking
// off brightens the background, which shows on reverse video.
Cell monochrome_cell(std::uint8_t glyph, std::uint8_t attribute, bool blink) {
  bool high = (attribute & high_bit) != 0;
  bool intense = (attribute & intensity_bit) != 0;
  Cell cell;
  switch (attribute & 0x77) {
    case 0x00:
      return cell;  // nothing shown: a blank
    case 0x70:
      cell.foreground = black;
      cell.background = high && !blink ? white : light_gray;
      break;
    default:
      cell.foreground = intense ? white : light_gray;
      cell.underline = (attribute & 0x07) == 0x01;
      break;
  }
  cell.glyph = glyph;
  cell.blink = blink && high;
  return cell;
}

Cell cell_at(const ProgramScreen& screen, const ShownPart& part, int column, int row) {
  auto at = static_cast<std::size_t>(((part.first_row + row) * part.stride + column) * 2);
  std::uint8_t glyph = screen.cells[at];
  std::uint8_t attribute = screen.cells[at + 1];
  if (screen.video_mode == monochrome_mode) return monochrome_cell(glyph, attribute, screen.blink);
  return colour_cell(glyph, attribute, screen.blink);
}

// The lines of a character cell the BIOS counts the cursor shape in.
int cell_lines(int video_mode) { return video_mode == monochrome_mode ? 14 : 8; }

// A VGA draws no cursor whose start line comes after its end line. The
// usual cursor is a line or two at the bottom of the cell; one that covers
// more than a third of the cell looks like a block.
CursorShape cursor_shape_of(const ProgramScreen& screen) {
  if ((screen.cursor_start & cursor_hidden_bit) != 0) return CursorShape::hidden;
  int start = screen.cursor_start & cursor_line_mask;
  int end = screen.cursor_end & cursor_line_mask;
  if (start > end) return CursorShape::hidden;
  return (end - start + 1) * 3 <= cell_lines(screen.video_mode) ? CursorShape::underline : CursorShape::block;
}

void follow_cursor(Screen& model, const ProgramScreen& screen, const ShownPart& part) {
  int row = screen.cursor_row - part.first_row;
  bool shown = screen.cursor_column >= 0 && screen.cursor_column < part.columns && row >= 0 &&
               row < screen_rows && screen.cursor_row < part.rows;
  if (!shown) {
    // A cursor the program parked off the screen (to hide it) is hidden;
    // the model's stays where it was.
    model.set_cursor_shape(CursorShape::hidden);
    return;
  }
  model.move_cursor(screen.cursor_column + 1, row + 1);
  model.set_cursor_shape(cursor_shape_of(screen));
}

}  // namespace

bool is_text_mode(int video_mode) { return (video_mode >= 0 && video_mode <= 3) || video_mode == monochrome_mode; }

void show_program_screen(Screen& model, const ProgramScreen& screen) {
  if (!is_text_mode(screen.video_mode)) return;
  ShownPart part = shown_part(screen);
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      bool held = column < part.columns && part.first_row + row < part.rows;
      model.set_cell(column + 1, row + 1, held ? cell_at(screen, part, column, row) : Cell{});
    }
  }
  follow_cursor(model, screen, part);
}

// Mode 3 shows either blinking or bright backgrounds: bright ones where the
// model has any, since a program that turned blinking off left them.
ProgramScreen program_screen_of(const Screen& model) {
  ProgramScreen screen;
  bool bright = false;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) bright = bright || model.cell(column, row).background > 7;
  }
  screen.blink = !bright;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = model.cell(column, row);
      bool high = screen.blink ? cell.blink : cell.background > 7;
      auto at = static_cast<std::size_t>(((row - 1) * screen_columns + (column - 1)) * 2);
      screen.cells[at] = cell.glyph;
      screen.cells[at + 1] = static_cast<std::uint8_t>((cell.foreground & 0x0F) | (cell.background & 0x07) << 4 |
                                                       (high ? high_bit : 0));
    }
  }
  screen.cursor_column = model.cursor_column() - 1;
  screen.cursor_row = model.cursor_row() - 1;
  switch (model.cursor_shape()) {
    case CursorShape::hidden: screen.cursor_start = cursor_hidden_bit | 6; screen.cursor_end = 7; break;
    case CursorShape::underline: screen.cursor_start = 6; screen.cursor_end = 7; break;
    case CursorShape::block: screen.cursor_start = 0; screen.cursor_end = 7; break;
  }
  return screen;
}

}  // namespace zk::dosbox
