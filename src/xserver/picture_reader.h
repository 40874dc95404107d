#pragma once
// zkpicture as zkmenu runs it for a run on the private X server: started
// beside DOSBox with the server's DISPLAY and cookie, told what the
// terminal draws (its arguments), when to show the picture and when not,
// and given the keys and the mouse; the frames it sends come back here
// for the terminal.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xserver/helper_process.h"
#include "xserver/picture_messages.h"
#include "xserver/private_display.h"

namespace zk::xserver {

// zkpicture: beside zkmenu itself (as in the build tree), else in
// ../libexec/zkmenu from zkmenu's directory (as installed); nullopt when
// there is none.
std::optional<std::string> find_zkpicture();

class PictureReader {
 public:
  // nullptr when zkpicture cannot be started; the run then goes on as
  // without the private server's picture.
  // `arguments`: what the terminal draws (Display::picture_arguments).
  static std::unique_ptr<PictureReader> start(const std::string& zkpicture, const PrivateDisplay& display,
                                              const std::vector<std::string>& arguments,
                                              const std::string& log_path);
  // Ends zkpicture (its input closes; SIGTERM and SIGKILL after a grace).
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Readable when zkpicture has sent something; -1 once it has ended.
  int descriptor() const { return from_picture_; }

  // The program is in graphics: the picture is drawn from now on.
  void show();
  // The text screen is back: no frame is drawn from now on, also none that
  // zkpicture sent before it heard this.
  void hide();
  bool showing() const { return showing_; }

  void send(const KeyEvent& event) { send_bytes(encode(event)); }
  void send(const PointerEvent& event) { send_bytes(encode(event)); }
  void send(const ButtonEvent& event) { send_bytes(encode(event)); }

  // What zkpicture has sent since: the frames to draw, oldest first.
  std::vector<std::string> take_frames();

 private:
  PictureReader(std::unique_ptr<HelperProcess> process, int to_picture, int from_picture);
  void send_bytes(std::string_view bytes);

  std::unique_ptr<HelperProcess> process_;
  int to_picture_;
  int from_picture_;
  MessageReader reader_;
  bool showing_ = false;
  // Hides zkpicture has not answered yet: frames before the answers are
  // old pictures.
  int hides_unanswered_ = 0;
};

}  // namespace zk::xserver
