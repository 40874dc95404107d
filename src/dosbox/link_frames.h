#pragma once
// The live link between zkmenu and its DOS start program (ZKSTART.COM),
// over DOSBox's COM1, which DOSBox connects to a TCP listener of zkmenu's
// on 127.0.0.1 while a DOS program runs. start.asm describes the same
// format from the DOS side.
//
// The start program first sends the request file's token, its 32 ASCII
// characters as they stand; zkmenu keeps the connection only when they are
// the token it wrote. Everything after that, both ways, goes in frames:
//
//   7Eh  type  length  payload (length bytes)  check
//
// where check is the low byte of the sum of type, length and the payload's
// bytes. A receiver that finds a frame whose check does not match, a type
// it does not know or a length longer than its type has, or a byte other
// than 7Eh where a frame should start, drops that one byte and looks for the
// next 7Eh: either side resynchronises on its own.
//
// From the DOS side (rows and columns count from 0, as the BIOS counts):
//   01h MODE    video mode, columns, rows, active page, blink (1: bit 7 of
//               an attribute blinks; 0: it makes the background bright)
//   02h CURSOR  column, row, start line, end line (the BIOS cursor shape;
//               bit 5 of the start line hides the cursor)
//   03h CELLS   row, column, then (character, attribute) pairs along the row
//   04h TEXT    row, column, attribute, then characters along the row, all
//               in that attribute
//   05h SCROLL  n: every row moves up n rows; the bottom n rows become
//               blanks (20h) in attribute 07h
//   06h SHOW    an update is complete: draw it now
//   07h END     kind of ending, exit code (AH and AL of int 21h AH=4Dh); the
//               program's final screen came before it
// From zkmenu:
//   81h KEY     scan code, character (as int 16h AH=00h returns them)
//   82h ACK     the END came: the start program may end
//   83h REFRESH send the whole screen again (zkmenu lost frames)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::dosbox {

inline constexpr std::uint8_t link_frame_mark = 0x7E;
inline constexpr std::size_t link_token_length = 32;
inline constexpr std::size_t link_payload_limit = 255;

enum class LinkType : std::uint8_t {
  mode = 0x01,
  cursor = 0x02,
  cells = 0x03,
  text = 0x04,
  scroll = 0x05,
  show = 0x06,
  end = 0x07,
  key = 0x81,
  ack = 0x82,
  refresh = 0x83,
};

struct LinkFrame {
  std::uint8_t type = 0;
  std::string payload;
  friend bool operator==(const LinkFrame&, const LinkFrame&) = default;
};

// One frame's bytes. A payload longer than a frame holds is cut to
// link_payload_limit; the receiver drops a frame longer than its type has.
std::string encode_link_frame(std::uint8_t type, std::string_view payload = {});
inline std::string encode_link_frame(LinkType type, std::string_view payload = {}) {
  return encode_link_frame(static_cast<std::uint8_t>(type), payload);
}

// Frames out of a byte stream that may come in any pieces, with anything
// between or inside the frames.
class LinkDecoder {
 public:
  void push(std::string_view bytes) { pending_.append(bytes); }
  // The next whole frame, or nullopt until more bytes come.
  std::optional<LinkFrame> next();
  // Bytes dropped so far while looking for frames: a sign that frames were
  // lost.
  std::size_t dropped() const { return dropped_; }

 private:
  std::string pending_;
  std::size_t start_ = 0;  // where the unread bytes of pending_ begin
  std::size_t dropped_ = 0;
};

}  // namespace zk::dosbox
