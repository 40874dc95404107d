// zkmenu as a user installs it: `cmake --install` into a fresh prefix puts
// the program and its manual page where a Unix system looks for them, the
// manual page formats without a single warning, and the installed program
// comes up with its menu in a real terminal emulator.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path built_page = ZK_INSTALL_MANUAL_PAGE;
const std::string version = ZK_INSTALL_VERSION;

// ---------------------------------------------------------------------------
// The manual page as the build makes it
// ---------------------------------------------------------------------------

TEST(ManualPage, GroffReportsNothing) {
  ASSERT_TRUE(fs::exists(built_page)) << built_page;
  CommandResult groff = run(shell_quoted(ZK_INSTALL_GROFF) + " -man -ww -z " + shell_quoted(built_page));
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.output, "");
}

TEST(ManualPage, ManReportsNothing) {
  // man prints the page on standard output and its warnings on standard
  // error: only the warnings are kept.
  CommandResult man = run("MANWIDTH=80 LANG=C.UTF-8 " + shell_quoted(ZK_INSTALL_MAN) +
                          " --warnings -l " + shell_quoted(built_page) + " 2>&1 >/dev/null",
                          false);
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.output, "");
}

TEST(ManualPage, CarriesTheProjectVersion) {
  std::string page = read_file(built_page);
  EXPECT_NE(page.find("\"zkmenu " + version + "\""), std::string::npos) << "the .TH line names the version";
  EXPECT_EQ(page.find("@PROJECT_VERSION@"), std::string::npos) << "a placeholder was left unfilled";
}

// A page that loses a section, or stops naming a file the program reads,
// fails here.
TEST(ManualPage, DescribesWhatAUserNeeds) {
  std::string page = read_file(built_page);
  const std::vector<std::string_view> needed = {
      ".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH KEYS", ".SH \"EXIT STATUS\"",
      ".SH FILES", ".SH DIAGNOSTICS",
      "zkmenu.cfg", "*.til", "zandorik.exe", "vindrel.exe", "kalvimo.exe",
      "What video mode?", "Do you want to see the title screen?", "Do you want to use a mouse?",
      "What background color?", "What cursor color?", "Do you want the Y/N prompts disabled?",
      "of your statistics file?",
      "ERROR: Cannot open ZKMENU.CFG File", "ERROR: Cannot write ZKMENU.CFG File",
      "ERROR: Cannot Find ZKMENU.CFG File", "Invalid Choice", "Press any key to continue...",
      ".B 130", ".B 1\n", ".B 0\n",
  };
  for (std::string_view text : needed) {
    EXPECT_NE(page.find(text), std::string::npos) << "the manual page lacks: " << text;
  }
}

// ---------------------------------------------------------------------------
// The installed program and page
// ---------------------------------------------------------------------------

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "zkmenu-prefix-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    prefix_ = pattern;
    install_ = run(shell_quoted(ZK_INSTALL_CMAKE) + " --install " + shell_quoted(ZK_INSTALL_BUILD_DIR) +
                   " --prefix " + shell_quoted(prefix_));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(prefix_, ignored);
  }
  void SetUp() override {
    ASSERT_EQ(install_.status, 0) << "cmake --install failed:\n" << install_.output;
  }

  static fs::path program() { return prefix_ / ZK_INSTALL_BINDIR / "zkmenu"; }
  static fs::path page() { return prefix_ / ZK_INSTALL_MANDIR / "man1" / "zkmenu.1"; }

  static inline fs::path prefix_;
  static inline CommandResult install_;
};

TEST_F(Installed, PutsTheProgramAndItsManualPageInPlace) {
  ASSERT_TRUE(fs::is_regular_file(program())) << program();
  EXPECT_EQ(::access(program().c_str(), X_OK), 0) << "the program is not executable";
  ASSERT_TRUE(fs::is_regular_file(page())) << page();
  EXPECT_EQ(read_file(page()), read_file(built_page));
}

// The Debian package's own files (the compressed manual page, the
// copyright file, the changelog) are for the package alone.
TEST_F(Installed, PutsNothingElseInPlace) {
  std::vector<std::string> installed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_)) {
    if (!entry.is_directory()) installed.push_back(fs::relative(entry.path(), prefix_).string());
  }
  std::sort(installed.begin(), installed.end());
  // zkpicture, which the menu starts for a DOS program's graphics, is no
  // command of the user's: it goes to libexec, where the menu finds it.
  std::vector<std::string> expected = {fs::relative(program(), prefix_).string(),
                                       fs::relative(page(), prefix_).string(),
                                       (fs::path(ZK_INSTALL_LIBEXECDIR) / "zkmenu" / "zkpicture").string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installed, expected);
}

TEST_F(Installed, ManFindsThePageUnderThePrefix) {
  CommandResult where = run("MANPATH=" + shell_quoted(prefix_ / ZK_INSTALL_MANDIR) + " " +
                            shell_quoted(ZK_INSTALL_MAN) + " -w zkmenu");
  EXPECT_EQ(where.status, 0) << where.output;
  EXPECT_EQ(where.output, page().string() + "\n");
}

TEST_F(Installed, ProgramComesUpWithItsMenuAndLeaves) {
  GameDirectory game;
  game.write("zkmenu.cfg", minimal_configuration);
  Options options;
  options.directory = game.path();
  Terminal term(program(), options);
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_NE(term.text_at(67, 24, 14).find(version), std::string::npos)
      << "the version mark shows the project version\n" << term.dump();
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
}

}  // namespace
}  // namespace zk::e2e
