/*
 * Drives the configuration dialogue, parameters(), with scripted keys on a fake platform and
 * checks what it leaves behind. A test queues its answer lines first, then runs the dialogue, then
 * compares the bytes of zkmenu.cfg, the pauses, and the pictures of the screen taken at reads and
 * pauses. The later groups break the dialogue off by a failing disk, by the end of input or by
 * Ctrl-C, and expect an earlier file to stay unchanged.
 */
#include "config/parameters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dos/file_faults.h"
#include "screen/console.h"
#include "screen_pictures.h"
#include "support/case_names.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

using testing::FakePlatform;
using testing::RecordingClock;
using testing::PicturingKeys;
using testing::ProgramEnded;
using testing::TemporaryDirectory;

// A relative name: chmod, status and create_directory below take it as it stands, so these tests
// need the temporary directory to be the current one for as long as they run.
const std::string config_name = "zkmenu.cfg";

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A row of the dialogue's screen: the questions from column 1, the colour
// list from column 59.
std::string screen_row(const std::string& left, const std::string& list = "") {
  return padded(left, 58) + padded(list, 22);
}

std::string blank_row() { return std::string(80, ' '); }

// A test name from what a case types: its letters and digits, the rest as
// "_", short, and numbered so that two cases never share a name.
using testing::case_name;

template <class Case>
std::string answer_name(const ::testing::TestParamInfo<Case>& info) {
  return case_name(info.param.answer, info.index);
}

// Answer lines as typed, each ended with Enter.
std::string typed(const std::vector<std::string>& lines, const char* line_end = "\r") {
  std::string keys;
  for (const std::string& line : lines) keys += line + line_end;
  return keys;
}

// Common ground of the dialogue's tests. `fake` is declared first, so it is built before the
// directory, keys and clock and destroyed after them.
class DialogueTest : public ::testing::Test {
 protected:
  DialogueTest() {
    // The members are complete when this body runs, so these pointers replace what the platform
    // held once `fake` was built. Yellow, colour 14, is what the dialogue starts from; the rows'
    // colours are compared as hexadecimal digits, so yellow reads as E, light red as C and white
    // as F.
    platform().keys = &keys;
    platform().clock = &clock;
    textcolor(yellow);
  }

  // Nothing when there is no file, which differs from an empty string for a file without content;
  // tests that expect no file can compare with nullopt.
  std::optional<std::string> file() const { return directory.read(config_name); }

  // Runs the dialogue to its end, or to the end of the program it causes.
  std::optional<int> run_until_end() {
    try {
      parameters();
    } catch (const ProgramEnded& ended) {
      return ended.status;
    }
    // No value means that the dialogue returned to its caller. An expected 0 is therefore a
    // program ended with status 0, not the 0 that parameters() returns, which is dropped here.
    return std::nullopt;
  }

  FakePlatform fake;
  TemporaryDirectory directory;
  // `pictures` keeps the screen as each answer's read found it, so picture 0 shows the first video
  // question and, with no invalid answer, picture 6 the path question.
  PicturingKeys keys;
  // `sleeps` lists the seconds of each pause and `pictures` the screen during it; no sleeps means
  // that no message was held up to the user.
  RecordingClock clock;
};

// ---- The file written ---------------------------------------------------------

