// Frames as the painter puts them together for real terminfo entries: only
// what changed, attributes never set twice, nothing where nothing changed.

#include "terminal/screen_painter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/terminfo_entry.h"
#include "terminal/capability_text.h"
#include "terminal/cell_styles.h"
#include "terminal/cursor_jumps.h"
#include "terminal/glyphs.h"
#include "terminal/terminfo.h"

namespace zk::terminal {
namespace {

Capabilities entry(const char* term) { return testing::terminfo_entry(term); }

// The address is filled in only where it may be the shortest way: that
// rests on the bound never being above a real filling-in.
TEST(CursorJumps, NoAddressIsShorterThanItsBoundAndJumpsAreKeptAsFilledIn) {
  for (const char* term : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt100", "vt220", "ansi"}) {
    Capabilities capabilities = entry(term);
    CursorJumps jumps(capabilities);
    for (int row = 1; row <= screen_rows + 5; ++row) {
      for (int column = 1; column <= screen_columns + 20; ++column) {
        ASSERT_LE(jumps.fewest_address_bytes(), jumps.address(column, row).size()) << term << " " << column << "," << row;
      }
    }
    for (int columns : {1, 9, 10, 79, 80, 100}) {
      std::string filled = with_parameters(capabilities.cursor_forward, columns);
      EXPECT_EQ(jumps.forward(columns), filled) << term << " " << columns;
      EXPECT_EQ(jumps.forward(columns), filled) << term << " " << columns << ", again";
      EXPECT_LE(fewest_bytes_filled(capabilities.cursor_forward), filled.size()) << term;
    }
  }
}

// The locale a painter draws for: UTF-8, or one that is not, where the
// frame is drawn with the terminal's line-drawing set.
enum class Locale { utf8, eight_bit };

// A painter for one terminal type.
struct Painting {
  explicit Painting(const char* term, Locale locale = Locale::utf8)
      : capabilities(entry(term)),
        glyphs(locale == Locale::utf8, capabilities.line_drawing_map, true, [](char32_t) { return true; }),
        painter(capabilities, glyphs) {
    painter.set_window(screen_columns, screen_rows);
  }
  Capabilities capabilities;
  GlyphTable glyphs;
  ScreenPainter painter;
};

void write_at(Screen& screen, int column, int row, int colour, std::string_view text) {
  screen.move_cursor(column, row);
  screen.set_foreground(colour);
  screen.write_text(text);
}

// Something like the menu: a title, a framed box with texts, a prompt.
Screen menu_like() {
  Screen screen;
  screen.set_foreground(yellow);
  screen.clear();
  write_at(screen, 8, 3, yellow, "* * * Z A N D O R I K   M A S T E R   M E N U * * *");
  write_at(screen, 18, 5, light_magenta, "\xC9" + std::string(40, '\xCD') + "\xBB");
  for (int row = 6; row <= 10; ++row) {
    write_at(screen, 18, row, light_magenta, "\xBA");
    write_at(screen, 59, row, light_magenta, "\xBA");
  }
  write_at(screen, 20, 7, yellow, "1 - Select Tile Set and Load Zandorik");
  write_at(screen, 20, 9, light_red, "X - Exit to DOS");
  write_at(screen, 20, 12, yellow, "-> ");
  return screen;
}

// The SGR settings of a frame, one parameter list each.
std::vector<std::string> attribute_settings(const std::string& frame) {
  std::vector<std::string> settings;
  for (std::size_t at = frame.find("\033["); at != std::string::npos; at = frame.find("\033[", at + 2)) {
    std::size_t end = frame.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && frame[end] == 'm') settings.push_back(frame.substr(at + 2, end - at - 2));
  }
  return settings;
}

TEST(ScreenPainter, AScreenThatDidNotChangeSendsNothing) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  EXPECT_FALSE(painting.painter.frame(screen).empty());
  EXPECT_EQ(painting.painter.frame(screen), "");
}

TEST(ScreenPainter, AChangedCellIsSentAlone) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.frame(screen);
  write_at(screen, 23, 12, yellow, "4");
  // And the blank the cursor then stands on, which the clear left: written
  // in its colours, the cursor shows in them.
  EXPECT_EQ(painting.painter.frame(screen), "4 \b");
  write_at(screen, 23, 12, yellow, " ");
  write_at(screen, 30, 20, light_red, "!");
  screen.move_cursor(23, 12);
  // There and back: the glyph in its colour, the blank in the colours in force.
  std::string frame = painting.painter.frame(screen);
  EXPECT_LT(frame.size(), 30u) << ::testing::PrintToString(frame);
  EXPECT_NE(frame.find(" \033[20;30H\033[91m!"), std::string::npos) << ::testing::PrintToString(frame);
  EXPECT_TRUE(frame.ends_with("\033[12;23H")) << ::testing::PrintToString(frame);
}

