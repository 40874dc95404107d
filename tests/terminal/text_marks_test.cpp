// What a DOS program's screen asks of the painter beyond the menu's:
// bright backgrounds, underlined and blinking text, a block cursor. The
// frames go through a small reading of what real terminfo entries send, so
// that each cell is checked as the terminal would draw it.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "support/case_names.h"
#include "support/terminfo_entry.h"
#include "terminal/cell_styles.h"
#include "terminal/glyphs.h"
#include "terminal/screen_painter.h"
#include "terminal/terminfo.h"

namespace zk::terminal {
namespace {

// The attributes a cell was drawn in.
struct Drawn {
  char glyph = 0;  // 0: not an ASCII glyph
  int foreground = -1;  // ANSI colour number; -1 the terminal's own
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool erased = false;  // by a clear or an erase, not by a glyph
};

// The SGR settings, cursor moves, clears and glyphs a frame is made of, as
// an ECMA-48 terminal takes them; what each cell got last.
class SgrTerminal {
 public:
  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      bool glyph = byte >= 0x20 && byte != 0x7F && (byte & 0xC0) != 0x80;
      // Any move of the cursor ends a wrap that waits; attributes do not.
      if (byte == '\r' || byte == '\n' || byte == '\b') wrap_pending_ = false;
      if (byte == 0x1B) {
        i = escape(bytes, i);
      } else if (byte == '\r') {
        column_ = 1;
      } else if (byte == '\n') {
        ++row_;
      } else if (byte == '\b') {
        column_ = std::max(column_ - 1, 1);
      } else if (glyph) {  // ASCII, or the lead byte of a UTF-8 one
        put(byte < 0x7F ? static_cast<char>(byte) : '\0');
      }
    }
  }
  const Drawn& at(int column, int row) const {
    static const Drawn none{};
    auto found = cells_.find({column, row});
    return found == cells_.end() ? none : found->second;
  }

 private:
  std::size_t escape(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) return at;
    if (bytes[at + 1] == '(') return at + 2;  // a character set
    if (bytes[at + 1] != '[') return at + 1;
    std::size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
    if (end == std::string_view::npos) return bytes.size();
    std::string parameters(bytes.substr(at + 2, end - at - 2));
    control(bytes.substr(end, 2), parameters);
    // "ESC [ n SP q": the cursor's shape, its final byte after a blank.
    return bytes[end] == ' ' ? end + 1 : end;
  }

  static std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = parameters.find(';', start);
      std::string one = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
      values.push_back(one.empty() || one[0] == '?' ? 0 : std::stoi(one));
      if (end == std::string::npos) return values;
      start = end + 1;
    }
  }

  void control(std::string_view final_bytes, const std::string& parameters) {
    std::vector<int> n = numbers(parameters);
    if (final_bytes[0] != 'm') wrap_pending_ = false;
    switch (final_bytes[0]) {
      case 'm': attributes(n); break;
      case 'H':
        row_ = n.size() > 0 && n[0] > 0 ? n[0] : 1;
        column_ = n.size() > 1 && n[1] > 0 ? n[1] : 1;
        break;
      case 'C': column_ += std::max(n[0], 1); break;
      case 'J':
        for (int r = 1; r <= screen_rows; ++r) {
          for (int c = 1; c <= screen_columns; ++c) erase(c, r);
        }
        break;
      case 'K':
        for (int c = column_; c <= screen_columns; ++c) erase(c, row_);
        break;
      default: break;
    }
  }

  void attributes(const std::vector<int>& n) {
    for (std::size_t i = 0; i < n.size(); ++i) {
      int p = n[i];
      if (p == 0) {
        pen_ = Drawn{};
      } else if (p == 1) {
        pen_.bold = true;
      } else if (p == 4) {
        pen_.underline = true;
      } else if (p == 5) {
        pen_.blink = true;
      } else if (p == 7) {
        pen_.reverse = true;
      } else if (p == 22) {
        pen_.bold = false;
      } else if (p == 24) {
        pen_.underline = false;
      } else if (p == 25) {
        pen_.blink = false;
      } else if (p == 27) {
        pen_.reverse = false;
      } else if (p >= 30 && p <= 37) {
        pen_.foreground = p - 30;
      } else if (p >= 40 && p <= 47) {
        pen_.background = p - 40;
      } else if (p >= 90 && p <= 97) {
        pen_.foreground = p - 90 + 8;
      } else if (p >= 100 && p <= 107) {
        pen_.background = p - 100 + 8;
      } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
        (p == 38 ? pen_.foreground : pen_.background) = n[i + 2];
        i += 2;
      }
    }
  }

  // As xterm wraps: a glyph in the last column leaves the cursor there,
  // and the next glyph goes to the next row.
  void put(char glyph) {
    if (wrap_pending_) {
      column_ = 1;
      ++row_;
    }
    Drawn cell = pen_;
    cell.glyph = glyph;
    cells_[{column_, row_}] = cell;
    wrap_pending_ = column_ == screen_columns;
    if (!wrap_pending_) ++column_;
  }
  // In the background in force, and blinking where the terminal shows
  // blinking as a bright background (urxvt).
  void erase(int column, int row) {
    Drawn cell;
    cell.glyph = ' ';
    cell.background = pen_.background;
    cell.blink = pen_.blink;
    cell.erased = true;
    cells_[{column, row}] = cell;
  }

  std::map<std::pair<int, int>, Drawn> cells_;
  Drawn pen_;
  int column_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
};

