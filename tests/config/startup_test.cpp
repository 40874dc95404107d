// Whether the program asks for a configuration before its first menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "screen/console.h"
#include "screen_pictures.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

using testing::FakePlatform;
using testing::RecordingClock;
using testing::PicturingKeys;
using testing::TemporaryDirectory;

const std::string config_name = "zkmenu.cfg";
const std::string menu_title = "* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *";

bool shows_menu(const Screen& s) { return s.text_at(8, 3, 61) == menu_title; }
bool shows_video_question(const Screen& s) { return s.text_at(1, 1, 16) == "What video mode?"; }

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    platform().keys = &keys;
    platform().clock = &clock;
  }

  FakePlatform fake;
  TemporaryDirectory directory;
  PicturingKeys keys;
  RecordingClock clock;
};

TEST_F(StartupTest, WithoutAConfigurationTheQuestionsComeBeforeTheMenu) {
  keys.type("h\r\r\r\r\r\r\rx");
  EXPECT_EQ(main(), 0);
  EXPECT_EQ(directory.read(config_name), "-h -f ");
  ASSERT_EQ(keys.pictures.size(), 8u);
  EXPECT_TRUE(shows_video_question(keys.pictures.front()));
  EXPECT_FALSE(shows_menu(keys.pictures.front()));
  EXPECT_TRUE(shows_menu(keys.pictures.back()));
  EXPECT_EQ(keys.pictures.back().text_at(1, 1, 16), std::string(16, ' '));
  EXPECT_EQ(fake.screen().foreground(), yellow);
  EXPECT_TRUE(keys.empty());
}

// A file that opens is a configuration, whatever it holds.
TEST_F(StartupTest, AnyFileThatOpensCountsAsPresent) {
  for (std::string held : {"", "-e -f ", "not options at all\r\n"}) {
    PicturingKeys menu_keys;
    platform().keys = &menu_keys;
    directory.write(config_name, held);
    menu_keys.type("x");
    EXPECT_EQ(main(), 0);
    ASSERT_EQ(menu_keys.pictures.size(), 1u);
    EXPECT_TRUE(shows_menu(menu_keys.pictures.front())) << "holding \"" << held << "\"";
    EXPECT_EQ(directory.read(config_name), held);
  }
  platform().keys = &keys;
}

TEST_F(StartupTest, ChoiceFiveRunsTheQuestionsAndTheMenuIsDrawnAfresh) {
  directory.write(config_name, "-e -f ");
  keys.type("5i\rn\ry\r1\r14\ry\rC:\\ZANDORIK\\ZANSTATS\rx");
  EXPECT_EQ(main(), 0);
  EXPECT_EQ(directory.read(config_name), "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ");
  // The menu key, then each answer after the video mode, then the menu key.
  ASSERT_EQ(keys.pictures.size(), 8u);
  EXPECT_TRUE(shows_menu(keys.pictures.front()));
  EXPECT_TRUE(shows_video_question(keys.pictures[1]));
  // Before the last key, the menu again, with none of the dialogue left.
  const Screen& again = keys.pictures.back();
  EXPECT_TRUE(shows_menu(again));
  EXPECT_EQ(again.text_at(59, 20, 10), std::string(10, ' '));
  EXPECT_EQ(again.text_at(1, 1, 16), std::string(16, ' '));
}

// A save killed halfway, on a file system without unnamed files, leaves a
// hidden file beside the configuration. The start looks at the
// configuration alone and never reads the whole directory (which may hold
// thousands of files): the hidden file goes with the next save.
TEST_F(StartupTest, TheStartLooksAtTheConfigurationAloneAndLeavesTheDirectoryToTheNextSave) {
  directory.write(config_name, "-e -f ");
  directory.write(".zkmenu.cfg.AbC123", "-h -f ");
  keys.type("x");
  EXPECT_EQ(main(), 0);
  EXPECT_EQ(directory.names(), (std::vector<std::string>{".zkmenu.cfg.AbC123", config_name}));
  EXPECT_EQ(directory.read(config_name), "-e -f ");
}

}  // namespace
}  // namespace zk
