// The temporary directory of a DOSBox run: its layout, its requests,
// DOSBox's command line on it, where it is made, and what dead menus left.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosbox/session.h"
#include "dosbox/zkstart_com.h"
#include "support/case_names.h"
#include "support/fake_platform.h"
#include "support/scoped_environment.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using dos_test::ScopedEnvironment;

// ---- The run's temporary directory --------------------------------------------------

class Session : public ::testing::Test {
 protected:
  testing::TemporaryDirectory drive;  // drive C:
  testing::TemporaryDirectory base;   // the current directory from here on
};

TEST_F(Session, LinksDriveCAndHoldsTheStartProgramAndItsLock) {
  std::string root;
  {
    DosboxSession session(base.path().string(), drive.path().string());
    ASSERT_TRUE(session.ready());
    root = session.root();
    EXPECT_EQ(fs::path(root).parent_path(), base.path());
    EXPECT_EQ(fs::path(root).filename().string().substr(0, 11), "zkmenu-dos-");
    EXPECT_EQ(fs::read_symlink(root + "/c"), drive.path());
    std::ifstream in(root + "/d/ZKSTART.COM", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, start_program());
    EXPECT_GT(written.size(), 100u);
    EXPECT_TRUE(session.add_request("C:\\ZANDORIK\\ZANDORIK.EXE", " -e -f  -u"));
    std::ifstream request(root + "/d/ZKSTART.RQ0", std::ios::binary);
    std::string request_bytes((std::istreambuf_iterator<char>(request)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(request_bytes, encode_request("C:\\ZANDORIK\\ZANDORIK.EXE", " -e -f  -u"));
    EXPECT_FALSE(session.report(0));  // DOSBox never ran
    // Held by this menu while the run lasts.
    int lock = ::open((root + "/zkmenu.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
    // What a program writes on C: through the link.
    std::ofstream(root + "/c/ZANSTATS.DAT") << "kept";
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(drive.read("ZANSTATS.DAT"), "kept");
}

TEST_F(Session, TakesTenRequestsAtMost) {
  DosboxSession session(base.path().string(), drive.path().string());
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(session.add_request("C:\\A.EXE", "")) << i;
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

TEST_F(Session, ThatCannotBeMadeIsNotReadyAndSaysWhy) {
  DosboxSession session((base.path() / "missing").string(), drive.path().string());
  EXPECT_FALSE(session.ready());
  EXPECT_EQ(session.error(), ENOENT);
  EXPECT_FALSE(session.add_request("C:\\A.EXE", ""));
}

TEST_F(Session, DosboxShellSeesOnlyFixedTextAndOurPaths) {
  DosboxSession session(base.path().string(), drive.path().string());
  const std::string& root = session.root();
  std::vector<std::string> arguments = session.dosbox_arguments({});
  std::vector<std::string> commands;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-c") commands.push_back(arguments[i + 1]);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"@ECHO OFF", "MOUNT C " + root + "/c >NUL",
                                                "MOUNT D " + root + "/d >NUL", "C:",
                                                "CD \\ZANDORIK", "CLS", "D:\\ZKSTART.COM",
                                                "EXIT"}));
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-noautoexec"), arguments.end());
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-userconf"), arguments.end());
}

// Each by its name: -userconf would make DOSBox write a settings file of
// its own into the user's home.
TEST_F(Session, SettingsComeTheUsersOursThenTheGames) {
  DosboxSession session(base.path().string(), drive.path().string());
  std::vector<std::string> arguments =
      session.dosbox_arguments({"/home/u/.dosbox/dosbox-0.74.conf", (base.path() / "DOSBOX.CONF").string()});
  std::vector<std::string> settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-conf") settings.push_back(arguments[i + 1]);
  }
  EXPECT_EQ(settings, (std::vector<std::string>{"/home/u/.dosbox/dosbox-0.74.conf", session.root() + "/zkmenu.conf",
                                                (base.path() / "DOSBOX.CONF").string()}));
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-userconf"), arguments.end());
}

struct BaseCase {
  const char* name;
  std::optional<std::string> tmpdir;
  std::vector<std::string> bases;
  friend void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.name; }
};

class TemporaryBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(TemporaryBases, AreTmpdirWhereDosboxCanUseItThenTmp) {
  ScopedEnvironment environment;
  if (GetParam().tmpdir) {
    environment.set("TMPDIR", *GetParam().tmpdir);
  } else {
    environment.unset("TMPDIR");
  }
  EXPECT_EQ(temporary_bases(), GetParam().bases);
}

const std::string path_of_200 = "/" + std::string(199, 'p');

INSTANTIATE_TEST_SUITE_P(
    Tmpdir, TemporaryBases,
    ::testing::Values(BaseCase{"Unset", std::nullopt, {"/tmp"}},
                      BaseCase{"Plain", "/var/tmp/zk-1.x_y", {"/var/tmp/zk-1.x_y", "/tmp"}},
                      BaseCase{"TmpItself", "/tmp", {"/tmp"}},
                      BaseCase{"MissingIsTriedFirst", "/nonexistent/dir", {"/nonexistent/dir", "/tmp"}},
                      BaseCase{"LongestDosboxMounts", path_of_200, {path_of_200, "/tmp"}},
                      BaseCase{"TooLongForDosbox", path_of_200 + "q", {"/tmp"}},
                      BaseCase{"Blank", "/tmp/a b", {"/tmp"}},
                      BaseCase{"Percent", "/tmp/100%", {"/tmp"}},
                      BaseCase{"Redirection", "/tmp/a>b", {"/tmp"}},
                      BaseCase{"Relative", "relative", {"/tmp"}},
                      BaseCase{"Empty", "", {"/tmp"}}),
    zk::testing::by_name<BaseCase>);

// The first base where a whole run can be made; where none will do, the
// last one's reason.
TEST_F(Session, OpensUnderTheFirstBaseThatWorks) {
  base.write("a-file", "");
  PlaceProblem problem;
  std::unique_ptr<DosboxSession> session =
      open_session({(base.path() / "missing").string(), base.path().string()}, drive.path().string(),
                   "C:\\ZANDORIK\\ZANDORIK.EXE", "", problem);
  ASSERT_TRUE(session);
  EXPECT_EQ(fs::path(session->root()).parent_path(), base.path());
  session.reset();
  EXPECT_FALSE(open_session({(base.path() / "missing").string(), (base.path() / "a-file").string()},
                            drive.path().string(), "C:\\ZANDORIK\\ZANDORIK.EXE", "", problem));
  EXPECT_EQ(problem.path, (base.path() / "a-file").string());
  EXPECT_EQ(problem.error, ENOTDIR);
  EXPECT_EQ(base.names(), std::vector<std::string>{"a-file"});
}

// A full file system: a base on a tmpfs of one page, filled up. Needs a
// mount namespace of its own (root); run in a child process.
TEST_F(Session, AFullBaseGivesWayAndSaysSo) {
  fs::create_directory("full");
  fs::create_directory("roomy");
  std::string full = (base.path() / "full").string();
  std::string roomy = (base.path() / "roomy").string();
  std::string drive_c = drive.path().string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") != 0) {
      ::_exit(77);
    }
    std::ofstream(full + "/filler") << std::string(4096, 'x');
    PlaceProblem problem;
    bool gave_way = open_session({full, roomy}, drive_c, "C:\\A.EXE", "", problem) != nullptr;
    bool said_so = !open_session({full}, drive_c, "C:\\A.EXE", "", problem) && problem.path == full &&
                   problem.error == ENOSPC;
    bool nothing_left = fs::directory_iterator(full) != fs::directory_iterator() &&
                        std::next(fs::directory_iterator(full)) == fs::directory_iterator();
    ::_exit(gave_way && said_so && nothing_left ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of our own here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(roomy));
}

