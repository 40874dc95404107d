#pragma once
// What the terminal draws for a graphics program's picture: pixels (sixel,
// kitty's graphics protocol) or character cells, in which colours and with
// which block characters, and its cells' size in pixels. Known by asking
// the terminal (graphics_replies.h), never from TERM's name alone; plain
// data, handed to the picture program as its arguments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/graphics_replies.h"

namespace zk::terminal {

struct GraphicsCaps {
  enum class Pixels { none, sixel, kitty };
  enum class Colours { direct, indexed256, indexed16 };
  enum class Glyphs { sextants, blocks, spaces };
  Pixels pixels = Pixels::none;
  Colours colours = Colours::indexed16;
  Glyphs glyphs = Glyphs::blocks;
  int cell_width = 0;  // 0: the terminal did not say
  int cell_height = 0;
  int window_rows = 0;  // the terminal's rows; 0: not known
  // After a sixel image the cursor goes to the line below it (mlterm):
  // known by TERM, as no question tells it.
  bool sixel_cursor_below = false;
  // The terminal reports the mouse in pixels (mode 1016), and the cell's
  // size is known to map them.
  bool mouse_pixels = false;
  bool operator==(const GraphicsCaps&) const = default;
};

// Our kitty query's image id; its answer names it.
inline constexpr std::string_view kitty_query_id = "31";

// What is asked: kitty's graphics query (a 1x1 image it only checks), the
// cell size where the window's size in pixels is not known, whether it has
// mouse reports in pixels (DECRQM of 1016), and the device attributes last. `ask_kitty` is false for terminals that would show the
// query instead of ignoring it (graphics_may_ask_kitty).
std::string graphics_question(bool ask_kitty, bool ask_cell_size);
// The Linux console prints an APC it does not know, and screen takes it
// for its status line; neither draws kitty's images, nor does tmux.
bool graphics_may_ask_kitty(std::string_view term);

// The parts of the answers.
bool device_attributes_say_sixel(std::string_view parameters);
bool kitty_answered_ok(const std::vector<std::string>& answers);
struct CellSize {
  int width = 0;
  int height = 0;
};
std::optional<CellSize> cell_size_of(std::string_view parameters);  // "6;h;w"

// What else is known of the terminal, without asking it.
struct TerminalFacts {
  std::string term;            // TERM
  std::string colorterm;       // COLORTERM
  int terminfo_colours = 0;    // colors
  bool terminfo_direct = false;  // RGB or Tc
  bool utf8 = true;            // the locale's characters are UTF-8
  CellSize window_cell{};      // from the window's size in pixels; 0 when not given
  int window_rows = 0;         // the window's rows
};

// Kitty's protocol where it answered (it replaces a tile in place and
// needs no palette), else sixel where the device attributes say so, else
// character cells. Colours: direct where terminfo or COLORTERM says so,
// else 256 where terminfo has as many, else 16.
GraphicsCaps graphics_caps(const std::optional<GraphicsReplies>& replies, const TerminalFacts& facts);

// What takes a picture program's images off the terminal after its run,
// whatever way it ended, before the text screen is drawn again: kitty's
// images stay above the text until deleted (its own delete on its way out
// may never have come), sixel pixels and cells are drawn over. Empty but
// for kitty.
std::string picture_leftovers_off(const GraphicsCaps& caps);

// The picture program's arguments for them: --output=sixel|kitty|cells
// --colours=direct|256|16 --glyphs=sextants|blocks|spaces [--cell=WxH]
// [--window-rows=N] [--sixel-cursor-below].
std::vector<std::string> picture_arguments(const GraphicsCaps& caps);

}  // namespace zk::terminal