// A painter for one terminal type, in a UTF-8 locale, and what its frames drew.
struct Painting {
  explicit Painting(const char* term)
      : capabilities(testing::terminfo_entry(term)),
        glyphs(true, capabilities.line_drawing_map, true, [](char32_t) { return true; }),
        painter(capabilities, glyphs) {
    painter.set_window(screen_columns, screen_rows);
  }
  std::string paint(const Screen& screen) {
    std::string frame = painter.frame(screen);
    terminal.feed(frame);
    return frame;
  }
  Capabilities capabilities;
  GlyphTable glyphs;
  ScreenPainter painter;
  SgrTerminal terminal;
};

Cell cell(char glyph, int foreground, int background, bool underline = false, bool blink = false) {
  Cell made{static_cast<std::uint8_t>(glyph), static_cast<std::uint8_t>(foreground),
            static_cast<std::uint8_t>(background)};
  made.underline = underline;
  made.blink = blink;
  return made;
}

// Row 3 from column 10: a glyph on a bright background, an underlined
// one, a blinking one, a plain one, and an underlined blinking one on
// blue; row 5 an underlined blank between plain ones; row 7 ends with
// underlined blanks (a field to fill in) in blue.
Screen marked_screen() {
  Screen screen;
  screen.set_cell(10, 3, cell('B', white, light_red));
  screen.set_cell(11, 3, cell('U', light_gray, black, true));
  screen.set_cell(12, 3, cell('K', light_gray, black, false, true));
  screen.set_cell(13, 3, cell('N', light_gray, black));
  screen.set_cell(14, 3, cell('W', yellow, blue, true, true));
  screen.set_cell(20, 5, cell(' ', light_gray, black, true));
  for (int column = 70; column <= 80; ++column) screen.set_cell(column, 7, cell(' ', white, blue, true));
  screen.move_cursor(1, 10);
  return screen;
}

struct MarksCase {
  const char* term;
  int bright_background;  // what the background of 'B' is drawn in; -1 in reverse video
  bool underlines;        // the terminal has smul
  bool blinks;            // and blink
  friend void PrintTo(const MarksCase& c, std::ostream* out) { *out << c.term; }
};

std::string marks_case_name(const ::testing::TestParamInfo<MarksCase>& info) {
  return zk::testing::case_name(info.param.term, info.index);
}

class TextMarks : public ::testing::TestWithParam<MarksCase> {};