// ---- What dead menus left --------------------------------------------------------

// A menu killed while its DOSBox ran leaves its run's directory; the next
// menu removes it, because no living menu holds its lock. The menu here
// is a child process that makes a run and dies.
TEST_F(Session, ADeadMenusRunIsRemovedALivingOnesStays) {
  DosboxSession living(base.path().string(), drive.path().string());
  ASSERT_TRUE(living.ready());
  pid_t menu = ::fork();
  ASSERT_GE(menu, 0);
  if (menu == 0) {
    DosboxSession dying(base.path().string(), drive.path().string());
    if (dying.ready()) ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(menu, &status, 0), menu);
  ASSERT_TRUE(WIFSIGNALED(status));
  fs::create_directory("zkmenu-dos-making");  // no lock yet: being made
  fs::create_directory("unrelated");
  ASSERT_EQ(base.names().size(), 4u);

  remove_abandoned_runs(base.path().string());
  std::vector<std::string> staying{fs::path(living.root()).filename().string(), "unrelated", "zkmenu-dos-making"};
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(base.names(), staying);
  EXPECT_TRUE(fs::exists(drive.path())) << "drive C: is only linked";
}

// On drive D: the start program's files are the run's; everything else
// there is what programs wrote, which is kept.
TEST(StartProgramFiles, AreZkstartItsRequestsItsReportsAndTheLinksFileInAnyCase) {
  for (const char* name : {"ZKSTART.COM", "zkstart.com", "ZKSTART.RQ0", "ZKSTART.RP9", "zkstart.rp3", "ZKLINK.DAT"}) {
    EXPECT_TRUE(is_start_program_file(name)) << name;
  }
  for (const char* name : {"ZANSTATS.DAT", "ZKSTART.EXE", "ZKSTART.RQ", "ZKSTART.RQ10", "ZKSTART.RPX", "KEPT.DAT"}) {
    EXPECT_FALSE(is_start_program_file(name)) << name;
  }
}

}  // namespace
}  // namespace zk::dosbox
