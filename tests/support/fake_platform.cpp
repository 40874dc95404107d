/*
 * Stands in for the terminal, the clock and the file system around a test. FakePlatform plugs its
 * display, keys and clock into the one shared Platform and takes them out again when it ends, so
 * two must not overlap. The keys come from queues filled beforehand, while the clock records the
 * waits asked of it and still polls real descriptors. TemporaryDirectory moves the whole process
 * into a new folder, and the last two functions run a check without root's rights.
 */
#include "support/fake_platform.h"

#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "process/signals.h"

namespace zk::testing {

// An empty queue gives no value, which is how a test ends its input.
std::optional<int> ScriptedKeys::read_key() {
  if (codes_.empty()) return std::nullopt;
  int code = codes_.front();
  codes_.pop_front();
  return code;
}

void ScriptedKeys::type(std::string_view bytes) {
  // Through unsigned char, so that 0x81 is queued as 129 and not as a negative number where char
  // is signed.
  for (char byte : bytes) codes_.push_back(static_cast<unsigned char>(byte));
}

// A special key takes two reads: 0 first, then its scan code.
void ScriptedKeys::press_special(int scan_code) {
  codes_.push_back(0);
  codes_.push_back(scan_code);
}

void ScriptedKeys::type_beside(std::vector<int> codes) {
  beside_codes_.insert(beside_codes_.end(), codes.begin(), codes.end());
}

// Hands over all the queued codes at once and only looks at the descriptor without waiting. With
// none queued the real wait of the base class runs.
bool ScriptedKeys::wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed) {
  if (beside_codes_.empty()) return KeySource::wait_beside(descriptor, timeout_ms, typed);
  typed.insert(typed.end(), beside_codes_.begin(), beside_codes_.end());
  beside_codes_.clear();
  pollfd watched{descriptor, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

// As the terminal's wait keeps to it: a signal that ends the menu, as the
// signal owner records it, ends the wait.
bool RecordingClock::wait_for(int descriptor, std::optional<int> timeout_ms) {
  descriptor_waits.push_back(timeout_ms);
  // A wait without a limit stays endless even when timeouts pass at once; only limited ones shrink
  // to 0.
  int timeout = !timeout_ms ? -1 : timeouts_pass_at_once ? 0 : *timeout_ms;
  for (;;) {
    // Asked before each poll, so a signal recorded before the wait began ends it too.
    if (take_new_ending_signal()) return false;
    std::array<pollfd, 2> watched{{{descriptor, POLLIN, 0}, {signal_wake_descriptor(), POLLIN, 0}}};
    int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready == 0) return false;
    if (ready < 0 && errno != EINTR) return false;
    if (watched[0].revents != 0) return true;
    // Undrained, the wake descriptor would stay readable and the loop would spin. After an
    // interrupted poll the wait also goes round again, with its full timeout.
    drain_signal_wakes();
  }
}

FakePlatform::FakePlatform() {
  Platform& p = platform();
  p.screen = Screen{};
  p.display = &display;
  p.keys = &keys;
  p.clock = &clock;
  p.keys_ended = false;
  p.lines_ended = false;
  // Throwing unwinds to the test with the status, where a real exit would end the test program.
  p.end_program = [](int status) { throw ProgramEnded{status}; };
}

FakePlatform::~FakePlatform() {
  Platform& p = platform();
  p.display = nullptr;
  p.keys = nullptr;
  p.clock = nullptr;
  p.end_program = nullptr;
}

TemporaryDirectory::TemporaryDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zktest-XXXXXX").string();
  // mkdtemp writes the chosen name into pattern itself, so path_ can be set only after it.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Back to the old folder before this one is removed. Errors are dropped from here on, as a
  // destructor must not throw.
  std::filesystem::current_path(previous_, ignored);
  // Tests make unreadable or unwritable folders; open them up to clean up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are left out because changing permissions would follow them to a target outside this
    // folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> TemporaryDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TemporaryDirectory::names() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    found.push_back(entry.path().filename().string());
  }
  // The iterator gives entries in no fixed order; sorting lets tests compare whole lists.
  std::sort(found.begin(), found.end());
  return found;
}

// Runs the check in a forked child, so what it changes in memory is lost to the caller. The exit
// status carries the answer: 0 for true, 1 for false, 2 when the child could not change its user.
// That last case, like a child killed by a signal, gives no value.
std::optional<bool> as_nobody(const std::vector<gid_t>& groups, const std::function<bool()>& check) {
  constexpr uid_t nobody = 65534;
  pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

bool as_ordinary_user(const std::function<bool()>& check) {
  // Without root the file permissions already apply, so no child is needed. Root passes them by
  // and has to step down first; if that fails the result is false.
  if (::geteuid() != 0) return check();
  return as_nobody({}, check).value_or(false);
}

}  // namespace zk::testing
