// The frames of the live link: what either side sends comes out whole, in
// any pieces, and a receiver finds its way back to the frames after bytes
// that are not one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox/link_frames.h"

namespace zk::dosbox {
namespace {

// Takes out the frames that are complete so far. Bytes of an unfinished frame stay in the decoder,
// so callers must keep the same one from push to push.
std::vector<LinkFrame> all_frames(LinkDecoder& decoder) {
  std::vector<LinkFrame> frames;
  while (std::optional<LinkFrame> frame = decoder.next()) frames.push_back(*frame);
  return frames;
}

TEST(LinkFrames, AFrameIsMarkTypeLengthPayloadAndTheLowByteOfTheirSum) {
  // The literal is split because the 'a' would otherwise be read as a third hex digit of the
  // escape. The mark is not part of the sum.
  EXPECT_EQ(encode_link_frame(LinkType::key, std::string("\x1E" "a", 2)),
            std::string("\x7E\x81\x02\x1E" "a" "\x02", 6));  // 81h + 2 + 1Eh + 61h = 102h
  // The lengths are given because a zero byte would end a plain literal early.
  EXPECT_EQ(encode_link_frame(LinkType::show), std::string("\x7E\x06\x00\x06", 4));
}

TEST(LinkFrames, FramesComeOutWholeWhateverPiecesTheBytesComeIn) {
  std::string cells = encode_link_frame(LinkType::cells, std::string("\x02\x00" "A\x1E" "B\x1F", 6));
  std::string ending = encode_link_frame(LinkType::end, std::string("\x00\x07", 2));
  // The frames are 10, 4 and 6 bytes long. In pieces of 5, the third piece holds the whole second
  // frame and the mark of the third, so one push can both finish a frame and begin another.
  std::string stream = cells + encode_link_frame(LinkType::show) + ending;
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
    LinkDecoder decoder;
    std::vector<LinkFrame> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      decoder.push(std::string_view(stream).substr(at, piece));
      for (LinkFrame& frame : all_frames(decoder)) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << "pieces of " << piece;
    EXPECT_EQ(frames[0], (LinkFrame{0x03, std::string("\x02\x00" "A\x1E" "B\x1F", 6)}));
    EXPECT_EQ(frames[1], (LinkFrame{0x06, ""}));
    EXPECT_EQ(frames[2], (LinkFrame{0x07, std::string("\x00\x07", 2)}));
    EXPECT_EQ(decoder.dropped(), 0u);
  }
}

TEST(LinkFrames, TheReceiverFindsTheNextFrameAfterBytesThatAreNotOne) {
  std::string good = encode_link_frame(LinkType::scroll, "\x03");
  std::string broken = good;
  broken[3] = '\x04';  // its payload changed on the way: the check no longer matches
  struct Case {
    const char* name;
    std::string before;
  };
  // After the lone mark, the good frame's own mark would be read as a type and its 05h as a
  // length, asking for more bytes than have come. Likewise FFh claims 255 bytes. The good frame
  // must still come out, with no further push.
  for (const Case& c : {Case{"noise", "hello"}, Case{"a broken frame", broken},
                        Case{"a lone mark", "\x7E"}, Case{"a mark and a long length", "\x7E\x01\xFF"}}) {
    LinkDecoder decoder;
    decoder.push(c.before + good);
    std::vector<LinkFrame> frames = all_frames(decoder);
    ASSERT_EQ(frames.size(), 1u) << c.name;
    EXPECT_EQ(frames[0], (LinkFrame{0x05, "\x03"})) << c.name;
    // Exactly the bytes before the good frame are counted: 5, 5, 1 and 3.
    EXPECT_EQ(decoder.dropped(), c.before.size()) << c.name;
  }
}

TEST(LinkFrames, RowsGoAsAHeaderFrameAndTheCellsAfterItWhateverTheirLength) {
  std::string cells;
  // Every second byte of these 4,000 is the mark, so a receiver that looked for frames inside the
  // cells would go astray.
  for (int i = 0; i < 80 * 25; ++i) cells += std::string{static_cast<char>('a' + i % 26), 0x7E};
  std::string payload = std::string(1, '\x03') + cells;
  std::string rows = encode_link_frame(LinkType::rows, payload);
  // 0Bh + 3 + row 3 + A0h + 0Fh (4,000) = C0h; the cells are not summed.
  EXPECT_EQ(rows.substr(0, 7), std::string("\x7E\x0B\x03\x03\xA0\x0F\xC0", 7));
  EXPECT_EQ(rows.substr(7), cells);
  // Pieces of 7 end the first push exactly at the header's end. Pieces of 1,000 bring the last 7
  // bytes of cells and the show frame in one push.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
    LinkDecoder decoder;
    std::vector<LinkFrame> frames;
    std::string stream = rows + encode_link_frame(LinkType::show);
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      decoder.push(std::string_view(stream).substr(at, piece));
      for (LinkFrame& frame : all_frames(decoder)) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(frames[0], (LinkFrame{0x0B, payload}));
    EXPECT_EQ(decoder.dropped(), 0u);
  }
  // A header that claims more than an 80x50 screen is no frame.
  LinkDecoder decoder;
  // 1F41h is 8,001, one more than the 80 x 50 x 2 bytes of such a screen. The check 6Eh is right
  // (0Bh + 3 + 0 + 41h + 1Fh), so only the size can rule the header out. If it were accepted, the
  // show frame would be swallowed as cells.
  decoder.push(encode_link_frame(LinkType::rows, "").substr(0, 3) + std::string("\x00\x41\x1F\x6E", 4) +
               encode_link_frame(LinkType::show));
  std::vector<LinkFrame> frames = all_frames(decoder);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, 0x06);
}

TEST(LinkFrames, APayloadIsCutToWhatAFrameHolds) {
  // 300 is more than the one length byte can state. That the frame decodes shows its length and
  // check were made from the cut payload.
  std::string frame = encode_link_frame(LinkType::text, std::string(300, 'x'));
  LinkDecoder decoder;
  decoder.push(frame);
  std::optional<LinkFrame> decoded = decoder.next();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->payload, std::string(link_payload_limit, 'x'));
}

}  // namespace
}  // namespace zk::dosbox
