#pragma once
// Turns the bytes a terminal sends for keys into the codes a PC keyboard
// gives: a byte 1-255 for a key with a character code, or 0 followed by the
// key's scan code for a function key, a cursor key or an Alt combination.
//
// A lone Esc and the start of an escape sequence begin with the same byte;
// they are told apart by time: a sequence arrives all at once, a person
// pressing Esc sends nothing more for a while. The time is passed in, so the
// decision can be tested without waiting.
//
// What a terminal sends of its own accord (replies, mouse and focus reports
// a program run from the menu may have left switched on) is not a key and
// gives no code.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zk {

// How long a lone Esc waits for the rest of a sequence, unless the user's
// ESCDELAY says otherwise.
inline constexpr int default_escape_delay_ms = 25;

// The escape delay an ESCDELAY value asks for, in milliseconds: a whole
// number from 0 to 10000; anything else (or no value) means the default.
int escape_delay_from(const char* escdelay);

// A terminal's answer to "where is the cursor?" (ESC [ 6 n): ESC [ row ;
// column R.
struct CursorReport {
  int column = 0;  // 1-based
  int row = 0;
};

class KeyDecoder {
 public:
  // `utf8`: the terminal sends UTF-8, and a typed character arrives as its
  // code-page-437 code; one that code page 437 has no code for is "?", and
  // so is each byte that is not UTF-8. Otherwise every byte stands for
  // itself.
  explicit KeyDecoder(int escape_delay_ms = default_escape_delay_ms, bool utf8 = true);

  // One byte from the terminal, read at `now_ms` (any steady clock).
  void feed(std::uint8_t byte, std::int64_t now_ms);
  // Lets time pass: an Esc, or an unfinished sequence, that has waited the
  // whole escape delay by `now_ms` is settled.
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
  void expect_cursor_report();
  int expected_cursor_reports() const { return expected_cursor_reports_; }
  // The oldest answer that came and was not taken yet.
  std::optional<CursorReport> take_cursor_report();

 private:
  enum class State { ground, escape, csi, csi_linux, ss3, mouse_report, utf8 };

  void start_byte(std::uint8_t byte, std::int64_t now_ms);
  void escape_byte(std::uint8_t byte, std::int64_t now_ms);
  void csi_byte(std::uint8_t byte, std::int64_t now_ms);
  void csi_linux_byte(std::uint8_t byte, std::int64_t now_ms);
  void ss3_byte(std::uint8_t byte, std::int64_t now_ms);
  void mouse_report_byte(std::uint8_t byte, std::int64_t now_ms);
  void utf8_byte(std::uint8_t byte, std::int64_t now_ms);
  void begin_utf8(char32_t lead_bits, int continuation_bytes, char32_t minimum);

  bool waiting_for_more() const;
  bool delay_ran_out(std::int64_t now_ms) const;
  void settle();
  void finish_csi(std::uint8_t final_byte);
  bool took_cursor_report(const std::string& parameters, std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  void begin_sequence(State state, std::int64_t now_ms);
  void back_to_ground();
  void emit(int code) { codes_.push_back(code); }
  void emit_special(int scan_code);
  void emit_not_utf8(int bytes);

  int escape_delay_ms_;
  bool utf8_;
  State state_ = State::ground;
  std::int64_t last_byte_ms_ = 0;  // when the waiting Esc or sequence last grew
  std::string parameters_;         // of the CSI or SS3 sequence being read
  bool parameters_overflowed_ = false;
  int mouse_bytes_left_ = 0;       // of the X10 mouse report being read
  char32_t utf8_value_ = 0;
  int utf8_needed_ = 0;            // continuation bytes still to come
  int utf8_length_ = 0;            // bytes of the character read so far
  char32_t utf8_minimum_ = 0;      // smallest value this length may encode
  bool alt_character_ = false;     // the character came after Esc: Alt with it
  std::deque<int> codes_;
  int expected_cursor_reports_ = 0;
  std::deque<CursorReport> cursor_reports_;
};

}  // namespace zk
