/*
 * Starts the X server, then the picture reader on it, and gives back both or neither: after any
 * failure both pointers are null and ready() is false.
 */
#include "dosbox/private_screen.h"

#include "screen/platform.h"

namespace zk::dosbox {

PrivateScreen open_private_screen(DosboxSession& session) {
  PrivateScreen screen;
  std::optional<std::string> xvfb = xserver::find_xvfb();
  std::optional<std::string> zkpicture = xserver::find_zkpicture();
  // The order matters: the session gets the display's settings only once both programs are found.
  if (!xvfb || !zkpicture || !session.add_private_display_settings()) return screen;
  screen.display = xserver::PrivateDisplay::start(*xvfb, session.root());
  if (!screen.display) return screen;
  // The terminal is asked while Xvfb comes up.
  std::vector<std::string> arguments;
  if (Display* display = platform().display) arguments = display->picture_arguments();
  if (!screen.display->wait_until_ready()) {
    screen.display.reset();
    return screen;
  }
  screen.picture =
      xserver::PictureReader::start(*zkpicture, *screen.display, arguments, session.root() + "/zkpicture.log");
  if (!screen.picture) screen.display.reset();
  return screen;
}

// Needs a screen whose display is set, so call it only after ready() has said true.
std::vector<std::string> private_screen_environment(const PrivateScreen& screen) {
  std::vector<std::string> environment = screen.display->client_environment();
  environment.emplace_back("SDL_VIDEODRIVER=x11");
  environment.emplace_back("SDL_AUDIODRIVER=dummy");
  return environment;
}

}  // namespace zk::dosbox
