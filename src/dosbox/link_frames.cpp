#include "dosbox/link_frames.h"

#include <algorithm>

namespace zk::dosbox {

namespace {

constexpr std::size_t header_size = 3;  // mark, type, length
constexpr std::size_t rows_header = 3;  // ROWS: row, length (a word)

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
    case LinkType::room:
    case LinkType::key: return 2;
    case LinkType::fill: return 6;
    case LinkType::swap: return 1;
    case LinkType::rows: return rows_header;
    case LinkType::show:
    case LinkType::ack:
    case LinkType::refresh:
    case LinkType::fast: return 0;
  }
  return std::nullopt;
}

// The bytes of cells that follow a ROWS header, or nullopt for more than
// a screen holds.
std::optional<std::size_t> rows_length(std::string_view header_payload) {
  if (header_payload.size() != rows_header) return std::nullopt;
  std::size_t length = byte_at(header_payload, 1) | std::size_t{byte_at(header_payload, 2)} << 8;
  if (length > link_rows_limit - 1) return std::nullopt;
  return length;
}

std::string encode_frame(std::uint8_t type, std::string_view payload) {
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

// ROWS: the header frame, then the cells as they are.
std::string encode_rows_frame(std::string_view payload) {
  char row = payload.empty() ? '\0' : payload[0];
  std::string_view cells = payload.substr(std::min<std::size_t>(payload.size(), 1), link_rows_limit - 1);
  std::string header{row, static_cast<char>(cells.size() & 0xFF), static_cast<char>(cells.size() >> 8)};
  return encode_frame(static_cast<std::uint8_t>(LinkType::rows), header).append(cells);
}

}  // namespace

std::string encode_link_frame(std::uint8_t type, std::string_view payload) {
  if (type == static_cast<std::uint8_t>(LinkType::rows)) return encode_rows_frame(payload);
  return encode_frame(type, payload);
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
      std::string payload(unread.substr(header_size, length));
      if (byte_at(unread, 1) == static_cast<std::uint8_t>(LinkType::rows)) {
        // The header is whole and right; its cells follow it.
        std::optional<std::size_t> cells = rows_length(payload);
        if (cells) {
          if (unread.size() < whole + *cells) break;
          LinkFrame frame{byte_at(unread, 1), payload.substr(0, 1).append(unread.substr(whole, *cells))};
          start_ += whole + *cells;
          return frame;
        }
      } else {
        start_ += whole;
        return LinkFrame{byte_at(unread, 1), std::move(payload)};
      }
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
