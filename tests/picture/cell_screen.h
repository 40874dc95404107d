#pragma once
// The terminal's cells as the tests read them back: libvterm, the emulator
// every test of what the user sees reads through, fed the encoder's bytes.

#include <cstdint>
#include <memory>
#include <string_view>

namespace zk::picture::test {

struct ShownCell {
  char32_t glyph = U' ';
  // 0xRRGGBB, or the colour number where the terminal got one.
  std::int64_t fg = -1;
  std::int64_t bg = -1;
  bool indexed = false;
  // The colour a cell that is all one colour shows: a space's background,
  // a full block's foreground; -1 for a cell of two colours.
  std::int64_t solid() const;
};

class CellScreen {
 public:
  CellScreen(int columns, int rows);
  ~CellScreen();
  void feed(std::string_view bytes);
  ShownCell cell(int column, int row) const;

 private:
  struct Vterm;
  std::unique_ptr<Vterm> vterm_;
};

}  // namespace zk::picture::test
