#pragma once
// The escape sequences a terminal sends for keys, read a byte at a time
// after their ESC [ (CSI) or ESC O (SS3): cursor, editing and function
// keys with or without modifiers, the Linux console's ESC [ [ for F1 to
// F5, and what a terminal sends of its own accord (replies, mouse and
// focus reports), which is no key.

#include <cstdint>
#include <optional>
#include <string>

#include "terminal/cursor_reports.h"
#include "terminal/graphics_replies.h"
#include "terminal/pc_keys.h"

namespace zk {

class EscapeSequence {
 public:
  // An answer to "where is the cursor?" goes to `reports` when one is
  // expected there, an answer to "what do you draw?" to `graphics`.
  EscapeSequence(CursorReports& reports, GraphicsReplyQueue& graphics)
      : reports_(reports), graphics_(graphics) {}

  // After ESC [.
  void begin_csi() { begin(Kind::csi, '['); }
  // After ESC O.
  void begin_ss3() { begin(Kind::ss3, 'O'); }
  // After ESC _, while an answer of kitty's may come: an application
  // program command, read to its ESC \ and handed to the graphics replies.
  void begin_apc() { begin(Kind::apc, '_'); }

  enum class Step {
    more,    // the byte belongs to the sequence, which goes on
    done,    // the byte ended it: key() tells the key, if any
    broken,  // the byte is no part of any sequence: the sequence so far
             // is dropped and the byte counts on its own
  };
  Step feed(std::uint8_t byte);
  // The key of the sequence just done; nothing for a sequence no key sends.
  const std::optional<PcKey>& key() const { return key_; }
  // The SGR mouse report (ESC [ < b ; x ; y M or m) just done, as its
  // code (screen/platform.h's mouse_code_of).
  const std::optional<int>& mouse() const { return mouse_; }
  // The kitty keyboard protocol's report of a key pressed or let go just
  // done (ESC [ code ; modifiers : event u, and the cursor and function
  // keys' sequences with an event), as its code (key_report_code).
  const std::optional<int>& key_report() const { return key_report_; }
  // What the sequence is when nothing more comes in time: ESC [ alone was
  // Alt+[, ESC O alone Alt+Shift+O, like any other Esc and character; an
  // unfinished sequence is no key, and is dropped whole rather than shown
  // as stray characters.
  std::optional<PcKey> cut_short() const;

 private:
  enum class Kind { csi, csi_linux, ss3, mouse_report, apc };

  void begin(Kind kind, std::uint8_t introducer);
  Step csi_byte(std::uint8_t byte);
  Step csi_linux_byte(std::uint8_t byte);
  Step ss3_byte(std::uint8_t byte);
  Step mouse_report_byte();
  Step apc_byte(std::uint8_t byte);
  Step finish_csi(std::uint8_t final_byte);
  Step finish_ss3(std::uint8_t final_byte);
  Step done_with(std::optional<PcKey> key);
  Step finish_sgr_mouse(std::uint8_t final_byte);
  Step finish_kitty_key(std::uint8_t final_byte);

  CursorReports& reports_;
  GraphicsReplyQueue& graphics_;
  Kind kind_ = Kind::csi;
  std::uint8_t introducer_ = '[';
  bool begun_ = false;  // a byte came after the introducer
  std::string parameters_;
  bool parameters_overflowed_ = false;
  int mouse_bytes_left_ = 0;  // of the X10 mouse report being read
  std::string command_;       // of the APC being read
  bool command_escape_ = false;  // its ESC came: ST's backslash is next
  std::optional<PcKey> key_;
  std::optional<int> mouse_;
  std::optional<int> key_report_;
};

}  // namespace zk
