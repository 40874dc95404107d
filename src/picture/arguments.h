#pragma once
// The picture program's arguments that say what the terminal draws, as
// the menu, which asked the terminal, gives them: --output=sixel|kitty|cells
// --colours=direct|256|16 --glyphs=sextants|blocks|spaces [--cell=WxH]
// [--screen=COLUMNSxROWS] [--window-rows=N] [--sixel-cursor-below].

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture.h"

namespace zk::picture {

// The terminal they describe; an argument that is none of these is left
// in `rest` for the program's own. nullopt, with the reason in `error`,
// for a value that is none of the above.
std::optional<Terminal> terminal_from_arguments(const std::vector<std::string_view>& arguments,
                                                std::vector<std::string_view>& rest,
                                                std::string& error);

}  // namespace zk::picture
