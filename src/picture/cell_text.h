#pragma once
// The picture in character cells: the bytes that bring the terminal's
// cells to what the canvas chose, only where a cell differs from what was
// sent before.

#include <span>
#include <string>
#include <vector>

#include "picture/chafa_output.h"
#include "picture/picture.h"

namespace zk::picture {

class CellText {
 public:
  CellText(int columns, int rows, Colours colours);

  // The bytes that bring the terminal to `cells` (columns x rows, row by
  // row). `whole`: the terminal's cells are not known; every cell is sent.
  std::string update(std::span<const CellCanvas::Cell> cells, bool whole);

 private:
  void put_cell(std::string& bytes, int column, int row, const CellCanvas::Cell& cell);
  void put_colour(std::string& bytes, bool foreground, std::int32_t colour) const;

  int columns_;
  int rows_;
  Colours colours_;
  std::vector<CellCanvas::Cell> shown_;
  // While writing: where the cursor is (-1: not known) and the pen.
  int cursor_column_ = -1;
  int cursor_row_ = -1;
  std::int32_t pen_fg_ = -1;
  std::int32_t pen_bg_ = -1;
};

}  // namespace zk::picture
