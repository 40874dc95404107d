#include "dosbox/live_program.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <vector>

#include "dos/dos.h"
#include "dosbox/key_strokes.h"
#include "screen/console.h"
#include "process/signals.h"
#include "screen/platform.h"

namespace zk::dosbox {

namespace {

// Keys typed into a program that takes none are kept up to this many;
// more are dropped, as a PC beeps at a full buffer.
constexpr std::size_t waiting_keys_limit = 64 * 1024;

std::string key_payload(const BiosKey& key) {
  return std::string{static_cast<char>(key.scan_code), static_cast<char>(key.character)};
}

bool readable_now(int descriptor) {
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

// DOSBox's end and the link's two channels on one descriptor, for the
// terminal's wait.
class Watched {
 public:
  Watched(int end_descriptor, int link_descriptor, int file_descriptor, int picture_descriptor)
      : events_(::epoll_create1(EPOLL_CLOEXEC)) {
    for (int descriptor : {end_descriptor, link_descriptor, file_descriptor, picture_descriptor}) {
      if (descriptor < 0 || events_ < 0) continue;
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = descriptor;
      ::epoll_ctl(events_, EPOLL_CTL_ADD, descriptor, &event);
    }
  }
  ~Watched() {
    if (events_ >= 0) ::close(events_);
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  // Without an epoll set the wait watches DOSBox's end alone.
  int descriptor(int end_descriptor) const { return events_ >= 0 ? events_ : end_descriptor; }

 private:
  int events_;
};

// Waits for the next thing to do, with the codes typed meanwhile; no
// longer than `timeout_ms` where it is given.
WaitEnd wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed) {
  if (KeySource* keys = platform().keys) return keys->wait_beside(descriptor, timeout_ms, typed);
  return wait_readable(descriptor, timeout_ms);
}

// A resize drawn during the wait shows its picture again this soon.
constexpr int picture_redraw_ms = 200;

}  // namespace

LiveProgram::LiveProgram(LinkListener* link, LinkFile* file, const ProgramScreen& start, const LiveScreen& screen)
    : link_(link),
      file_(link != nullptr ? file : nullptr),
      mirror_(start),
      windowless_(screen.windowless),
      picture_(screen.picture),
      program_(screen.program) {}

void LiveProgram::key(int code) {
  if (std::optional<MouseReport> report = mouse_report_of(code)) {
    send_mouse(*report);
    return;
  }
  if (std::optional<KeyReport> report = key_report_of(code)) {
    take_key_report(*report);
    return;
  }
  ProgramKeys::Typed typed = keys_.feed(code);
  switch (typed.kind) {
    case ProgramKeys::Kind::incomplete: return;
    case ProgramKeys::Kind::end_program:
      if (verdict_ == LiveEnd::by_itself) verdict_ = LiveEnd::by_user;
      return;
    case ProgramKeys::Kind::key: send_key(typed.key); return;
  }
}

// Once the program has ended, or where there is no link, a key is for
// nobody: the menu does not get it either.
void LiveProgram::send_key(const BiosKey& key) {
  if (ended_) return;
  // On the private server the key is pressed and let go on DOSBox's
  // keyboard: every program gets it, through int 9 as through int 16h.
  if (picture_ != nullptr) {
    std::vector<xserver::KeyEvent> strokes = strokes_of(key);
    // Where the terminal reports releases, a key that still comes as the
    // console's code (kitty shortens a plain press of some keys to their
    // usual sequence) is the press alone: its modifiers and its release
    // come as reports of their own. A character typed with Alt on the
    // keypad stays whole.
    if (reports_releases_ && key.scan_code != 0 && strokes.size() >= 2) {
      std::size_t modifiers = (strokes.size() - 2) / 2;
      strokes = {strokes[modifiers]};
    }
    for (const xserver::KeyEvent& stroke : strokes) picture_->send(stroke);
    return;
  }
  if (link_ == nullptr) return;
  if (waiting_keys_.size() < waiting_keys_limit) waiting_keys_.push_back(key);
  send_keys();
}

// As many of the waiting keys as the keyboard buffer has room for, less
// those on their way.
void LiveProgram::send_keys() {
  if (link_ == nullptr || !link_->connected() || ended_) return;
  int on_the_way = static_cast<std::uint8_t>(keys_sent_ - keys_taken_);
  while (!waiting_keys_.empty() && on_the_way < room_) {
    link_->send(LinkType::key, key_payload(waiting_keys_.front()));
    waiting_keys_.pop_front();
    ++keys_sent_;
    ++on_the_way;
  }
}

std::uint16_t pointer_fraction(int place, int cells, int cell_pixels) {
  const long across = cell_pixels > 0 ? static_cast<long>(cells) * cell_pixels : cells;
  const long clamped = place < 1 ? 1 : place > across ? across : place;
  return static_cast<std::uint16_t>(((2 * clamped - 1) * 65536L) / (2 * across));
}

// A position on the menu's 80x25 cells is the same place on the picture,
// which fills them.
void LiveProgram::send_mouse(const MouseReport& report) {
  if (picture_ == nullptr || ended_) return;
  const bool pixels = mouse_positions_.in_pixels();
  picture_->send(xserver::PointerEvent{
      pointer_fraction(report.column, screen_columns, pixels ? mouse_positions_.cell_width : 0),
      pointer_fraction(report.row, screen_rows, pixels ? mouse_positions_.cell_height : 0)});
  if (report.moved) return;
  std::uint8_t button = 0;
  switch (report.button) {
    case MouseReport::Button::left: button = 1; break;
    case MouseReport::Button::middle: button = 2; break;
    case MouseReport::Button::right: button = 3; break;
    case MouseReport::Button::wheel_up: button = 4; break;
    case MouseReport::Button::wheel_down: button = 5; break;
    case MouseReport::Button::none: return;
  }
  bool wheel = button >= 4;
  picture_->send(xserver::ButtonEvent{button, wheel || report.pressed});
  if (wheel) picture_->send(xserver::ButtonEvent{button, false});
}

// A key's press or release as the terminal reports it goes to DOSBox's
// keyboard as it is, so that a held key stays held; Ctrl-] still ends the
// program.
void LiveProgram::take_key_report(const KeyReport& report) {
  if (picture_ == nullptr || ended_) return;
  reports_releases_ = true;
  if (report.character && report.value == ']' && report.ctrl) {
    if (!report.released && verdict_ == LiveEnd::by_itself) verdict_ = LiveEnd::by_user;
    return;
  }
  xserver::KeyEvent stroke{static_cast<std::uint8_t>(report.value), report.extended, !report.released};
  if (report.character) {
    stroke.scan_code = bios_key_of_character(static_cast<std::uint8_t>(report.value)).scan_code;
    stroke.extended = false;
  }
  if (stroke.scan_code == 0 || stroke.scan_code > 0x7F) return;
  picture_->send(stroke);
}

void LiveProgram::serve_picture() {
  if (picture_ == nullptr) return;
  Display* display = platform().display;
  if (display != nullptr && display->redraws() != redraws_seen_) {
    redraws_seen_ = display->redraws();
    // The model's screen stands where the picture was: draw it whole.
    if (picture_->showing()) {
      picture_->hide();
      picture_->show();
    }
  }
  for (const std::string& frame : picture_->take_frames()) {
    if (display != nullptr) display->show_picture(frame);
  }
}

// Into graphics and out again: on the private server the terminal shows
// the picture and then the text screen again; with a window of its own,
// row 25 says where the program is; without either, it is ended.
void LiveProgram::follow_mode() {
  bool graphics = mirror_.in_graphics_mode();
  if (graphics == in_graphics_) return;
  in_graphics_ = graphics;
  if (picture_ != nullptr) {
    if (graphics) {
      picture_->show();
    } else {
      picture_->hide();
      show_program_screen(platform().screen, mirror_.screen());
    }
    return;
  }
  if (!graphics) return;
  if (windowless_) {
    if (verdict_ == LiveEnd::by_itself) verdict_ = LiveEnd::needs_window;
    return;
  }
  // Short of column 80: a glyph there would scroll the screen.
  std::string notice = in_window_notice(program_);
  notice.resize(screen_columns - 1, ' ');
  gotoxy(1, screen_rows);
  textcolor(light_gray);
  textbackground(black);
  cprintf("%s", notice.c_str());
}

void LiveProgram::serve_link() {
  if (link_ == nullptr) return;
  serve();
  if (link_->link_ended() && !ended_ && !loss_told_) tell_link_lost();
}

void LiveProgram::serve_link_after_end() {
  if (link_ != nullptr) serve();
}

// In the program's screen, which the link no longer updates; the
// program's own row 25 comes back with its next screen, if any.
void LiveProgram::tell_link_lost() {
  loss_told_ = true;
  std::string_view text = windowless_ ? "The link to DOSBox is lost: the program goes on unseen; Ctrl-] ends it"
                                      : "The link to DOSBox is lost: the program goes on in DOSBox's window";
  Screen& screen = platform().screen;
  for (int column = 1; column <= screen_columns; ++column) {
    Cell cell;
    cell.foreground = light_red;
    std::size_t index = static_cast<std::size_t>(column - 1);
    if (index < text.size()) cell.glyph = static_cast<std::uint8_t>(text[index]);
    screen.set_cell(column, screen_rows, cell);
  }
  present_screen();
}

void LiveProgram::serve() {
  link_->service();
  if (file_ != nullptr) file_->service();
  apply_frames();
  offer_file();
  send_keys();
}

// Once the start program has shown it has the file (its token there), it
// is told to use it.
void LiveProgram::offer_file() {
  if (file_ == nullptr || fast_sent_ || ended_ || !file_->verified() || !link_->connected()) return;
  link_->send(LinkType::fast);
  fast_sent_ = true;
}

std::optional<LinkFrame> LiveProgram::next_frame() {
  if (channel_ == Channel::file) return file_->next_frame();
  return link_->next_frame();
}

// The channel left ends with SWITCH; the other one goes on.
void LiveProgram::apply_switch(const LinkFrame& frame) {
  if (file_ == nullptr || !file_->verified()) return;
  if (channel_ == Channel::file) {
    // Cut back to its token: the start program waits for FAST again, which
    // says the file was read to its end.
    if (!frame.payload.empty() && frame.payload[0] == 1) {
      file_->rewind();
      fast_sent_ = false;
    }
    channel_ = Channel::serial;
  } else {
    channel_ = Channel::file;
  }
  file_->set_in_use(channel_ == Channel::file);
}

void LiveProgram::apply_room(const LinkFrame& frame) {
  if (frame.payload.size() < 2) return;
  keys_taken_ = static_cast<std::uint8_t>(frame.payload[0]);
  room_ = static_cast<std::uint8_t>(frame.payload[1]);
}

void LiveProgram::apply_frames() {
  bool shown = false;
  while (std::optional<LinkFrame> frame = next_frame()) {
    if (frame->type == static_cast<std::uint8_t>(LinkType::swap)) {
      apply_switch(*frame);
      continue;
    }
    if (frame->type == static_cast<std::uint8_t>(LinkType::room)) {
      apply_room(*frame);
      continue;
    }
    switch (mirror_.apply(*frame)) {
      case ScreenMirror::Step::nothing: break;
      case ScreenMirror::Step::show:
        // The picture stands for the screen while the program is in graphics.
        if (picture_ == nullptr || !mirror_.in_graphics_mode()) show_program_screen(platform().screen, mirror_.screen());
        shown = true;
        break;
      case ScreenMirror::Step::ended:
        // Its last bytes would be lost if DOSBox ended before they went
        // out: the start program waits for this.
        ended_ = true;
        link_->send(LinkType::ack);
        break;
    }
    bool was_graphics = in_graphics_;
    follow_mode();
    if (was_graphics != in_graphics_) shown = true;
  }
  ask_again_when_lost();
  // The updates that came together are drawn as one frame.
  if (shown) present_screen();
}

// Bytes were lost on the way: the whole screen again.
void LiveProgram::ask_again_when_lost() {
  std::size_t dropped = link_->dropped_bytes() + (file_ != nullptr ? file_->dropped_bytes() : 0);
  if (dropped == dropped_seen_) return;
  dropped_seen_ = dropped;
  if (!ended_) link_->send(LinkType::refresh);
}

std::string in_window_notice(std::string_view program) {
  return std::string(program) + " is in DOSBox's window";
}

LiveEnd run_live(DosboxProcess& process, LinkListener* link, LinkFile* file, const ProgramScreen& start,
                 const LiveScreen& screen) {
  LiveProgram live(link, file, start, screen);
  Watched watched(process.end_descriptor(), link != nullptr ? link->descriptor() : -1,
                  link != nullptr && file != nullptr ? file->descriptor() : -1,
                  screen.picture != nullptr ? screen.picture->descriptor() : -1);
  Display* display = platform().display;
  if (screen.picture != nullptr && display != nullptr) {
    live.take_mouse_positions(display->report_mouse_and_releases(true));
  }
  int descriptor = watched.descriptor(process.end_descriptor());
  LiveEnd end = LiveEnd::by_itself;
  std::vector<int> typed;
  for (;;) {
    typed.clear();
    WaitEnd waited = wait_beside(descriptor, live.showing_picture() ? std::optional<int>(picture_redraw_ms) : std::nullopt, typed);
    for (int code : typed) live.key(code);
    live.serve_link();
    live.serve_picture();
    if (live.verdict() != LiveEnd::by_itself) {
      // The user waits for the screen: a DOSBox that does not end at once
      // (it ignores SIGTERM while it starts) is killed soon.
      end = live.verdict();
      process.end(DosboxProcess::user_grace_ms);
      break;
    }
    if (readable_now(process.end_descriptor())) {
      process.wait();
      break;
    }
    if (waited == WaitEnd::ending) {
      end = LiveEnd::by_signal;
      process.end();
      break;
    }
  }
  // What the link still held when DOSBox ended: its final frames.
  live.serve_link_after_end();
  if (screen.picture != nullptr && display != nullptr) display->report_mouse_and_releases(false);
  return end;
}

}  // namespace zk::dosbox
