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
//   08h FILL    row, column, count (a word, low byte first), character,
//               attribute: count cells from there on, running on across
//               rows, all the same cell (a cleared screen or region)
//   09h ROOM    keys taken (KEY frames received, modulo 256), free places
//               in the BIOS keyboard buffer after them
//   0Ah SWITCH  the frames that follow come on the other channel (below)
//   0Bh ROWS    row, length (a word, low byte first): then, after the
//               frame's check, `length` bytes of cells (character,
//               attribute) from column 0 of that row on, running on across
//               rows, as they stand in video memory; the check covers the
//               header alone (the cells go straight from video memory, and
//               the file, the only channel ROWS goes on, loses nothing)
// From zkmenu:
//   81h KEY     scan code, character (as int 16h AH=00h returns them)
//   82h ACK     the END came: the start program may end
//   83h REFRESH send the whole screen again (zkmenu lost frames)
//   84h FAST    the link's file is zkmenu's: send the screen on it
//
// The two channels from the DOS side. The serial line is slow (about
// 11 kB/s), so the start program also writes frames into a file on its
// drive, D:\ZKLINK.DAT, which zkmenu made (only its user can read or
// write it) and reads as it grows (link_file.h). The file starts with the
// token; once zkmenu has found it there, it sends FAST, and the start
// program moves to the file. It goes back to the serial line while DOS
// is inside a read from a file or device (int 21h AH=3Fh), where DOS's own
// buffer is in use and another DOS call would spoil it. Each move is
// marked by SWITCH as the last frame on the channel it leaves, so zkmenu
// takes the frames of both in the order they were made. The frames of one
// channel are one stream: a file that has grown to about a megabyte ends
// with a SWITCH whose payload is 01h ("rewound"); zkmenu answers with FAST
// again once it has read it, the start program then cuts the file back to
// its token, and the file goes on at offset 32 at its next SWITCH.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::dosbox {

inline constexpr std::uint8_t link_frame_mark = 0x7E;
inline constexpr std::size_t link_token_length = 32;
inline constexpr std::size_t link_payload_limit = 255;
// ROWS carries up to 80x50 cells after its row.
inline constexpr std::size_t link_rows_limit = 1 + 80 * 50 * 2;
// Where a file's frames begin again after a rewind: after the token.
inline constexpr std::size_t link_file_start = link_token_length;

enum class LinkType : std::uint8_t {
  mode = 0x01,
  cursor = 0x02,
  cells = 0x03,
  text = 0x04,
  scroll = 0x05,
  show = 0x06,
  end = 0x07,
  fill = 0x08,
  room = 0x09,
  swap = 0x0A,
  rows = 0x0B,
  key = 0x81,
  ack = 0x82,
  refresh = 0x83,
  fast = 0x84,
};

struct LinkFrame {
  std::uint8_t type = 0;
  std::string payload;
  friend bool operator==(const LinkFrame&, const LinkFrame&) = default;
};

// One frame's bytes. A payload longer than a frame holds is cut to
// link_payload_limit (link_rows_limit for ROWS, whose payload is its row
// and its cells); the receiver drops a frame longer than its type has.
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
