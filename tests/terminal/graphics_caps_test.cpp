// What the terminal draws for a graphics program's picture: real
// terminals' answers read through the key decoder (they come in among the
// keys), and what the picture program is told.

#include "terminal/graphics_caps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "terminal/key_decoder.h"

namespace zk::terminal {
namespace {

constexpr int delay = 25;
const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";

using Caps = GraphicsCaps;

Caps caps_of(Caps::Pixels pixels, Caps::Colours colours, Caps::Glyphs glyphs, int w = 0, int h = 0) {
  Caps caps;
  caps.pixels = pixels;
  caps.colours = colours;
  caps.glyphs = glyphs;
  caps.cell_width = w;
  caps.cell_height = h;
  return caps;
}

Caps mlterm_caps(Caps caps) {
  caps.sixel_cursor_below = true;
  return caps;
}

struct TerminalCase {
  std::string name;
  TerminalFacts facts;
  std::string answer;  // what the terminal sends back, as it comes in
  Caps expected;
  friend void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }
};

TerminalFacts facts(std::string term, std::string colorterm, int colours, bool direct,
                    CellSize window_cell = {}) {
  TerminalFacts f;
  f.term = std::move(term);
  f.colorterm = std::move(colorterm);
  f.terminfo_colours = colours;
  f.terminfo_direct = direct;
  f.window_cell = window_cell;
  return f;
}

// The answers, read as the menu reads them: keys typed before and after
// stay keys, and nothing of the answers becomes one.
class RealTerminals : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(RealTerminals, AnswerWhatTheyDraw) {
  const TerminalCase& c = GetParam();
  KeyDecoder decoder(delay, true);
  decoder.expect_graphics_replies();
  const std::string bytes = "a" + c.answer + "b";
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), 1000);
  decoder.poll(1000 + delay);
  std::vector<int> codes;
  while (std::optional<int> code = decoder.next_code()) codes.push_back(*code);
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b'}));
  const std::optional<GraphicsReplies> replies = decoder.take_graphics_replies();
  ASSERT_TRUE(replies.has_value());
  EXPECT_EQ(decoder.expected_graphics_replies(), 0);
  EXPECT_EQ(graphics_caps(replies, c.facts), c.expected);
}

using P = Caps::Pixels;
using C = Caps::Colours;
using G = Caps::Glyphs;

