#pragma once
// What the tile-set and launch tests share: pictures of the screen at the
// moments the user looks at it, and stand-in programs that write down the
// command line they were started with.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/platform.h"
#include "support/fake_platform.h"

namespace zk::testing {

// Keeps a copy of the screen each time it is shown, which is before every
// wait for a key and before another program takes the terminal.
class PictureDisplay : public Display {
 public:
  void present(const Screen& screen) override { pictures.push_back(screen); }
  void hand_over() override { ++hand_overs; }
  void take_back() override { ++take_backs; }
  const Screen& last() const { return pictures.back(); }
  std::vector<Screen> pictures;
  int hand_overs = 0;
  int take_backs = 0;
};


// A fake platform that keeps pictures, in a fresh current directory.
class TilesetTest : public ::testing::Test {
 protected:
  TilesetTest() {
    platform().display = &display;
    platform().clock = &clock;
  }

  // A shell script under `program`'s name that writes the arguments it got
  // to "<program>.args": their count on the first line, then each one
  // ended by a zero byte.
  void install_recorder(const std::string& program) const {
    write_program(program,
                  "#!/bin/sh\n"
                  "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }"
                  " > \"$0.args\"\n");
  }

  void write_program(const std::string& program, std::string_view script) const {
    directory.write(program, script);
    std::filesystem::permissions(directory.path() / program,
                                 std::filesystem::perms::owner_all);
  }

  // The arguments the recorder of `program` got after argv[0]; nullopt
  // when it did not run.
  std::optional<std::vector<std::string>> recorded_arguments(const std::string& program) const {
    std::optional<std::string> record = directory.read(program + ".args");
    if (!record) return std::nullopt;
    std::size_t line_end = record->find('\n');
    std::size_t count = std::stoul(record->substr(0, line_end));
    std::vector<std::string> arguments;
    std::size_t at = line_end + 1;
    while (arguments.size() < count) {
      std::size_t end = record->find('\0', at);
      arguments.push_back(record->substr(at, end - at));
      at = end + 1;
    }
    return arguments;
  }

  FakePlatform fake;
  PictureDisplay display;
  RecordingClock clock;
  TemporaryDirectory directory;
};

}  // namespace zk::testing
