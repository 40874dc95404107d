/*
 * Runs the fed bytes through a libvterm terminal and reads its screen back a cell at a time. The
 * constructor sets up the emulator, feed() changes its state, and cell() turns what libvterm holds
 * into a ShownCell.
 */
#include "picture/cell_screen.h"

#include <vterm.h>

namespace zk::picture::test {

std::int64_t ShownCell::solid() const {
  if (glyph == U' ') return bg;
  if (glyph == U'\u2588') return fg;
  return fg == bg ? fg : -1;
}

struct CellScreen::Vterm {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  ~Vterm() { vterm_free(vt); }
};

CellScreen::CellScreen(int columns, int rows) : vterm_(std::make_unique<Vterm>()) {
  vterm_->vt = vterm_new(rows, columns);
  vterm_set_utf8(vterm_->vt, 1);
  vterm_->screen = vterm_obtain_screen(vterm_->vt);
  vterm_screen_reset(vterm_->screen, 1);
}

// Defined here, where Vterm is complete, since unique_ptr needs the whole type to delete it.
CellScreen::~CellScreen() = default;

void CellScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_->vt, bytes.data(), bytes.size());
}

namespace {

// Sets indexed but never clears it, so a flag shared by two colours ends up true if either is a
// number. A default colour gives -1, even if it carries RGB values.
std::int64_t colour_of(const VTermColor& colour, bool& indexed) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    indexed = true;
    return colour.indexed.idx;
  }
  if (VTERM_COLOR_IS_RGB(&colour) && !VTERM_COLOR_IS_DEFAULT_FG(&colour) &&
      !VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return static_cast<std::int64_t>(colour.rgb.red) << 16 | colour.rgb.green << 8 |
           colour.rgb.blue;
  }
  return -1;
}

}  // namespace

ShownCell CellScreen::cell(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_->screen, VTermPos{row, column}, &cell);
  ShownCell shown;
  // A cell that holds no character has 0 here and looks like a space.
  shown.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.fg = colour_of(cell.fg, shown.indexed);
  shown.bg = colour_of(cell.bg, shown.indexed);
  return shown;
}

}  // namespace zk::picture::test
