#include "xserver/picture_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "process/child_process.h"

namespace zk::xserver {

namespace {

// A frame of the whole screen in sixel at a large cell size stays well
// below this; more is no picture of ours.
constexpr std::size_t longest_frame = 64U << 20U;

std::optional<std::string> own_directory() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::nullopt;
  std::string own(path, static_cast<std::size_t>(length));
  std::size_t slash = own.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return own.substr(0, slash);
}

}  // namespace

std::optional<std::string> find_zkpicture() {
  std::optional<std::string> directory = own_directory();
  if (!directory) return std::nullopt;
  for (std::string candidate : {*directory + "/zkpicture", *directory + "/../libexec/zkmenu/zkpicture"}) {
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::unique_ptr<PictureReader> PictureReader::start(const std::string& zkpicture, const PrivateDisplay& display,
                                                    const std::vector<std::string>& arguments,
                                                    const std::string& log_path) {
  int to_picture[2];
  int from_picture[2];
  if (::pipe2(to_picture, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(from_picture, O_CLOEXEC) != 0) {
    ::close(to_picture[0]);
    ::close(to_picture[1]);
    return nullptr;
  }
  int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildSetup setup;
  setup.standard_input = to_picture[0];
  setup.standard_output = from_picture[1];
  if (log >= 0) setup.standard_error = log;
  setup.environment = display.client_environment();
  std::vector<std::string> argv{zkpicture};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::unique_ptr<HelperProcess> process = HelperProcess::start(argv, setup);
  ::close(to_picture[0]);
  ::close(from_picture[1]);
  if (log >= 0) ::close(log);
  if (!process) {
    ::close(to_picture[1]);
    ::close(from_picture[0]);
    return nullptr;
  }
  // A zkpicture that stops reading must not hold the run up.
  ::fcntl(to_picture[1], F_SETFL, O_NONBLOCK);
  ::fcntl(from_picture[0], F_SETFL, O_NONBLOCK);
  return std::unique_ptr<PictureReader>(new PictureReader(std::move(process), to_picture[1], from_picture[0]));
}

PictureReader::PictureReader(std::unique_ptr<HelperProcess> process, int to_picture, int from_picture)
    : process_(std::move(process)), to_picture_(to_picture), from_picture_(from_picture), reader_(longest_frame) {}

PictureReader::~PictureReader() {
  // Its input's end tells it to go; the group is ended all the same.
  ::close(to_picture_);
  process_.reset();
  if (from_picture_ >= 0) ::close(from_picture_);
}

void PictureReader::show() {
  if (showing_) return;
  showing_ = true;
  send_bytes(encode_message(message_type::show));
}

void PictureReader::hide() {
  if (!showing_) return;
  showing_ = false;
  ++hides_unanswered_;
  send_bytes(encode_message(message_type::hide));
}

// A message that does not fit the pipe now is dropped: a key or a move
// lost is better than a menu that hangs on a stuck helper.
void PictureReader::send_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(to_picture_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::vector<std::string> PictureReader::take_frames() {
  char bytes[65536];
  while (from_picture_ >= 0) {
    ssize_t count = ::read(from_picture_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) {
      // zkpicture has ended: nothing more to wait for from it.
      ::close(from_picture_);
      from_picture_ = -1;
    }
    if (count <= 0) break;
    reader_.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
  }
  std::vector<std::string> frames;
  while (std::optional<Message> message = reader_.next()) {
    if (message->type == message_type::hidden) {
      if (hides_unanswered_ > 0) --hides_unanswered_;
    } else if (message->type == message_type::frame && showing_ && hides_unanswered_ == 0) {
      frames.push_back(std::move(message->payload));
    }
  }
  return frames;
}

}  // namespace zk::xserver
