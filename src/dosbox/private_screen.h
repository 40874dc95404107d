#pragma once
// The private X server and zkpicture for a run without a window
// (xserver/): DOSBox draws on the server, the terminal shows the picture
// zkpicture reads from it, and the keys and the mouse go in as a
// keyboard's and a mouse's.

#include <memory>
#include <string>
#include <vector>

#include "dosbox/session.h"
#include "xserver/picture_reader.h"
#include "xserver/private_display.h"

namespace zk::dosbox {

struct PrivateScreen {
  std::unique_ptr<xserver::PrivateDisplay> display;
  std::unique_ptr<xserver::PictureReader> picture;

  bool ready() const { return display != nullptr && picture != nullptr; }
};

// Both started for `session` (in its directory, with DOSBox's settings
// for them added); neither where Xvfb or zkpicture is missing or does not
// start, and the run goes on as without them.
PrivateScreen open_private_screen(DosboxSession& session);

// DOSBox's environment on the private server: its display and cookie,
// and no sound (SDL's dummy sound, as without a window).
std::vector<std::string> private_screen_environment(const PrivateScreen& screen);

}  // namespace zk::dosbox