INSTANTIATE_TEST_SUITE_P(
    Graphics, RealTerminals,
    ::testing::Values(
        // xterm 379 -ti vt340, as it answered on Xvfb: sixel (4) in its
        // device attributes, nothing to kitty's query nor to CSI 16 t
        // (window operations are off by default), its window 484x329
        // pixels for 80x25 cells.
        TerminalCase{"XtermAsVt340", facts("xterm-256color", "", 256, false, {484 / 80, 329 / 25}),
                     "\x1b[?63;1;2;4;6;9;15;16;22;28c",
                     caps_of(P::sixel, C::indexed256, G::sextants, 6, 13)},
        // The same where the window's size in pixels is not given: the cell
        // size from CSI 16 t.
        TerminalCase{"XtermAsVt340AnsweringTheCellSize", facts("xterm-256color", "", 256, false),
                     "\x1b[6;17;9t\x1b[?63;1;2;4;6;9;15;16;22;28c",
                     caps_of(P::sixel, C::indexed256, G::sextants, 9, 17)},
        // Plain xterm: a VT420 without graphics.
        TerminalCase{"XtermWithoutGraphics", facts("xterm-256color", "", 256, false),
                     "\x1b[6;17;9t\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                     caps_of(P::none, C::indexed256, G::sextants, 9, 17)},
        // mlterm 3.9 as it answered on Xvfb: sixel, the cell size to CSI
        // 16 t as in its window's pixels (800x550 for 80x25); after an
        // image it puts the cursor below it.
        TerminalCase{"Mlterm", facts("mlterm", "", 256, false, {800 / 80, 550 / 25}),
                     "\x1b[6;22;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                     mlterm_caps(caps_of(P::sixel, C::indexed256, G::sextants, 10, 22))},
        TerminalCase{"Foot", facts("foot", "", 256, true, {9, 19}), "\x1b[?62;4;22c",
                     caps_of(P::sixel, C::direct, G::sextants, 9, 19)},
        // kitty 0.26 as it answered on Xvfb (its window 720x500 for 80x25).
        TerminalCase{"Kitty", facts("xterm-kitty", "truecolor", 256, true, {720 / 80, 500 / 25}),
                     kitty_ok + "\x1b[6;20;9t\x1b[?62;c",
                     caps_of(P::kitty, C::direct, G::sextants, 9, 20)},
        // WezTerm draws both: kitty's, which replaces a tile in place.
        TerminalCase{"WezTerm", facts("xterm-256color", "truecolor", 256, false, {8, 17}),
                     kitty_ok + "\x1b[?65;4;6;18;22c",
                     caps_of(P::kitty, C::direct, G::sextants, 8, 17)},
        TerminalCase{"Konsole", facts("xterm-256color", "truecolor", 256, false),
                     kitty_ok + "\x1b[6;18;9t\x1b[?62;22c",
                     caps_of(P::kitty, C::direct, G::sextants, 9, 18)},
        // An error from kitty (an image it could not take) is no yes.
        TerminalCase{"KittyAnsweringAnError", facts("xterm-kitty", "", 256, true, {10, 21}),
                     "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c",
                     caps_of(P::none, C::direct, G::sextants, 10, 21)},
        TerminalCase{"Tmux", facts("tmux-256color", "", 256, false), "\x1b[?1;2c",
                     caps_of(P::none, C::indexed256, G::sextants)},
        TerminalCase{"TmuxWithTrueColour", facts("tmux-256color", "", 256, true), "\x1b[?1;2c",
                     caps_of(P::none, C::direct, G::sextants)},
        TerminalCase{"LinuxConsole", facts("linux", "", 8, false), "\x1b[?6c",
                     caps_of(P::none, C::indexed16, G::blocks)},
        // Sixel, but no cell size from anywhere: the pixels would land
        // wrong, so cells.
        TerminalCase{"SixelWithoutACellSize", facts("xterm", "", 8, false), "\x1b[?63;4c",
                     caps_of(P::none, C::indexed16, G::sextants)},
        // A cell size no terminal has is no answer.
        TerminalCase{"ANonsenseCellSize", facts("xterm", "", 8, false), "\x1b[6;0;0t\x1b[?63;4c",
                     caps_of(P::none, C::indexed16, G::sextants)},
        // "4" is a feature only after the terminal's class.
        TerminalCase{"FourAsTheClassIsNoSixel", facts("xterm", "24bit", 8, false, {8, 16}),
                     "\x1b[?4c", caps_of(P::none, C::direct, G::sextants, 8, 16)}),
    zk::testing::by_name<TerminalCase>);

TEST(GraphicsCaps, NoAnswerAtAllMeansCells) {
  TerminalFacts f = facts("xterm-256color", "", 256, false, {9, 17});
  EXPECT_EQ(graphics_caps(std::nullopt, f), caps_of(P::none, C::indexed256, G::sextants, 9, 17));
  f.utf8 = false;  // no block character can be sent
  EXPECT_EQ(graphics_caps(std::nullopt, f).glyphs, G::spaces);
}

TEST(GraphicsQuestion, AsksKittyWhereItIsHarmlessAndTheDeviceAttributesLast) {
  EXPECT_EQ(graphics_question(true, true),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[?1016$p\x1b[c");
  EXPECT_EQ(graphics_question(false, false), "\x1b[?1016$p\x1b[c");
  EXPECT_TRUE(graphics_may_ask_kitty("xterm-256color"));
  EXPECT_TRUE(graphics_may_ask_kitty("xterm-kitty"));
  for (const char* term : {"linux", "screen", "screen-256color", "tmux-256color"}) {
    EXPECT_FALSE(graphics_may_ask_kitty(term)) << term;
  }
}

TEST(GraphicsQuestion, ThePictureProgramIsToldWhatTheTerminalDraws) {
  EXPECT_EQ(picture_arguments(caps_of(P::sixel, C::indexed256, G::sextants, 9, 17)),
            (std::vector<std::string>{"--output=sixel", "--colours=256", "--glyphs=sextants",
                                      "--cell=9x17"}));
  EXPECT_EQ(picture_arguments(caps_of(P::none, C::indexed16, G::blocks)),
            (std::vector<std::string>{"--output=cells", "--colours=16", "--glyphs=blocks"}));
  Caps with_rows = caps_of(P::sixel, C::direct, G::sextants, 9, 17);
  with_rows.window_rows = 40;
  EXPECT_EQ(picture_arguments(with_rows).back(), "--window-rows=40");
  with_rows.sixel_cursor_below = true;
  EXPECT_EQ(picture_arguments(with_rows).back(), "--sixel-cursor-below");
  EXPECT_EQ(picture_arguments(caps_of(P::kitty, C::direct, G::spaces, 10, 21)),
            (std::vector<std::string>{"--output=kitty", "--colours=direct", "--glyphs=spaces",
                                      "--cell=10x21"}));
}

TEST(GraphicsQuestion, KittysImagesAreTakenOffAfterARunWhateverItsEnd) {
  EXPECT_EQ(picture_leftovers_off(caps_of(P::kitty, C::direct, G::sextants, 9, 20)),
            "\x1b_Ga=d,d=A,q=2\x1b\\");
  EXPECT_EQ(picture_leftovers_off(caps_of(P::sixel, C::direct, G::sextants, 9, 20)), "");
  EXPECT_EQ(picture_leftovers_off(caps_of(P::none, C::indexed16, G::blocks)), "");
}

// --- Among the keys ------------------------------------------------------------------

std::vector<int> decode(KeyDecoder& decoder, std::string_view bytes, std::int64_t now) {
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), now);
  decoder.poll(now + delay);
  std::vector<int> codes;
  while (std::optional<int> code = decoder.next_code()) codes.push_back(*code);
  return codes;
}

constexpr int alt_underscore = 130;  // Alt and the key of - and _

TEST(GraphicsReplies, KittysAnswerIsAltUnderscoreAndKeysOnlyWhenNothingWasAsked) {
  // Not asked: ESC _ is what Alt+_ sends, and what follows is typed.
  KeyDecoder decoder(delay, true);
  EXPECT_EQ(decode(decoder, "\x1b_G", 1000), (std::vector<int>{0, alt_underscore, 'G'}));
  // Asked: Alt+_ typed alone is still Alt+_ once the escape delay is over.
  decoder.expect_graphics_replies();
  EXPECT_EQ(decode(decoder, "\x1b_", 2000), (std::vector<int>{0, alt_underscore}));
  // And kitty's answer is none of the keys.
  EXPECT_EQ(decode(decoder, "x" + kitty_ok + "y\x1b[?62;c", 3000), (std::vector<int>{'x', 'y'}));
  const std::optional<GraphicsReplies> replies = decoder.take_graphics_replies();
  ASSERT_TRUE(replies.has_value());
  EXPECT_EQ(replies->kitty, (std::vector<std::string>{"i=31;OK"}));
  EXPECT_EQ(replies->device_attributes, "62;");
}

TEST(GraphicsReplies, AnAnswerThatComesLateIsStillNoKeys) {
  // The asker gave up waiting; keys were read since. The answer that comes
  // at last must not end up as Alt+_, F3 or typed letters at a prompt.
  KeyDecoder decoder(delay, true);
  decoder.expect_graphics_replies();
  EXPECT_EQ(decode(decoder, "q", 1000), (std::vector<int>{'q'}));
  decoder.poll(90000);
  EXPECT_EQ(decode(decoder, kitty_ok + "\x1b[6;20;10t\x1b[?63;1;4c", 120000), (std::vector<int>{}));
  const std::optional<GraphicsReplies> replies = decoder.take_graphics_replies();
  ASSERT_TRUE(replies.has_value());
  EXPECT_EQ(replies->cell_size, "6;20;10");
  EXPECT_EQ(decoder.expected_graphics_replies(), 0);
  // Once answered, the next ESC _ is Alt+_ again.
  EXPECT_EQ(decode(decoder, "\x1b_", 130000), (std::vector<int>{0, alt_underscore}));
}

TEST(GraphicsReplies, AnAnswerSplitAcrossReadsIsTaken) {
  KeyDecoder decoder(delay, true);
  decoder.expect_graphics_replies();
  const std::string answer = kitty_ok + "\x1b[?62;4;22c";
  const std::size_t half = 7;
  for (char byte : answer.substr(0, half)) decoder.feed(static_cast<std::uint8_t>(byte), 1000);
  for (char byte : answer.substr(half)) decoder.feed(static_cast<std::uint8_t>(byte), 1010);
  decoder.poll(2000);
  EXPECT_FALSE(decoder.next_code().has_value());
  const std::optional<GraphicsReplies> replies = decoder.take_graphics_replies();
  ASSERT_TRUE(replies.has_value());
  EXPECT_TRUE(kitty_answered_ok(replies->kitty));
  EXPECT_TRUE(device_attributes_say_sixel(replies->device_attributes));
}

// DECRQM's answer for mouse reports in pixels (ESC [ ? 1016 ; Ps $ y)
// is taken whole: its '$' does not end it as it ends rxvt's Shift keys,
// which would leave its 'y' typed.
TEST(GraphicsReplies, TheMousePixelsAnswerIsTakenWholeAndNoKeys) {
  struct Case {
    const char* answer;
    int mode;
  };
  for (const Case c : {Case{"\x1b[?1016;1$y", 1}, Case{"\x1b[?1016;2$y", 2}, Case{"\x1b[?1016;0$y", 0},
                       Case{"\x1b[?1016;4$y", 4}}) {
    KeyDecoder decoder(delay, true);
    decoder.expect_graphics_replies();
    EXPECT_EQ(decode(decoder, std::string("a") + c.answer + "b\x1b[?62;4c", 1000), (std::vector<int>{'a', 'b'}))
        << c.answer + 1;
    const std::optional<GraphicsReplies> replies = decoder.take_graphics_replies();
    ASSERT_TRUE(replies.has_value());
    EXPECT_EQ(replies->mouse_pixels_mode, c.mode) << c.answer + 1;
  }
  // Unasked, it is no key either; and rxvt's Shift+Insert still is one.
  KeyDecoder decoder(delay, true);
  EXPECT_EQ(decode(decoder, "\x1b[?1016;2$y", 1000), (std::vector<int>{}));
  EXPECT_EQ(decode(decoder, "\x1b[2$", 2000), (std::vector<int>{0, 82}));
  // No answer: -1.
  decoder.expect_graphics_replies();
  EXPECT_EQ(decode(decoder, "\x1b[?62;4c", 3000), (std::vector<int>{}));
  EXPECT_EQ(decoder.take_graphics_replies()->mouse_pixels_mode, -1);
}

// Positions in pixels only where the terminal has them (1 set or 2 reset)
// and the cell size is known to map them.
TEST(GraphicsCaps, TheMouseInPixelsWhereTheTerminalHasItAndTheCellSizeIsKnown) {
  struct Case {
    int mode;
    bool cell_known;
    bool pixels;
  };
  for (const Case c : {Case{1, true, true}, Case{2, true, true}, Case{0, true, false}, Case{3, true, false},
                       Case{4, true, false}, Case{-1, true, false}, Case{2, false, false}}) {
    GraphicsReplies replies;
    replies.device_attributes = "62;22";
    replies.mouse_pixels_mode = c.mode;
    if (c.cell_known) replies.cell_size = "6;20;10";
    TerminalFacts f = facts("xterm-256color", "", 256, false, {0, 0});
    EXPECT_EQ(graphics_caps(replies, f).mouse_pixels, c.pixels) << c.mode << " " << c.cell_known;
  }
}

TEST(GraphicsReplies, ReportsNobodyAskedForAreNoKeysEither) {
  KeyDecoder decoder(delay, true);
  EXPECT_EQ(decode(decoder, "\x1b[6;20;10t\x1b[?62;4c", 1000), (std::vector<int>{}));
  EXPECT_FALSE(decoder.take_graphics_replies().has_value());
}

}  // namespace
}  // namespace zk::terminal
