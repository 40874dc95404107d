#pragma once
// Keys for the configuration tests that also take a picture of the screen
// whenever a fresh answer (or menu key) is about to be read, and a clock
// that takes one at every pause: what the user sees while the program waits.

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "screen/platform.h"

namespace zk::testing {

class PicturingKeys : public KeySource {
 public:
  std::optional<int> read_key() override {
    if (at_answer_start_) pictures.push_back(platform().screen);
    if (codes_.empty()) return std::nullopt;
    int code = codes_.front();
    codes_.pop_front();
    // Enter ends an answer line; a menu key is read on its own, so each key
    // read after an Enter is the start of what the user answers next.
    at_answer_start_ = code == '\r' || code == '\n';
    return code;
  }
  bool interactive() const override { return interactive_; }

  void type(std::string_view bytes) {
    for (char byte : bytes) codes_.push_back(static_cast<unsigned char>(byte));
  }
  void set_interactive(bool interactive) { interactive_ = interactive; }
  bool empty() const { return codes_.empty(); }

  std::vector<Screen> pictures;

 private:
  std::deque<int> codes_;
  bool at_answer_start_ = true;
  bool interactive_ = true;
};


}  // namespace zk::testing
