#pragma once
// Which DOSBox runs the menu's DOS programs.

#include <optional>
#include <string>

namespace zk::dosbox {

// The DOSBox to run: ZKMENU_DOSBOX when it is set (a path, or a name looked
// up along the PATH), else "dosbox" along the PATH, as an absolute path;
// nullopt when that is not an executable file.
std::optional<std::string> find_dosbox();

}  // namespace zk::dosbox
