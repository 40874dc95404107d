/*
 * Writes the escape sequences that ask a terminal what it can draw, and reads the replies back.
 * graphics_caps() joins those replies with what is known without asking into one GraphicsCaps, and
 * picture_arguments() and picture_leftovers_off() turn that into a command line and a clean-up
 * sequence. A reply that does not parse counts as one that never came, so the result falls back to
 * character cells or an unknown cell size. Nothing is kept between calls.
 */
#include "terminal/graphics_caps.h"

#include <charconv>
#include <system_error>

namespace zk::terminal {

namespace {

// The whole text must be a number: from_chars stops at the first other character, so "16x" leaves
// stop short of end, and empty text is an error. A minus sign does pass, so callers check the
// range.
std::optional<int> whole_number(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// Empty fields are kept: "6;;8" gives three parts and empty text gives one, so the first part can
// be read without a check. The parts point into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// A cell no terminal has: a wrong answer, not a size to draw with.
bool plausible(CellSize size) {
  // A window cell that was not given is 0 by 0 and fails here too, which is how it comes to count
  // as unknown.
  return size.width >= 2 && size.width <= 256 && size.height >= 2 && size.height <= 512;
}

GraphicsCaps::Colours colours_of(const TerminalFacts& facts) {
  // Tested before the number of colours, so a terminal whose terminfo has 256 still gets direct
  // colours when COLORTERM says "truecolor".
  if (facts.terminfo_direct || facts.colorterm == "truecolor" || facts.colorterm == "24bit") {
    return GraphicsCaps::Colours::direct;
  }
  if (facts.terminfo_colours >= 256) return GraphicsCaps::Colours::indexed256;
  return GraphicsCaps::Colours::indexed16;
}

// The sextants are in newer fonts only; the Linux console's has none, and
// without UTF-8 no block character can be sent at all.
GraphicsCaps::Glyphs glyphs_of(const TerminalFacts& facts) {
  if (!facts.utf8) return GraphicsCaps::Glyphs::spaces;
  if (facts.term == "linux" || facts.term.starts_with("linux-")) return GraphicsCaps::Glyphs::blocks;
  return GraphicsCaps::Glyphs::sextants;
}

}  // namespace

std::string graphics_question(bool ask_kitty, bool ask_cell_size) {
  std::string question;
  if (ask_kitty) {
    question += "\033_Gi=";
    question += kitty_query_id;
    question += ",s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
  }
  if (ask_cell_size) question += "\033[16t";
  question += "\033[?1016$p";  // the mouse in pixels: DECRQM
  // Must stay last: GraphicsReplyQueue closes the set of answers when this one comes, and a later
  // reply would be missing from it.
  question += "\033[c";
  return question;
}

bool graphics_may_ask_kitty(std::string_view term) {
  return !(term == "linux" || term.starts_with("linux-") || term.starts_with("screen") ||
           term.starts_with("tmux"));
}

bool device_attributes_say_sixel(std::string_view parameters) {
  const std::vector<std::string_view> numbers = split(parameters, ';');
  // The first number is the terminal's class; the features follow it.
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    // Whole fields are compared, so "62;4;22" matches while "62;14;42" does not.
    if (numbers[i] == "4") return true;
  }
  return false;
}

bool kitty_answered_ok(const std::vector<std::string>& answers) {
  // The match is exact, so an error message for our image, or an answer that names another one, is
  // not a yes.
  const std::string ok = "i=" + std::string(kitty_query_id) + ";OK";
  for (const std::string& answer : answers) {
    if (answer == ok) return true;
  }
  return false;
}

std::optional<CellSize> cell_size_of(std::string_view parameters) {
  const std::vector<std::string_view> numbers = split(parameters, ';');
  if (numbers.size() != 3 || numbers[0] != "6") return std::nullopt;
  // The terminal gives the height first, CellSize the width: "6;16;8" is a cell 8 wide and 16
  // high.
  const std::optional<int> height = whole_number(numbers[1]);
  const std::optional<int> width = whole_number(numbers[2]);
  if (!height || !width || !plausible({*width, *height})) return std::nullopt;
  return CellSize{*width, *height};
}

// Without replies the picture is drawn in cells and the mouse is not read in pixels, but colours,
// glyphs and a cell size from the window still hold.
GraphicsCaps graphics_caps(const std::optional<GraphicsReplies>& replies, const TerminalFacts& facts) {
  GraphicsCaps caps;
  caps.colours = colours_of(facts);
  caps.glyphs = glyphs_of(facts);
  caps.window_rows = facts.window_rows;
  caps.sixel_cursor_below = facts.term.starts_with("mlterm");
  std::optional<CellSize> cell;
  if (plausible(facts.window_cell)) cell = facts.window_cell;
  if (replies) {
    // The terminal's own answer counts only where the window's size gave no plausible cell.
    if (!cell) cell = cell_size_of(replies->cell_size);
    if (kitty_answered_ok(replies->kitty)) {
      caps.pixels = GraphicsCaps::Pixels::kitty;
    } else if (device_attributes_say_sixel(replies->device_attributes)) {
      caps.pixels = GraphicsCaps::Pixels::sixel;
    }
  }
  // Sixel pixels land where the cell size puts them: without it, cells.
  if (caps.pixels == GraphicsCaps::Pixels::sixel && !cell) caps.pixels = GraphicsCaps::Pixels::none;
  if (cell) {
    caps.cell_width = cell->width;
    caps.cell_height = cell->height;
  }
  // Pixel positions mean something only with the cell's size in pixels.
  caps.mouse_pixels = replies && cell && (replies->mouse_pixels_mode == 1 || replies->mouse_pixels_mode == 2);
  return caps;
}

std::string picture_leftovers_off(const GraphicsCaps& caps) {
  // The q=2 in the sequence below keeps the terminal from answering, as nobody waits for a reply
  // to it.
  if (caps.pixels != GraphicsCaps::Pixels::kitty) return {};
  // Every placement on the screen, and the images' data with them; only a
  // picture program draws images on the menu's terminal.
  return "\033_Ga=d,d=A,q=2\033\\";
}

std::vector<std::string> picture_arguments(const GraphicsCaps& caps) {
  std::vector<std::string> arguments;
  switch (caps.pixels) {
    case GraphicsCaps::Pixels::sixel: arguments.emplace_back("--output=sixel"); break;
    case GraphicsCaps::Pixels::kitty: arguments.emplace_back("--output=kitty"); break;
    case GraphicsCaps::Pixels::none: arguments.emplace_back("--output=cells"); break;
  }
  switch (caps.colours) {
    case GraphicsCaps::Colours::direct: arguments.emplace_back("--colours=direct"); break;
    case GraphicsCaps::Colours::indexed256: arguments.emplace_back("--colours=256"); break;
    case GraphicsCaps::Colours::indexed16: arguments.emplace_back("--colours=16"); break;
  }
  switch (caps.glyphs) {
    case GraphicsCaps::Glyphs::sextants: arguments.emplace_back("--glyphs=sextants"); break;
    case GraphicsCaps::Glyphs::blocks: arguments.emplace_back("--glyphs=blocks"); break;
    case GraphicsCaps::Glyphs::spaces: arguments.emplace_back("--glyphs=spaces"); break;
  }
  // Left out when unknown, as graphics_caps() sets both sizes or leaves both at 0.
  if (caps.cell_width > 0 && caps.cell_height > 0) {
    arguments.push_back("--cell=" + std::to_string(caps.cell_width) + "x" +
                        std::to_string(caps.cell_height));
  }
  if (caps.window_rows > 0) arguments.push_back("--window-rows=" + std::to_string(caps.window_rows));
  // graphics_caps() sets the flag from TERM alone, even when the picture is drawn in cells, so the
  // output is checked here as well.
  if (caps.pixels == GraphicsCaps::Pixels::sixel && caps.sixel_cursor_below) {
    arguments.emplace_back("--sixel-cursor-below");
  }
  return arguments;
}

}  // namespace zk::terminal