TEST_P(TextMarks, AreDrawnWhereTheTerminalHasThem) {
  const MarksCase& c = GetParam();
  Painting painting(c.term);
  std::string frame = painting.paint(marked_screen());
  const SgrTerminal& t = painting.terminal;
  std::string shown = ::testing::PrintToString(frame);

  const Drawn& bright = t.at(10, 3);
  EXPECT_EQ(bright.glyph, 'B') << shown;
  EXPECT_EQ(bright.background, c.bright_background) << shown;
  EXPECT_EQ(bright.reverse, c.bright_background < 0) << shown;
  EXPECT_FALSE(bright.underline || bright.blink) << shown;

  EXPECT_EQ(t.at(11, 3).glyph, 'U');
  EXPECT_EQ(t.at(11, 3).underline, c.underlines) << shown;
  EXPECT_FALSE(t.at(11, 3).blink) << shown;
  EXPECT_EQ(t.at(12, 3).glyph, 'K');
  EXPECT_EQ(t.at(12, 3).blink, c.blinks) << shown;
  EXPECT_FALSE(t.at(12, 3).underline) << "underlining ends: " << shown;
  const Drawn& plain = t.at(13, 3);
  EXPECT_EQ(plain.glyph, 'N');
  EXPECT_FALSE(plain.underline || plain.blink || plain.reverse) << shown;
  EXPECT_EQ(t.at(14, 3).underline, c.underlines) << shown;
  EXPECT_EQ(t.at(14, 3).blink, c.blinks) << shown;

  // An underlined blank shows its line: it is written, not erased.
  EXPECT_EQ(t.at(20, 5).underline, c.underlines) << shown;
  EXPECT_FALSE(t.at(19, 5).underline || t.at(21, 5).underline) << shown;
  for (int column : {70, 75, 80}) {
    EXPECT_EQ(t.at(column, 7).underline, c.underlines) << column << ": " << shown;
    EXPECT_FALSE(t.at(column, 7).erased && c.underlines) << column << ": " << shown;
  }

  // And again, every mark gone: nothing of them stays on the terminal.
  Screen plain_screen = marked_screen();
  for (int column : {10, 11, 12, 14}) plain_screen.set_cell(column, 3, cell('P', light_gray, black));
  plain_screen.set_cell(20, 5, cell(' ', light_gray, black));
  painting.paint(plain_screen);
  for (int column : {10, 11, 12, 14, 20}) {
    int row = column == 20 ? 5 : 3;
    const Drawn& now = t.at(column, row);
    EXPECT_FALSE(now.underline || now.blink || now.reverse) << column;
    EXPECT_NE(now.background, c.bright_background < 0 ? 0 : c.bright_background) << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TextMarks,
                         ::testing::Values(MarksCase{"xterm-256color", 9, true, true},
                                           MarksCase{"xterm-16color", 9, true, true},
                                           MarksCase{"xterm", 1, true, true},
                                           MarksCase{"linux", 1, true, true},
                                           MarksCase{"cons25", 1, false, true},  // no smul
                                           MarksCase{"vt100", -1, true, true},   // its rmul ends everything
                                           MarksCase{"xterm-mono", -1, true, false}),
                         marks_case_name);

// The menu's cells have none of the marks: its frames stay as they were,
// for terminals with them and without.
TEST(TextMarks, AScreenWithoutThemSendsNoneOfTheirBytes) {
  for (const char* term : {"xterm-256color", "xterm", "vt100"}) {
    Painting painting(term);
    Screen screen;
    screen.set_foreground(yellow);
    screen.clear();
    screen.move_cursor(8, 3);
    screen.write_text("* * * Z A N D O R I K * * *");
    std::string frame = painting.paint(screen);
    for (const std::string* mark : {&painting.capabilities.underline_on, &painting.capabilities.blink}) {
      EXPECT_EQ(frame.find(*mark), std::string::npos) << term << ": " << ::testing::PrintToString(frame);
    }
    EXPECT_EQ(frame.find(" q"), std::string::npos) << term << ": no cursor shape is set";
  }
}

// A screen of underlined blanks (a monochrome form): the clear that starts
// the frame draws no underline, so each is written.
TEST(TextMarks, AClearLeavesUnderlinedBlanksToBeWritten) {
  Painting painting("xterm-256color");
  Screen screen;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) screen.set_cell(column, row, cell(' ', light_gray, black, true));
  }
  painting.paint(screen);
  for (auto [column, row] : {std::pair{1, 1}, std::pair{40, 12}, std::pair{79, 25}}) {
    EXPECT_TRUE(painting.terminal.at(column, row).underline) << column << ", " << row;
  }
}

// linux-16color sets its bright backgrounds with blinking, and ends
// blinking with every dark one: a blinking glyph keeps its blink.
TEST(TextMarks, BlinkingOutlastsTheBackgroundSetWithIt) {
  Painting painting("linux-16color");
  std::string frame = painting.paint(marked_screen());
  EXPECT_TRUE(painting.terminal.at(12, 3).blink) << ::testing::PrintToString(frame);
  EXPECT_TRUE(painting.terminal.at(14, 3).blink) << ::testing::PrintToString(frame);
  EXPECT_FALSE(painting.terminal.at(13, 3).blink) << ::testing::PrintToString(frame);
}

TEST(TextMarks, BlinkingDoesNotShowOnABlankSoABlankNeverAsksForIt) {
  StyleTable table(256, zk::TextMarks{true, true});
  EXPECT_TRUE(cell_style(cell('x', white, red, false, true), table).blink);
  EXPECT_FALSE(cell_style(cell(' ', white, red, false, true), table).blink);
  EXPECT_TRUE(cell_style(cell(' ', white, red, true, false), table).underline);
  StyleTable without(256);
  EXPECT_FALSE(cell_style(cell('x', white, red, true, true), without).blink);
  EXPECT_FALSE(cell_style(cell('x', white, red, true, true), without).underline);
}

