#include "config/options.h"

#include "dos/dos.h"

namespace zk {

namespace {

constexpr long long lowest_colour = 0;
constexpr long long highest_colour = 15;

// The first character of the answer's first word; nullopt for a blank one.
std::optional<char> first_letter(std::string_view answer) {
  std::string word;
  if (sscanf(answer, "%s", word) != 1 || word.empty()) return std::nullopt;
  return word.front();
}

std::optional<std::string> switch_text(const GameOption& option, std::string_view answer) {
  std::optional<char> letter = first_letter(answer);
  if (!letter || toupper(*letter) != toupper(option.yes_letter)) return std::nullopt;
  return std::string(option.letters) + " ";
}

// A number that is no colour, however it was typed, stores nothing: the
// game would read 65536 or -1 as something else entirely.
std::optional<std::string> colour_text(const GameOption& option, std::string_view answer) {
  long long number = 0;
  if (sscanf(answer, "%i", number) != 1) return std::nullopt;
  if (number < lowest_colour || number > highest_colour) return std::nullopt;
  return std::string(option.letters) + std::to_string(number) + " ";
}

std::string path_text(const GameOption& option, std::string_view answer) {
  std::string path;
  sscanf(answer, "%s", path);  // stays empty for a blank answer
  return std::string(option.letters) + path + " ";
}

}  // namespace

std::string held_answer(std::string_view line) { return std::string(line.substr(0, answer_room)); }

std::optional<std::string_view> video_option(std::string_view answer) {
  std::optional<char> letter = first_letter(answer);
  if (!letter) return std::nullopt;
  char wanted = toupper(*letter);
  for (const VideoMode& mode : video_modes) {
    if (mode.answer == wanted) return mode.option;
  }
  return std::nullopt;
}

std::optional<std::string> option_text(const GameOption& option, std::string_view answer) {
  switch (option.value) {
    case OptionValue::none: return switch_text(option, answer);
    case OptionValue::colour: return colour_text(option, answer);
    case OptionValue::path: return path_text(option, answer);
  }
  return std::nullopt;
}

}  // namespace zk
