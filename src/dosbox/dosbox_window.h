#pragma once
// Whether DOSBox opens its window for a DOS program, or runs without one
// and the program lives in the terminal alone (through the live link).

#include <string>
#include <string_view>
#include <vector>

namespace zk::dosbox {

// A window needs a graphical display (X11's DISPLAY or Wayland's
// WAYLAND_DISPLAY), and the user may do without it where there is one:
// ZKMENU_DOSBOX_WINDOW=no.
bool dosbox_gets_window();

// DOSBox's environment for a run without a window: SDL's dummy video and
// sound. Without them SDL, finding no display, would draw DOSBox's window
// into the terminal as text art over the menu's screen.
std::vector<std::string> windowless_environment();

// Said on row 25 when a program run without a window switches to a
// graphics mode, which the terminal can show only through the private X
// server (Xvfb, missing or not started): the program is ended.
std::string needs_window_message(std::string_view program);

}  // namespace zk::dosbox