// Terminals that show blinking as a bright background (urxvt) show it on
// blanks too: blanks go out with blinking off, after a blinking glyph on
// their row and after a screen that blinked, cleared or written.
TEST(TextMarks, NoBlankIsDrawnBlinking) {
  for (const char* term : {"xterm-256color", "xterm", "linux"}) {
    Painting painting(term);
    Screen blinking;
    for (int column = 1; column <= screen_columns; column += 2) {
      blinking.set_cell(column, 3, cell('K', light_gray, black, false, true));
    }
    blinking.set_cell(10, 5, cell('K', yellow, black, false, true));  // blanks after it in its colours
    blinking.move_cursor(1, 10);
    std::string frame = painting.paint(blinking);
    for (int column = 11; column <= screen_columns; ++column) {
      EXPECT_FALSE(painting.terminal.at(column, 5).blink) << term << " column " << column << ": "
                                                         << ::testing::PrintToString(frame);
    }

    Screen menu;
    menu.set_foreground(yellow);
    menu.clear();
    menu.move_cursor(8, 3);
    menu.write_text("* * * Z A N D O R I K * * *");
    frame = painting.paint(menu);
    for (int row : {1, 3, 5}) {
      for (int column = 1; column <= screen_columns; ++column) {
        EXPECT_FALSE(painting.terminal.at(column, row).blink)
            << term << " (" << column << ", " << row << "): " << ::testing::PrintToString(frame);
      }
    }
  }
}

// The cursor shows in the colours of the cell it stands on, and urxvt
// keeps only the background of a cell it cleared: the blank under the
// cursor is written in its colours, at the menu's prompt and at a DOS
// prompt, and again after the row was erased around it.
struct CursorCellCase {
  const char* name;
  int cursor_column;
  int cursor_row;
  const char* text;  // written before the cursor, at the start of its row
  int foreground;
};

void PrintTo(const CursorCellCase& c, std::ostream* out) { *out << c.name; }

class CursorCell : public ::testing::TestWithParam<CursorCellCase> {};

TEST_P(CursorCell, IsWrittenInItsColoursNotLeftAsTheClearMadeIt) {
  const CursorCellCase& c = GetParam();
  for (const char* term : {"xterm-256color", "xterm", "screen"}) {
    Painting painting(term);
    Screen screen;
    screen.set_foreground(c.foreground);
    screen.clear();
    screen.move_cursor(c.cursor_column - static_cast<int>(std::string_view(c.text).size()), c.cursor_row);
    screen.write_text(c.text);
    std::string frame = painting.paint(screen);
    const Drawn& under = painting.terminal.at(c.cursor_column, c.cursor_row);
    Drawn expected_colours = painting.terminal.at(c.cursor_column - 1, c.cursor_row);
    EXPECT_FALSE(under.erased) << term << ": " << ::testing::PrintToString(frame);
    EXPECT_EQ(under.foreground, expected_colours.foreground) << term << ": " << ::testing::PrintToString(frame);
    EXPECT_EQ(under.background, expected_colours.background) << term;

    // What follows the cursor is erased anew, "Invalid Choice" gone.
    screen.write_text("Invalid Choice");  // at the cursor
    painting.paint(screen);
    screen.move_cursor(c.cursor_column, c.cursor_row);
    screen.write_text(std::string(14, ' '));
    screen.move_cursor(c.cursor_column, c.cursor_row);
    frame = painting.paint(screen);
    EXPECT_FALSE(painting.terminal.at(c.cursor_column, c.cursor_row).erased)
        << term << ": " << ::testing::PrintToString(frame);
    EXPECT_EQ(painting.paint(screen), "") << term << ": a frame without changes sends nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Prompts, CursorCell,
                         ::testing::Values(CursorCellCase{"Menu", 23, 21, "-> ", yellow},
                                           CursorCellCase{"DosPrompt", 5, 1, "C:\\>", light_gray}),
                         [](const ::testing::TestParamInfo<CursorCellCase>& each) { return each.param.name; });

TEST(CursorShape, ABlockIsSetWhereTheTerminalCanAndTheTerminalsOwnComesBack) {
  Painting painting("xterm-256color");
  Screen screen = marked_screen();
  painting.paint(screen);
  screen.set_cursor_shape(CursorShape::block);
  std::string block = painting.paint(screen);
  EXPECT_NE(block.find("\033[1 q"), std::string::npos) << ::testing::PrintToString(block);
  EXPECT_EQ(painting.paint(screen), "") << "set once";
  // Another program had the terminal: the block may be gone.
  painting.painter.repaint_after_clear(screen.clears());
  std::string again = painting.paint(screen);
  EXPECT_NE(again.find("\033[1 q"), std::string::npos) << ::testing::PrintToString(again);
  screen.set_cursor_shape(CursorShape::hidden);
  std::string hidden = painting.paint(screen);
  EXPECT_EQ(hidden.find(" q"), std::string::npos) << ::testing::PrintToString(hidden);
  screen.set_cursor_shape(CursorShape::underline);
  std::string usual = painting.paint(screen);
  EXPECT_NE(usual.find("\033[0 q"), std::string::npos) << ::testing::PrintToString(usual);

  Painting without("vt100");  // no Ss
  screen.set_cursor_shape(CursorShape::block);
  std::string frame = without.paint(screen);
  EXPECT_EQ(frame.find(" q"), std::string::npos) << ::testing::PrintToString(frame);
}

}  // namespace
}  // namespace zk::terminal
