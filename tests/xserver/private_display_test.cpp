// The private X server's start and end, with stand-ins for Xvfb (shell
// scripts): the number it tells, the cookie file, what goes with the run.

#include "xserver/private_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>


namespace zk::xserver {
namespace {

namespace fs = std::filesystem;

class PrivateDisplayTest : public ::testing::Test {
 protected:
  PrivateDisplayTest() {
    std::string pattern = (fs::temp_directory_path() / "zk-xserver-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~PrivateDisplayTest() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A stand-in for Xvfb running `body`; its arguments go to ARGS.
  std::string stand_in(const std::string& body) const {
    fs::path script = root_ / "Xvfb";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << (root_ / "ARGS").string() << "\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  std::string arguments() const {
    std::ifstream in(root_ / "ARGS");
    std::string line;
    std::getline(in, line);
    return line;
  }

  fs::path root_;
};

bool process_gone(pid_t pid) {
  for (int i = 0; i < 5000; ++i) {
    if (::kill(pid, 0) != 0) return true;
    ::usleep(1000);
  }
  return false;
}

TEST_F(PrivateDisplayTest, TakesTheNumberXvfbTellsAndAPrivateCookie) {
  std::unique_ptr<PrivateDisplay> display = PrivateDisplay::start(stand_in("echo 7; exec sleep 60"), root_.string());
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->wait_until_ready());
  EXPECT_EQ(display->name(), ":7");
  std::string authority = (root_ / "xauthority").string();
  EXPECT_EQ(display->authority_path(), authority);
  EXPECT_EQ(display->client_environment(), (std::vector<std::string>{"DISPLAY=:7", "XAUTHORITY=" + authority}));
  struct stat status {};
  ASSERT_EQ(::stat(authority.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // One entry for any address and display: 2 + 2 + 2 + (2 + 18) + (2 + 16).
  EXPECT_EQ(status.st_size, 44);
  EXPECT_EQ(arguments(), "-displayfd 1 -nolisten tcp -nolisten unix -auth " + authority +
                             " -noreset -extension GLX -nocursor -screen 0 1024x768x24");
  pid_t pid = display->pid();
  display.reset();
  EXPECT_TRUE(process_gone(pid));
  EXPECT_FALSE(fs::exists(authority));
}

TEST_F(PrivateDisplayTest, AnXvfbThatSaysNothingUsableGivesNoDisplay) {
  for (const char* body : {"exit 1", "echo x7", "echo", "printf 3"}) {
    std::unique_ptr<PrivateDisplay> display = PrivateDisplay::start(stand_in(body), root_.string());
    ASSERT_NE(display, nullptr) << body;
    EXPECT_FALSE(display->wait_until_ready()) << body;
    display.reset();
    EXPECT_FALSE(fs::exists(root_ / "xauthority")) << body;
  }
}

TEST(AuthorityFile, HoldsOneCookieForAnyDisplay) {
  std::string cookie(16, '\x5a');
  std::string bytes = authority_file_bytes(cookie);
  std::string expected = std::string("\xff\xff\x00\x00\x00\x00\x00\x12", 8) + "MIT-MAGIC-COOKIE-1" +
                         std::string("\x00\x10", 2) + cookie;
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace zk::xserver
