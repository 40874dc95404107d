/*
 * Starts an Xvfb of the run's own, guarded by a random cookie, and gives its clients the
 * environment to reach it. start writes the authority file, launches the server with a pipe for
 * its display number and returns without waiting. wait_until_ready then reads that number, and
 * client_environment is of use only after it has returned true. The destructor ends the server and
 * removes the authority file.
 */
#include "xserver/private_display.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "process/child_process.h"

namespace zk::xserver {

namespace {

constexpr std::size_t cookie_bytes = 16;
// The largest screen a DOS program's window needs (800x600 modes and
// DOSBox's scalers fit), at the depth zkpicture reads.
constexpr const char* screen_geometry = "1024x768x24";

std::optional<std::string> random_cookie() {
  std::array<char, cookie_bytes> random{};
  std::size_t filled = 0;
  // getrandom may be interrupted or give fewer bytes than asked for, so the loop goes on from
  // where the last call stopped.
  while (filled < random.size()) {
    ssize_t count = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(count);
  }
  // The size is passed along because a random cookie may contain zero bytes, which would cut a C
  // string short.
  return std::string(random.data(), random.size());
}

// The length goes first in two bytes, most significant first: the 18 characters of the protocol
// name are preceded by 00 12.
void append_counted(std::string& bytes, std::string_view field) {
  bytes += static_cast<char>((field.size() >> 8U) & 0xFFU);
  bytes += static_cast<char>(field.size() & 0xFFU);
  bytes.append(field);
}

bool write_private_file(const std::string& path, std::string_view bytes) {
  // With O_EXCL an existing file or link of that name makes this fail instead of being written to,
  // and mode 0600 keeps the cookie from other users from the moment the file exists.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return false;
  bool whole = true;
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      whole = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // close stands first so that it runs after a failed write too; an error it reports also counts
  // as failure.
  return ::close(descriptor) == 0 && whole;
}

// The display number Xvfb writes to `descriptor` once it takes clients,
// as ":N"; nullopt when it ends or says nothing in time.
std::optional<std::string> read_display_number(int descriptor) {
  // One deadline for the whole wait: the time left is worked out anew in each round, so neither
  // signals nor output in small pieces prolong it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PrivateDisplay::start_timeout_ms);
  std::string said;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd watched{descriptor, POLLIN, 0};
    int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char bytes[32];
    ssize_t count = ::read(descriptor, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    said.append(bytes, static_cast<std::size_t>(count));
    std::size_t end = said.find('\n');
    // The number may arrive in pieces: "9" and then "9\n" give ":99". Without a line end it is
    // given up once more than 16 characters have come.
    if (end == std::string::npos) {
      if (said.size() > 16) return std::nullopt;
      continue;
    }
    std::string number = said.substr(0, end);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return ":" + number;
  }
}

}  // namespace

std::optional<std::string> find_xvfb() {
  // An empty variable counts as unset. A name without a slash is looked up by along_path, one with
  // a slash is taken as a path and must be executable.
  const char* chosen = std::getenv("ZKMENU_XVFB");
  std::string name = chosen != nullptr && *chosen != '\0' ? chosen : "Xvfb";
  if (name.find('/') == std::string::npos) return along_path(name);
  if (is_executable_file(name)) return name;
  return std::nullopt;
}

std::string authority_file_bytes(std::string_view cookie) {
  // With a 16-byte cookie the entry takes 44 bytes: 2 for the family, 2 for each empty field, 20
  // for the name and 18 for the cookie.
  constexpr unsigned family_wild = 0xFFFF;
  std::string bytes{static_cast<char>(family_wild >> 8U), static_cast<char>(family_wild & 0xFFU)};
  append_counted(bytes, "");  // any address
  append_counted(bytes, "");  // any display number
  append_counted(bytes, "MIT-MAGIC-COOKIE-1");
  append_counted(bytes, cookie);
  return bytes;
}

std::unique_ptr<PrivateDisplay> PrivateDisplay::start(const std::string& xvfb, const std::string& directory) {
  std::optional<std::string> cookie = random_cookie();
  std::string authority_path = directory + "/xauthority";
  // The file has to be complete before the server starts, as the server is given its path with
  // -auth.
  if (!cookie || !write_private_file(authority_path, authority_file_bytes(*cookie))) return nullptr;
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) {
    ::unlink(authority_path.c_str());
    return nullptr;
  }
  int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int log = ::open((directory + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildSetup setup;
  setup.standard_input = nothing;
  // Xvfb writes its number to its standard output (-displayfd 1), and its
  // messages to the log.
  setup.standard_output = told[1];
  setup.standard_error = log >= 0 ? log : nothing;
  setup.working_directory = directory;
  // Without GLX (DOSBox draws plain surfaces) Xvfb comes up in half the
  // time (43 ms against 90 measured); the pointer's image is never read.
  std::vector<std::string> argv{xvfb,     "-displayfd",   "1",         "-nolisten", "tcp",
                                "-nolisten", "unix",      "-auth",     authority_path,
                                "-noreset", "-extension", "GLX",       "-nocursor", "-screen",
                                "0",        screen_geometry};
  // Our copy of the pipe's write end is closed right after this. Were it left open, a server that
  // dies early would not show as end of file, and read_display_number would wait until its
  // deadline.
  std::unique_ptr<HelperProcess> process = HelperProcess::start(argv, setup);
  ::close(told[1]);
  if (log >= 0) ::close(log);
  if (nothing >= 0) ::close(nothing);
  if (!process) {
    ::close(told[0]);
    ::unlink(authority_path.c_str());
    return nullptr;
  }
  // From here the object owns the pipe's read end, the process and the authority file.
  return std::unique_ptr<PrivateDisplay>(new PrivateDisplay(std::move(process), told[0], authority_path));
}

PrivateDisplay::PrivateDisplay(std::unique_ptr<HelperProcess> process, int told, std::string authority_path)
    : process_(std::move(process)), told_(told), authority_path_(std::move(authority_path)) {}

bool PrivateDisplay::wait_until_ready() {
  // The pipe is read once only; later calls answer from name_, which stays empty if the first wait
  // failed.
  if (told_ >= 0) {
    if (std::optional<std::string> name = read_display_number(told_)) name_ = *name;
    ::close(told_);
    told_ = -1;
  }
  return !name_.empty();
}

PrivateDisplay::~PrivateDisplay() {
  if (told_ >= 0) ::close(told_);
  // Reset by hand, since members are destroyed only after this body: the server is gone before its
  // authority file is removed.
  process_.reset();
  ::unlink(authority_path_.c_str());
}

std::vector<std::string> PrivateDisplay::client_environment() const {
  return {"DISPLAY=" + name_, "XAUTHORITY=" + authority_path_};
}

}  // namespace zk::xserver