// As on the PC, a blank has the colours it was written in, and the cursor
// shows in them when it stands there: blanks are never left in whatever
// colour happens to be in force.
TEST(ScreenPainter, BlanksAreDrawnInTheirOwnColours) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.frame(screen);
  write_at(screen, 30, 20, light_red, "   ");
  screen.move_cursor(31, 20);
  std::string frame = painting.painter.frame(screen);
  EXPECT_NE(frame.find("\033[91m"), std::string::npos) << ::testing::PrintToString(frame);
  TerminalStyle light_red_blank = terminal_style(light_red, black, painting.capabilities.colours);
  for (int column = 30; column <= 32; ++column) {
    EXPECT_TRUE(painting.painter.writer().shows(column, 20, ' ', light_red_blank)) << column;
  }
}

// In the line-drawing set a blank is a glyph of its own, which some
// terminals (mlterm) draw as a box for a missing one: every character that
// is no line goes out with the set switched off.
TEST(ScreenPainter, NoBlankIsWrittenInTheLineDrawingSet) {
  for (const char* term : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux"}) {
    Painting painting(term, Locale::eight_bit);
    const Capabilities& c = painting.capabilities;
    ASSERT_TRUE(painting.glyphs.uses_line_drawing()) << term;
    Screen screen = menu_like();
    std::string frame = painting.painter.frame(screen);
    write_at(screen, 20, 7, yellow, "  ");  // blanks after a side of the frame
    frame += painting.painter.frame(screen);
    bool line_drawing = false;
    for (std::size_t at = 0; at < frame.size(); ++at) {
      if (frame.compare(at, c.line_drawing_on.size(), c.line_drawing_on) == 0) {
        line_drawing = true;
        at += c.line_drawing_on.size() - 1;
      } else if (frame.compare(at, c.line_drawing_off.size(), c.line_drawing_off) == 0) {
        line_drawing = false;
        at += c.line_drawing_off.size() - 1;
      } else if (frame[at] == ' ') {
        ASSERT_FALSE(line_drawing) << term << ": a blank in the line-drawing set at " << at << " of "
                                   << ::testing::PrintToString(frame);
      }
    }
  }
}