TEST_F(DialogueTest, WritesTheFullExampleAs45Characters) {
  // The answers go in the order asked: video mode, title, mouse, background, cursor, prompts,
  // path. The options with their blanks take 4 + 3 + 3 + 4 + 5 + 3 characters, "-f" 2, the path 20
  // and the last blank 1: 45.
  keys.type(typed({"I", "n", "y", "1", "14", "y", "C:\\ZANDORIK\\ZANSTATS"}));
  EXPECT_EQ(parameters(), 0);
  EXPECT_EQ(file(), "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ");
  EXPECT_EQ(file()->size(), 45u);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(DialogueTest, WritesTheShortestFileAs6Characters) {
  // Empty answers add nothing, except that "-f" and its blank are written even without a path: 3 +
  // 3 characters.
  keys.type(typed({"E", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), "-e -f ");
}

TEST_F(DialogueTest, WritesTheLongestFileAs75Characters) {
  // 3 + 46 characters make the 49 that an answer keeps; with 25 characters of options before it
  // and the blank after it the file has 75.
  std::string path = "C:\\" + std::string(46, 'P');
  keys.type(typed({"i", "n", "y", "15", "15", "y", path}));
  parameters();
  EXPECT_EQ(file(), "-li -n -m -c15 -d15 -y -f" + path + " ");
  EXPECT_EQ(file()->size(), 75u);
}

TEST_F(DialogueTest, ReadsRedirectedInputAsTypedLines) {
  keys.set_interactive(false);
  keys.type(typed({"I", "n", "y", "1", "14", "y", "C:\\ZANDORIK\\ZANSTATS"}, "\n"));
  parameters();
  EXPECT_EQ(file(), "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ");
}

TEST_F(DialogueTest, ReplacesAnEarlierFileWhole) {
  // Longer than the new text, so that writing over the old bytes without cutting the file would
  // leave a tail to be seen.
  directory.write(config_name, "-li -n -m -c1 -d14 -y -fC:\\A\\VERY\\LONG\\PATH\\OF\\OLD ");
  keys.type(typed({"h", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), "-h -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{config_name});
}

// One answer at a time, every other answer empty (the video mode "e").
struct AnswerCase {
  std::size_t question;  // 0 title, 1 mouse, 2 background, 3 cursor, 4 Y/N, 5 statistics
  std::string answer;
  std::string stored;    // what that question adds to the file
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << "question " << c.question << " answer \"" << c.answer.substr(0, 60) << "\"";
}

std::string answer_case_name(const ::testing::TestParamInfo<AnswerCase>& info) {
  static const char* const questions[] = {"Title", "Mouse", "Background",
                                          "Cursor", "Prompts", "Statistics"};
  return std::string(questions[info.param.question]) + "_" +
         case_name(info.param.answer, info.index);
}

class AnswerTest : public DialogueTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, StoresTheOptionTheAnswerCallsFor) {
  const AnswerCase& c = GetParam();
  std::vector<std::string> answers{"e", "", "", "", "", "", ""};
  // Shifted by one, since answer 0 is the video mode, which `stored` leaves out. With question 2
  // and the answer "0xF", answers[3] is "0xF", stored[2] is "-c15 " and the expected file is "-e
  // -c15 -f ".
  answers[c.question + 1] = c.answer;
  std::vector<std::string> stored{"", "", "", "", "", "-f "};
  // Replaces the default whole: for the statistics question that default is "-f ", so its cases
  // must spell out the "-f" and the closing blank themselves.
  stored[c.question] = c.stored;
  std::string expected = "-e ";
  for (const std::string& option : stored) expected += option;

  keys.type(typed(answers));
  EXPECT_EQ(parameters(), 0);
  EXPECT_EQ(file(), expected);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(clock.sleeps.empty());
}

constexpr std::size_t title = 0, mouse = 1, background = 2, cursor = 3, prompts = 4,
                      statistics = 5;

// Here a no is stored, where the mouse and prompt questions store a yes. The first letter after
// the blanks decides, in either case; "-n" starts with a dash and so stores nothing.
INSTANTIATE_TEST_SUITE_P(
    TitleScreen, AnswerTest,
    ::testing::Values(AnswerCase{title, "n", "-n "}, AnswerCase{title, "N", "-n "},
                      AnswerCase{title, "no", "-n "}, AnswerCase{title, "  nope", "-n "},
                      AnswerCase{title, "y", ""}, AnswerCase{title, "yes", ""},
                      AnswerCase{title, "", ""}, AnswerCase{title, "   ", ""},
                      AnswerCase{title, "-n", ""}),
    answer_case_name);

INSTANTIATE_TEST_SUITE_P(
    MouseAndPrompts, AnswerTest,
    ::testing::Values(AnswerCase{mouse, "y", "-m "}, AnswerCase{mouse, "Y", "-m "},
                      AnswerCase{mouse, "yes", "-m "}, AnswerCase{mouse, "n", ""},
                      AnswerCase{mouse, "ja", ""}, AnswerCase{mouse, "", ""},
                      AnswerCase{prompts, "y", "-y "}, AnswerCase{prompts, "Y", "-y "},
                      AnswerCase{prompts, "yes", "-y "}, AnswerCase{prompts, "n", ""},
                      AnswerCase{prompts, "ja", ""}, AnswerCase{prompts, "", ""}),
    answer_case_name);

// Numbers follow C's notation and end at the first character that does not belong: "0xF" is 15,
// "017" is 8 + 7 = 15, and "08" is 0, as 8 is no octal digit. Only 0 to 15 is stored. 65536 and
// 65551 would become 0 and 15 if cut to 16 bits, so these cases show that the range is checked on
// the full number.
INSTANTIATE_TEST_SUITE_P(
    Colours, AnswerTest,
    ::testing::Values(
        AnswerCase{background, "0", "-c0 "}, AnswerCase{background, "15", "-c15 "},
        AnswerCase{background, "0xF", "-c15 "}, AnswerCase{background, "0XF", "-c15 "},
        AnswerCase{background, "017", "-c15 "}, AnswerCase{background, "08", "-c0 "},
        AnswerCase{background, "+7", "-c7 "}, AnswerCase{background, " 7 8", "-c7 "},
        AnswerCase{background, "9 lives", "-c9 "}, AnswerCase{background, "16", ""},
        AnswerCase{background, "-1", ""}, AnswerCase{background, "blue", ""},
        AnswerCase{background, "", ""}, AnswerCase{background, "65536", ""},
        AnswerCase{background, "65551", ""}, AnswerCase{background, "-65536", ""},
        AnswerCase{background, "99999999999999999999999", ""},
        AnswerCase{cursor, "0", "-d0 "}, AnswerCase{cursor, "14", "-d14 "},
        AnswerCase{cursor, "0xF", "-d15 "}, AnswerCase{cursor, "017", "-d15 "},
        AnswerCase{cursor, "08", "-d0 "}, AnswerCase{cursor, "+7", "-d7 "},
        AnswerCase{cursor, "16", ""}, AnswerCase{cursor, "-1", ""},
        AnswerCase{cursor, "blue", ""}, AnswerCase{cursor, "65536", ""},
        AnswerCase{cursor, "65551", ""}, AnswerCase{cursor, "-65536", ""}),
    answer_case_name);

// The path is the first word of the line, stored with its letters and its bytes above 0x7F as
// typed. The 49 characters are counted before the leading blank is skipped, so one blank leaves 48
// of the p's. The literal is split after \x81 because b and e are hexadecimal digits and would be
// read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    StatisticsPath, AnswerTest,
    ::testing::Values(
        AnswerCase{statistics, "C:\\ZANDORIK\\ZANSTATS", "-fC:\\ZANDORIK\\ZANSTATS "},
        AnswerCase{statistics, "a:\\stats more", "-fa:\\stats "},
        AnswerCase{statistics, "  Mixed\\Case.Dat", "-fMixed\\Case.Dat "},
        AnswerCase{statistics, "", "-f "}, AnswerCase{statistics, "   ", "-f "},
        AnswerCase{statistics, "\xE9t\xE9\\\x81" "ber", "-f\xE9t\xE9\\\x81" "ber "},
        // The answer keeps 49 characters of the line, blanks included.
        AnswerCase{statistics, std::string(60, 'p'), "-f" + std::string(49, 'p') + " "},
        AnswerCase{statistics, " " + std::string(60, 'p'), "-f" + std::string(48, 'p') + " "},
        AnswerCase{statistics, std::string(10000, 'q'), "-f" + std::string(49, 'q') + " "}),
    answer_case_name);

struct VideoCase {
  std::string answer;
  std::string stored;
  friend void PrintTo(const VideoCase& c, std::ostream* out) { *out << testing::shown(c.answer); }
};

class VideoAnswerTest : public DialogueTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoAnswerTest, StoresItsVideoOption) {
  keys.type(typed({GetParam().answer, "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), GetParam().stored + "-f ");
  EXPECT_TRUE(clock.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(Valid, VideoAnswerTest,
                         ::testing::Values(VideoCase{"e", "-e "}, VideoCase{"E", "-e "},
                                           VideoCase{"eGA", "-e "}, VideoCase{"  e", "-e "},
                                           VideoCase{"m", "-l "}, VideoCase{"M", "-l "},
                                           VideoCase{"i", "-li "}, VideoCase{"h", "-h "},
                                           VideoCase{"H", "-h "}),
                         answer_name<VideoCase>);

class InvalidVideoAnswerTest : public DialogueTest,
                               public ::testing::WithParamInterface<std::string> {};

// Reported on the row below the answer for a second, then the question
// again on a cleared screen.
TEST_P(InvalidVideoAnswerTest, IsReportedAndAskedAgain) {
  keys.type(typed({GetParam(), "m", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), "-l -f ");
  ASSERT_EQ(clock.sleeps, std::vector<unsigned>{1});

  const Screen& reported = clock.pictures.at(0);
  EXPECT_EQ(reported.text_at(1, 6, 3), "-> ");
  EXPECT_EQ(reported.row_text(7), screen_row("Invalid choice."));
  EXPECT_EQ(reported.row_foregrounds(7), std::string(80, 'E'));
  EXPECT_EQ(reported.row_text(8), blank_row());

  // Picture 1 belongs to the second read: the report must be gone from row 7 and the cursor back
  // in column 4, just after the three characters of "-> ".
  const Screen& asked_again = keys.pictures.at(1);
  EXPECT_EQ(asked_again.row_text(1), screen_row("What video mode?"));
  EXPECT_EQ(asked_again.row_text(6), screen_row("-> "));
  EXPECT_EQ(asked_again.row_text(7), blank_row());
  EXPECT_EQ(asked_again.cursor_column(), 4);
  EXPECT_EQ(asked_again.cursor_row(), 6);
}

INSTANTIATE_TEST_SUITE_P(Letters, InvalidVideoAnswerTest,
                         ::testing::Values("G", "L", "x", "5", "", "   ", "-e", "\xC9GA"),
                         [](const ::testing::TestParamInfo<std::string>& test_case) {
                           return case_name(test_case.param, test_case.index);
                         });

// Its echo runs over the rows below, yet the question comes back whole.
TEST_F(DialogueTest, AnInvalidAnswerOfAnyLengthIsAskedAgain) {
  keys.type(typed({std::string(10000, 'z'), "m", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), "-l -f ");
  EXPECT_EQ(clock.sleeps, std::vector<unsigned>{1});
  EXPECT_EQ(keys.pictures.at(1).row_text(1), screen_row("What video mode?"));
  EXPECT_EQ(keys.pictures.at(1).row_text(7), blank_row());
}

TEST_F(DialogueTest, AsksTheVideoModeAsOftenAsItTakes) {
  keys.type(typed({"G", "L", "", "i", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(file(), "-li -f ");
  // The parentheses are needed: without them the preprocessor would take the commas between the
  // braces as separating arguments of EXPECT_EQ.
  EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{1, 1, 1}));
}

// ---- Bad input ----------------------------------------------------------------

class JunkAnswerTest : public DialogueTest, public ::testing::WithParamInterface<bool> {};

// However long, however odd an answer is, its line is used up by its own
// read and never answers the next question.
TEST_P(JunkAnswerTest, EachLineAnswersOnlyItsOwnQuestion) {
  keys.set_interactive(GetParam());
  const char* end = GetParam() ? "\r" : "\n";
  // What each line comes to: e, then n; the control characters are no yes for the mouse; 1
  // followed by 9999 fours is far above 15, so no background; the 7 between tabs is the cursor
  // colour; the bytes 0xB0 are no yes for the prompts; and the short path still arrives as the
  // seventh answer.
  keys.type(typed({"e" + std::string(10000, 'y'), "n" + std::string(10000, 'y'),
                   "\x01\x02\x05\x06\x0b\x0c", "1" + std::string(9999, '4'),
                   "\t7\t\xFF\xFE", std::string(10000, '\xB0'), "a:\\z"},
                  end));
  EXPECT_EQ(parameters(), 0);
  EXPECT_EQ(file(), "-e -n -d7 -fa:\\z ");
  EXPECT_TRUE(keys.empty());
}

INSTANTIATE_TEST_SUITE_P(TypedAndRedirected, JunkAnswerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test_case) {
                           return std::string(test_case.param ? "Typed" : "Redirected");
                         });

// ---- The screen -------------------------------------------------------------------

TEST_F(DialogueTest, ShowsEveryTextAtItsRowWithTheColourListBeside) {
  keys.type(typed({"i", "n", "y", "1", "14", "y", "C:\\ZANDORIK\\ZANSTATS"}));
  parameters();
  const Screen& s = fake.screen();
  std::vector<std::string> rows{
      screen_row("What video mode?"),
      screen_row("E)GA graphics?"),
      screen_row("H)erculer monochrome?"),
      screen_row("M)onochrome EGA?"),
      screen_row("I)nverse video monochrome EGA?", "0  = Black"),
      screen_row("-> i", "1  = Blue"),
      screen_row("Do you want to see the title screen?", "2  = Green"),
      screen_row("-> n", "3  = Cyan"),
      screen_row("Do you want to use a mouse?", "4  = Red"),
      screen_row("-> y", "5  = Magenta"),
      screen_row("What background color?", "6  = Brown"),
      screen_row("-> 1", "7  = Light Gray"),
      screen_row("What cursor color?", "8  = Dark Gray"),
      screen_row("-> 14", "9  = Light Blue"),
      screen_row("Do you want the Y/N prompts disabled?", "10 = Light Green"),
      screen_row("-> y", "11 = Light Cyan"),
      screen_row("What is the drive:path\\filename of your statistics file?", "12 = Light Red"),
      screen_row("(I.E. C:\\ZANDORIK\\ZANSTATS)", "13 = Light Magenta"),
      screen_row("-> C:\\ZANDORIK\\ZANSTATS", "14 = Yellow"),
      screen_row("", "15 = White"),
  };
  for (int row = 1; row <= 25; ++row) {
    std::string expected = row <= 20 ? rows[static_cast<std::size_t>(row - 1)] : blank_row();
    EXPECT_EQ(s.row_text(row), expected) << "row " << row;
    EXPECT_EQ(s.row_foregrounds(row), std::string(80, 'E')) << "row " << row;
    EXPECT_EQ(s.row_backgrounds(row), std::string(80, '0')) << "row " << row;
  }
  // The Enter that ends the path in row 19 moves the cursor to the start of row 20, where the
  // list's last line already stands.
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 20);
  EXPECT_EQ(s.foreground(), yellow);
}

struct PromptPlace {
  std::size_t answer;  // 0 is the video mode
  int column, row;
};

TEST_F(DialogueTest, ReadsEachAnswerJustAfterItsPrompt) {
  keys.type(typed({"i", "n", "y", "1", "14", "y", ""}));
  parameters();
  ASSERT_EQ(keys.pictures.size(), 7u);
  // The prompts stand two rows apart, at 6, 8, 10, 12, 14 and 16; the path's is at 19 because its
  // question takes rows 17 and 18.
  for (const PromptPlace& place : {PromptPlace{0, 4, 6}, PromptPlace{1, 4, 8},
                                   PromptPlace{2, 4, 10}, PromptPlace{3, 4, 12},
                                   PromptPlace{4, 4, 14}, PromptPlace{5, 4, 16},
                                   PromptPlace{6, 4, 19}}) {
    const Screen& before = keys.pictures[place.answer];
    EXPECT_EQ(before.cursor_column(), place.column) << "answer " << place.answer;
    EXPECT_EQ(before.cursor_row(), place.row) << "answer " << place.answer;
    EXPECT_EQ(before.text_at(1, place.row, 3), "-> ") << "answer " << place.answer;
  }
}

TEST_F(DialogueTest, DrawsTheColourListWhenTheBackgroundIsAsked) {
  keys.type(typed({"i", "n", "y", "1", "14", "y", ""}));
  parameters();
  ASSERT_EQ(keys.pictures.size(), 7u);
  // The first screen is the video question alone: the title has gone.
  const Screen& video = keys.pictures[0];
  EXPECT_EQ(video.row_text(1), screen_row("What video mode?"));
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(video.row_text(row), blank_row()) << row;
  // Pictures 0 to 2 were taken at the video, title and mouse questions; the list belongs to the
  // colour questions and must not show before them.
  for (std::size_t before_list : {0u, 1u, 2u}) {
    for (int row = 5; row <= 20; ++row) {
      EXPECT_EQ(keys.pictures[before_list].text_at(59, row, 22), std::string(22, ' '))
          << "answer " << before_list << " row " << row;
    }
  }
  const Screen& background_asked = keys.pictures[3];
  EXPECT_EQ(background_asked.text_at(59, 5, 10), "0  = Black");
  EXPECT_EQ(background_asked.text_at(59, 20, 10), "15 = White");
  EXPECT_EQ(background_asked.text_at(1, 13, 58), std::string(58, ' '));
}

TEST_F(DialogueTest, ReturnsWithTheTextColourItWasCalledWith) {
  textcolor(white);
  keys.type(typed({"e", "", "", "", "", "", ""}));
  parameters();
  EXPECT_EQ(fake.screen().foreground(), white);
  // The first 16 characters are "What video mode?"; in row 20 the 10 characters of "15 = White"
  // start at index 58, which is column 59. Both must be F, white, and not the fixture's yellow.
  EXPECT_EQ(fake.screen().row_foregrounds(1).substr(0, 16), std::string(16, 'F'));
  EXPECT_EQ(fake.screen().row_foregrounds(20).substr(58, 10), std::string(10, 'F'));
}

TEST(ColourList, StandsAtColumn59InTheCurrentColourWithEveryEqualsInColumn62) {
  FakePlatform fake;
  textcolor(light_cyan);
  EXPECT_EQ(colorlist(), 0);
  const Screen& s = fake.screen();
  for (int row = 5; row <= 20; ++row) {
    EXPECT_EQ(s.text_at(1, row, 58), std::string(58, ' ')) << row;
    EXPECT_EQ(s.text_at(62, row, 1), "=") << row;
    EXPECT_EQ(s.cell(59, row).foreground, light_cyan) << row;
  }
  // The longest entry: 18 characters from column 59 end in column 76, leaving 77 to 80 blank.
  // Numbers below ten are followed by two blanks, which keeps the sign in column 62. After "15 =
  // White" the cursor is at 59 + 10 = 69.
  EXPECT_EQ(s.text_at(59, 18, 18), "13 = Light Magenta");
  EXPECT_EQ(s.text_at(77, 18, 4), "    ");
  EXPECT_EQ(s.cursor_column(), 69);
  EXPECT_EQ(s.cursor_row(), 20);
}

// ---- A configuration file that cannot be written -------------------------------------

void expect_error_screen(const Screen& s, const std::string& message) {
  EXPECT_EQ(s.row_text(1), screen_row("CONFIGURATION MENU"));
  for (int row = 2; row <= 25; ++row) {
    if (row == 21) continue;
    EXPECT_EQ(s.row_text(row), blank_row()) << row;
  }
  EXPECT_EQ(s.row_text(21), std::string(16, ' ') + padded(message, 64));
  // Only the message itself is light red, C; for a message of 34 characters that is columns 17 to
  // 50, with 30 yellow cells after it. A message over 64 characters would make the unsigned
  // subtraction wrap round.
  EXPECT_EQ(s.row_foregrounds(21),
            std::string(16, 'E') + std::string(message.size(), 'C') +
                std::string(64 - message.size(), 'E'));
}

TEST_F(DialogueTest, StopsBeforeAnyQuestionWhenTheFileCannotBeWritten) {
  // A directory in the file's place makes opening it for writing fail whoever runs the tests,
  // where removed permissions would not stop the superuser. The file inside shows that the
  // directory was kept with its content.
  std::filesystem::create_directory(config_name);
  directory.write(config_name + "/kept", "inside");
  keys.type(typed({"e", "", "", "", "", "", ""}));

  EXPECT_EQ(run_until_end(), 0);
  EXPECT_EQ(clock.sleeps, std::vector<unsigned>{3});
  expect_error_screen(clock.pictures.at(0), "ERROR: Cannot open ZKMENU.CFG File");
  expect_error_screen(fake.screen(), "ERROR: Cannot open ZKMENU.CFG File");
  EXPECT_EQ(fake.screen().foreground(), yellow);
  EXPECT_TRUE(keys.pictures.empty()) << "a question was asked";
  EXPECT_TRUE(std::filesystem::is_directory(config_name));
  EXPECT_EQ(directory.names(), std::vector<std::string>{config_name});
  EXPECT_EQ(directory.read(config_name + "/kept"), "inside");
}

// ---- A write that fails -----------------------------------------------------------------

long full_disk(int, const char*, std::size_t) {
  // Behaves like write on a full disk: nothing taken, -1 returned, the reason in errno.
  errno = ENOSPC;
  return -1;
}

// Writes the first byte, then finds the disk full.
long nearly_full_disk(int descriptor, const char* bytes, std::size_t count) {
  // Kept between calls because a plain function pointer carries no state. A failing call sets it
  // back to true, so the next test starts with a byte written again; that relies on the dialogue's
  // calling once more after the first byte.
  static bool first = true;
  if (first && count > 0) {
    first = false;
    // A short write: it returns 1 even when more bytes were handed over, so the caller must go on
    // with the rest and only then meets the full disk.
    return ::write(descriptor, bytes, 1);
  }
  first = true;
  errno = ENOSPC;
  return -1;
}

using FailingDisk = ScopedFileFault<BlockWriter, set_block_writer>;

class FailingWriteTest : public DialogueTest, public ::testing::WithParamInterface<BlockWriter> {};

TEST_P(FailingWriteTest, KeepsTheEarlierFileAndSaysSo) {
  const std::string earlier = "-h -c3 -fA:\\OLD\\STATS ";
  directory.write(config_name, earlier);
  ::chmod(config_name.c_str(), 0640);
  keys.type(typed({"i", "n", "y", "1", "14", "y", "C:\\NEW"}));
  {
    FailingDisk disk(GetParam());
    // No value: a write that fails returns to the caller, unlike a file that cannot be opened,
    // which ends the program.
    EXPECT_EQ(run_until_end(), std::nullopt);
  }
  EXPECT_EQ(file(), earlier);
  EXPECT_EQ(directory.names(), std::vector<std::string>{config_name});
  // 0640 is not the mode a new file usually gets, so it would give away a file that was deleted
  // and written again with the same text.
  EXPECT_EQ(std::filesystem::status(config_name).permissions() & std::filesystem::perms::all,
            static_cast<std::filesystem::perms>(0640));

  ASSERT_EQ(clock.sleeps, std::vector<unsigned>{3});
  const Screen& shown = clock.pictures.at(0);
  const std::string message = "ERROR: Cannot write ZKMENU.CFG File";
  EXPECT_EQ(shown.row_text(21), std::string(16, ' ') + padded(message, 64));
  EXPECT_EQ(shown.row_foregrounds(21).substr(16, message.size()), std::string(message.size(), 'C'));
  // The error is written over the finished dialogue without clearing it, so the last answer and
  // the colour list are still there.
  EXPECT_EQ(shown.row_text(19), screen_row("-> C:\\NEW", "14 = Yellow"));
  EXPECT_EQ(fake.screen().foreground(), yellow);
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingWriteTest, ::testing::Values(full_disk, nearly_full_disk),
                         [](const ::testing::TestParamInfo<BlockWriter>& test_case) {
                           return std::string(test_case.index == 0 ? "Full" : "FullAfterOneByte");
                         });

TEST_F(DialogueTest, AFailingWriteLeavesNoFileWhenThereWasNone) {
  keys.type(typed({"e", "", "", "", "", "", ""}));
  FailingDisk disk(full_disk);
  parameters();
  EXPECT_TRUE(directory.names().empty());
  EXPECT_EQ(clock.sleeps, std::vector<unsigned>{3});
}

// ---- Input that ends, and a dialogue broken off -----------------------------------------

struct EndedCase {
  std::string name;
  std::string keys;
  bool interactive;
  std::string prompt_row;  // row 6 as the read left it
  friend void PrintTo(const EndedCase& c, std::ostream* out) { *out << c.name; }
};

class EndedAtVideoTest : public DialogueTest, public ::testing::WithParamInterface<EndedCase> {};

// The video mode can never be answered once input has ended: one report,
// and back to the caller with the earlier file as it was.
TEST_P(EndedAtVideoTest, ReturnsAfterOneReportLeavingTheFileAlone) {
  directory.write(config_name, "-m -fOLD ");
  keys.set_interactive(GetParam().interactive);
  keys.type(GetParam().keys);
  EXPECT_EQ(run_until_end(), std::nullopt);
  EXPECT_EQ(file(), "-m -fOLD ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{config_name});
  // Just one pause: an ended input can give no further answer, so asking again as after an invalid
  // letter would never stop.
  ASSERT_EQ(clock.sleeps, std::vector<unsigned>{1});
  EXPECT_EQ(clock.pictures.at(0).row_text(6), screen_row(GetParam().prompt_row));
  EXPECT_EQ(clock.pictures.at(0).row_text(7), screen_row("Invalid choice."));
  EXPECT_EQ(fake.screen().foreground(), yellow);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EndedAtVideoTest,
                         ::testing::Values(EndedCase{"RunOut", "", true, "-> "},
                                           EndedCase{"CtrlZ", "\x1a", true, "-> ^Z"},
                                           EndedCase{"RedirectedRunOut", "", false, "-> "},
                                           // A letter without Enter is no answer.
                                           EndedCase{"RunOutAfterALetter", "e", true, "-> e"},
                                           EndedCase{"CtrlZAfterALetter", "e\x1a", true, "-> e^Z"},
                                           EndedCase{"RedirectedRunOutAfterALetter", "e", false,
                                                     "-> e"}),
                         zk::testing::by_name<EndedCase>);

TEST_F(DialogueTest, EndedInputWritesNothingWhenThereWasNoFile) {
  parameters();
  EXPECT_TRUE(directory.names().empty());
}

// Input that ends at any question after the video mode: the user never
// confirmed a file with the later options missing, so nothing is written
// and the dialogue returns as it does at the video mode, without a word.
// An answer is a line ended with Enter: one that input's end cuts short,
// the last question's included, is none.
struct EndedLaterCase {
  const char* ending;
  std::string last_keys;  // typed at the question where input ends
  bool interactive;
};

void PrintTo(const EndedLaterCase& c, std::ostream* out) { *out << c.ending; }

class EndedLaterTest
    : public DialogueTest,
      public ::testing::WithParamInterface<std::tuple<EndedLaterCase, int, bool>> {};

TEST_P(EndedLaterTest, WritesNothing) {
  const auto& [ending, question, earlier] = GetParam();
  if (earlier) directory.write(config_name, "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ");
  std::optional<std::string> before = file();
  keys.set_interactive(ending.interactive);
  std::string line_end = ending.interactive ? "\r" : "\n";
  std::string answered = "i" + line_end;
  // `question` counts from 1, the video mode, so the loop answers 2 up to the one before the
  // ending: for question 4 the keys are "i", "y", "y", each with its line end, and then the last
  // keys without one. A "y" at a colour question is simply an answer that stores no colour.
  for (int answer = 2; answer < question; ++answer) answered += "y" + line_end;
  keys.type(answered + ending.last_keys);

  EXPECT_EQ(run_until_end(), std::nullopt);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(directory.names(),
            earlier ? std::vector<std::string>{config_name} : std::vector<std::string>{});
  EXPECT_TRUE(clock.sleeps.empty()) << "a message was shown";
  EXPECT_EQ(fake.screen().foreground(), yellow);
}

std::string ended_later_name(
    const ::testing::TestParamInfo<std::tuple<EndedLaterCase, int, bool>>& info) {
  const auto& [ending, question, earlier] = info.param;
  return std::string(ending.ending) + "AtQuestion" + std::to_string(question) +
         (earlier ? "OverAFile" : "WithoutAFile");
}

// Range leaves out its end, so the questions are 2 to 7; six endings, six questions, and with or
// without a file give 72 cases.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EndedLaterTest,
    ::testing::Combine(::testing::Values(EndedLaterCase{"RunOut", "", true},
                                         EndedLaterCase{"CtrlZ", "\x1a", true},
                                         EndedLaterCase{"RedirectedRunOut", "", false},
                                         EndedLaterCase{"RunOutAfterText", "C:ZAND", true},
                                         EndedLaterCase{"CtrlZAfterText", "C:ZAND\x1a", true},
                                         EndedLaterCase{"RedirectedRunOutAfterText", "C:ZAND",
                                                        false}),
                       ::testing::Range(2, 8), ::testing::Bool()),
    ended_later_name);

// The whole case of the report: six answers, then a path without Enter
// (cut off by Ctrl-Z, or by the end of redirected input), over an earlier
// file that stays byte for byte.
class UnfinishedPathTest : public DialogueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedPathTest, KeepsTheEarlierFile) {
  const std::string earlier = "-e -m -c1 -d14 -fDEMO.STA ";
  directory.write(config_name, earlier);
  bool interactive = GetParam();
  keys.set_interactive(interactive);
  keys.type(typed({"i", "n", "y", "1", "14", "y"}, interactive ? "\r" : "\n") +
            (interactive ? "C:ZAND\x1a" : "C:ZAND"));
  EXPECT_EQ(parameters(), 0);
  EXPECT_EQ(file(), earlier);
  EXPECT_EQ(directory.names(), std::vector<std::string>{config_name});
  // Ctrl-Z is echoed as ^Z and what was typed stays in view, although the answer counts for
  // nothing.
  EXPECT_EQ(fake.screen().row_text(19),
            screen_row(interactive ? "-> C:ZAND^Z" : "-> C:ZAND", "14 = Yellow"));
  EXPECT_TRUE(clock.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(TypedAndRedirected, UnfinishedPathTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test_case) {
                           return std::string(test_case.param ? "CtrlZ" : "RedirectedRunOut");
                         });

struct BreakCase {
  std::string keys;
  // No value: there was no file. An empty string is a file that exists without content and must
  // stay so.
  std::optional<std::string> earlier;
  friend void PrintTo(const BreakCase& c, std::ostream* out) { *out << testing::shown(c.keys); }
};

class BrokenOffTest : public DialogueTest, public ::testing::WithParamInterface<BreakCase> {};

// Ctrl-C at any prompt ends the program; the configuration is as it was.
TEST_P(BrokenOffTest, LeavesTheEarlierFileByteForByte) {
  const BreakCase& c = GetParam();
  if (c.earlier) directory.write(config_name, *c.earlier);
  keys.type(c.keys);
  // 130 is 128 + 2, the shell's usual status for a program ended by SIGINT, signal 2, which Ctrl-C
  // stands for.
  EXPECT_EQ(run_until_end(), 130);
  EXPECT_EQ(file(), c.earlier);
  EXPECT_EQ(directory.names(),
            c.earlier ? std::vector<std::string>{config_name} : std::vector<std::string>{});
}

// Byte 0x03 is Ctrl-C. It comes at the video mode, in the path, after a y at the background
// question, at the title, and again in the path with no earlier file; even with every other answer
// given, nothing may be written.
INSTANTIATE_TEST_SUITE_P(
    Prompts, BrokenOffTest,
    ::testing::Values(BreakCase{"\x03", "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS "},
                      BreakCase{"e\rn\ry\r1\r14\ry\rC:\\NEW\x03", "-h -f "},
                      BreakCase{"m\r\r\ry\x03", std::string("")},
                      BreakCase{"e\r\x03", std::nullopt},
                      BreakCase{"e\r\r\r\r\r\rC:\\NEW\x03", std::nullopt}),
    [](const ::testing::TestParamInfo<BreakCase>& test_case) {
      return case_name(test_case.param.keys, test_case.index);
    });

}  // namespace
}  // namespace zk
