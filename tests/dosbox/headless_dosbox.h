#pragma once
// What every test that really runs DOSBox needs: DOSBox without a window or
// sound (SDL's dummy drivers; the display check is passed with a made-up
// DISPLAY, which the dummy driver never opens), a HOME of the test's own so
// that no user settings come in and none are written (the kept drives and
// the log of the last run in it too), a TMPDIR of its own
// in which zkmenu's temporary directories can be counted, and every DOSBox
// still running under that TMPDIR ended by its pid when the test is over.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_environment.h"

namespace zk::dos_test {

namespace fs = std::filesystem;

inline fs::path dos_test_program(const std::string& name) {
  return fs::path(ZK_DOS_TEST_DIR) / name;
}

// One record of TAILS.LOG, as TAIL.EXE and TAIL.COM write it for each run:
// the two FCBs DOS parsed from the tail, the tail's length byte, the tail.
struct TailRecord {
  std::string first_fcb;   // drive byte and 8.3 name
  std::string second_fcb;
  std::string tail;
};

inline std::vector<TailRecord> tail_records(const std::string& log) {
  std::vector<TailRecord> records;
  for (std::size_t at = 0; at + 25 <= log.size();) {
    auto length = static_cast<unsigned char>(log[at + 24]);
    records.push_back({log.substr(at, 12), log.substr(at + 12, 12), log.substr(at + 25, length)});
    at += 25 + length;
  }
  return records;
}

// A file of /proc, read with read(2): its process may end meanwhile,
// and a file stream would then throw from the middle of the read.
inline std::string proc_file(const std::filesystem::path& path) {
  std::string bytes;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return bytes;
  char buffer[4096];
  for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return bytes;
}

// A process's state letter as /proc shows it ('T' stopped, 'Z' a zombie);
// 0 when the process is gone.
inline char process_state(pid_t pid) {
  std::string line = proc_file("/proc/" + std::to_string(pid) + "/stat");
  if (line.empty()) return 0;
  std::size_t after_name = line.rfind(')');
  return after_name == std::string::npos || after_name + 2 >= line.size() ? 0 : line[after_name + 2];
}

// Gone, or a zombie nobody has reaped yet: it runs no more.
inline bool process_has_ended(pid_t pid) {
  char state = process_state(pid);
  return state == 0 || state == 'Z';
}

// Until `pid` has ended, for at most `patience`: a signal takes a moment
// to land.
inline bool process_ends(pid_t pid, std::chrono::milliseconds patience = std::chrono::milliseconds(5000)) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (!process_has_ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A program along the PATH.
inline bool installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string entries = path != nullptr ? path : "";
  std::size_t begin = 0;
  while (begin <= entries.size()) {
    std::size_t end = entries.find(':', begin);
    if (end == std::string::npos) end = entries.size();
    fs::path candidate = fs::path(entries.substr(begin, end - begin)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

// DOSBox along the PATH, as zkmenu looks for it.
inline bool dosbox_installed() { return installed("dosbox"); }

class HeadlessDosbox {
 public:
  HeadlessDosbox() {
    std::string pattern = (fs::temp_directory_path() / "zk-dosbox-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    fs::create_directories(home());
    fs::create_directories(temporary());
  }
  ~HeadlessDosbox() {
    end_dosbox();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  HeadlessDosbox(const HeadlessDosbox&) = delete;
  HeadlessDosbox& operator=(const HeadlessDosbox&) = delete;

  fs::path home() const { return root_ / "home"; }
  // Where the kept drives C: are made.
  fs::path drives() const { return home() / ".local/share/zkmenu/drives"; }
  // zkmenu's TMPDIR: its temporary directories appear here.
  fs::path temporary() const { return root_ / "tmp"; }

  std::map<std::string, std::string> environment() const {
    return {{"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"DISPLAY", ":97"},
            {"HOME", home().string()},
            {"XDG_DATA_HOME", (home() / ".local/share").string()},
            {"XDG_CACHE_HOME", (home() / ".cache").string()},
            {"TMPDIR", temporary().string()}};
  }
  // The same, for a DOSBox this very process starts, until `scope` ends.
  void set_environment(ScopedEnvironment& scope) const {
    for (const auto& [name, value] : environment()) scope.set(name, value);
  }

  std::vector<std::string> leftover_directories() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary(), error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The DOSBox processes working on our TMPDIR: their command lines name
  // the drives they mount there.
  std::vector<pid_t> dosbox_processes() const {
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
      std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string command_line = proc_file(entry.path() / "cmdline");
      if (command_line.find(temporary().string() + "/zkmenu-dos-") != std::string::npos) {
        found.push_back(static_cast<pid_t>(std::stol(name)));
      }
    }
    return found;
  }

  // Every process of a run under our TMPDIR: DOSBox, and on the private
  // X server Xvfb (whose cookie file is named on its command line) and
  // zkpicture (which has it in its environment).
  // A file of /proc/<pid>: empty once the process has gone, even while it
  // is read (the read fails then, which the stream turns into a throw).
  static std::string proc_file_of(const fs::path& path) {
    std::string text;
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
  }

  std::vector<pid_t> run_processes() const {
    std::vector<pid_t> found;
    std::error_code error;
    std::string mark = temporary().string() + "/zkmenu-dos-";
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
      std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      for (const char* part : {"cmdline", "environ"}) {
        if (proc_file_of(entry.path() / part).find(mark) != std::string::npos) {
          found.push_back(static_cast<pid_t>(std::stol(name)));
          break;
        }
      }
    }
    return found;
  }

  void end_dosbox() const {
    for (pid_t pid : dosbox_processes()) ::kill(pid, SIGKILL);
    for (pid_t pid : run_processes()) ::kill(pid, SIGKILL);
  }

 private:
  fs::path root_;
};

// Ends every DOSBox of `dosbox` that is still running after `limit`: the
// time limit of a run the test waits for inside a blocking call.
class DosboxTimeLimit {
 public:
  DosboxTimeLimit(const HeadlessDosbox& dosbox, std::chrono::seconds limit)
      : watcher_([this, &dosbox, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_condition_.wait_for(lock, limit, [this] { return done_; })) {
            expired_ = true;
            dosbox.end_dosbox();
          }
        }) {}
  ~DosboxTimeLimit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_condition_.notify_one();
    watcher_.join();
  }
  DosboxTimeLimit(const DosboxTimeLimit&) = delete;
  DosboxTimeLimit& operator=(const DosboxTimeLimit&) = delete;

  bool expired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_condition_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watcher_;
};

}  // namespace zk::dos_test
