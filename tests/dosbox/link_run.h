#pragma once
// One DOSBox run of the start program with the live link, zkmenu's side
// played by the test: the run's directory, requests and DOSBox command line
// as zkmenu makes them (DosboxSession), a TCP listener of the test's own on
// 127.0.0.1 that DOSBox's COM1 connects to, the frames that come decoded
// with LinkDecoder, and the program's screen kept from them as zkmenu
// keeps it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosbox/link_frames.h"
#include "dosbox/program_screen.h"
#include "dosbox/report.h"
#include "dosbox/session.h"
#include "headless_dosbox.h"

// POSIX leaves this declaration to the program; start() copies the entries for DOSBox.
extern char** environ;

namespace zk::dos_test {

using dosbox::LinkDecoder;
using dosbox::LinkFrame;
using dosbox::LinkType;
using Clock = std::chrono::steady_clock;

inline constexpr std::size_t request_screen_bytes = 80 * 25 * 2;

// A request as zkmenu writes it for a run with the link.
struct LinkRequest {
  std::string dos_path;             // "C:\\PROMPT.EXE"
  std::string tail;                 // as it follows the name: " P"
  std::string token;                // 32 characters; empty: no link
  bool put_screen = false;          // flag bit 0: start on `screen`
  std::array<int, 4> cursor{0, 0, 6, 7};  // column, row, start line, end line
  std::string screen;               // 4000 bytes when put_screen
};

// The screen the program starts on, where the request puts one.
inline std::optional<dosbox::ProgramScreen> start_screen_of(const LinkRequest& request) {
  if (!request.put_screen) return std::nullopt;
  dosbox::ProgramScreen screen;
  screen.cursor_column = request.cursor[0];
  screen.cursor_row = request.cursor[1];
  screen.cursor_start = request.cursor[2];
  screen.cursor_end = request.cursor[3];
  std::copy(request.screen.begin(), request.screen.end(), screen.cells.begin());
  return screen;
}

inline std::string encode_link_request(const LinkRequest& request) {
  return dosbox::encode_request(request.dos_path, request.tail, request.token, start_screen_of(request));
}

// The report the start program leaves ("ZKR2").
struct LinkReport {
  std::string mark;
  // A decoded byte is 0 to 255, so -1 marks a field that was not filled in.
  int outcome = -1, kind = -1, code = -1;
  int mode = -1, columns = 0, page = 0, rows = 0;
  std::array<int, 4> cursor{};  // column, row, start line, end line
  int blink = -1;
  std::string screen;           // columns x rows cells, or empty
  // Length of the whole file, the 32 header bytes included.
  std::size_t size = 0;
};

// Too few bytes for the header give nullopt, which covers a report that was not written, since
// LinkRun::file() returns an empty string for it. The mark is handed on unchecked, for the caller
// to compare.
inline std::optional<LinkReport> decode_link_report(const std::string& bytes) {
  if (bytes.size() < 32) return std::nullopt;
  // Through uint8_t first: where char is signed, 0xCE would otherwise come out as -50.
  auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(bytes[i])); };
  LinkReport report;
  report.mark = bytes.substr(0, 4);
  report.outcome = at(4);
  report.kind = at(5);
  report.code = at(6);
  report.mode = at(9);
  report.columns = at(10);
  report.page = at(11);
  // The byte holds the number of the last row: 24 means 25 rows.
  report.rows = at(12) + 1;
  report.cursor = {at(13), at(14), at(15), at(16)};
  report.blink = at(17);
  // A file of exactly 32 bytes gives an empty screen here, as substr may start at the end.
  report.screen = bytes.substr(32);
  report.size = bytes.size();
  return report;
}

// The program's text screen as zkmenu keeps it from the frames.
struct MirroredScreen {
  // These hold until a MODE frame replaces them; they decide where a cell lies and which writes
  // are accepted.
  int mode = 3, columns = 80, rows = 25, page = 0, blink = 1;
  std::array<int, 4> cursor{};
  // Room for the tallest screen, 80x50. Rows are packed by the current width, so a 40x25 screen
  // uses the first 2000 bytes.
  std::array<std::uint8_t, 80 * 50 * 2> cells{};

  // Starts from an 80x25 screen: the request's, or one where every cell is wrong.
  explicit MirroredScreen(const std::string& screen = std::string(request_screen_bytes, '?')) {
    std::copy(screen.begin(), screen.end(), cells.begin());
  }

