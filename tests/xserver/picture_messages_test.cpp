// The messages between zkmenu and zkpicture: what goes in comes out, in
// pieces of any size, and nothing outside the events' ranges is taken.

#include "xserver/picture_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkpicture/pc_keycodes.h"

namespace zk::xserver {
namespace {

std::vector<Message> read_all(MessageReader& reader, const std::string& stream, std::size_t piece) {
  std::vector<Message> messages;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(std::string_view(stream).substr(at, piece));
    while (std::optional<Message> message = reader.next()) messages.push_back(*message);
  }
  return messages;
}

TEST(PictureMessages, ComeOutAsTheyWentInWhateverThePieces) {
  std::string frame(70000, 'x');
  frame[0] = '\x1b';
  std::string stream = encode_message(message_type::show) + encode(KeyEvent{0x48, true, true}) +
                       encode(PointerEvent{0, 65535}) + encode(ButtonEvent{3, false}) +
                       encode_message(message_type::frame, frame) + encode_message(message_type::hidden);
  for (std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{4096}, stream.size()}) {
    MessageReader reader(1 << 20);
    std::vector<Message> messages = read_all(reader, stream, piece);
    ASSERT_EQ(messages.size(), 6u) << piece;
    EXPECT_EQ(messages[0].type, message_type::show);
    EXPECT_TRUE(messages[0].payload.empty());
    EXPECT_EQ(decode_key(messages[1].payload), (KeyEvent{0x48, true, true}));
    EXPECT_EQ(decode_pointer(messages[2].payload), (PointerEvent{0, 65535}));
    EXPECT_EQ(decode_button(messages[3].payload), (ButtonEvent{3, false}));
    EXPECT_EQ(messages[4].payload, frame);
    EXPECT_EQ(messages[5].type, message_type::hidden);
  }
}

TEST(PictureMessages, AMessageLongerThanAllowedBreaksTheStream) {
  MessageReader reader(16);
  reader.feed(encode(KeyEvent{0x1E, false, true}) + encode_message(message_type::frame, std::string(17, 'a')) +
              encode(KeyEvent{0x1E, false, false}));
  ASSERT_TRUE(reader.next().has_value());
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.broken());
  reader.feed(encode(KeyEvent{0x1E, false, true}));
  EXPECT_FALSE(reader.next().has_value());
}

TEST(PictureMessages, EventsOutOfRangeAreNone) {
  EXPECT_FALSE(decode_key(std::string("\x00\x00\x01", 3)));  // no scan code 0
  EXPECT_FALSE(decode_key(std::string("\x80\x00\x01", 3)));  // a release code is no key
  EXPECT_FALSE(decode_key(std::string("\x1e\x02\x01", 3)));
  EXPECT_FALSE(decode_key(std::string("\x1e\x00", 2)));
  EXPECT_FALSE(decode_button(std::string("\x00\x01", 2)));
  EXPECT_FALSE(decode_button(std::string("\x06\x01", 2)));
  EXPECT_FALSE(decode_button(std::string("\x01\x02", 2)));
  EXPECT_FALSE(decode_pointer(std::string("\x01\x02\x03", 3)));
  EXPECT_EQ(decode_pointer(std::string("\x34\x12\xff\x00", 4)), (PointerEvent{0x1234, 0x00ff}));
}

// The private server's keyboard has XKB's evdev keycodes: the Linux key
// number plus 8; the grey keys have numbers of their own.
TEST(PcKeycodes, AreTheEvdevKeycodesOfTheSameKeys) {
  struct Case {
    std::uint8_t scan_code;
    bool extended;
    std::optional<std::uint8_t> keycode;
  } cases[] = {
      {0x01, false, 9},    // Esc
      {0x1E, false, 38},   // A
      {0x2A, false, 50},   // left Shift
      {0x1D, false, 37},   // left Ctrl
      {0x38, false, 64},   // left Alt
      {0x39, false, 65},   // space
      {0x3B, false, 67},   // F1
      {0x57, false, 95},   // F11
      {0x58, false, 96},   // F12
      {0x48, false, 80},   // keypad 8
      {0x48, true, 111},   // Up
      {0x4B, true, 113},   // Left
      {0x4D, true, 114},   // Right
      {0x50, true, 116},   // Down
      {0x53, true, 119},   // Delete
      {0x1C, true, 104},   // keypad Enter
      {0x38, true, 108},   // right Alt
      {0x00, false, std::nullopt},
      {0x59, false, std::nullopt},
      {0x1E, true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zkpicture::x_keycode_of(c.scan_code, c.extended), c.keycode)
        << std::hex << int{c.scan_code} << (c.extended ? " extended" : "");
  }
}

}  // namespace
}  // namespace zk::xserver
