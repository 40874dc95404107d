#include "terminal/key_decoder.h"

namespace zk {

namespace {

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t delete_byte = 127;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t bell = 7;

bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == delete_byte; }

}  // namespace

KeyDecoder::KeyDecoder(int escape_delay_ms, bool utf8, const ByteCharset* charset)
    : delay_(escape_delay_ms), utf8_(utf8), charset_(utf8 ? nullptr : charset) {}

std::optional<int> KeyDecoder::next_code() {
  if (codes_.empty()) return std::nullopt;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::emit(const PcKey& key) {
  if (key.scan) emit(0);
  emit(key.code);
}

void KeyDecoder::emit_invalid(int count) {
  for (int i = 0; i < count; ++i) emit(invalid_key);
}

// ---- Time ---------------------------------------------------------------------

bool KeyDecoder::waiting_for_more() const { return state_ != State::ground; }

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!waiting_for_more()) return std::nullopt;
  return delay_.deadline();
}

// Nothing more came in time: a waiting Esc was a key of its own, and a
// sequence or a character is what its bytes so far make.
void KeyDecoder::settle() {
  if (state_ == State::escape) {
    emit(escape);
  } else if (state_ == State::sequence) {
    if (std::optional<PcKey> key = sequence_.cut_short()) emit(*key);
  } else if (state_ == State::character) {
    emit_invalid(character_.length());
  }
  // An answer cut short is dropped: it is no key.
  back_to_ground();
}

void KeyDecoder::poll(std::int64_t now_ms) {
  if (waiting_for_more() && delay_.ran_out(now_ms)) settle();
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  // A byte that comes once the delay has run out does not belong to what
  // was waiting, the same as when a poll() at that moment came first.
  if (!delay_.same_moment(now_ms)) poll(now_ms);
  switch (state_) {
    case State::ground: start_byte(byte, now_ms); break;
    case State::escape: escape_byte(byte, now_ms); break;
    case State::sequence: sequence_byte(byte, now_ms); break;
    case State::character: character_byte(byte, now_ms); break;
    case State::palette_answer:
    case State::palette_answer_end: palette_answer_byte(byte, now_ms); break;
  }
}

void KeyDecoder::begin_waiting(State state, std::int64_t now_ms) {
  state_ = state;
  delay_.restart(now_ms);
}

void KeyDecoder::back_to_ground() {
  state_ = State::ground;
  alt_character_ = false;
}

// ---- Bytes --------------------------------------------------------------------

void KeyDecoder::start_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (byte == escape) {
    begin_waiting(State::escape, now_ms);
  } else if (byte == delete_byte || byte == backspace) {
    emit(backspace);
  } else if (byte == 0) {
    emit(PcKey{scan::ctrl_2, true});
  } else if (byte < 0x80 || (!utf8_ && charset_ == nullptr)) {
    emit(byte);
  } else if (!utf8_) {
    emit(charset_->to_cp437(byte).value_or(invalid_key));
  } else if (character_.start(byte)) {
    begin_waiting(State::character, now_ms);
  } else {
    emit_invalid(1);  // a byte that cannot start a UTF-8 character
  }
}

void KeyDecoder::escape_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (byte == ']' && expected_palette_answers_ > 0) {
    begin_waiting(State::palette_answer, now_ms);
  } else if (byte == '[') {
    sequence_.begin_csi();
    begin_waiting(State::sequence, now_ms);
  } else if (byte == 'O') {
    sequence_.begin_ss3();
    begin_waiting(State::sequence, now_ms);
  } else if (byte == '_' && graphics_replies_.expected() > 0) {
    sequence_.begin_apc();
    begin_waiting(State::sequence, now_ms);
  } else if (std::optional<int> alt = alt_scan_code(byte)) {
    emit(PcKey{*alt, true});
    back_to_ground();
  } else if (byte == escape) {
    // Esc pressed twice: the first one is a key, the second may start
    // anything.
    emit(escape);
    begin_waiting(State::escape, now_ms);
  } else if (is_control(byte)) {
    emit(escape);
    back_to_ground();
    start_byte(byte, now_ms);
  } else if (utf8_ && byte >= 0x80) {
    // Alt with a typed character: read the whole character, so that its
    // other bytes do not count as keys of their own, and give nothing for it.
    back_to_ground();
    start_byte(byte, now_ms);
    alt_character_ = state_ == State::character;
  } else {
    // Alt with a key the PC gives no code for.
    back_to_ground();
  }
}

void KeyDecoder::sequence_byte(std::uint8_t byte, std::int64_t now_ms) {
  switch (sequence_.feed(byte)) {
    case EscapeSequence::Step::more:
      delay_.restart(now_ms);
      break;
    case EscapeSequence::Step::done:
      back_to_ground();
      if (sequence_.key()) emit(*sequence_.key());
      if (sequence_.mouse()) emit(*sequence_.mouse());
      if (sequence_.key_report()) emit(*sequence_.key_report());
      break;
    case EscapeSequence::Step::broken:
      back_to_ground();
      start_byte(byte, now_ms);
      break;
  }
}

// The answer's text ends with BEL or with ESC \ (ST).
void KeyDecoder::palette_answer_byte(std::uint8_t byte, std::int64_t now_ms) {
  bool ends = byte == bell || (state_ == State::palette_answer_end && byte == '\\');
  if (ends) {
    --expected_palette_answers_;
    ++palette_answers_;
    back_to_ground();
    return;
  }
  if (state_ == State::palette_answer_end) {
    // ESC and something else: the answer was broken off; the rest begins afresh.
    back_to_ground();
    begin_waiting(State::escape, now_ms);
    escape_byte(byte, now_ms);
    return;
  }
  if (byte == escape) {
    begin_waiting(State::palette_answer_end, now_ms);
    return;
  }
  // The text itself ("4;15;rgb:ffff/ffff/ffff") is not looked at: that an
  // answer came is all that counts.
  delay_.restart(now_ms);
}

void KeyDecoder::character_byte(std::uint8_t byte, std::int64_t now_ms) {
  if (!character_.add(byte)) {
    // A broken character: each of its bytes is not UTF-8; the byte that
    // broke it begins afresh.
    emit_invalid(character_.length());
    back_to_ground();
    start_byte(byte, now_ms);
    return;
  }
  if (!character_.complete()) {
    delay_.restart(now_ms);
    return;
  }
  bool alt = alt_character_;
  back_to_ground();
  std::optional<std::uint8_t> code = character_.code();
  if (!code) {
    emit_invalid(character_.length());
  } else if (!alt) {
    emit(*code);
  }
}

}  // namespace zk