  void apply(const LinkFrame& frame) {
    auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(frame.payload[i])); };
    std::size_t size = frame.payload.size();
    switch (static_cast<LinkType>(frame.type)) {
      case LinkType::mode:
        if (size == 5) mode = at(0), columns = at(1), rows = at(2), page = at(3), blink = at(4);
        break;
      case LinkType::cursor:
        if (size == 4) cursor = {at(0), at(1), at(2), at(3)};
        break;
      case LinkType::cells:
        for (std::size_t i = 2; i + 1 < size; i += 2) put(at(0), at(1) + static_cast<int>(i / 2 - 1), at(i), at(i + 1));
        break;
      case LinkType::text:
        for (std::size_t i = 3; i < size; ++i) put(at(0), at(1) + static_cast<int>(i - 3), at(i), at(2));
        break;
      case LinkType::scroll:
        if (size == 1) scroll(at(0));
        break;
      case LinkType::rows:
        for (std::size_t i = 1; i + 1 < size; i += 2) {
          int cell = at(0) * columns + static_cast<int>(i / 2);
          put(cell / columns, cell % columns, at(i), at(i + 1));
        }
        break;
      case LinkType::fill:
        for (int i = 0; size == 6 && i < (at(2) | at(3) << 8); ++i) {
          put((at(0) * columns + at(1) + i) / columns, (at(0) * columns + at(1) + i) % columns, at(4), at(5));
        }
        break;
      default: break;
    }
  }

  // Same layout as LinkReport::screen, columns * rows * 2 bytes, so the two can be compared
  // directly.
  std::string page_bytes() const {
    return std::string(cells.begin(), cells.begin() + columns * rows * 2);
  }
  // Characters without their attributes. A length past the right edge runs on into the next row.
  std::string text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(cells[cell(row, column + i)]);
    return text;
  }

 private:
  // Row 24, column 37 at 40 columns is (24 * 40 + 37) * 2 = 1994; the attribute is the byte after
  // it.
  std::size_t cell(int row, int column) const { return static_cast<std::size_t>((row * columns + column) * 2); }
  void put(int row, int column, int character, int attribute) {
    // A run too long for its row is cut at the edge instead of spilling into the next one.
    if (row >= rows || column >= columns) return;
    cells[cell(row, column)] = static_cast<std::uint8_t>(character);
    cells[cell(row, column) + 1] = static_cast<std::uint8_t>(attribute);
  }
  void scroll(int lines) {
    // Keeps whole - moved from going below zero; a count above the height blanks the screen.
    lines = std::min(lines, rows);
    std::size_t moved = static_cast<std::size_t>(columns * 2 * lines);
    std::size_t whole = static_cast<std::size_t>(columns * 2 * rows);
    // One line at 80x25: bytes 160 to 3999 move to 0, then 3840 to 3999 become spaces with
    // attribute 07h. Copying forward is right for the overlap, as the target lies before the
    // source.
    std::copy(cells.begin() + static_cast<std::ptrdiff_t>(moved), cells.begin() + static_cast<std::ptrdiff_t>(whole), cells.begin());
    for (std::size_t i = whole - moved; i < whole; i += 2) cells[i] = 0x20, cells[i + 1] = 0x07;
  }
};

struct TimedFrame {
  LinkFrame frame;
  // When the frame was taken from the decoder, which can be later than its arrival.
  Clock::time_point when;
  // LinkRun's running total at that moment: it includes the tokens, and also later bytes that came
  // in the same read.
  std::size_t bytes_before = 0;  // bytes received before this frame ended
};

class LinkRun {
 public:
  // Drive C: is a directory of the test's own, its programs at its root;
  // the run starts in C:\ZANDORIK as zkmenu's do.
  explicit LinkRun(const HeadlessDosbox& dosbox) : dosbox_(dosbox) {
    std::string pattern = (dosbox.temporary() / "link-drive-c-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    drive_c_ = pattern;
    fs::create_directories(drive_c_ / "ZANDORIK");
    session_ = std::make_unique<dosbox::DosboxSession>(dosbox.temporary().string(), drive_c_.string());
    if (!session_->ready()) return;
    root_ = session_->root();
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    session_->add_link_settings(ntohs(address.sin_port));
  }
  ~LinkRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (connection_ >= 0) ::close(connection_);
    if (listener_ >= 0) ::close(listener_);
    session_.reset();
    std::error_code ignored;
    if (!drive_c_.empty()) fs::remove_all(drive_c_, ignored);
  }
  LinkRun(const LinkRun&) = delete;
  LinkRun& operator=(const LinkRun&) = delete;

  void install(const std::string& program) const {
    fs::copy_file(dos_test_program(program), drive_c_ / program);
  }
  void add_request(const LinkRequest& request) {
    session_->add_request(request.dos_path, request.tail, request.token, start_screen_of(request));
    ++requests_;
  }
  // A request file of the test's own bytes (one cut short, say), in the
  // place of the next request.
  void add_request_bytes(const std::string& bytes) {
    session_->add_request("C:\\", "");
    std::ofstream(root_ / "d" / ("ZKSTART.RQ" + std::to_string(requests_++)), std::ios::binary | std::ios::trunc)
        << bytes;
  }

