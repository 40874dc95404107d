#pragma once
// The terminal's answers to "what do you draw?", asked before a graphics
// program's picture is drawn there: kitty's graphics query (an APC
// ESC _ G ... ESC \ answer), the cell size in pixels (ESC [ 6 ; h ; w t)
// whether it reports the mouse in pixels (ESC [ ? 1016 ; Ps $ y)
// and the device attributes (ESC [ ? ... c), asked last, which every
// terminal answers: once they came, everything else that will come did.
//
// Like the cursor's position, these are taken only while expected, and an
// answer that comes late is still taken, never turned into keys.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct GraphicsReplies {
  std::string device_attributes;  // the parameters after "?", as "62;4;22"
  std::string cell_size;          // the parameters "6;h;w"; empty when none came
  std::vector<std::string> kitty;  // each APC answer after its "G", as "i=31;OK"
  // The state of mouse reports in pixels (mode 1016) the terminal gave
  // (ESC [ ? 1016 ; Ps $ y): 1 set, 2 reset, 0 not known; -1 none came.
  int mouse_pixels_mode = -1;
};

class GraphicsReplyQueue {
 public:
  void expect() { ++expected_; }
  int expected() const { return expected_; }
  // Takes the parameters and final byte of ESC [ ... as part of an answer
  // being waited for; false when it is none (a key, or nothing asked).
  bool take_csi(std::string_view parameters, char final_byte);
  // Takes the body of ESC _ ... ESC \ while an answer is waited for.
  void take_apc(std::string_view body);
  // The oldest whole answer that came and was not taken yet.
  std::optional<GraphicsReplies> next();

 private:
  int expected_ = 0;
  GraphicsReplies coming_;
  std::deque<GraphicsReplies> answers_;
};

}  // namespace zk
