// zkpicture: the picture of a DOS program, read from the private X server
// DOSBox draws on, for the terminal; and the terminal's keys and mouse put
// into that server as a keyboard and a mouse would (XTEST).
//
//   zkpicture [--output=sixel|kitty|cells] [--colours=direct|256|16]
//             [--glyphs=sextants|blocks|spaces] [--cell=WxH]
//             [--screen=COLUMNSxROWS]
//
// zkmenu starts it for a run on the private server, with DISPLAY and
// XAUTHORITY naming that server. It reads zkmenu's messages on its
// standard input and writes its own on its standard output
// (xserver/picture_messages.h); it ends when its input ends. DOSBox's
// window is read only where the DAMAGE extension says it changed, through
// shared memory (MIT-SHM), at most about 30 times a second; nothing is
// read or sent while nothing changes.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/arguments.h"
#include "picture/picture.h"
#include "xserver/picture_messages.h"
#include "zkpicture/pc_keycodes.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zk;

constexpr auto frame_interval = std::chrono::milliseconds(33);
// The most a frame read at once: the private server's whole screen.
constexpr int largest_width = 1024;
constexpr int largest_height = 768;
// Keys, moves and clicks that come before DOSBox's window is there (a
// click right after the program started, on a busy machine) wait for it,
// in the order they came: as many as a PC's keyboard buffer holds four
// times over (each key a press and a release, with modifiers). Moves in a
// row wait as the last of them.
constexpr std::size_t waiting_events_room = 256;
// zkmenu's messages are a few bytes each.
constexpr std::size_t longest_input_payload = 16;

struct Arguments {
  picture::Terminal terminal;
};

// What the terminal draws, as zkmenu asked it (picture/arguments.h); no
// other argument is ours.
std::optional<Arguments> parse_arguments(int argc, char** argv, std::string& error) {
  std::vector<std::string_view> given(argv + 1, argv + argc);
  std::vector<std::string_view> rest;
  std::optional<picture::Terminal> terminal = picture::terminal_from_arguments(given, rest, error);
  if (!terminal) return std::nullopt;
  if (!rest.empty()) {
    error = "unknown argument " + std::string(rest.front());
    return std::nullopt;
  }
  return Arguments{*terminal};
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd watched{descriptor, POLLOUT, 0};
      ::poll(&watched, 1, -1);
      continue;
    }
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A shared memory segment the server writes the window's pixels into. It
// is marked for removal as soon as both sides have it, so that it goes
// however this program ends.
class SharedPixels {
 public:
  SharedPixels(xcb_connection_t* connection, std::size_t size) : connection_(connection) {
    id_ = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id_ < 0) return;
    void* address = ::shmat(id_, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      ::shmctl(id_, IPC_RMID, nullptr);
      id_ = -1;
      return;
    }
    pixels_ = static_cast<std::uint32_t*>(address);
    segment_ = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment_,
                                                                                      static_cast<std::uint32_t>(id_), 0));
    ::shmctl(id_, IPC_RMID, nullptr);
    if (error != nullptr) {
      std::free(error);
      ::shmdt(pixels_);
      pixels_ = nullptr;
    }
  }
  ~SharedPixels() {
    if (pixels_ == nullptr) return;
    xcb_shm_detach(connection_, segment_);
    ::shmdt(pixels_);
  }
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  bool ready() const { return pixels_ != nullptr; }
  xcb_shm_seg_t segment() const { return segment_; }
  const std::uint32_t* pixels() const { return pixels_; }

 private:
  xcb_connection_t* connection_;
  int id_ = -1;
  xcb_shm_seg_t segment_ = 0;
  std::uint32_t* pixels_ = nullptr;
};

// DOSBox's window: the largest window shown on the server's screen (the
// only program that opens one there).
struct Window {
  xcb_window_t id = XCB_NONE;
  int x = 0;  // on the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

class Picture {
 public:
  Picture(xcb_connection_t* connection, xcb_screen_t* screen, const Arguments& arguments)
      : connection_(connection),
        screen_(screen),
        encoder_(arguments.terminal),
        shared_(connection, static_cast<std::size_t>(largest_width) * largest_height * 4),
        input_(longest_input_payload) {
    std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    damage_extension_ = xcb_get_extension_data(connection_, &xcb_damage_id);
    xcb_damage_query_version_reply_t* version =
        xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr);
    std::free(version);
    find_window();
  }

  bool ready() const { return shared_.ready() && damage_extension_ != nullptr && damage_extension_->present; }

