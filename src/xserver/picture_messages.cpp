/*
 * Turns picture messages into bytes and back. The encode overloads build a payload and leave the
 * framing to encode_message; in the other direction MessageReader cuts whole messages out of the
 * stream, and the decode functions check and read the payload of one event.
 */
#include "xserver/picture_messages.h"

namespace zk::xserver {

namespace {

constexpr std::size_t key_size = 3;
constexpr std::size_t pointer_size = 4;
constexpr std::size_t button_size = 2;
constexpr std::uint8_t highest_scan_code = 0x7F;
constexpr std::uint8_t last_button = 5;

char byte(unsigned value) { return static_cast<char>(static_cast<unsigned char>(value & 0xFF)); }
// Through unsigned char, because a plain char from 0x80 up may be negative and would spoil the
// shifts and comparisons.
unsigned at(std::string_view bytes, std::size_t index) { return static_cast<unsigned char>(bytes[index]); }

std::string little_endian_16(std::uint16_t value) { return {byte(value), byte(value >> 8U)}; }

}  // namespace

// A payload of 300 bytes (0x12C) gets the length bytes 2C 01 00 00.
std::string encode_message(char type, std::string_view payload) {
  auto length = static_cast<std::uint32_t>(payload.size());
  std::string bytes{type, byte(length), byte(length >> 8U), byte(length >> 16U), byte(length >> 24U)};
  bytes.append(payload);
  return bytes;
}

std::string encode(const KeyEvent& event) {
  return encode_message(message_type::key, std::string{byte(event.scan_code), byte(event.extended ? 1 : 0),
                                                       byte(event.pressed ? 1 : 0)});
}

std::string encode(const PointerEvent& event) {
  return encode_message(message_type::pointer, little_endian_16(event.x) + little_endian_16(event.y));
}

std::string encode(const ButtonEvent& event) {
  return encode_message(message_type::button, std::string{byte(event.button), byte(event.pressed ? 1 : 0)});
}

std::optional<KeyEvent> decode_key(std::string_view payload) {
  if (payload.size() != key_size) return std::nullopt;
  unsigned scan_code = at(payload, 0);
  // A flag byte must be exactly 0 or 1, so each accepted payload encodes back to the same bytes.
  if (scan_code == 0 || scan_code > highest_scan_code || at(payload, 1) > 1 || at(payload, 2) > 1) return std::nullopt;
  return KeyEvent{static_cast<std::uint8_t>(scan_code), at(payload, 1) == 1, at(payload, 2) == 1};
}

std::optional<PointerEvent> decode_pointer(std::string_view payload) {
  if (payload.size() != pointer_size) return std::nullopt;
  // The bytes 34 12 give 0x1234; every four-byte payload is a valid position.
  return PointerEvent{static_cast<std::uint16_t>(at(payload, 0) | at(payload, 1) << 8U),
                      static_cast<std::uint16_t>(at(payload, 2) | at(payload, 3) << 8U)};
}

std::optional<ButtonEvent> decode_button(std::string_view payload) {
  if (payload.size() != button_size) return std::nullopt;
  unsigned button = at(payload, 0);
  if (button == 0 || button > last_button || at(payload, 1) > 1) return std::nullopt;
  return ButtonEvent{static_cast<std::uint8_t>(button), at(payload, 1) == 1};
}

void MessageReader::feed(std::string_view bytes) {
  if (broken_) return;
  // What was read already goes before the buffer grows again.
  if (start_ > 0) {
    // Erased here once per piece, not in next, so a piece with many small messages does not shift
    // the buffer for each.
    pending_.erase(0, start_);
    start_ = 0;
  }
  pending_.append(bytes);
}

std::optional<Message> MessageReader::next() {
  if (broken_) return std::nullopt;
  std::string_view left = std::string_view(pending_).substr(start_);
  if (left.size() < message_header_size) return std::nullopt;
  std::size_t length = at(left, 1) | at(left, 2) << 8U | at(left, 3) << 16U | static_cast<std::size_t>(at(left, 4)) << 24U;
  // Checked as soon as the header is there, before the payload is waited for, so an oversized
  // length cannot make the buffer grow towards it. broken_ is never cleared again.
  if (length > longest_payload_) {
    broken_ = true;
    pending_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // start_ has not moved, so the next call reads the same header again with more bytes behind it.
  if (left.size() < message_header_size + length) return std::nullopt;
  Message message{left[0], std::string(left.substr(message_header_size, length))};
  start_ += message_header_size + length;
  return message;
}

}  // namespace zk::xserver
