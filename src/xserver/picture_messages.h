#pragma once
// What zkmenu and zkpicture (the program that reads a DOS program's
// picture from the private X server, picture_process.h) say to each other
// over their two pipes. Each message is a type byte, its payload's length
// (4 bytes, least significant first) and the payload.
//
// zkmenu to zkpicture:
//   'S'  show: the program is in graphics; draw the whole picture, then
//        every change of it (empty payload)
//   'H'  hide: the terminal shows the text screen again; draw nothing
//        until the next show (empty payload), answered by 'h'
//   'K'  a key of the PC's keyboard pressed or released: its scan code
//        (set 1, 01h-7Fh), 1 where the key sends E0h first, 1 for a
//        press (3 bytes)
//   'P'  the pointer over the picture: x and y as fractions of its width
//        and height in 1/65536 (2 bytes each, least significant first)
//   'B'  a mouse button pressed or released: 1 left, 2 middle, 3 right,
//        4 and 5 the wheel up and down; 1 for a press (2 bytes)
// zkpicture to zkmenu:
//   'F'  bytes for the terminal that draw the picture's latest change
//   'h'  the answer to a hide: no frame comes after it until a show

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::xserver {

namespace message_type {
inline constexpr char show = 'S';
inline constexpr char hide = 'H';
inline constexpr char key = 'K';
inline constexpr char pointer = 'P';
inline constexpr char button = 'B';
inline constexpr char frame = 'F';
inline constexpr char hidden = 'h';
}  // namespace message_type

inline constexpr std::size_t message_header_size = 5;

struct Message {
  char type = 0;
  std::string payload;
};

// The bytes of one message.
std::string encode_message(char type, std::string_view payload = {});

struct KeyEvent {
  std::uint8_t scan_code = 0;
  bool extended = false;
  bool pressed = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct PointerEvent {
  std::uint16_t x = 0;  // 0: the left edge, 65535: the right
  std::uint16_t y = 0;
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

struct ButtonEvent {
  std::uint8_t button = 0;  // 1 to 5
  bool pressed = false;
  friend bool operator==(const ButtonEvent&, const ButtonEvent&) = default;
};

std::string encode(const KeyEvent& event);
std::string encode(const PointerEvent& event);
std::string encode(const ButtonEvent& event);

// The payloads read back; nullopt for a payload that is no such event
// (wrong length, a scan code or button out of range).
std::optional<KeyEvent> decode_key(std::string_view payload);
std::optional<PointerEvent> decode_pointer(std::string_view payload);
std::optional<ButtonEvent> decode_button(std::string_view payload);

// Messages out of a stream that comes in pieces of any size. A message
// whose payload would be longer than `longest_payload` breaks the stream:
// nothing more is read from it.
class MessageReader {
 public:
  explicit MessageReader(std::size_t longest_payload) : longest_payload_(longest_payload) {}

  void feed(std::string_view bytes);
  // The next whole message; nullopt until one has come whole.
  std::optional<Message> next();
  bool broken() const { return broken_; }

 private:
  std::size_t longest_payload_;
  std::string pending_;
  std::size_t start_ = 0;  // where the next message begins in pending_
  bool broken_ = false;
};

}  // namespace zk::xserver