  // DOSBox started on the requests, connected to the listener.
  bool start() {
    std::vector<std::string> arguments{"dosbox"};
    std::vector<std::string> dosbox_arguments = session_->dosbox_arguments({});
    arguments.insert(arguments.end(), dosbox_arguments.begin(), dosbox_arguments.end());
    std::map<std::string, std::string> variables = dosbox_.environment();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      if (!variables.contains(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = session_->log_path();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int spawned = ::posix_spawnp(&pid_, "dosbox", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    started_ = Clock::now();
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 10000) != 1) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }

  // The next `length` bytes raw (a token: the first bytes of each request's
  // link, which come only after the last one's END was acknowledged),
  // within `limit`.
  std::optional<std::string> raw_bytes(std::size_t length, std::chrono::milliseconds limit) {
    // Bytes already pushed to the decoder are not taken back, so the previous request's frames
    // must have been read to their END before this call.
    framing_ = false;
    auto deadline = Clock::now() + limit;
    while (raw_.size() < length && receive(deadline)) {
    }
    // What came so far stays in raw_ with framing still off, so another call goes on from there.
    if (raw_.size() < length) return std::nullopt;
    std::string bytes = raw_.substr(0, length);
    raw_.erase(0, length);
    // One read may hold the token and the first frames: of 40 bytes with a length of 32, the last
    // 8 go to the decoder.
    decoder_.push(raw_);
    raw_.clear();
    framing_ = true;
    return bytes;
  }

  // The next frame within `limit`.
  std::optional<TimedFrame> next_frame(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    for (;;) {
      // Decoded frames are handed out before the clock is looked at, so one that is already here
      // is returned even with a limit of 0.
      if (std::optional<LinkFrame> frame = decoder_.next()) return TimedFrame{*frame, Clock::now(), received_};
      if (!receive(deadline)) return std::nullopt;
    }
  }

  // Frames up to and with the first of type `last`, applied to `screen`.
  std::vector<TimedFrame> frames_until(LinkType last, MirroredScreen& screen, std::chrono::milliseconds limit) {
    std::vector<TimedFrame> frames;
    // One deadline for the whole series. When it passes or the connection closes, the frames so
    // far are returned, so callers check the type of the last one.
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      std::optional<TimedFrame> frame = next_frame(left);
      if (!frame) break;
      screen.apply(frame->frame);
      frames.push_back(*frame);
      if (frame->frame.type == static_cast<std::uint8_t>(last)) break;
    }
    return frames;
  }

  void send(LinkType type, const std::string& payload = {}) const {
    std::string frame = dosbox::encode_link_frame(type, payload);
    (void)::send(connection_, frame.data(), frame.size(), MSG_NOSIGNAL);
  }

  // DOSBox's end within `limit`, reading (and dropping) what still comes.
  std::optional<Clock::time_point> wait_exit(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The process is reaped and its number may be used again, so the destructor must not
        // signal it.
        pid_ = -1;
        return Clock::now();
      }
      // Waits at most 10 ms for input before the next look at the process, and keeps the socket
      // drained so that DOSBox is not held up on a full one.
      receive(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
    }
    return std::nullopt;
  }

  // The link's file, made as zkmenu makes it, before the start.
  void make_link_file() const { std::ofstream(root_ / "d" / "ZKLINK.DAT", std::ios::binary); }
  std::string link_file() const { return file(root_ / "d" / "ZKLINK.DAT"); }

  std::size_t bytes_received() const { return received_; }
  Clock::time_point started() const { return started_; }
  std::string report(std::size_t index) const { return file(root_ / "d" / ("ZKSTART.RP" + std::to_string(index))); }
  // A file the program wrote where it ran: C:\ZANDORIK.
  std::string game_file(const std::string& name) const { return file(drive_c_ / "ZANDORIK" / name); }
  std::string dosbox_log() const { return file(session_->log_path()); }

 private:
  // The list ends in a null pointer, as argv and envp must.
  static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }
  // A file that cannot be opened gives an empty string.
  static std::string file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Bytes that come before `deadline`; false when none can.
  bool receive(Clock::time_point deadline) {
    if (connection_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable{connection_, POLLIN, 0};
    // Less than a millisecond left counts as over. A negative timeout must not reach poll, which
    // would take it as no limit.
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return false;
    char buffer[4096];
    ssize_t count = ::recv(connection_, buffer, sizeof buffer, 0);
    // 0 is the other side's close, a negative count an error; either ends the connection for good,
    // and later calls return false at once.
    if (count <= 0) {
      ::close(connection_);
      connection_ = -1;
      return false;
    }
    received_ += static_cast<std::size_t>(count);
    std::string_view bytes(buffer, static_cast<std::size_t>(count));
    if (framing_) {
      decoder_.push(bytes);
    } else {
      raw_.append(bytes);
    }
    return true;
  }

  const HeadlessDosbox& dosbox_;
  fs::path drive_c_;
  std::unique_ptr<dosbox::DosboxSession> session_;
  fs::path root_;
  int listener_ = -1;
  int connection_ = -1;
  pid_t pid_ = -1;
  std::size_t requests_ = 0;
  Clock::time_point started_;
  std::string raw_;
  // Off at the start, since a token comes before the first frame.
  bool framing_ = false;
  LinkDecoder decoder_;
  std::size_t received_ = 0;
};

}  // namespace zk::dos_test
