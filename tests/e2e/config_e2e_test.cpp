// The configuration questions as a user meets them: the built zkmenu in an
// 80x25 xterm, answered key by key, with the file it leaves behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

const std::string config_name = "zkmenu.cfg";

struct Line {
  int column, row;
  std::string text;
};

// The questions as they stand once the background colour is asked.
const std::vector<Line> up_to_background{
    {1, 1, "What video mode?"},
    {1, 2, "E)GA graphics?"},
    {1, 3, "H)erculer monochrome?"},
    {1, 4, "M)onochrome EGA?"},
    {1, 5, "I)nverse video monochrome EGA?"},
    {1, 6, "-> i"},
    {1, 7, "Do you want to see the title screen?"},
    {1, 8, "-> n"},
    {1, 9, "Do you want to use a mouse?"},
    {1, 10, "-> y"},
    {1, 11, "What background color?"},
    {1, 12, "-> "},
};

const std::vector<Line> colour_list{
    {59, 5, "0  = Black"},       {59, 6, "1  = Blue"},        {59, 7, "2  = Green"},
    {59, 8, "3  = Cyan"},        {59, 9, "4  = Red"},         {59, 10, "5  = Magenta"},
    {59, 11, "6  = Brown"},      {59, 12, "7  = Light Gray"}, {59, 13, "8  = Dark Gray"},
    {59, 14, "9  = Light Blue"}, {59, 15, "10 = Light Green"}, {59, 16, "11 = Light Cyan"},
    {59, 17, "12 = Light Red"},  {59, 18, "13 = Light Magenta"}, {59, 19, "14 = Yellow"},
    {59, 20, "15 = White"},
};

// Each text where it should be, in Yellow on Black.
void expect_lines(const Terminal& term, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    int length = static_cast<int>(line.text.size());
    EXPECT_EQ(term.text_at(line.column, line.row, length), line.text)
        << "at (" << line.column << ", " << line.row << ")\n" << term.dump();
    EXPECT_EQ(term.cell(line.column, line.row).fg, dos::yellow) << line.text;
    EXPECT_EQ(term.cell(line.column, line.row).bg, dos::black) << line.text;
  }
}

// Types an answer once its prompt is waiting at column 4 of `row`.
void answer_at(Terminal& term, int row, const std::string& answer) {
  ASSERT_TRUE(term.wait_for_cursor(4, row));
  term.send(answer + "\r");
}

