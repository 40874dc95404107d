/*
 * Checks two readings of terminfo strings: removing padding marks, and the least number of bytes a
 * string sends once its parameters are filled in.
 */
#include "terminal/capability_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

TEST(WithoutPadding, DropsOnlyPaddingMarks) {
  EXPECT_EQ(without_padding("\033[m\017$<2>"), "\033[m\017");
  EXPECT_EQ(without_padding("$<5*/>\033[H$<1.5>"), "\033[H");
  // Only a number makes a padding mark, so this text stays whole.
  EXPECT_EQ(without_padding("a$<b>c"), "a$<b>c");
  EXPECT_EQ(without_padding("$<"), "$<");
  EXPECT_EQ(without_padding(""), "");
}

TEST(FewestBytesFilled, CountsWhatEveryFillingInSends) {
  struct Case {
    const char* capability;
    std::size_t bytes;
    const char* why;
  };
  // The count is a lower bound. In the first row ESC, [, one digit, ;, one digit and H make 6; in
  // the fifth the width 3 is not counted.
  const std::vector<Case> cases = {
      {"\033[%i%p1%d;%p2%dH", 6, "text and two numbers of a digit at least"},
      {"\033[%p1%dC", 4, "one number"},
      {"\033=%p1%' '%+%c%p2%' '%+%c", 4, "characters, and a constant that sends nothing"},
      {"\033[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", 3, "what the conditional sends is not certain"},
      {"%p1%:-3d%p2%.0d%p1%s", 1, "a precision may print nothing, and so may %s"},
      {"100%%", 4, "a percent sign"},
      {"%p1%{10}%/%d", 1, "arithmetic sends nothing"},
      {"", 0, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(fewest_bytes_filled(c.capability), c.bytes) << c.why;
}

}  // namespace
}  // namespace zk
