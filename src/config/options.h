#pragma once
// The game's command-line options as the configuration file stores them:
// the letters, how a value follows them, the question whose answer calls
// for each, and their order. The game reads its options in this order, so
// the file is written in it, which is also the order of the questions.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// An answer line keeps at most this many characters; the rest of a longer
// line is dropped, never carried over to the next question.
inline constexpr std::size_t answer_room = 49;

// The first question: exactly one video mode is always stored.
inline constexpr std::string_view video_question = "What video mode?\r\n";

struct VideoMode {
  char answer;              // the answer's first letter, in upper case
  std::string_view choice;  // the line that offers it on the screen
  std::string_view option;  // what is stored, closing blank included
};

// Monochrome EGA is "-l", not "-m": "-m" is the mouse.
inline constexpr std::array<VideoMode, 4> video_modes{{
    {'E', "E)GA graphics?\r\n", "-e "},
    {'H', "H)erculer monochrome?\r\n", "-h "},
    {'M', "M)onochrome EGA?\r\n", "-l "},
    {'I', "I)nverse video monochrome EGA?\r\n", "-li "},
}};

// What follows an option's letters before its closing blank.
enum class OptionValue {
  none,    // a switch, stored only when the answer begins with `yes_letter`
  colour,  // a colour number 0-15 in decimal, stored only for such a number
  path,    // the answer's first word as typed; stored even when empty
};

struct GameOption {
  std::string_view letters;  // "-n", "-c", "-f"
  OptionValue value;
  char yes_letter;           // for switches: the first letter, either case
  std::string_view question; // the question whose answer decides it
};

// The options after the video mode, in the order they are asked and stored.
inline constexpr GameOption title_option{"-n", OptionValue::none, 'n',
                                         "Do you want to see the title screen?\r\n"};
inline constexpr GameOption mouse_option{"-m", OptionValue::none, 'y',
                                         "Do you want to use a mouse?\r\n"};
inline constexpr GameOption background_option{"-c", OptionValue::colour, 0,
                                              "What background color?\r\n"};
inline constexpr GameOption cursor_option{"-d", OptionValue::colour, 0,
                                          "What cursor color?\r\n"};
inline constexpr GameOption prompts_option{"-y", OptionValue::none, 'y',
                                           "Do you want the Y/N prompts disabled?"};
inline constexpr GameOption statistics_option{
    "-f", OptionValue::path, 0, "What is the drive:path\\filename of your statistics file?\r\n"};

// The part of a typed line that is kept as the answer.
std::string held_answer(std::string_view line);

// The video option an answer chooses; nullopt when it chooses none.
std::optional<std::string_view> video_option(std::string_view answer);

// The text `answer` stores for `option`, closing blank included; nullopt
// when the answer calls for no option.
std::optional<std::string> option_text(const GameOption& option, std::string_view answer);

}  // namespace zk
