#pragma once
// Turns the bytes a terminal sends for keys into the codes a PC keyboard
// gives: a byte 1-255 for a key with a character code, or 0 followed by the
// key's scan code for a function key, a cursor key or an Alt combination.
//
// A lone Esc and the start of an escape sequence begin with the same byte;
// they are told apart by time (escape_delay.h).
//
// What a terminal sends of its own accord (replies, mouse and focus reports
// a program run from the menu may have left switched on) is not a key and
// gives no code.

#include <cstdint>
#include <deque>
#include <optional>

#include "screen/byte_charset.h"
#include "terminal/cursor_reports.h"
#include "terminal/escape_delay.h"
#include "terminal/key_sequences.h"
#include "terminal/typed_characters.h"

namespace zk {

class KeyDecoder {
 public:
  // `utf8`: the terminal sends UTF-8, and a typed character arrives as its
  // code-page-437 code; one that code page 437 has no code for is "?", and
  // so is each byte that is not UTF-8. Otherwise, with `charset` (the
  // locale's 8-bit set), a typed character from 0x80 up arrives as its
  // code-page-437 code or "?" alike; without one every byte stands for
  // itself.
  explicit KeyDecoder(int escape_delay_ms = default_escape_delay_ms, bool utf8 = true,
                      const ByteCharset* charset = nullptr);

  // One byte from the terminal, read at `now_ms` (any steady clock).
  void feed(std::uint8_t byte, std::int64_t now_ms);
  // Lets time pass: an Esc, or an unfinished sequence or character, that
  // has waited the whole escape delay by `now_ms` is settled.
  void poll(std::int64_t now_ms);
  // When poll() should next be called; nullopt while nothing is waiting.
  std::optional<std::int64_t> deadline() const;

  // The decoded codes, in order.
  bool has_code() const { return !codes_.empty(); }
  std::optional<int> next_code();

  // The terminal was asked where its cursor is (ESC [ 6 n). Its answer may
  // come at any later moment, even long after the asker gave up waiting,
  // with keys before and after it. While answers are expected, ESC [ row ;
  // column R is taken as the next one and not as a key (it is also what
  // Shift+F3 and the like send, which is what it decodes to otherwise).
  void expect_cursor_report() { cursor_reports_.expect(); }
  int expected_cursor_reports() const { return cursor_reports_.expected(); }
  // The oldest answer that came and was not taken yet.
  std::optional<CursorReport> take_cursor_report() { return cursor_reports_.next(); }

  // The terminal was asked for a colour of its palette (OSC 4 ; n ; ?).
  // While answers are expected, ESC ] ... BEL or ESC ] ... ESC \ is taken
  // as the next one and not as keys (ESC ] alone is Alt+]).
  void expect_palette_answer() { ++expected_palette_answers_; }
  // How many answers came so far.
  int palette_answers() const { return palette_answers_; }
  // The terminal was asked what it draws (graphics_question.h), device
  // attributes last. While such answers are expected, ESC [ ? ... c and
  // ESC [ 6 ; h ; w t are taken as theirs, and so is kitty's ESC _ G ...
  // ST (which is otherwise Alt+_ and more keys); they come out whole, once
  // the device attributes came.
  void expect_graphics_replies() { graphics_replies_.expect(); }
  int expected_graphics_replies() const { return graphics_replies_.expected(); }
  std::optional<GraphicsReplies> take_graphics_replies() { return graphics_replies_.next(); }

 private:
  enum class State { ground, escape, sequence, character, palette_answer, palette_answer_end };

  void start_byte(std::uint8_t byte, std::int64_t now_ms);
  void escape_byte(std::uint8_t byte, std::int64_t now_ms);
  void sequence_byte(std::uint8_t byte, std::int64_t now_ms);
  void character_byte(std::uint8_t byte, std::int64_t now_ms);
  void palette_answer_byte(std::uint8_t byte, std::int64_t now_ms);

  bool waiting_for_more() const;
  void settle();
  void begin_waiting(State state, std::int64_t now_ms);
  void back_to_ground();
  void emit(int code) { codes_.push_back(code); }
  void emit(const PcKey& key);
  void emit_invalid(int count);

  EscapeDelay delay_;
  bool utf8_;
  const ByteCharset* charset_;
  State state_ = State::ground;
  CursorReports cursor_reports_;
  GraphicsReplyQueue graphics_replies_;
  EscapeSequence sequence_{cursor_reports_, graphics_replies_};
  Utf8Character character_;
  bool alt_character_ = false;  // the character came after Esc: Alt with it
  int expected_palette_answers_ = 0;
  int palette_answers_ = 0;
  std::deque<int> codes_;
};

}  // namespace zk
