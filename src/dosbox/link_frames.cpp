#include "dosbox/link_frames.h"

#include <algorithm>

namespace zk::dosbox {

namespace {

constexpr std::size_t header_size = 3;  // mark, type, length

std::uint8_t byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

std::uint8_t check_of(std::string_view type_length_payload) {
  unsigned sum = 0;
  for (char byte : type_length_payload) sum += static_cast<std::uint8_t>(byte);
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

// The most each type of frame carries; nullopt for a type there is none
// of. A frame that claims more is not one, and is dropped at once rather
// than waited for.
std::optional<std::size_t> payload_limit(std::uint8_t type) {
  switch (static_cast<LinkType>(type)) {
    case LinkType::mode: return 5;
    case LinkType::cursor: return 4;
    case LinkType::cells:
    case LinkType::text: return link_payload_limit;
    case LinkType::scroll: return 1;
    case LinkType::end:
    case LinkType::key: return 2;
    case LinkType::show:
    case LinkType::ack:
    case LinkType::refresh: return 0;
  }
  return std::nullopt;
}

}  // namespace

std::string encode_link_frame(std::uint8_t type, std::string_view payload) {
  payload = payload.substr(0, link_payload_limit);
  std::string frame;
  frame.reserve(header_size + payload.size() + 1);
  frame += static_cast<char>(link_frame_mark);
  frame += static_cast<char>(type);
  frame += static_cast<char>(payload.size());
  frame.append(payload);
  frame += static_cast<char>(check_of(std::string_view(frame).substr(1)));
  return frame;
}

std::optional<LinkFrame> LinkDecoder::next() {
  for (;;) {
    std::string_view unread = std::string_view(pending_).substr(start_);
    std::size_t mark = unread.find(static_cast<char>(link_frame_mark));
    std::size_t skipped = std::min(mark, unread.size());
    dropped_ += skipped;
    start_ += skipped;
    unread.remove_prefix(skipped);
    if (unread.size() < header_size) break;
    std::size_t length = byte_at(unread, 2);
    std::optional<std::size_t> limit = payload_limit(byte_at(unread, 1));
    std::size_t whole = header_size + length + 1;
    if (limit && length <= *limit && unread.size() < whole) break;
    if (limit && length <= *limit && check_of(unread.substr(1, header_size - 1 + length)) == byte_at(unread, whole - 1)) {
      LinkFrame frame{byte_at(unread, 1), std::string(unread.substr(header_size, length))};
      start_ += whole;
      return frame;
    }
    // Not a frame after all: this mark was a byte of something else.
    ++dropped_;
    ++start_;
  }
  // Keep only what is unread, so that a long run never grows the buffer.
  pending_.erase(0, start_);
  start_ = 0;
  return std::nullopt;
}

}  // namespace zk::dosbox
