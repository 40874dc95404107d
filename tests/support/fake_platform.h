#pragma once
// A platform for unit tests: scripted keys, a clock that records instead of
// waiting, a display that counts frames, and an end of program that throws
// so the test can look at what was left on the screen.

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/platform.h"

namespace zk::testing {

struct ProgramEnded {
  int status;
};

class ScriptedKeys : public KeySource {
 public:
  std::optional<int> read_key() override;
  bool interactive() const override { return interactive_; }

  // Queue bytes as typed keys ("\r" is Enter).
  void type(std::string_view bytes);
  // Queue a key without a character code: 0, then its scan code.
  void press_special(int scan_code);
  // Queue codes typed while a program runs beside the menu (DOSBox): the
  // first wait beside it hands them over.
  void type_beside(std::vector<int> codes);
  WaitEnd wait_beside(int descriptor, std::optional<int> timeout_ms, std::vector<int>& typed) override;
  void set_interactive(bool interactive) { interactive_ = interactive; }
  bool empty() const { return codes_.empty(); }
  std::size_t pending() const { return codes_.size(); }

 private:
  std::deque<int> codes_;
  std::vector<int> beside_codes_;
  bool interactive_ = true;
};

// Records every pause instead of waiting, with a copy of the screen as the
// user reads it then (a pause is when a message is read). A wait for a
// descriptor with a timeout lets the time pass at once when the descriptor
// is not readable yet (no test waits real seconds), unless the test wants
// it to wait for real; one without a timeout waits for real, as long as it
// takes.
class RecordingClock : public Clock {
 public:
  void sleep_seconds(unsigned seconds) override {
    sleeps.push_back(seconds);
    pictures.push_back(platform().screen);
  }
  WaitEnd wait_for(int descriptor, std::optional<int> timeout_ms) override;
  std::vector<unsigned> sleeps;
  std::vector<Screen> pictures;
  // The timeouts of the descriptor waits, in turn (nullopt: none).
  std::vector<std::optional<int>> descriptor_waits;
  bool timeouts_pass_at_once = true;
};

class CountingDisplay : public Display {
 public:
  void present(const Screen&) override { ++frames; }
  void hand_over() override { ++hand_overs; }
  void take_back() override { ++take_backs; }
  int frames = 0;
  int hand_overs = 0;
  int take_backs = 0;
};

// Installs the fakes on construction, with a fresh screen, and takes them
// away again on destruction.
class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Screen& screen() { return platform().screen; }
  ScriptedKeys keys;
  RecordingClock clock;
  CountingDisplay display;
};

// A fresh empty directory that is the current directory for the life of
// the object; the old one comes back afterwards.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file of the directory with exactly these bytes.
  void write(const std::string& name, std::string_view bytes) const;
  // The bytes of a file of the directory; nullopt when there is none.
  std::optional<std::string> read(const std::string& name) const;
  // The names in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Runs `check` in a child process as "nobody" (the tests run as root), with
// `groups` as its supplementary groups. nullopt when the child could not
// become that user. `check` must not use gtest's assertions.
std::optional<bool> as_nobody(const std::vector<gid_t>& groups, const std::function<bool()>& check);

// Runs `check` as an ordinary user: in a child process as "nobody" when the
// tests run as root (whom no permission bit stops), directly otherwise. Its
// result; false when the child could not be made an ordinary user. `check`
// must not use gtest's assertions (they would not reach the parent).
bool as_ordinary_user(const std::function<bool()>& check);

}  // namespace zk::testing
