/*
 * Checks the notice's lines for given columns and rows: on one line, wrapped to the width, and
 * held to the height.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

TEST(SizeNotice, TellsTheSizeNeededAndTheSizeThereIs) {
  EXPECT_EQ(size_notice(79, 25),
            (std::vector<std::string>{"zkmenu needs a window of at least 80x25; this one is 79x25."}));
}

TEST(SizeNotice, WrapsAtWordsToFitTheWindow) {
  // "zkmenu needs a window" is 21 characters, one too many for 20 columns.
  EXPECT_EQ(size_notice(20, 10), (std::vector<std::string>{"zkmenu needs a", "window of at least",
                                                           "80x25; this one is", "20x10."}));
  // A word over five characters is split, and its rest shares a line if the next word fits: "w
  // of".
  EXPECT_EQ(size_notice(5, 24), (std::vector<std::string>{"zkmen", "u", "needs", "a", "windo", "w of",
                                                          "at", "least", "80x25", ";", "this", "one",
                                                          "is", "5x24."}));
}

TEST(SizeNotice, KeepsToTheRowsThereAre) {
  // Unlimited, 20 columns would take four lines.
  EXPECT_EQ(size_notice(20, 2).size(), 2u);
  EXPECT_TRUE(size_notice(20, 0).empty());
  EXPECT_TRUE(size_notice(0, 20).empty());
}

}  // namespace
}  // namespace zk
