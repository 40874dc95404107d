/*
 * Turns a grid of chosen cells into terminal escape sequences, writing only cells that differ from
 * the copy kept of what was last sent. update walks the grid row by row and hands each such cell
 * to put_cell, which moves the cursor and changes colours only where the tracked position and pen
 * do not already match. Position and pen are tracked within one update; the copy of the cells
 * lasts from call to call.
 */
#include "picture/cell_text.h"

#include <cstddef>

namespace zk::picture {

namespace {

void put_utf8(std::string& bytes, char32_t c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xc0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    // Three bytes, as for U+2580: e2 96 80.
    bytes += static_cast<char>(0xe0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    bytes += static_cast<char>(0xf0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A character that takes one cell: what chafa chooses always is, but a
// space stands in for anything else rather than shift the row.
char32_t narrow(char32_t glyph) { return glyph < 0x20 || glyph == 0x7f ? U' ' : glyph; }

}  // namespace

CellText::CellText(int columns, int rows, Colours colours)
    : columns_(columns),
      rows_(rows),
      colours_(colours),
      shown_(static_cast<std::size_t>(columns * rows)) {}

std::string CellText::update(std::span<const CellCanvas::Cell> cells, bool whole) {
  std::string bytes;
  // -1 matches no column or row, so the first cell sent always places the cursor, wherever it was
  // left.
  cursor_column_ = -1;
  cursor_row_ = -1;
  pen_fg_ = -1;
  pen_bg_ = -1;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const CellCanvas::Cell& cell = cells[static_cast<std::size_t>(row * columns_ + column)];
      CellCanvas::Cell& shown = shown_[static_cast<std::size_t>(row * columns_ + column)];
      // A skipped cell leaves the tracked cursor behind, so the next cell sent gets a move of its
      // own.
      if (!whole && cell == shown) continue;
      if (bytes.empty()) bytes += "\033[0m";  // the painter's attributes off
      put_cell(bytes, column, row, cell);
      shown = cell;
    }
  }
  if (!bytes.empty()) bytes += "\033[0m";
  return bytes;
}

void CellText::put_cell(std::string& bytes, int column, int row, const CellCanvas::Cell& cell) {
  if (column != cursor_column_ || row != cursor_row_) {
    bytes += "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }
  // A space leaves the foreground pen alone, so a glyph after it in the earlier colour needs no
  // new sequence.
  if (cell.fg != CellCanvas::any_colour && cell.fg != pen_fg_) {
    put_colour(bytes, true, cell.fg);
    pen_fg_ = cell.fg;
  }
  if (cell.bg != pen_bg_) {
    put_colour(bytes, false, cell.bg);
    pen_bg_ = cell.bg;
  }
  put_utf8(bytes, narrow(cell.glyph));
  // After the last column the cursor waits to wrap: place it again.
  cursor_column_ = column + 1 < columns_ ? column + 1 : -1;
  cursor_row_ = row;
}

void CellText::put_colour(std::string& bytes, bool foreground, std::int32_t colour) const {
  switch (colours_) {
    case Colours::direct: {
      const auto rgb = static_cast<std::uint32_t>(colour);
      bytes += foreground ? "\033[38;2;" : "\033[48;2;";
      bytes += std::to_string((rgb >> 16) & 0xff) + ";" + std::to_string((rgb >> 8) & 0xff) +
               ";" + std::to_string(rgb & 0xff) + "m";
      return;
    }
    case Colours::indexed256:
      bytes += foreground ? "\033[38;5;" : "\033[48;5;";
      bytes += std::to_string(colour & 0xff) + "m";
      return;
    case Colours::indexed16: {
      const int index = colour & 0x0f;
      // Colours 8 to 15 have their own bright codes: 3 as foreground gives 33, 10 gives 90 + 2 =
      // 92, or 102 as background.
      const int base = index < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100);
      bytes += "\033[" + std::to_string(base + (index & 7)) + "m";
      return;
    }
  }
}

}  // namespace zk::picture
