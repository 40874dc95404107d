// The drive C: kept for a game directory from run to run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosbox/kept_drive.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- The kept drive C: -----------------------------------------------------------

TEST(DriveName, IsTheDirectorysNameAndAHashOfItsPath) {
  // The name has to be the same on each call, or a later run would not find the drive again. The
  // next check has the same last part under another parent, so the hash must depend on more than
  // that part.
  EXPECT_EQ(drive_name("/home/j/games/zandorik"), drive_name("/home/j/games/zandorik"));
  EXPECT_NE(drive_name("/home/j/games/zandorik"), drive_name("/home/k/games/zandorik"));
  std::string name = drive_name("/home/j/games/zandorik");
  EXPECT_EQ(name.substr(0, 9), "zandorik-");
  // Nine characters of "zandorik-" and 16 hex digits, 25 in all.
  EXPECT_EQ(name.size(), 9u + 16u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 9), std::string::npos);
  // The u-umlaut is two bytes in UTF-8, and each becomes an underscore, as the space does. The 17
  // characters cut off below are the dash and the 16 digits.
  std::string odd = drive_name("/mnt/Spiele f\xC3\xBCr DOS");
  EXPECT_EQ(odd.substr(0, odd.size() - 17), "Spiele_f__r_DOS");
  // The root has no last part to take a name from, so "drive" stands in for it. It also goes
  // before a leading dot, which keeps the drive from being a hidden directory.
  EXPECT_EQ(drive_name("/").substr(0, 6), "drive-");
  EXPECT_EQ(drive_name("/x/.hidden").substr(0, 13), "drive.hidden-");
  // The readable part is held to 32 characters, so the whole name is at most 49 however long the
  // directory's is.
  EXPECT_LE(drive_name("/" + std::string(300, 'n')).size(), 32u + 17u);
}

class KeptDrive : public ::testing::Test {
 protected:
  // The data directory does not exist yet: kept_drive has to make each level itself, and the
  // drives of whoever runs the tests stay out of it.
  KeptDrive() { environment.set("XDG_DATA_HOME", (home.path() / "data").string()); }
  fs::path drive_of(const fs::path& game_directory) const {
    return home.path() / "data/zkmenu/drives" / drive_name(game_directory.string());
  }
  testing::TemporaryDirectory game;
  testing::TemporaryDirectory other_game;
  testing::TemporaryDirectory home;
  ScopedEnvironment environment;
};

TEST_F(KeptDrive, IsMadeForTheUserOnlyWithTheGameLinkedAsZandorik) {
  std::variant<std::string, PlaceProblem> drive = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<std::string>(drive));
  EXPECT_EQ(std::get<std::string>(drive), drive_of(game.path()).string());
  // read_symlink gives the target as written in the link, without following it.
  EXPECT_EQ(fs::read_symlink(drive_of(game.path()) / "ZANDORIK"), game.path());
  for (const fs::path& made : {home.path() / "data", home.path() / "data/zkmenu", home.path() / "data/zkmenu/drives",
                               drive_of(game.path())}) {
    // The mask leaves the nine permission bits, which must be 0700 at each level made, not just on
    // the drive itself.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  // Another game directory has a drive of its own.
  kept_drive(other_game.path().string());
  EXPECT_NE(drive_of(other_game.path()), drive_of(game.path()));
  EXPECT_EQ(fs::read_symlink(drive_of(other_game.path()) / "ZANDORIK"), other_game.path());
}

TEST_F(KeptDrive, KeepsWhatIsOnItAndMendsTheLink) {
  kept_drive(game.path().string());
  fs::path drive = drive_of(game.path());
  std::ofstream(drive / "ZANSTATS.DAT") << "kept";
  fs::remove(drive / "ZANDORIK");
  // The link now leads to the wrong game, and the next call has to replace it without touching the
  // file beside it.
  fs::create_symlink(other_game.path(), drive / "ZANDORIK");
  ASSERT_TRUE(std::holds_alternative<std::string>(kept_drive(game.path().string())));
  EXPECT_EQ(fs::read_symlink(drive / "ZANDORIK"), game.path());
  std::ifstream kept(drive / "ZANSTATS.DAT");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(drive)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order. The full list also shows that mending the link
  // left no extra entry behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZANDORIK", "ZANSTATS.DAT"}));
}

TEST_F(KeptDrive, AZandorikThatIsNotALinkIsLeftAloneAndSaidSo) {
  kept_drive(game.path().string());
  fs::path drive = drive_of(game.path());
  fs::remove(drive / "ZANDORIK");
  // A real directory may hold files of the user's, so it is reported with EEXIST and not replaced
  // by a link.
  fs::create_directory(drive / "ZANDORIK");
  std::variant<std::string, PlaceProblem> result = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<PlaceProblem>(result));
  EXPECT_EQ(std::get<PlaceProblem>(result).path, (drive / "ZANDORIK").string());
  EXPECT_EQ(std::get<PlaceProblem>(result).error, EEXIST);
  EXPECT_TRUE(fs::is_directory(drive / "ZANDORIK"));
}

TEST_F(KeptDrive, ThatCannotBeMadeSaysWhere) {
  home.write("data", "a file where the data home would be");
  std::variant<std::string, PlaceProblem> result = kept_drive(game.path().string());
  ASSERT_TRUE(std::holds_alternative<PlaceProblem>(result));
  // The path reported is the part that stood in the way, not the deeper drive directory that was
  // asked for.
  EXPECT_EQ(std::get<PlaceProblem>(result).path, (home.path() / "data").string());
  EXPECT_EQ(std::get<PlaceProblem>(result).error, ENOTDIR);
}

}  // namespace
}  // namespace zk::dosbox
