#pragma once
// The real terminal behind the platform: the screen model drawn with
// terminfo, keys read raw and turned into the PC's codes, whole-second waits
// that keep the screen drawn through a resize.

#include <string>

namespace zk {

// Takes over the terminal and installs it as the platform's display, keys,
// clock and end of program. False, with the reason in `error`, when there is
// no terminal to draw on.
bool start_terminal(std::string& error);

// Gives the terminal back in the modes it was found in, the last screen left
// readable. Safe to call more than once.
void stop_terminal();

}  // namespace zk