TEST(ConfigEndToEnd, ChoiceFiveAsksTheSevenQuestionsAndWritesTheFile) {
  GameDirectory game;
  game.write(config_name, minimal_configuration);
  Terminal term = start_zkmenu(game);
  ASSERT_TRUE(wait_for_menu(term));
  term.send("5");

  ASSERT_TRUE(term.wait_for_text(1, 1, "What video mode?"));
  answer_at(term, 6, "i");
  ASSERT_TRUE(term.wait_for_text(1, 7, "Do you want to see the title screen?"));
  answer_at(term, 8, "n");
  ASSERT_TRUE(term.wait_for_text(1, 9, "Do you want to use a mouse?"));
  answer_at(term, 10, "y");

  // The colour list stands beside the questions, the cursor after the prompt.
  ASSERT_TRUE(term.wait_for_text(59, 20, "15 = White"));
  ASSERT_TRUE(term.wait_for_cursor(4, 12));
  expect_lines(term, up_to_background);
  expect_lines(term, colour_list);
  EXPECT_EQ(term.text_at(1, 13, 58), std::string(58, ' ')) << term.dump();
  EXPECT_EQ(term.text_at(77, 18, 4), std::string(4, ' '));
  term.send("1\r");

  ASSERT_TRUE(term.wait_for_text(1, 13, "What cursor color?"));
  answer_at(term, 14, "14");
  ASSERT_TRUE(term.wait_for_text(1, 15, "Do you want the Y/N prompts disabled?"));
  answer_at(term, 16, "y");
  ASSERT_TRUE(term.wait_for_text(1, 18, "(I.E. C:\\ZANDORIK\\ZANSTATS)"));
  EXPECT_EQ(term.text_at(1, 17, 56), "What is the drive:path\\filename of your statistics file?");
  EXPECT_EQ(term.text_at(1, 14, 5), "-> 14");
  answer_at(term, 19, "C:\\ZANDORIK\\ZANSTATS");

  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(game.read(config_name), "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ");
  EXPECT_EQ(game.names(), std::vector<std::string>{config_name});
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(ConfigEndToEnd, AStartWithoutAConfigurationAsksFirstThenShowsTheMenu) {
  GameDirectory game;
  Terminal term = start_zkmenu(game);
  ASSERT_TRUE(term.wait_for_text(1, 1, "What video mode?"));
  EXPECT_FALSE(term.find_text("M A S T E R")) << term.dump();
  answer_at(term, 6, "h");
  for (int row : {8, 10, 12, 14, 16, 19}) answer_at(term, row, "");
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(game.read(config_name), "-h -f ");
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(ConfigEndToEnd, AnInvalidVideoModeIsReportedAndAskedAgain) {
  GameDirectory game;
  Terminal term = start_zkmenu(game);
  answer_at(term, 6, "L");
  ASSERT_TRUE(term.wait_for_text(1, 7, "Invalid choice."));
  ASSERT_TRUE(term.wait_for_text_gone(1, 7, "Invalid choice.", 3000ms));
  EXPECT_EQ(term.text_at(1, 1, 16), "What video mode?");
  answer_at(term, 6, "m");
  for (int row : {8, 10, 12, 14, 16, 19}) answer_at(term, row, "");
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_EQ(game.read(config_name), "-l -f ");
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(ConfigEndToEnd, AConfigurationThatCannotBeWrittenStopsTheProgram) {
  GameDirectory game;
  game.make_directory(config_name);
  Terminal term = start_zkmenu(game);
  ASSERT_TRUE(term.wait_for_text(17, 21, "ERROR: Cannot open ZKMENU.CFG File"));
  EXPECT_EQ(term.text_at(1, 1, 18), "CONFIGURATION MENU");
  EXPECT_EQ(term.cell(17, 21).fg, dos::light_red);
  EXPECT_EQ(term.cell(50, 21).fg, dos::light_red);
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(term.row_text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(term.wait_exit(6000ms), 0) << term.dump();
  EXPECT_FALSE(term.find_text("M A S T E R"));
  EXPECT_TRUE(std::filesystem::is_directory(game / config_name));
  EXPECT_TRUE(term.modes_restored());
}

// However the program is ended during the questions, the configuration
// that was there before stays as it was, and nothing else is left behind.
enum class Ending { ctrl_c, sigterm, sighup, sigkill };

class EndedDuringTheQuestions : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedDuringTheQuestions, LeavesTheEarlierFileByteForByte) {
  const std::string earlier = "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ";
  GameDirectory game;
  game.write(config_name, earlier);
  Terminal term = start_zkmenu(game);
  ASSERT_TRUE(wait_for_menu(term));
  term.send("5");
  answer_at(term, 6, "e");
  answer_at(term, 8, "y");
  answer_at(term, 10, "n");
  ASSERT_TRUE(term.wait_for_cursor(4, 12));
  term.send("7");
  ASSERT_TRUE(term.wait_for_text(1, 12, "-> 7"));

  switch (GetParam()) {
    case Ending::ctrl_c:
      term.send("\x03");
      EXPECT_EQ(term.wait_exit(), 130);
      break;
    case Ending::sigterm:
      term.send_signal(SIGTERM);
      EXPECT_TRUE(term.wait_exit().has_value());
      break;
    case Ending::sighup:
      term.send_signal(SIGHUP);
      EXPECT_TRUE(term.wait_exit().has_value());
      break;
    case Ending::sigkill:
      term.send_signal(SIGKILL);
      EXPECT_EQ(term.wait_exit(), 128 + SIGKILL);
      break;
  }
  EXPECT_EQ(game.read(config_name), earlier);
  EXPECT_EQ(game.names(), std::vector<std::string>{config_name});
}

const char* ending_text(Ending ending) {
  switch (ending) {
    case Ending::ctrl_c: return "CtrlC";
    case Ending::sigterm: return "Sigterm";
    case Ending::sighup: return "Sighup";
    case Ending::sigkill: return "Sigkill";
  }
  return "Unknown";
}
void PrintTo(Ending ending, std::ostream* out) { *out << ending_text(ending); }
std::string ending_name(const ::testing::TestParamInfo<Ending>& info) { return ending_text(info.param); }

INSTANTIATE_TEST_SUITE_P(Endings, EndedDuringTheQuestions,
                         ::testing::Values(Ending::ctrl_c, Ending::sigterm, Ending::sighup,
                                           Ending::sigkill),
                         ending_name);

// Input from a file that runs out before the video mode is chosen: one
// report, the earlier file kept, and the menu leaves as for "X".
TEST(ConfigEndToEnd, RedirectedInputThatEndsKeepsTheEarlierFile) {
  GameDirectory game;
  game.write(config_name, minimal_configuration);
  game.write("input.txt", "5");
  Terminal term = start_zkmenu(game, Options{.stdin_file = game / "input.txt"});
  ASSERT_TRUE(term.wait_for_text(1, 7, "Invalid choice."));
  EXPECT_EQ(term.text_at(1, 1, 16), "What video mode?");
  EXPECT_EQ(term.wait_exit(), 0) << term.dump();
  EXPECT_EQ(game.read(config_name), std::string(minimal_configuration));
  EXPECT_EQ(game.names(), (std::vector<std::string>{"input.txt", config_name}));
}

// Six answers and a statistics path that input's end cuts off before its
// Enter: the path is no answer, and the earlier file stays byte for byte.
class PathWithoutEnter : public ::testing::TestWithParam<bool> {};

TEST_P(PathWithoutEnter, KeepsTheEarlierFile) {
  const std::string earlier = "-e -m -c1 -d14 -fDEMO.STA ";
  const bool typed = GetParam();
  GameDirectory game;
  game.write(config_name, earlier);
  std::vector<std::string> names{config_name};
  if (typed) {
    Terminal term = start_zkmenu(game);
    ASSERT_TRUE(wait_for_menu(term));
    term.send("5");
    answer_at(term, 6, "i");
    for (auto [row, answer] : {std::pair{8, "n"}, {10, "y"}, {12, "1"}, {14, "14"}, {16, "y"}}) {
      answer_at(term, row, answer);
    }
    ASSERT_TRUE(term.wait_for_cursor(4, 19));
    term.send("C:ZAND");
    ASSERT_TRUE(term.wait_for_text(1, 19, "-> C:ZAND"));
    term.send("\x1a");
    ASSERT_TRUE(wait_for_menu(term));
    EXPECT_EQ(game.read(config_name), earlier);
    term.send("x");
    EXPECT_EQ(term.wait_exit(), 0);
  } else {
    game.write("input.txt", "5i\nn\ny\n1\n14\ny\nC:ZAND");
    names.insert(names.begin(), "input.txt");
    Terminal term = start_zkmenu(game, Options{.stdin_file = game / "input.txt"});
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
  }
  EXPECT_EQ(game.read(config_name), earlier);
  EXPECT_EQ(game.names(), names);
}

INSTANTIATE_TEST_SUITE_P(Endings, PathWithoutEnter, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                           return std::string(c.param ? "CtrlZ" : "RedirectedInputRunsOut");
                         });

// ---- Input that ends, or a terminal that goes, before the last answer ----------------------

enum class InputEnd {
  ctrl_z,                 // typed at the prompt
  redirected_runs_out,    // standard input from a file that ends there
  hang_up,                // the window closed: the program leads the terminal's session
  hang_up_under_a_shell,  // the same, under a shell that lives on: no hang-up signal comes
};

struct UnfinishedCase {
  InputEnd end;
  int question;  // 2 to 7: where input ends
  bool earlier;  // a configuration was there before
};

std::string unfinished_text(const UnfinishedCase& c) {
  static const char* const names[] = {"CtrlZ", "RedirectedInputRunsOut", "HangUp",
                                      "HangUpUnderAShell"};
  return std::string(names[static_cast<int>(c.end)]) + "AtQuestion" + std::to_string(c.question) +
         (c.earlier ? "OverAFile" : "WithoutAFile");
}

void PrintTo(const UnfinishedCase& c, std::ostream* out) { *out << unfinished_text(c); }

std::string unfinished_name(const ::testing::TestParamInfo<UnfinishedCase>& info) {
  return unfinished_text(info.param);
}

// Where each question's answer is typed: the video mode's prompt is on row
// 6, the statistics path's on row 19.
constexpr int prompt_rows[] = {0, 6, 8, 10, 12, 14, 16, 19};

const std::string earlier_configuration = "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ";

class UnfinishedDialogue : public ::testing::TestWithParam<UnfinishedCase> {
 protected:
  UnfinishedDialogue() {
    if (GetParam().earlier) game.write(config_name, earlier_configuration);
  }

  // Answers up to the question where input ends: the video mode "e", then
  // empty lines. From a file, that is all the file holds.
  Terminal start() {
    const UnfinishedCase& c = GetParam();
    if (c.end == InputEnd::redirected_runs_out) {
      std::string input = c.earlier ? "5" : "";
      input += "e\n" + std::string(static_cast<std::size_t>(c.question - 2), '\n');
      game.write("input.txt", input);
      return start_zkmenu(game, Options{.stdin_file = game / "input.txt"});
    }
    if (c.end == InputEnd::hang_up_under_a_shell) {
      Options options{.args = {"-c", "trap '' HUP; \"$0\"; exit $?", zkmenu_program().string()},
                      .directory = game.path()};
      return Terminal("/bin/sh", std::move(options));
    }
    return start_zkmenu(game);
  }

  void answer_up_to_the_question(Terminal& term) {
    if (GetParam().earlier) {
      ASSERT_TRUE(wait_for_menu(term));
      term.send("5");
    }
    answer_at(term, prompt_rows[1], "e");
    for (int question = 2; question < GetParam().question; ++question) {
      answer_at(term, prompt_rows[question], "");
    }
    ASSERT_TRUE(term.wait_for_cursor(4, prompt_rows[GetParam().question]));
  }

  void expect_the_earlier_file_or_none() {
    std::vector<std::string> names;
    if (GetParam().end == InputEnd::redirected_runs_out) names.push_back("input.txt");
    if (GetParam().earlier) {
      EXPECT_EQ(game.read(config_name), earlier_configuration);
      names.push_back(config_name);
    }
    EXPECT_EQ(game.names(), names);
  }

  GameDirectory game;
};

TEST_P(UnfinishedDialogue, WritesNothing) {
  Terminal term = start();
  switch (GetParam().end) {
    case InputEnd::ctrl_z:
      answer_up_to_the_question(term);
      term.send("\x1a");
      // Back to the menu, which still takes keys.
      ASSERT_TRUE(wait_for_menu(term));
      expect_the_earlier_file_or_none();
      term.send("x");
      EXPECT_EQ(term.wait_exit(), 0);
      EXPECT_TRUE(term.modes_restored());
      break;
    case InputEnd::redirected_runs_out:
      // The menu then leaves as for "X".
      EXPECT_EQ(term.wait_exit(), 0) << term.dump();
      expect_the_earlier_file_or_none();
      EXPECT_TRUE(term.modes_restored());
      break;
    case InputEnd::hang_up:
    case InputEnd::hang_up_under_a_shell:
      answer_up_to_the_question(term);
      term.hang_up();
      // Ended as the hang-up signal ends it.
      EXPECT_EQ(term.wait_exit(), 128 + SIGHUP);
      expect_the_earlier_file_or_none();
      break;
  }
}

std::vector<UnfinishedCase> unfinished_cases() {
  std::vector<UnfinishedCase> cases;
  for (InputEnd end : {InputEnd::ctrl_z, InputEnd::redirected_runs_out, InputEnd::hang_up,
                       InputEnd::hang_up_under_a_shell}) {
    for (int question : {2, 4, 7}) {
      for (bool earlier : {true, false}) cases.push_back({end, question, earlier});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, UnfinishedDialogue, ::testing::ValuesIn(unfinished_cases()),
                         unfinished_name);

}  // namespace
}  // namespace zk::e2e