// Whether the painter's copy of the terminal shows every cell of `screen`.
::testing::AssertionResult shows_the_model(ScreenPainter& painter, const Screen& screen, int colours) {
  for (int row = 1; row <= screen_rows; ++row) {
    std::vector<TerminalStyle> styles = row_styles(&screen.cell(1, row), screen_columns, colours);
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = screen.cell(column, row);
      if (!painter.writer().shows(column, row, cell.glyph, styles[static_cast<std::size_t>(column - 1)])) {
        return ::testing::AssertionFailure() << "(" << column << ", " << row << ") not as the model has it";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Where every blank is written (no background-colour erase), a side of the
// frame between blanks would cost two changes of colour a row: it is drawn
// after the rest, a row down and a column back (LF BS) at a time.
TEST(ScreenPainter, AFramesSidesGoDownTheScreenWhereEveryBlankIsWritten) {
  for (const char* term : {"tmux-256color", "screen"}) {
    Painting painting(term);
    Screen screen = menu_like();
    std::string frame = painting.painter.frame(screen);
    EXPECT_NE(frame.find("║\n\b║\n\b║\n\b║\n\b║"), std::string::npos) << term << ": "
                                                                   << ::testing::PrintToString(frame);
    EXPECT_TRUE(shows_the_model(painting.painter, screen, painting.capabilities.colours)) << term;
    EXPECT_EQ(painting.painter.frame(screen), "") << term;
  }
}

// A colour set while it is in force is bytes for nothing.
TEST(ScreenPainter, NoColourIsSetWhileItIsInForce) {
  for (const char* term : {"xterm-256color", "xterm", "screen", "linux", "vt100"}) {
    Painting painting(term);
    std::string frame = painting.painter.frame(menu_like());
    std::string foreground = "?", background = "?";
    for (const std::string& setting : attribute_settings(frame)) {
      std::size_t start = 0;
      while (start <= setting.size()) {
        std::size_t end = std::min(setting.find(';', start), setting.size());
        std::string parameter = setting.substr(start, end - start);
        start = end + 1;
        if (parameter.empty() || parameter == "0") {
          foreground = background = "";
        } else if (parameter[0] == '3' || parameter[0] == '9') {
          EXPECT_NE(parameter, foreground) << term << ": " << ::testing::PrintToString(frame);
          foreground = parameter;
        } else if (parameter[0] == '4') {
          EXPECT_NE(parameter, background) << term << ": " << ::testing::PrintToString(frame);
          background = parameter;
        }
      }
    }
  }
}

TEST(ScreenPainter, AttributeSettingsSideBySideGoOutAsOne) {
  for (const char* term : {"xterm-256color", "screen", "tmux-256color", "ansi"}) {
    Painting painting(term);
    std::string frame = painting.painter.frame(menu_like());
    for (std::size_t at = frame.find("m\033["); at != std::string::npos; at = frame.find("m\033[", at + 1)) {
      std::size_t end = frame.find_first_not_of("0123456789;", at + 3);
      bool setting_before = frame.rfind("\033[", at) != std::string::npos &&
                            frame.find_first_not_of("0123456789;", frame.rfind("\033[", at) + 2) == at;
      EXPECT_FALSE(setting_before && end != std::string::npos && frame[end] == 'm')
          << term << ": " << ::testing::PrintToString(frame.substr(at > 20 ? at - 20 : 0, 40));
    }
  }
}

// Neither terminal clears in the background colour, so every black blank
// is written; but only one of them can have its last cell written.
TEST(ScreenPainter, TheLastCellIsLeftWhereWritingItWouldScrollTheWindow) {
  Screen screen;
  screen.clear();
  auto blanks_written = [](const std::string& frame) { return std::count(frame.begin(), frame.end(), ' '); };
  Painting wraps_at_once("ansi");  // am without xenl, and no rmam
  EXPECT_EQ(blanks_written(wraps_at_once.painter.frame(screen)), 80 * 25 - 1);
  Painting defers_wrap("screen");
  EXPECT_EQ(blanks_written(defers_wrap.painter.frame(screen)), 80 * 25);
}

TEST(ScreenPainter, TheCursorIsHiddenAndShownAsTheModelSays) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.frame(screen);
  screen.set_cursor_visible(false);
  EXPECT_EQ(painting.painter.frame(screen), painting.capabilities.cursor_hidden);
  screen.set_cursor_visible(true);
  EXPECT_EQ(painting.painter.frame(screen), painting.capabilities.cursor_normal);
}

TEST(ScreenPainter, ASmallWindowShowsTheNoticeOnceAndTheScreenComesBackWhole) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.frame(screen);
  painting.painter.set_window(60, 20);
  ASSERT_TRUE(painting.painter.window_too_small());
  std::string notice = painting.painter.frame(screen);
  EXPECT_NE(notice.find("zkmenu needs a window of at least 80x25; this one is 60x20."), std::string::npos);
  EXPECT_EQ(notice.find("M E N U"), std::string::npos);
  EXPECT_EQ(painting.painter.frame(screen), "");
  painting.painter.set_window(80, 25);
  std::string again = painting.painter.frame(screen);
  EXPECT_LT(again.find(painting.capabilities.clear_screen), 20u) << ::testing::PrintToString(again);
  EXPECT_NE(again.find("M E N U"), std::string::npos);
}

TEST(ScreenPainter, AfterAnotherProgramTheSizeNoticeIsDrawnAgainAtOnce) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.set_window(60, 20);
  painting.painter.frame(screen);
  painting.painter.repaint_after_clear(screen.clears());
  EXPECT_NE(painting.painter.frame(screen).find("zkmenu needs a window"), std::string::npos);
}

TEST(ScreenPainter, AfterAnotherProgramTheScreenIsDrawnWholeAtTheNextClear) {
  Painting painting("xterm-256color");
  Screen screen = menu_like();
  painting.painter.frame(screen);
  painting.painter.repaint_after_clear(screen.clears());
  write_at(screen, 1, 14, yellow, "Press any key");
  std::string before_clear = painting.painter.frame(screen);
  EXPECT_EQ(before_clear.find(painting.capabilities.clear_screen), std::string::npos);
  EXPECT_NE(before_clear.find("Press any key"), std::string::npos);
  screen.clear();
  std::string after_clear = painting.painter.frame(screen);
  EXPECT_NE(after_clear.find(painting.capabilities.clear_screen), std::string::npos);
}

}  // namespace
}  // namespace zk::terminal
