// The messages between zkmenu and zkpicture, any bytes: the reader takes
// them in pieces and gives the same messages as from the whole stream;
// each message encodes back to the very bytes it came from; an event
// accepted encodes back to its payload; nothing is read past a payload
// too long, and nothing crashes or reads out of bounds.
//
// Input: a byte for the size of the pieces (1 + its value), then the
// stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "xserver/picture_messages.h"

namespace {

using zk::fuzz::check;
using namespace zk::xserver;

constexpr std::size_t longest = 4096;

std::vector<Message> read_all(std::string_view stream, std::size_t piece) {
  MessageReader reader(longest);
  std::vector<Message> messages;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(stream.substr(at, piece));
    while (std::optional<Message> message = reader.next()) messages.push_back(*message);
  }
  return messages;
}

void check_event(const Message& message) {
  if (message.type == message_type::key) {
    if (std::optional<KeyEvent> key = decode_key(message.payload)) {
      check(encode(*key) == encode_message(message.type, message.payload), "a key encodes back");
    }
  } else if (message.type == message_type::pointer) {
    if (std::optional<PointerEvent> pointer = decode_pointer(message.payload)) {
      check(encode(*pointer) == encode_message(message.type, message.payload), "a pointer encodes back");
    }
  } else if (message.type == message_type::button) {
    if (std::optional<ButtonEvent> button = decode_button(message.payload)) {
      check(button->button >= 1 && button->button <= 5, "a button is 1 to 5");
      check(encode(*button) == encode_message(message.type, message.payload), "a button encodes back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece = std::size_t{data[0]} + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<Message> whole = read_all(stream, stream.size() + 1);
  std::vector<Message> pieces = read_all(stream, piece);
  check(whole.size() == pieces.size(), "pieces give as many messages as the whole stream");
  std::string again;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    check(whole[i].type == pieces[i].type && whole[i].payload == pieces[i].payload, "pieces give the same messages");
    check(whole[i].payload.size() <= longest, "no payload is longer than allowed");
    again += encode_message(whole[i].type, whole[i].payload);
    check_event(whole[i]);
  }
  check(stream.substr(0, again.size()) == again, "the messages encode back to the stream they came from");
  return 0;
}
