#include "config/parameters.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/options.h"
#include "dos/dos.h"
#include "screen/console.h"
#include "screen/platform.h"
#include "screen/screen.h"

namespace zk {

namespace {

constexpr int colour_list_column = 59;
constexpr int colour_list_first_row = 5;
constexpr int answer_column = 4;
constexpr int message_column = 17;
constexpr int message_row = 21;
constexpr unsigned invalid_choice_seconds = 1;
constexpr unsigned error_seconds = 3;

constexpr std::array<std::string_view, 16> colour_list_lines{
    "0  = Black",      "1  = Blue",        "2  = Green",        "3  = Cyan",
    "4  = Red",        "5  = Magenta",     "6  = Brown",        "7  = Light Gray",
    "8  = Dark Gray",  "9  = Light Blue",  "10 = Light Green",  "11 = Light Cyan",
    "12 = Light Red",  "13 = Light Magenta", "14 = Yellow",     "15 = White",
};

// How the screen frames each question after the video mode. The rows the
// answers land on follow from the answers above them; only the two colour
// answers have their place set, because the colour list drawn beside the
// questions moves the cursor away.
struct Question {
  const GameOption* option;
  std::string_view hint;     // an example line between the question and its prompt
  std::string_view prompt;   // "-> ", led by a line end where the text above has none
  int answer_row;            // 0: the answer follows the prompt where it stands
  bool shows_colour_list;
};

constexpr std::array<Question, 6> questions{{
    {&title_option, "", "-> ", 0, false},
    {&mouse_option, "", "-> ", 0, false},
    {&background_option, "", "-> ", 12, true},
    {&cursor_option, "", "-> ", 14, false},
    {&prompts_option, "", "\r\n-> ", 0, false},
    {&statistics_option, "(I.E. C:\\ZANDORIK\\ZANSTATS)", "\r\n-> ", 0, false},
}};

void put_text(std::string_view text) {
  cprintf("%.*s", static_cast<int>(text.size()), text.data());
}

// Shown at the foot of the screen in Light Red; the user gets the time to
// read it.
void show_file_error(std::string_view message) {
  gotoxy(message_column, message_row);
  textcolor(light_red);
  put_text(message);
  textcolor(yellow);
  sleep(error_seconds);
}

// Nothing is asked when the answers could not be kept: better to say so at
// once than after seven questions. The file is left as it is.
void stop_unless_file_can_be_written() {
  if (can_write_file(config_file_name)) return;
  show_file_error("ERROR: Cannot open ZKMENU.CFG File");
  exit(0);
}

void ask_video_mode() {
  clrscr();
  put_text(video_question);
  for (const VideoMode& mode : video_modes) put_text(mode.choice);
  put_text("-> ");
}

void show_invalid_choice() {
  // Input that ended (Ctrl-Z, or redirected input run out) leaves the cursor
  // on the prompt's row; the message still goes below it, as after Enter.
  if (platform().screen.cursor_column() != 1) put_text("\r\n");
  put_text("Invalid choice.\r\n");
  sleep(invalid_choice_seconds);
}

// The video option chosen; nullopt once input has ended, when no choice can
// ever come.
std::optional<std::string_view> read_video_option() {
  for (;;) {
    ask_video_mode();
    std::optional<std::string> line = gets();
    std::optional<std::string_view> option;
    if (line) option = video_option(held_answer(*line));
    if (option) return option;
    show_invalid_choice();
    if (!line) return std::nullopt;
  }
}

// What one question adds to the option text; nullopt when no line came
// because input has ended.
std::optional<std::string> ask(const Question& question) {
  put_text(question.option->question);
  put_text(question.hint);
  put_text(question.prompt);
  if (question.shows_colour_list) colorlist();
  if (question.answer_row != 0) gotoxy(answer_column, question.answer_row);
  std::optional<std::string> line = gets();
  if (!line) return std::nullopt;
  return option_text(*question.option, held_answer(*line)).value_or("");
}

// The whole option text, or nullopt when input ended before the last
// question was answered by a line (an empty line is an answer).
std::optional<std::string> read_option_text() {
  std::optional<std::string_view> video = read_video_option();
  if (!video) return std::nullopt;
  std::string text(*video);
  for (const Question& question : questions) {
    std::optional<std::string> part = ask(question);
    if (!part) return std::nullopt;
    text += *part;
  }
  return text;
}

}  // namespace

// The earlier configuration stays whole until every question is answered:
// the options are collected here and written in one go at the end. A
// dialogue that is broken off, or whose input ends before the last answer,
// writes nothing: the user never confirmed a file with the later options
// missing.
int parameters() {
  clrscr();
  put_text("CONFIGURATION MENU\r\n\n");
  stop_unless_file_can_be_written();

  std::optional<std::string> text = read_option_text();
  if (!text) return 0;
  if (!replace_file(config_file_name, *text)) {
    show_file_error("ERROR: Cannot write ZKMENU.CFG File");
  }
  return 0;
}

int colorlist() {
  int row = colour_list_first_row;
  for (std::string_view line : colour_list_lines) {
    gotoxy(colour_list_column, row++);
    put_text(line);
  }
  return 0;
}

}  // namespace zk
