#pragma once
// The configuration file "zkmenu.cfg": the game's options as one line of
// text, each option followed by one blank, no line end.

#include "dos/dos.h"

namespace zk {

inline constexpr const char* config_file_name = "zkmenu.cfg";

// The stream on the configuration file shared by start-up's presence test
// and the game start.
extern TextFile paramfile;

}  // namespace zk
