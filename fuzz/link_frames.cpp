// The live link from the DOS side, any bytes: the frame decoder takes
// them in pieces, the mirror applies every frame, and the model shows the
// mirror's screen after each. Nothing may crash or read out of bounds; the
// mirror's screen keeps a shape its cells hold; the model's cursor stays
// on the 80x25 screen and its colours in range; every frame decoded goes
// out again as the same frame; pieces decode as the whole stream does; an
// ending comes only with END. The same bytes, read as a report file, obey
// the same bounds.
//
// Input: a flags byte, then the stream. Bits 0-3 of the flags pick the
// start screen's mode (0-15: text modes and others), bit 4 turns blinking
// off, bits 5-7 the size of the pieces (1, 2, 3, 5, 8, 13, 64, 255 bytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/link_frames.h"
#include "dosbox/program_screen.h"
#include "dosbox/report.h"
#include "dosbox/screen_mirror.h"
#include "fuzz_support.h"
#include "screen/screen.h"

namespace {

using zk::fuzz::check;
using namespace zk::dosbox;

void check_cursor(const zk::Screen& model) {
  check(model.cursor_column() >= 1 && model.cursor_column() <= zk::screen_columns, "the cursor's column is 1 to 80");
  check(model.cursor_row() >= 1 && model.cursor_row() <= zk::screen_rows, "the cursor's row is 1 to 25");
}

void check_model(const zk::Screen& model) {
  check_cursor(model);
  for (int row = 1; row <= zk::screen_rows; ++row) {
    for (int column = 1; column <= zk::screen_columns; ++column) {
      const zk::Cell& cell = model.cell(column, row);
      check(cell.foreground <= 15 && cell.background <= 15, "a cell's colours are 0 to 15");
    }
  }
}

void check_shape(const ProgramScreen& screen) {
  check(screen.columns >= 1 && screen.columns <= zk::screen_columns, "the screen has 1 to 80 columns");
  check(screen.rows >= 1 && screen.rows <= program_screen_rows, "the screen has 1 to 50 rows");
}

// The frame sent again, alone: the same frame comes back and no byte is dropped.
void check_round_trip(const LinkFrame& frame) {
  bool rows = frame.type == static_cast<std::uint8_t>(LinkType::rows);
  check(frame.payload.size() <= (rows ? link_rows_limit : link_payload_limit), "a payload fits a frame");
  LinkDecoder again;
  again.push(encode_link_frame(frame.type, frame.payload));
  std::optional<LinkFrame> decoded = again.next();
  check(decoded.has_value() && *decoded == frame, "a frame decoded goes out again as the same frame");
  check(!again.next() && again.dropped() == 0, "an encoded frame is all frame");
}

void check_report(std::string_view bytes) {
  std::optional<DosReport> report = decode_report(bytes);
  if (!report || !report->screen) return;
  check_shape(*report->screen);
  zk::Screen model;
  show_program_screen(model, *report->screen);
  check_model(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::array<std::size_t, 8> piece_sizes = {1, 2, 3, 5, 8, 13, 64, 255};
  std::uint8_t flags = data[0];
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  zk::Screen model;
  ProgramScreen start = program_screen_of(model);
  start.video_mode = flags & 0x0F;
  start.blink = (flags & 0x10) == 0;
  ScreenMirror mirror(start);
  LinkDecoder decoder;
  std::vector<LinkFrame> frames;
  std::size_t piece = piece_sizes[flags >> 5];
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    decoder.push(stream.substr(at, piece));
    while (std::optional<LinkFrame> frame = decoder.next()) {
      check_round_trip(*frame);
      ScreenMirror::Step step = mirror.apply(*frame);
      check((step == ScreenMirror::Step::ended) == (frame->type == static_cast<std::uint8_t>(LinkType::end)),
            "only END ends");
      check(mirror.in_graphics_mode() == !is_text_mode(mirror.screen().video_mode),
            "graphics is any mode but a text mode");
      check_shape(mirror.screen());
      // Drawn as the run loop draws it: when an update is whole.
      if (step != ScreenMirror::Step::nothing) {
        show_program_screen(model, mirror.screen());
        check_cursor(model);
      }
      frames.push_back(std::move(*frame));
    }
  }

  LinkDecoder whole;
  whole.push(stream);
  for (const LinkFrame& frame : frames) {
    std::optional<LinkFrame> same = whole.next();
    check(same.has_value() && *same == frame, "pieces decode as the whole stream does");
  }
  check(!whole.next(), "the whole stream holds no more frames than its pieces");

  show_program_screen(model, mirror.screen());
  check_model(model);
  check_report(stream);
  return 0;
}