  int run() {
    int x_descriptor = xcb_get_file_descriptor(connection_);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    for (;;) {
      xcb_flush(connection_);
      pollfd watched[2] = {{x_descriptor, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      int ready = ::poll(watched, 2, wait_ms());
      if (ready < 0 && errno != EINTR) return 1;
      if (!take_x_events()) return 0;
      if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !take_input()) return 0;
      if (frame_due()) send_frame();
    }
  }

 private:
  // ---- The window ----------------------------------------------------------------

  std::optional<Window> largest_shown_window() {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr);
    if (tree == nullptr) return std::nullopt;
    std::optional<Window> largest;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                   attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
      std::free(attributes);
      if (!shown) continue;
      xcb_get_geometry_reply_t* geometry =
          xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
      if (geometry == nullptr) continue;
      Window window{children[i], geometry->x, geometry->y, geometry->width, geometry->height};
      std::free(geometry);
      if (!largest || window.width * window.height > largest->width * largest->height) largest = window;
    }
    std::free(tree);
    return largest;
  }

  void find_window() {
    std::optional<Window> found = largest_shown_window();
    if (found && found->id == window_.id && found->width == window_.width && found->height == window_.height &&
        found->x == window_.x && found->y == window_.y) {
      return;
    }
    if (damage_ != 0) {
      xcb_damage_destroy(connection_, damage_);
      damage_ = 0;
    }
    window_ = found.value_or(Window{});
    frame_.assign(static_cast<std::size_t>(std::max(0, window_.width) * std::max(0, window_.height)), 0);
    if (window_.id == XCB_NONE) return;
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window_.id, XCB_CW_EVENT_MASK, &mask);
    damage_ = xcb_generate_id(connection_);
    xcb_damage_create(connection_, damage_, window_.id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // Keys go to the program's window whatever the pointer does.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_.id, XCB_CURRENT_TIME);
    whole_window_changed();
    std::deque<xserver::Message> waiting;
    waiting.swap(waiting_input_);
    for (const xserver::Message& message : waiting) act_on(message);
  }

  // Input that came before the window: kept for it, in order.
  void keep_for_window(const xserver::Message& message) {
    if (message.type == xserver::message_type::pointer && !waiting_input_.empty() &&
        waiting_input_.back().type == xserver::message_type::pointer) {
      waiting_input_.back() = message;
    } else if (waiting_input_.size() < waiting_events_room) {
      waiting_input_.push_back(message);
    }
  }

  static bool is_input(char type) {
    return type == xserver::message_type::key || type == xserver::message_type::pointer ||
           type == xserver::message_type::button;
  }

  void whole_window_changed() {
    changed_.clear();
    changed_.push_back({0, 0, window_.width, window_.height});
    encoder_.forget();
  }

  // ---- Events from the server ------------------------------------------------------

  bool take_x_events() {
    bool look_again = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      std::uint8_t type = event->response_type & 0x7FU;
      if (damage_extension_ != nullptr && type == damage_extension_->first_event + XCB_DAMAGE_NOTIFY) {
        auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (damage->damage == damage_) add_change(damage->area);
      } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY ||
                 type == XCB_CONFIGURE_NOTIFY || type == XCB_REPARENT_NOTIFY) {
        look_again = true;
      }
      std::free(event);
    }
    if (xcb_connection_has_error(connection_) != 0) return false;
    if (look_again) find_window();
    return true;
  }

  void add_change(const xcb_rectangle_t& area) {
    picture::Rect rect{area.x, area.y, area.width, area.height};
    // Many small changes read as their bounding box.
    constexpr std::size_t most_rects = 64;
    if (changed_.size() >= most_rects) {
      picture::Rect& box = changed_.front();
      int right = std::max(box.x + box.width, rect.x + rect.width);
      int bottom = std::max(box.y + box.height, rect.y + rect.height);
      box.x = std::min(box.x, rect.x);
      box.y = std::min(box.y, rect.y);
      box.width = right - box.x;
      box.height = bottom - box.y;
      changed_.resize(1);
      return;
    }
    changed_.push_back(rect);
  }

  // ---- zkmenu's messages --------------------------------------------------------------

  bool take_input() {
    char bytes[4096];
    for (;;) {
      ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) break;
      if (count <= 0) return false;  // zkmenu is done with us
      input_.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    }
    while (std::optional<xserver::Message> message = input_.next()) act_on(*message);
    return !input_.broken();
  }

  void act_on(const xserver::Message& message) {
    if (is_input(message.type) && window_.id == XCB_NONE) {
      keep_for_window(message);
      return;
    }
    switch (message.type) {
      case xserver::message_type::show:
        showing_ = true;
        if (window_.id != XCB_NONE) whole_window_changed();
        encoder_.forget();
        break;
      case xserver::message_type::hide:
        showing_ = false;
        write_all(STDOUT_FILENO, xserver::encode_message(xserver::message_type::hidden));
        break;
      case xserver::message_type::key:
        if (std::optional<xserver::KeyEvent> key = xserver::decode_key(message.payload)) inject_key(*key);
        break;
      case xserver::message_type::pointer:
        if (std::optional<xserver::PointerEvent> pointer = xserver::decode_pointer(message.payload)) move_pointer(*pointer);
        break;
      case xserver::message_type::button:
        if (std::optional<xserver::ButtonEvent> button = xserver::decode_button(message.payload)) press_button(*button);
        break;
      default:
        break;
    }
  }

  // ---- Into the server, as a keyboard and a mouse ----------------------------------

  void inject_key(const xserver::KeyEvent& key) {
    std::optional<std::uint8_t> keycode = zkpicture::x_keycode_of(key.scan_code, key.extended);
    if (!keycode) return;
    xcb_test_fake_input(connection_, key.pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, *keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
  }

  void move_pointer(const xserver::PointerEvent& pointer) {
    if (window_.id == XCB_NONE || window_.width <= 0 || window_.height <= 0) return;
    auto across = [](std::uint16_t fraction, int size) {
      return static_cast<std::int16_t>(std::min(size - 1, static_cast<int>((static_cast<long>(fraction) * size) >> 16)));
    };
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                        static_cast<std::int16_t>(window_.x + across(pointer.x, window_.width)),
                        static_cast<std::int16_t>(window_.y + across(pointer.y, window_.height)), 0);
  }

  void press_button(const xserver::ButtonEvent& button) {
    xcb_test_fake_input(connection_, button.pressed ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button.button,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  // ---- Frames ------------------------------------------------------------------------------

  bool frame_due() const {
    return showing_ && window_.id != XCB_NONE && !changed_.empty() && Clock::now() >= next_frame_;
  }

  int wait_ms() const {
    if (!showing_ || window_.id == XCB_NONE || changed_.empty()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_frame_ - Clock::now());
    return static_cast<int>(std::max<long>(0, left.count() + 1));
  }

  // The changed parts' bounding box, cut to the window.
  picture::Rect changed_box() const {
    int left = window_.width, top = window_.height, right = 0, bottom = 0;
    for (const picture::Rect& rect : changed_) {
      left = std::min(left, std::max(0, rect.x));
      top = std::min(top, std::max(0, rect.y));
      right = std::max(right, std::min(window_.width, rect.x + rect.width));
      bottom = std::max(bottom, std::min(window_.height, rect.y + rect.height));
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
  }

  // The changed part of the window into the frame, through shared memory.
  bool read_changed_part(const picture::Rect& box) {
    if (box.width > largest_width || box.height > largest_height) return false;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        connection_,
        xcb_shm_get_image(connection_, window_.id, static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                          static_cast<std::uint16_t>(box.width), static_cast<std::uint16_t>(box.height), ~0U,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, shared_.segment(), 0),
        nullptr);
    if (reply == nullptr) return false;
    bool read = reply->depth == 24 || reply->depth == 32;
    std::free(reply);
    if (!read) return false;
    const std::uint32_t* source = shared_.pixels();
    for (int row = 0; row < box.height; ++row) {
      std::memcpy(&frame_[static_cast<std::size_t>((box.y + row) * window_.width + box.x)],
                  source + static_cast<std::ptrdiff_t>(row) * box.width,
                  static_cast<std::size_t>(box.width) * sizeof(std::uint32_t));
    }
    return true;
  }

  void send_frame() {
    picture::Rect box = changed_box();
    std::vector<picture::Rect> changed = std::move(changed_);
    changed_.clear();
    // On time, the next frame keeps to the beat (30 a second, not fewer for
    // the time each takes); late, the beat starts again from now.
    Clock::time_point now = Clock::now();
    next_frame_ = now - next_frame_ < frame_interval ? next_frame_ + frame_interval : now + frame_interval;
    if (box.width == 0 || !read_changed_part(box)) return;
    for (std::uint32_t& pixel : frame_) pixel &= 0xFFFFFFU;
    picture::Frame frame{window_.width, window_.height, window_.width, frame_.data()};
    std::string bytes = encoder_.update(frame, changed);
    if (!bytes.empty()) write_all(STDOUT_FILENO, xserver::encode_message(xserver::message_type::frame, bytes));
  }

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  picture::Encoder encoder_;
  SharedPixels shared_;
  const xcb_query_extension_reply_t* damage_extension_ = nullptr;
  xserver::MessageReader input_;
  Window window_;
  xcb_damage_damage_t damage_ = 0;
  std::vector<std::uint32_t> frame_;
  std::vector<picture::Rect> changed_;
  std::deque<xserver::Message> waiting_input_;
  bool showing_ = false;
  Clock::time_point next_frame_{};
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<Arguments> arguments = parse_arguments(argc, argv, error);
  if (!arguments) {
    std::fprintf(stderr, "zkpicture: %s\nusage: zkpicture [--output=sixel|kitty|cells] [--colours=direct|256|16] "
                         "[--glyphs=sextants|blocks|spaces] [--cell=WxH] [--screen=COLUMNSxROWS]\n",
                 error.c_str());
    return 2;
  }
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "zkpicture: cannot connect to the X server\n");
    xcb_disconnect(connection);
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  int status = 1;
  {
    Picture picture(connection, screens.data, *arguments);
    if (picture.ready()) {
      status = picture.run();
    } else {
      std::fprintf(stderr, "zkpicture: the X server lacks MIT-SHM or DAMAGE\n");
    }
  }
  xcb_disconnect(connection);
  return status;
}
