/*
 * Feeds option lists to terminal_from_arguments and checks what comes back: the terminal, the
 * arguments left over and the error text. One test gives good values and reads the fields; the
 * other gives one wrong value at a time and expects no terminal.
 */
#include "picture/arguments.h"

#include <gtest/gtest.h>

namespace zk::picture {
namespace {

TEST(PictureArguments, SayWhatTheTerminalDraws) {
  std::vector<std::string_view> rest;
  std::string error;
  const std::optional<Terminal> terminal = terminal_from_arguments(
      {"--output=sixel", "--display-fd=5", "--colours=256", "--glyphs=blocks", "--cell=9x17",
       "--window-rows=40", "--sixel-cursor-below"},
      rest, error);
  ASSERT_TRUE(terminal.has_value()) << error;
  EXPECT_EQ(terminal->output, Output::sixel);
  EXPECT_EQ(terminal->colours, Colours::indexed256);
  EXPECT_EQ(terminal->glyphs, Glyphs::blocks);
  EXPECT_EQ(terminal->cell_width, 9);
  EXPECT_EQ(terminal->cell_height, 17);
  // No --screen is among the arguments, so 80 and 25 are the defaults.
  EXPECT_EQ(terminal->columns, 80);
  EXPECT_EQ(terminal->rows, 25);
  EXPECT_EQ(terminal->window_rows, 40);
  EXPECT_TRUE(terminal->sixel_cursor_below);
  // An option not taken here is handed back whole, not refused.
  EXPECT_EQ(rest, (std::vector<std::string_view>{"--display-fd=5"}));
}

TEST(PictureArguments, AWrongValueIsSaid) {
  for (std::string_view wrong : {"--output=png", "--colours=8", "--cell=0x17", "--cell=9", "--cell=9x17x",
                                 "--screen=80x0", "--glyphs=", "--window-rows=x"}) {
    std::vector<std::string_view> rest;
    std::string error;
    EXPECT_FALSE(terminal_from_arguments({wrong}, rest, error).has_value()) << wrong;
    // The message must name the option: for "--cell=9x17x" the part looked for is "--cell".
    EXPECT_NE(error.find(wrong.substr(0, wrong.find('='))), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zk::picture
