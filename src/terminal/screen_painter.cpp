#include "terminal/screen_painter.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "terminal/size_notice.h"

namespace zk::terminal {

namespace {

// Blanks that differ from what the terminal shows at the end of a row,
// from which erasing to the line's end is cheaper than writing them.
constexpr int blanks_worth_an_erase = 4;

}  // namespace

ScreenPainter::ScreenPainter(const Capabilities& capabilities, const GlyphTable& glyphs)
    : capabilities_(capabilities),
      styles_(capabilities.colours, TextMarks{!capabilities.underline_on.empty(), !capabilities.blink.empty()}),
      writer_(capabilities, glyphs) {}

void ScreenPainter::set_window(int columns, int rows) {
  writer_.set_window(columns, rows);
  repaint_ = true;
}

void ScreenPainter::colours_changed() {
  styles_ = StyleTable(capabilities_.colours, styles_.marks());
  writer_.colours_changed();
  repaint_ = true;
}

bool ScreenPainter::window_too_small() const {
  return writer_.window_columns() < screen_columns || writer_.window_rows() < screen_rows;
}

void ScreenPainter::repaint_after_clear(unsigned long clears_so_far) {
  repaint_after_clears_ = clears_so_far;
  writer_.forget_state();
  // The size notice, short as it is, is drawn again at once.
  if (showing_notice_) repaint_ = true;
}

// The blank most of the screen is made of: a clear in its colours leaves
// only the rest to send.
TerminalStyle ScreenPainter::most_common_blank(const Screen& screen) const {
  std::array<int, StyleTable::pairs> counts{};
  const Cell* most = nullptr;
  for (int row = 1; row <= screen_rows; ++row) {
    const Cell* cells = &screen.cell(1, row);  // a row's cells lie side by side
    for (int i = 0; i < screen_columns; ++i) {
      if (!is_blank_glyph(cells[i].glyph)) continue;
      int count = ++counts[StyleTable::index(cells[i])];
      if (most == nullptr || count > counts[StyleTable::index(*most)]) most = &cells[i];
    }
  }
  return most != nullptr ? cell_style(*most, styles_) : cell_style(Cell{}, styles_);
}

std::string ScreenPainter::frame(const Screen& screen) {
  if (window_too_small()) {
    if (!showing_notice_ || repaint_) paint_notice();
  } else {
    if (repaint_after_clears_ && screen.clears() > *repaint_after_clears_) {
      repaint_ = true;
      repaint_after_clears_.reset();
    }
    if (repaint_ || showing_notice_) {
      // The window's own colours where it is larger than the screen.
      bool exact = writer_.window_columns() == screen_columns && writer_.window_rows() == screen_rows;
      writer_.clear(exact ? most_common_blank(screen) : TerminalStyle{});
      repaint_ = false;
      showing_notice_ = false;
    }
    paint_cells(screen);
    follow_cursor(screen);
  }
  sound_bells(screen);
  return writer_.take();
}

std::string ScreenPainter::last_frame(const Screen& screen) {
  if (!window_too_small()) return frame(screen);
  writer_.clear(TerminalStyle{});
  for (int row = 1; row <= writer_.window_rows(); ++row) {
    paint_row(screen, row, std::min(screen_columns, writer_.window_columns()));
  }
  paint_deferred();
  showing_notice_ = false;
  repaint_ = true;
  return writer_.take();
}

void ScreenPainter::paint_notice() {
  writer_.set_cursor_visible(false);
  writer_.clear(TerminalStyle{});
  std::vector<std::string> lines = size_notice(writer_.window_columns(), writer_.window_rows());
  for (std::size_t i = 0; i < lines.size(); ++i) writer_.put_text(1, static_cast<int>(i) + 1, lines[i]);
  showing_notice_ = true;
  repaint_ = false;
}

void ScreenPainter::paint_cells(const Screen& screen) {
  if (!screen.cursor_visible()) writer_.set_cursor_visible(false);
  for (int row = 1; row <= screen_rows; ++row) paint_row(screen, row, screen_columns);
  paint_deferred();
}

// A glyph drawn between two cells of one other style, both drawn too, as
// the sides of a frame between blanks: in line it costs two changes of
// attributes. A blank in its neighbours' style holds its place, and it is
// drawn after the rest with the others of its style, column by column, so
// that a frame's side goes down the screen in steps of a few bytes.
bool ScreenPainter::deferrable(const Cell* cells, const TerminalStyle* styles, const RowFlags& differs, int i,
                               int end) const {
  auto at = [](int index) { return static_cast<std::size_t>(index); };
  if (i < 1 || i + 1 >= end || !differs[at(i - 1)] || !differs[at(i + 1)]) return false;
  if (is_blank_glyph(cells[i].glyph)) return false;
  return same_colours(styles[i - 1], styles[i + 1]) && !same_colours(styles[i], styles[i - 1]);
}

void ScreenPainter::paint_deferred() {
  auto order = [](const Deferred& d) {
    return std::tuple(d.style.foreground, d.style.background, bool{d.style.bold}, bool{d.style.reverse},
                      bool{d.style.underline}, bool{d.style.blink}, d.column, d.row);
  };
  std::sort(deferred_.begin(), deferred_.end(),
            [&order](const Deferred& a, const Deferred& b) { return order(a) < order(b); });
  for (const Deferred& d : deferred_) writer_.put(d.column, d.row, d.glyph, d.style);
  deferred_.clear();
}

// The first column of the blanks of one colour that end the row,
// where erasing the line is the cheaper way to draw them; past the row
// when it is not.
int ScreenPainter::erasable_tail(const Cell* cells, const TerminalStyle* styles, const RowFlags& differs) const {
  int none = screen_columns + 1;
  if (!writer_.erases_in_background() || writer_.window_columns() != screen_columns ||
      capabilities_.clear_to_line_end.empty()) {
    return none;
  }
  const Cell& last = cells[screen_columns - 1];
  if (!is_blank_glyph(last.glyph)) return none;
  const TerminalStyle& colours = styles[screen_columns - 1];
  if (colours.underline) return none;  // an erase draws no underline
  int start = screen_columns;
  int differing = 0;
  for (int column = screen_columns; column >= 1; --column) {
    const Cell& cell = cells[column - 1];
    if (!is_blank_glyph(cell.glyph) || !same_colours(styles[column - 1], colours)) break;
    if (differs[static_cast<std::size_t>(column - 1)]) ++differing;
    start = column;
  }
  return differing >= blanks_worth_an_erase ? start : none;
}

void ScreenPainter::paint_row(const Screen& screen, int row, int last_column) {
  const Cell* cells = &screen.cell(1, row);
  std::array<TerminalStyle, screen_columns> styles;
  row_styles(cells, screen_columns, styles_, styles.data());
  // Drawing a cell changes what is known of it and of cells before it
  // only, so one look at the row tells what each of its cells needs.
  RowFlags differs;
  for (int column = 1; column <= screen_columns; ++column) {
    auto i = static_cast<std::size_t>(column - 1);
    differs[i] = !writer_.shows(column, row, cells[i].glyph, styles[i]);
  }
  int tail = last_column == screen_columns ? erasable_tail(cells, styles.data(), differs) : screen_columns + 1;
  int end = std::min(tail, last_column + 1) - 1;  // the cells [0, end) are drawn one by one
  bool deferred_before = false;
  for (int column = 1; column <= end; ++column) {
    int i = column - 1;
    auto at = static_cast<std::size_t>(i);
    if (!differs[at]) continue;
    if (!deferred_before && deferrable(cells, styles.data(), differs, i, end)) {
      writer_.put(column, row, ' ', styles[at - 1]);
      deferred_.push_back(Deferred{styles[at], column, row, cells[at].glyph});
      deferred_before = true;
      continue;
    }
    deferred_before = false;
    writer_.put(column, row, cells[at].glyph, styles[at]);
  }
  if (tail <= screen_columns) writer_.erase_to_line_end(tail, row, styles[static_cast<std::size_t>(tail - 1)]);
}

void ScreenPainter::follow_cursor(const Screen& screen) {
  if (!screen.cursor_visible()) return;
  int column = screen.cursor_column(), row = screen.cursor_row();
  if (column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows) {
    const Cell& under = screen.cell(column, row);
    if (is_blank_glyph(under.glyph)) writer_.write_cell_under_cursor(column, row, cell_style(under, styles_));
  }
  writer_.place_cursor(column, row);
  writer_.set_cursor_block(screen.cursor_shape() == CursorShape::block);
  writer_.set_cursor_visible(true);
}

void ScreenPainter::sound_bells(const Screen& screen) {
  // Beeps asked for together sound as one, as a terminal would run them
  // into one anyway.
  if (screen.bells() != bells_sounded_) writer_.append_raw(capabilities_.bell.empty() ? "\a" : capabilities_.bell);
  bells_sounded_ = screen.bells();
}

}  // namespace zk::terminal
