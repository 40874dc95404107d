/*
 * Gathers the parts of one answer in coming_ as they arrive, in whatever order, and moves them to
 * answers_ once the device attributes close the set. Nothing is taken unless expect() was called
 * first, and next() hands out finished sets oldest first.
 */
#include "terminal/graphics_replies.h"

namespace zk {

namespace {

// At most a few of kitty's answers make sense; any more are kept out.
constexpr std::size_t kitty_answer_room = 4;

}  // namespace

bool GraphicsReplyQueue::take_csi(std::string_view parameters, char final_byte) {
  if (expected_ == 0) return false;
  if (final_byte == 'c' && parameters.starts_with('?')) {
    coming_.device_attributes = std::string(parameters.substr(1));
    answers_.push_back(std::move(coming_));
    // Moving leaves mouse_pixels_mode as it was; without this reset the next answer would inherit
    // it.
    coming_ = {};
    --expected_;
    return true;
  }
  if (final_byte == 'y' && parameters.starts_with("?1016;") && parameters.ends_with('$')) {
    // Cuts off the six characters before the state and the "$" after it: "?1016;2$" leaves "2".
    const std::string_view state = parameters.substr(6, parameters.size() - 7);
    coming_.mouse_pixels_mode = state.size() == 1 && state[0] >= '0' && state[0] <= '4' ? state[0] - '0' : 0;
    return true;
  }
  if (final_byte == 't' && parameters.starts_with("6;")) {
    coming_.cell_size = std::string(parameters);
    return true;
  }
  return false;
}

void GraphicsReplyQueue::take_apc(std::string_view body) {
  if (expected_ == 0 || !body.starts_with('G')) return;
  if (coming_.kitty.size() < kitty_answer_room) coming_.kitty.emplace_back(body.substr(1));
}

std::optional<GraphicsReplies> GraphicsReplyQueue::next() {
  if (answers_.empty()) return std::nullopt;
  GraphicsReplies replies = std::move(answers_.front());
  answers_.pop_front();
  return replies;
}

}  // namespace zk
