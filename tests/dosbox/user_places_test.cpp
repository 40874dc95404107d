// Where the user's data and cache go, and how paths are shown.

#include <gtest/gtest.h>

#include <filesystem>

#include "dosbox/user_places.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- The user's places -------------------------------------------------------------

TEST(UserPlaces, AreTheXdgOnesOrUnderHome) {
  ScopedEnvironment environment;
  environment.set("HOME", "/home/u");
  environment.unset("XDG_DATA_HOME");
  environment.unset("XDG_CACHE_HOME");
  EXPECT_EQ(data_home(), "/home/u/.local/share");
  EXPECT_EQ(cache_home(), "/home/u/.cache");
  environment.set("XDG_DATA_HOME", "/data");
  // The XDG rules accept absolute paths only, so a relative one counts as unset and the place
  // under HOME is used.
  environment.set("XDG_CACHE_HOME", "relative/ignored");
  EXPECT_EQ(data_home(), "/data");
  EXPECT_EQ(cache_home(), "/home/u/.cache");
  // XDG_CACHE_HOME is still the relative path, so without HOME there is nothing left to build on.
  environment.unset("HOME");
  EXPECT_EQ(cache_home(), std::nullopt);
}

TEST(UserPlaces, ArePathsShownWithATildeForHome) {
  ScopedEnvironment environment;
  environment.set("HOME", "/home/u");
  EXPECT_EQ(shown_path("/home/u/.cache/zkmenu/dosbox.log"), "~/.cache/zkmenu/dosbox.log");
  EXPECT_EQ(shown_path("/home/u"), "~");
  // "/home/u" is a prefix of this text but not a parent directory, so the match must end at a
  // slash or at the path's end.
  EXPECT_EQ(shown_path("/home/user2/x"), "/home/user2/x");
  EXPECT_EQ(shown_path("/tmp"), "/tmp");
  environment.set("HOME", "/home/u/");
  EXPECT_EQ(shown_path("/home/u/x"), "~/x");
  // Every absolute path lies under "/", so shortening here would only obscure them.
  environment.set("HOME", "/");
  EXPECT_EQ(shown_path("/tmp"), "/tmp");
}

TEST(UserPlaces, TheLastRunsLogIsKeptInTheCache) {
  testing::TemporaryDirectory cache;
  ScopedEnvironment environment;
  // Neither this directory nor zkmenu inside it exists yet, so keep_log() has to create both.
  environment.set("XDG_CACHE_HOME", (cache.path() / "cache").string());
  cache.write("run.log", "first run");
  EXPECT_EQ(keep_log((cache.path() / "run.log").string()), (cache.path() / "cache/zkmenu/dosbox.log").string());
  cache.write("run.log", "second");
  keep_log((cache.path() / "run.log").string());
  // The later log replaces the earlier one and is not appended to it.
  EXPECT_EQ(cache.read("cache/zkmenu/dosbox.log"), "second");
  // Masked to the permission bits, the file must be exactly 0600, and its directory below 0700.
  EXPECT_EQ(fs::status(cache.path() / "cache/zkmenu/dosbox.log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(cache.path() / "cache/zkmenu").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(keep_log((cache.path() / "missing.log").string()), std::nullopt);
}

}  // namespace
}  // namespace zk::dosbox
