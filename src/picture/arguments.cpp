/*
 * Turns the command line's description of the terminal into a Terminal and passes other arguments
 * on. terminal_from_arguments splits each argument at its first "=", is_ours decides whether the
 * name belongs here, and take_value checks the value and stores it. The first bad value ends the
 * reading; a repeated option overwrites what the earlier one set.
 */
#include "picture/arguments.h"

#include <charconv>
#include <string>
#include <system_error>

namespace zk::picture {

namespace {

// "WxH" of two whole numbers from 1 to `most`.
std::optional<std::pair<int, int>> size_of(std::string_view text, int most) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto number = [most](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    // from_chars stops at the first character that is no digit, so the `stop` test refuses
    // "80x25x1", whose second part is "25x1". A number too large for int comes back as an error,
    // and an empty part does too.
    if (error != std::errc{} || stop != end || value < 1 || value > most) return std::nullopt;
    return value;
  };
  const std::optional<int> width = number(text.substr(0, x));
  const std::optional<int> height = number(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

// Returns false only for a bad value. An unknown name falls through to true without effect, so the
// caller has to ask is_ours first.
bool take_value(std::string_view name, std::string_view value, Terminal& terminal) {
  if (name == "--output") {
    if (value == "sixel") terminal.output = Output::sixel;
    else if (value == "kitty") terminal.output = Output::kitty;
    else if (value == "cells") terminal.output = Output::cells;
    else return false;
  } else if (name == "--colours") {
    if (value == "direct") terminal.colours = Colours::direct;
    else if (value == "256") terminal.colours = Colours::indexed256;
    else if (value == "16") terminal.colours = Colours::indexed16;
    else return false;
  } else if (name == "--glyphs") {
    if (value == "sextants") terminal.glyphs = Glyphs::sextants;
    else if (value == "blocks") terminal.glyphs = Glyphs::blocks;
    else if (value == "spaces") terminal.glyphs = Glyphs::spaces;
    else return false;
  } else if (name == "--cell") {
    const auto size = size_of(value, 512);
    if (!size) return false;
    terminal.cell_width = size->first;
    terminal.cell_height = size->second;
  } else if (name == "--window-rows") {
    // Borrows the size parser for a single number: "50" becomes "1x50" and the height is taken.
    const auto rows = size_of("1x" + std::string(value), 10000);
    if (!rows) return false;
    terminal.window_rows = rows->second;
  } else if (name == "--screen") {
    const auto size = size_of(value, 1000);
    if (!size) return false;
    terminal.columns = size->first;
    terminal.rows = size->second;
  }
  return true;
}

// These names must match the branches of take_value: one missing here would send its option to
// `rest`, and one only here would be accepted and do nothing.
bool is_ours(std::string_view name) {
  return name == "--output" || name == "--colours" || name == "--glyphs" || name == "--cell" ||
         name == "--screen" || name == "--window-rows";
}

}  // namespace

// `rest` is added to, not emptied, and its views point into the callers' argument text, which must
// outlive them. After a failure it may already hold earlier arguments.
std::optional<Terminal> terminal_from_arguments(const std::vector<std::string_view>& arguments,
                                                std::vector<std::string_view>& rest,
                                                std::string& error) {
  Terminal terminal;
  for (std::string_view argument : arguments) {
    if (argument == "--sixel-cursor-below") {
      terminal.sixel_cursor_below = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    // A name without "=", such as a bare "--output", is left to the program too.
    if (equals == std::string_view::npos || !is_ours(name)) {
      rest.push_back(argument);
      continue;
    }
    if (!take_value(name, argument.substr(equals + 1), terminal)) {
      error = "not a value for " + std::string(name) + ": \"" +
              std::string(argument.substr(equals + 1)) + "\"";
      return std::nullopt;
    }
  }
  return terminal;
}

}  // namespace zk::picture
