// Which DOSBox runs the menu's DOS programs, and the settings files it reads.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "dosbox/dosbox_settings.h"
#include "dosbox/find_dosbox.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- Finding DOSBox and a display -------------------------------------------------

class DosboxLookup : public ::testing::Test {
 protected:
  // The chmod calls use bare names, so they reach the files just written only while the temporary
  // directory is the working directory.
  DosboxLookup() {
    directory.write("dosbox", "#!/bin/sh\n");
    ::chmod("dosbox", 0755);
    directory.write("other-dosbox", "#!/bin/sh\n");
    ::chmod("other-dosbox", 0755);
    // No chmod follows, so this file lacks the execute bits the other two are given.
    directory.write("not-runnable", "#!/bin/sh\n");
    // The missing directory comes first, so a lookup has to go on past it to the next entry.
    environment.set("PATH", "/nonexistent:" + directory.path().string());
    // A value left over from the shell that runs the tests would otherwise decide the lookup.
    environment.unset("ZKMENU_DOSBOX");
  }
  testing::TemporaryDirectory directory;
  ScopedEnvironment environment;
};

TEST_F(DosboxLookup, FindsDosboxAlongThePath) {
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/dosbox");
  environment.set("PATH", "/nonexistent");
  EXPECT_EQ(find_dosbox(), std::nullopt);
}

TEST_F(DosboxLookup, TakesTheOneZkmenuDosboxNames) {
  // A name without a slash is looked for along the PATH, just as dosbox is.
  environment.set("ZKMENU_DOSBOX", "other-dosbox");
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/other-dosbox");
  environment.set("ZKMENU_DOSBOX", (directory.path() / "other-dosbox").string());
  EXPECT_EQ(find_dosbox(), (directory.path() / "other-dosbox").string());
  // The file exists but cannot be run. The answer is nothing at all, not the runnable dosbox that
  // is still on the PATH.
  environment.set("ZKMENU_DOSBOX", (directory.path() / "not-runnable").string());
  EXPECT_EQ(find_dosbox(), std::nullopt);
  environment.set("ZKMENU_DOSBOX", "");  // empty: as if unset
  EXPECT_EQ(find_dosbox(), directory.path().string() + "/dosbox");
}

// The user's own file where there is one, the newest first; none is made.
TEST(DosboxSettingsFiles, AreTheUsersWhereThereIsOneAndTheGameDirectorys) {
  testing::TemporaryDirectory home;
  testing::TemporaryDirectory game;
  ScopedEnvironment environment;
  environment.set("HOME", home.path().string());
  DosboxSettings none = settings_for(game.path().string());
  EXPECT_FALSE(none.user_settings);
  EXPECT_FALSE(none.game_settings);
  fs::create_directory(home.path() / ".dosbox");
  EXPECT_FALSE(settings_for(game.path().string()).user_settings) << "an empty ~/.dosbox holds none";
  home.write(".dosbox/dosbox-0.74.conf", "[dosbox]\n");
  EXPECT_EQ(settings_for(game.path().string()).user_settings, (home.path() / ".dosbox/dosbox-0.74.conf").string());
  // Comparing the names byte by byte would pick the wrong file: '-' (2Dh) sorts before '.' (2Eh),
  // so dosbox-0.74.conf is the greater name. The 0.74-3 file has to win with the other still
  // beside it.
  home.write(".dosbox/dosbox-0.74-3.conf", "[dosbox]\n");
  game.write("DOSBOX.CONF", "[dosbox]\n");
  DosboxSettings both = settings_for(game.path().string());
  EXPECT_EQ(both.user_settings, (home.path() / ".dosbox/dosbox-0.74-3.conf").string());
  EXPECT_EQ(both.game_settings, (game.path() / "DOSBOX.CONF").string());
  // Without HOME there is no directory to look for .dosbox in, so the file found a moment ago no
  // longer counts.
  environment.unset("HOME");
  EXPECT_FALSE(settings_for(game.path().string()).user_settings);
}

}  // namespace
}  // namespace zk::dosbox
