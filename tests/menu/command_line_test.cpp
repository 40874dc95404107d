/*
 * Checks which request a list of arguments is taken for, and the shape of the help and version
 * texts. Each Case pairs the arguments with the one request expected, and the parameterized test
 * runs once for each. The texts are tested apart, as they take no arguments.
 */
#include "menu/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

struct Case {
  std::vector<const char*> arguments;
  CommandLineRequest request;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersHelpAndVersionAndIgnoresTheRest) {
  EXPECT_EQ(command_line_request(GetParam().arguments), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        Case{{}, CommandLineRequest::menu},
        Case{{"--help"}, CommandLineRequest::help},
        Case{{"--version"}, CommandLineRequest::version},
        // Unambiguous starts, as getopt_long takes them.
        Case{{"--h"}, CommandLineRequest::help},
        Case{{"--vers"}, CommandLineRequest::version},
        // The first of the two decides.
        Case{{"--version", "--help"}, CommandLineRequest::version},
        Case{{"game", "--help", "--version"}, CommandLineRequest::help},
        // Anything else is ignored, and the menu starts.
        Case{{"-h", "-v", "-x", "stats.dat"}, CommandLineRequest::menu},
        Case{{"--helpme", "--versions", "--colour", "-", "--"}, CommandLineRequest::menu},
        Case{{"-", "--h", "x"}, CommandLineRequest::help},
        // After "--" nothing is an option.
        Case{{"--", "--help"}, CommandLineRequest::menu},
        Case{{"help", "version"}, CommandLineRequest::menu}));

TEST(CommandLineTexts, EndWithANewlineAndNameTheProgram) {
  for (const std::string& text : {help_text(), version_text()}) {
    // Ends the test here on an empty text, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("zkmenu"), std::string::npos) << text;
  }
  // A backwards search from position 0 can match only at the start, so 0 means the text begins
  // with this usage line; otherwise the result is npos.
  EXPECT_EQ(help_text().rfind("Usage: zkmenu ", 0), 0u);
}

}  // namespace
}  // namespace zk
