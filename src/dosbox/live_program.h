#pragma once
// A DOS program live in the terminal while DOSBox runs it: the frames the
// start program sends over the live link are shown through the screen
// model, and the keys typed into the terminal go to the program as a PC
// keyboard gives them. The run waits on DOSBox's end, the link and the
// terminal's keys at once; the terminal's wait meanwhile draws a resized
// window, gives the terminal back for a stop and ends the run for a
// signal that ends the menu.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "dosbox/bios_keys.h"
#include "dosbox/dosbox_process.h"
#include "dosbox/link_file.h"
#include "dosbox/link_listener.h"
#include "dosbox/program_screen.h"
#include "dosbox/screen_mirror.h"
#include "screen/platform.h"
#include "xserver/picture_reader.h"

namespace zk::dosbox {

// How a run ended.
enum class LiveEnd {
  by_itself,     // DOSBox ended (the program's report tells how)
  by_user,       // Ctrl-]: DOSBox was ended for the user
  needs_window,  // graphics with no window to show them: DOSBox was ended
  by_signal,     // a signal that ends the menu: DOSBox was ended first
};

// Where DOSBox shows the program besides the terminal.
struct LiveScreen {
  // DOSBox has no window of the user's; the terminal is the program's
  // only screen.
  bool windowless = false;
  // DOSBox runs on the private X server, whose picture this reads: the
  // terminal shows the program's graphics, and the keys and the mouse go
  // to DOSBox as a keyboard's and a mouse's. nullptr without.
  xserver::PictureReader* picture = nullptr;
  // The program's name, for "zandorik.exe is in DOSBox's window".
  std::string program;
};

class LiveProgram {
 public:
  // `link`: nullptr when there is none; `file`: the link's file, nullptr
  // when there is none. `start`: the screen the program starts on, as the
  // request gives it to the start program.
  LiveProgram(LinkListener* link, LinkFile* file, const ProgramScreen& start, const LiveScreen& screen);

  // One code from the terminal's keys (or a mouse report).
  void key(int code);
  // Where the terminal's mouse reports put the pointer: in cells, or in
  // pixels of cells of this size.
  void take_mouse_positions(MousePositions positions) { mouse_positions_ = positions; }
  // Whatever the link has to do: connections, frames, keys to send. A
  // link lost while the program runs is said on the screen's last row;
  // the run goes on without it.
  void serve_link();
  // The same once DOSBox has ended: its last frames, and no word of a
  // loss, which is only the end of DOSBox.
  void serve_link_after_end();
  // The frames of the program's picture that have come; the whole picture
  // again where the terminal's screen was drawn anew meanwhile.
  void serve_picture();
  // While the picture shows, the wait is cut short now and then, so that
  // a window redrawn for a resize gets its picture back.
  bool showing_picture() const { return picture_ != nullptr && picture_->showing(); }

  // Why DOSBox is to be ended; by_itself while the program may go on.
  LiveEnd verdict() const { return verdict_; }
  // The start program said the program has ended (and was answered).
  bool program_ended() const { return ended_; }
  // Keys typed that wait for room in the program's keyboard buffer.
  std::size_t keys_waiting() const { return waiting_keys_.size(); }

 private:
  // Where the start program's frames come from now.
  enum class Channel { serial, file };

  void serve();
  std::optional<LinkFrame> next_frame();
  void apply_frames();
  void follow_mode();
  void tell_link_lost();
  void apply_switch(const LinkFrame& frame);
  void apply_room(const LinkFrame& frame);
  void offer_file();
  void send_key(const BiosKey& key);
  void send_keys();
  void ask_again_when_lost();
  void send_mouse(const MouseReport& report);
  void take_key_report(const KeyReport& report);

  LinkListener* link_;
  LinkFile* file_;
  Channel channel_ = Channel::serial;
  bool fast_sent_ = false;
  ScreenMirror mirror_;
  ProgramKeys keys_;
  bool windowless_;
  xserver::PictureReader* picture_;
  MousePositions mouse_positions_;
  std::string program_;
  bool in_graphics_ = false;
  // The terminal reports the keys' presses and releases (kitty's keyboard
  // protocol): a key in the console's codes is then a press alone.
  bool reports_releases_ = false;
  // The display's redraws when the picture was last drawn whole.
  unsigned long redraws_seen_ = 0;
  LiveEnd verdict_ = LiveEnd::by_itself;
  bool ended_ = false;  // the program's END came
  bool loss_told_ = false;
  std::size_t dropped_seen_ = 0;
  // Keys typed and not yet sent: each waits until the keyboard buffer has
  // room for it (the start program's ROOM), so that none is lost however
  // fast they come. Before the first ROOM the buffer is taken to be empty.
  std::deque<BiosKey> waiting_keys_;
  std::uint8_t keys_sent_ = 0;  // modulo 256, as ROOM counts them
  std::uint8_t keys_taken_ = 0;
  int room_ = 15;
};

// A mouse report's place (1-based) along the screen of `cells` cells, as
// a fraction of the picture in 65536ths: the middle of its cell, or with
// `cell_pixels` > 0 (a report in pixels) the middle of its pixel.
std::uint16_t pointer_fraction(int place, int cells, int cell_pixels);

// Runs DOSBox to its end with the program live in the terminal: waits on
// DOSBox's end, the link and the terminal's keys at once, and ends DOSBox
// when the user, a graphics mode with no window or a signal says so.
// Whatever is typed meanwhile is the program's, never the menu's.
LiveEnd run_live(DosboxProcess& process, LinkListener* link, LinkFile* file, const ProgramScreen& start,
                 const LiveScreen& screen);

// Row 25 while a program run with a window of its own is in graphics.
std::string in_window_notice(std::string_view program);

}  // namespace zk::dosbox
