#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <time.h>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/file_faults.h"
#include "support/case_names.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

bool running_as_root() { return ::geteuid() == 0; }

mode_t permissions_of(const std::string& name) {
  struct stat status {};
  ::stat(name.c_str(), &status);
  return status.st_mode & 07777;
}

struct stat status_of(const std::string& name) {
  struct stat status {};
  ::stat(name.c_str(), &status);
  return status;
}

bool same_times(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Still the same file (not a new one put in its place), with its owner.
bool same_file_and_owner(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && a.st_nlink == b.st_nlink;
}

std::optional<std::string> attribute_of(const std::string& name, const std::string& attribute) {
  std::array<char, 256> value{};
  ssize_t size = ::getxattr(name.c_str(), attribute.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  return std::string(value.data(), static_cast<std::size_t>(size));
}

class FilesTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory directory;
  void make_fifo(const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }
  void make_directory(const std::string& name) { fs::create_directory(name); }
};

// ---- Names in any case -------------------------------------------------------------

TEST_F(FilesTest, ANameMatchesItsEntryInAnyCase) {
  directory.write("ZKMENU.CFG", "");
  directory.write("Zandorik.EXE", "");
  EXPECT_EQ(resolve_dos_name("zkmenu.cfg"), "ZKMENU.CFG");
  EXPECT_EQ(resolve_dos_name("ZKMENU.CFG"), "ZKMENU.CFG");
  EXPECT_EQ(resolve_dos_name("zandorik.exe"), "Zandorik.EXE");
}

TEST_F(FilesTest, AMissingNameIsTheNameInLowerCase) {
  EXPECT_EQ(resolve_dos_name("ZKMENU.CFG"), "zkmenu.cfg");
  EXPECT_EQ(resolve_dos_name("Game\x82.TIL"), "game\x82.til");  // only Latin letters fold
}

TEST_F(FilesTest, TheExactSpellingWinsAmongSeveral) {
  directory.write("ZKMENU.CFG", "");
  directory.write("zkmenu.cfg", "");
  directory.write("Zkmenu.Cfg", "");
  EXPECT_EQ(resolve_dos_name("zkmenu.cfg"), "zkmenu.cfg");
  EXPECT_EQ(resolve_dos_name("Zkmenu.Cfg"), "Zkmenu.Cfg");
  std::string any = resolve_dos_name("zKMENU.CFG");
  EXPECT_TRUE(any == "ZKMENU.CFG" || any == "zkmenu.cfg" || any == "Zkmenu.Cfg") << any;
}

TEST_F(FilesTest, NamesWithADirectoryPartAreLeftAlone) {
  EXPECT_EQ(resolve_dos_name("sub/ZKMENU.CFG"), "sub/ZKMENU.CFG");
  EXPECT_EQ(resolve_dos_name(".."), "..");
}

// ---- Opening for reading ----------------------------------------------------------------

TEST_F(FilesTest, OpensAnExistingFileInAnyCase) {
  directory.write("ZKMENU.CFG", "-e -f ");
  TextFile file = fopen("zkmenu.cfg", "r");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(fread(file, 50), "-e -f ");
}

TEST_F(FilesTest, AnEmptyFileOpens) {
  directory.write("zkmenu.cfg", "");
  TextFile file = fopen("zkmenu.cfg", "r");
  EXPECT_TRUE(file);
  EXPECT_EQ(fread(file, 50), "");
}

TEST_F(FilesTest, OnlyOrdinaryFilesOpen) {
  make_directory("dir.cfg");
  make_fifo("pipe.cfg");  // no writer: reading it would wait for ever
  ::symlink("nowhere", "dangling.cfg");
  directory.write("real.cfg", "real");
  ::symlink("real.cfg", "link.cfg");
  EXPECT_FALSE(fopen("missing.cfg", "r"));
  EXPECT_FALSE(fopen("dir.cfg", "r"));
  EXPECT_FALSE(fopen("pipe.cfg", "r"));
  EXPECT_FALSE(fopen("dangling.cfg", "r"));
  TextFile linked = fopen("LINK.CFG", "r");
  ASSERT_TRUE(linked);
  EXPECT_EQ(fread(linked, 10), "real");
}

TEST_F(FilesTest, OnlyReadingIsOffered) {
  directory.write("zkmenu.cfg", "keep");
  EXPECT_FALSE(fopen("zkmenu.cfg", "w"));
  EXPECT_FALSE(fopen("zkmenu.cfg", "r+"));
  EXPECT_FALSE(fopen("zkmenu.cfg", ""));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "keep");
}

// ---- Reading in text mode ------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::string bytes;
  std::size_t max_chars;
  std::string text;
  friend void PrintTo(const TextCase& read, std::ostream* out) { *out << read.name; }
};

class TextModeReading : public FilesTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextModeReading, DeliversTheTextAsDosReadsIt) {
  const TextCase& read = GetParam();
  directory.write("zkmenu.cfg", read.bytes);
  TextFile file = fopen("zkmenu.cfg", "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(fread(file, read.max_chars), read.text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TextModeReading,
    ::testing::Values(
        TextCase{"Plain", "-li -n -m ", 50, "-li -n -m "},
        TextCase{"CarriageReturnsDropped", "a\r\nb\r\r\n", 50, "a\nb\n"},
        TextCase{"StopsAtCtrlZ", "-e \x1a-f junk", 50, "-e "},
        TextCase{"CtrlZFirst", "\x1a-e ", 50, ""},
        TextCase{"ZeroBytesKept", "a\0b\0"s, 50, "a\0b\0"s},
        TextCase{"AtMostMax", std::string(200, 'x'), 111, std::string(111, 'x')},
        TextCase{"MaxCountsCharactersNotBytes", std::string(60, '\r') + "abc", 2, "ab"},
        TextCase{"Mixed", "\0\r\x1a"s, 50, "\0"s}),
    zk::testing::by_name<TextCase>);

TEST_F(FilesTest, ReadsGoOnWhereTheLastOneStopped) {
  std::string big;
  for (int i = 0; big.size() < 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\r\n";
  directory.write("big.cfg", big);
  TextFile file = fopen("big.cfg", "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(fread(file, 8), "line 0\nl");
  EXPECT_EQ(fread(file, 8), "ine 1\nli");
  EXPECT_EQ(fread(file, 0), "");
  EXPECT_EQ(fread(file, 3), "ne ");
}

TEST_F(FilesTest, AfterCtrlZEveryReadIsEmpty) {
  directory.write("zkmenu.cfg", "ab\x1a" "cd");
  TextFile file = fopen("zkmenu.cfg", "r");
  EXPECT_EQ(fread(file, 50), "ab");
  EXPECT_EQ(fread(file, 50), "");
}

TEST_F(FilesTest, CloseIsSafeTwiceAndAClosedFileReadsNothing) {
  directory.write("zkmenu.cfg", "text");
  TextFile file = fopen("zkmenu.cfg", "r");
  fclose(file);
  EXPECT_FALSE(file.is_open());
  fclose(file);
  EXPECT_EQ(fread(file, 50), "");
  TextFile never_opened;
  fclose(never_opened);
  EXPECT_EQ(fread(never_opened, 50), "");
}

TEST_F(FilesTest, MovingHandsTheOpenFileOn) {
  directory.write("a.cfg", "first");
  directory.write("b.cfg", "second");
  TextFile file = fopen("a.cfg", "r");
  TextFile moved(std::move(file));
  EXPECT_FALSE(file.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  ASSERT_TRUE(moved);
  EXPECT_EQ(fread(moved, 2), "fi");

  TextFile other = fopen("b.cfg", "r");
  moved = std::move(other);
  EXPECT_FALSE(other.is_open());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(fread(moved, 50), "second");
  TextFile& same = moved;  // an alias, so that the compiler does not see the self-move
  moved = std::move(same);
  EXPECT_TRUE(moved.is_open());
}

// ---- Whether a file can be written ----------------------------------------------------

TEST_F(FilesTest, AnExistingFileCanBeWrittenAndIsNotEmptied) {
  directory.write("ZKMENU.CFG", "-e -f ");
  EXPECT_TRUE(can_write_file("zkmenu.cfg"));
  EXPECT_EQ(directory.read("ZKMENU.CFG"), "-e -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"ZKMENU.CFG"});
}

TEST_F(FilesTest, AMissingFileCanBeWrittenInAWritableDirectoryAndNothingIsLeft) {
  EXPECT_TRUE(can_write_file("zkmenu.cfg"));
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(FilesTest, AReadOnlyFileIsWritableOnlyForRoot) {
  directory.write("zkmenu.cfg", "x");
  ::chmod("zkmenu.cfg", 0444);
  EXPECT_EQ(can_write_file("zkmenu.cfg"), running_as_root());
}

// Even the user's own read-only file, in a directory that would let a new
// file replace it.
TEST_F(FilesTest, AReadOnlyFileIsNeitherWrittenNorReplaced) {
  directory.write("zkmenu.cfg", "-h -fOLD ");
  if (running_as_root()) ::chown("zkmenu.cfg", 65534, 65534);
  ::chmod("zkmenu.cfg", 0444);
  ::chmod(".", 0777);
  bool refused = testing::as_ordinary_user(
      [] { return !can_write_file("zkmenu.cfg") && !replace_file("zkmenu.cfg", "-e -f "); });
  ::chmod(".", 0700);
  EXPECT_TRUE(refused);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -fOLD ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

TEST_F(FilesTest, WhatIsNoOrdinaryFileCannotBeWritten) {
  make_directory("zkmenu.cfg");
  EXPECT_FALSE(can_write_file("zkmenu.cfg"));
  EXPECT_FALSE(can_write_file("ZKMENU.CFG"));
  make_fifo("pipe.cfg");
  EXPECT_FALSE(can_write_file("pipe.cfg"));
  EXPECT_TRUE(fs::is_directory("zkmenu.cfg"));
}

TEST_F(FilesTest, TheCheckChangesNothingOnDiskNotEvenTheDirectorysTimes) {
  directory.write("zkmenu.cfg", "-e -f ");
  timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, ".", long_ago, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, "zkmenu.cfg", long_ago, 0), 0);
  struct stat directory_before = status_of(".");
  struct stat file_before = status_of("zkmenu.cfg");

  EXPECT_TRUE(can_write_file("zkmenu.cfg"));
  EXPECT_TRUE(can_write_file("new.cfg"));

  struct stat directory_after = status_of(".");
  struct stat file_after = status_of("zkmenu.cfg");
  EXPECT_TRUE(same_times(directory_before, directory_after));
  EXPECT_TRUE(same_times(file_before, file_after));
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// A file that may be written in a directory that takes no new file (the
// user's own directory made read-only, or root's directory for everyone's
// file): it is rewritten where it stands.
TEST_F(FilesTest, AWritableFileInADirectoryThatTakesNoNewFileIsRewrittenInPlace) {
  directory.write("zkmenu.cfg", "-h -y -fOLD ");
  ::chmod("zkmenu.cfg", 0666);
  ::chmod(".", 0555);
  struct stat before = status_of("zkmenu.cfg");
  bool rewritten = testing::as_ordinary_user([] {
    return can_write_file("zkmenu.cfg") && !can_write_file("new.cfg") &&
           replace_file("zkmenu.cfg", "-e -f ") && !replace_file("new.cfg", "-e -f ");
  });
  ::chmod(".", 0755);
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
  EXPECT_TRUE(same_file_and_owner(before, status_of("zkmenu.cfg")));
  EXPECT_EQ(permissions_of("zkmenu.cfg"), 0666u);
}

// ---- Replacing a file whole ---------------------------------------------------------------

TEST_F(FilesTest, ReplaceCreatesANewFileInLowerCase) {
  mode_t mask = ::umask(022);
  EXPECT_TRUE(replace_file("ZKMENU.CFG", "-e -f "));
  ::umask(mask);
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  EXPECT_EQ(permissions_of("zkmenu.cfg"), 0644u);
}

TEST_F(FilesTest, ReplaceKeepsTheSpellingAndPermissionsOfTheOldFile) {
  directory.write("ZKMENU.CFG", std::string(500, 'o'));
  ::chmod("ZKMENU.CFG", 0640);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-li -n "));
  EXPECT_EQ(directory.names(), std::vector<std::string>{"ZKMENU.CFG"});
  EXPECT_EQ(directory.read("ZKMENU.CFG"), "-li -n ");
  EXPECT_EQ(permissions_of("ZKMENU.CFG"), 0640u);
}

TEST_F(FilesTest, ReplaceWritesEveryByteAsItIs) {
  std::string bytes = "a\r\n\x1a\0z"s + std::string(100000, 'q');
  EXPECT_TRUE(replace_file("zkmenu.cfg", bytes));
  EXPECT_EQ(directory.read("zkmenu.cfg"), bytes);
  EXPECT_TRUE(replace_file("zkmenu.cfg", ""));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "");
}

TEST_F(FilesTest, ReplaceWritesThroughALinkAndKeepsTheLink) {
  fs::create_directory("store");
  directory.write("store/real.cfg", "old");
  ::symlink("store/real.cfg", "zkmenu.cfg");
  EXPECT_TRUE(replace_file("zkmenu.cfg", "new"));
  EXPECT_TRUE(fs::is_symlink("zkmenu.cfg"));
  EXPECT_EQ(directory.read("store/real.cfg"), "new");
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"store", "zkmenu.cfg"}));
  EXPECT_EQ(fs::directory_iterator("store")->path().filename(), "real.cfg");
}

TEST_F(FilesTest, ReplaceRefusesWhatIsNoOrdinaryFile) {
  make_directory("zkmenu.cfg");
  EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_TRUE(fs::is_directory("zkmenu.cfg"));
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// An ordinary user's save names its unnamed file without root's privilege.
TEST_F(FilesTest, AnOrdinaryUserSavesAndLeavesNoTemporaryFile) {
  ::chmod(".", 0777);
  bool saved = testing::as_ordinary_user([] {
    return replace_file("zkmenu.cfg", "-e -f ") && replace_file("zkmenu.cfg", "-h -f ");
  });
  ::chmod(".", 0700);
  EXPECT_TRUE(saved);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// A link that points at no file yet: the file is made where it points, as
// an open for writing makes it, and the link stays.
struct DanglingLinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // name, where it points
  std::string made;  // the file the text lands in
  std::vector<std::string> in_store;  // what the directory "store" then holds
};

void PrintTo(const DanglingLinkCase& c, std::ostream* out) { *out << c.name; }

class DanglingLinkTest : public FilesTest, public ::testing::WithParamInterface<DanglingLinkCase> {};

TEST_P(DanglingLinkTest, MakesTheFileTheLinkPointsAt) {
  make_directory("store");
  for (const auto& [name, points_at] : GetParam().links) {
    std::string text = points_at.front() == '@' ? (directory.path() / points_at.substr(1)).string()
                                                : points_at;
    ASSERT_EQ(::symlink(text.c_str(), name.c_str()), 0);
  }
  EXPECT_TRUE(can_write_file("ZKMENU.CFG"));
  EXPECT_TRUE(replace_file("ZKMENU.CFG", "-e -f "));
  EXPECT_EQ(directory.read(GetParam().made), "-e -f ");
  for (const auto& link : GetParam().links) EXPECT_TRUE(fs::is_symlink(link.first)) << link.first;
  std::vector<std::string> in_store;
  for (const fs::directory_entry& entry : fs::directory_iterator("store")) {
    in_store.push_back(entry.path().filename().string());
  }
  std::sort(in_store.begin(), in_store.end());
  EXPECT_EQ(in_store, GetParam().in_store);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DanglingLinkTest,
    ::testing::Values(DanglingLinkCase{"Relative", {{"zkmenu.cfg", "store/real.cfg"}},
                                       "store/real.cfg", {"real.cfg"}},
                      DanglingLinkCase{"Absolute", {{"zkmenu.cfg", "@store/real.cfg"}},
                                       "store/real.cfg", {"real.cfg"}},
                      DanglingLinkCase{"ThroughALinkInAnotherDirectory",
                                       {{"zkmenu.cfg", "store/hop.cfg"}, {"store/hop.cfg", "real.cfg"}},
                                       "store/real.cfg", {"hop.cfg", "real.cfg"}}),
    zk::testing::by_name<DanglingLinkCase>);

TEST_F(FilesTest, ALinkIntoAMissingDirectoryCannotBeWritten) {
  ::symlink("nowhere/real.cfg", "zkmenu.cfg");
  ::symlink("loop.cfg", "loop.cfg");
  EXPECT_FALSE(can_write_file("zkmenu.cfg"));
  EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_FALSE(can_write_file("loop.cfg"));
  EXPECT_FALSE(replace_file("loop.cfg", "-e -f "));
  EXPECT_TRUE(fs::is_symlink("zkmenu.cfg"));
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"loop.cfg", "zkmenu.cfg"}));
}

// ---- What a new file could not keep: the file is rewritten in place -----------------------

// An access list in the kernel's stored form (little-endian): the owner and
// "nobody" may read and write, the group read.
std::string access_list_for_nobody() {
  auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    std::string bytes;
    for (int shift : {0, 8}) bytes += static_cast<char>((tag >> shift) & 0xff);
    for (int shift : {0, 8}) bytes += static_cast<char>((permissions >> shift) & 0xff);
    for (int shift : {0, 8, 16, 24}) bytes += static_cast<char>((id >> shift) & 0xff);
    return bytes;
  };
  constexpr std::uint32_t no_id = 0xffffffff;
  std::string list = "\x02\0\0\0"s;  // version 2
  list += entry(0x01, 6, no_id);        // owner
  list += entry(0x02, 6, 65534);        // the user nobody
  list += entry(0x04, 4, no_id);        // group
  list += entry(0x10, 6, no_id);        // mask
  list += entry(0x20, 0, no_id);        // others
  return list;
}

struct KeptCase {
  const char* name;
  std::function<void()> give;  // gives "zkmenu.cfg" what a new file would lose
  std::function<bool()> kept;  // whether it is still there
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptInPlaceTest : public FilesTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptInPlaceTest, RewritesTheFileItselfAndKeepsIt) {
  directory.write("zkmenu.cfg", "-li -n -m -c1 -d14 -y -fC:\\OLD ");
  ::chmod("zkmenu.cfg", 0640);
  GetParam().give();
  struct stat before = status_of("zkmenu.cfg");
  ASSERT_TRUE(GetParam().kept()) << "the file system cannot keep this";

  EXPECT_TRUE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  struct stat after = status_of("zkmenu.cfg");
  EXPECT_TRUE(same_file_and_owner(before, after));
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_TRUE(GetParam().kept());
}

INSTANTIATE_TEST_SUITE_P(
    WhatANewFileWouldLose, KeptInPlaceTest,
    ::testing::Values(
        KeptCase{"SecondName", [] { ::link("zkmenu.cfg", "other.cfg"); },
                 [] { return status_of("other.cfg").st_ino == status_of("zkmenu.cfg").st_ino; }},
        KeptCase{"AccessList",
                 [] {
                   std::string list = access_list_for_nobody();
                   ::setxattr("zkmenu.cfg", "system.posix_acl_access", list.data(), list.size(), 0);
                 },
                 [] { return attribute_of("zkmenu.cfg", "system.posix_acl_access") == access_list_for_nobody(); }},
        KeptCase{"ExtendedAttribute",
                 [] { ::setxattr("zkmenu.cfg", "user.origin", "pc", 2, 0); },
                 [] { return attribute_of("zkmenu.cfg", "user.origin") == "pc"; }}),
    zk::testing::by_name<KeptCase>);

// A file shared by a group in the group's directory (root:users 0664 in
// root:users 0775), saved by a member of the group: a new file would be the
// member's own, and the others could no longer write it.
TEST_F(FilesTest, ASharedFileKeepsItsOwnerGroupAndPermissions) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to make files of another user and group";
  const group* users = ::getgrnam("users");
  if (users == nullptr) GTEST_SKIP() << "no group \"users\" on this system";
  gid_t shared = users->gr_gid;
  directory.write("zkmenu.cfg", "-h -fOLD ");
  ASSERT_EQ(::chown(".", 0, shared), 0);
  ASSERT_EQ(::chmod(".", 0775), 0);
  ASSERT_EQ(::chown("zkmenu.cfg", 0, shared), 0);
  ASSERT_EQ(::chmod("zkmenu.cfg", 0664), 0);

  std::optional<bool> saved = testing::as_nobody({shared}, [] {
    return can_write_file("zkmenu.cfg") && replace_file("zkmenu.cfg", "-e -f ");
  });
  ASSERT_TRUE(saved.has_value()) << "could not become nobody in the group";
  EXPECT_TRUE(*saved);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  struct stat after = status_of("zkmenu.cfg");
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, shared);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// Root can give the new file its owner back, so it still replaces it whole.
TEST_F(FilesTest, RootKeepsTheOwnerOfAFileItReplaces) {
  if (!running_as_root()) GTEST_SKIP() << "only root can give a file to someone else";
  directory.write("zkmenu.cfg", "-h -fOLD ");
  ASSERT_EQ(::chown("zkmenu.cfg", 65534, 65534), 0);
  ASSERT_EQ(::chmod("zkmenu.cfg", 0604), 0);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-e -f "));
  struct stat after = status_of("zkmenu.cfg");
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
}

// Writers that fail as a full disk does, or that write a little at a time.
long disk_full(int, const char*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

int full_after_calls = 0;
long disk_full_after_a_block(int descriptor, const char* bytes, std::size_t count) {
  if (full_after_calls-- <= 0) return disk_full(descriptor, bytes, count);
  return ::write(descriptor, bytes, std::min<std::size_t>(count, 3));
}

bool interrupted_once = false;
long interrupted_then_one_byte(int descriptor, const char* bytes, std::size_t) {
  if (!interrupted_once) {
    interrupted_once = true;
    errno = EINTR;
    return -1;
  }
  return ::write(descriptor, bytes, 1);
}

using WriterInstalled = ScopedFileFault<BlockWriter, set_block_writer>;

TEST_F(FilesTest, AFailingWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  directory.write("ZKMENU.CFG", "-h -y -fold ");
  {
    WriterInstalled full(disk_full);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  }
  {
    full_after_calls = 1;
    WriterInstalled full_later(disk_full_after_a_block);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-li -n -m -c1 -d14 -y -f "));
  }
  EXPECT_EQ(directory.read("ZKMENU.CFG"), "-h -y -fold ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"ZKMENU.CFG"});
}

TEST_F(FilesTest, AFailingWriteOfANewFileLeavesNoFileAtAll) {
  WriterInstalled full(disk_full);
  EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(FilesTest, ShortAndInterruptedWritesStillWriteEverything) {
  interrupted_once = false;
  WriterInstalled slow(interrupted_then_one_byte);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-li -n -m -c1 -d14 -y -f "));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-li -n -m -c1 -d14 -y -f ");
}

// The file grows (by blanks) before the new text goes over it, so a full
// disk stops a rewrite in place while the file still holds the old text.
TEST_F(FilesTest, AFailingWriteInPlaceIsReportedAndKeepsTheOldText) {
  const std::string old_text = "-h -y -fold ";
  directory.write("zkmenu.cfg", old_text);
  ::link("zkmenu.cfg", "other.cfg");
  for (const std::string text : {"-e -f ", "-li -n -m -c1 -d14 -y -fC:\\NEW "}) {
    SCOPED_TRACE(text);
    {
      WriterInstalled full(disk_full);
      EXPECT_FALSE(replace_file("zkmenu.cfg", text));
    }
    EXPECT_EQ(directory.read("zkmenu.cfg"), old_text);
  }
  {
    full_after_calls = 1;
    WriterInstalled full_later(disk_full_after_a_block);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-li -n -m -c1 -d14 -y -fC:\\NEW "));
  }
  EXPECT_EQ(directory.read("zkmenu.cfg"), old_text);
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"other.cfg", "zkmenu.cfg"}));
  EXPECT_EQ(status_of("other.cfg").st_ino, status_of("zkmenu.cfg").st_ino);
}

// ---- A rewrite in place, read at every moment -------------------------------------------------

std::string contents_of(const std::string& name) {
  std::string text;
  int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return "(no file)";
  std::array<char, 4096> buffer{};
  for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return text;
}

// What a reader of the options makes of a text: a blank after the last
// option is no option.
std::string as_read(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct RewriteCase {
  const char* name;
  std::string old_text;
  std::string new_text;
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

const RewriteCase rewrite_cases[] = {
    {"Shorter", "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS ", "-e -f "},
    {"Longer", "-e -f ", "-li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS "},
    {"AsLong", "-h -fOLD ", "-e -fNEW "},
    {"FromEmpty", "", "-e -f "},
    {"OverAHugeFile", std::string(100000, 'o'), "-e -f "},
};

std::vector<std::string> moments;  // the file as each write found it and left it

long watched_write(int descriptor, const char* bytes, std::size_t count) {
  moments.push_back(contents_of("zkmenu.cfg"));
  long written = ::write(descriptor, bytes, count);
  moments.push_back(contents_of("zkmenu.cfg"));
  return written;
}

class RewriteInPlaceTest : public FilesTest, public ::testing::WithParamInterface<RewriteCase> {
 protected:
  // A second name makes the save rewrite the file itself.
  void SetUp() override {
    directory.write("zkmenu.cfg", GetParam().old_text);
    ASSERT_EQ(::link("zkmenu.cfg", "other.cfg"), 0);
  }
  ::testing::AssertionResult reads_as_old_or_new(const std::string& text) {
    if (as_read(text) == as_read(GetParam().old_text) ||
        as_read(text) == as_read(GetParam().new_text)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the file read \"" << text.substr(0, 80) << "\"";
  }
  void expect_still_linked() {
    EXPECT_EQ(directory.names(), (std::vector<std::string>{"other.cfg", "zkmenu.cfg"}));
    EXPECT_EQ(status_of("other.cfg").st_ino, status_of("zkmenu.cfg").st_ino);
  }
};

// Between any two steps of the rewrite (each write, the cut at the end) the
// file holds the old options or the new ones, perhaps followed by blanks.
TEST_P(RewriteInPlaceTest, EveryMomentReadsAsTheOldTextOrTheNew) {
  moments.clear();
  {
    WriterInstalled watched(watched_write);
    EXPECT_TRUE(replace_file("zkmenu.cfg", GetParam().new_text));
  }
  ASSERT_FALSE(moments.empty());
  for (const std::string& moment : moments) EXPECT_TRUE(reads_as_old_or_new(moment));
  EXPECT_EQ(directory.read("zkmenu.cfg"), GetParam().new_text);
  expect_still_linked();
}

int writes_before_kill = 0;
long killed_at_a_write(int descriptor, const char* bytes, std::size_t count) {
  if (writes_before_kill-- <= 0) ::raise(SIGKILL);
  return ::write(descriptor, bytes, count);
}

// Saves in a child process that is killed (kill -9) when it comes to its
// write number `write` (0 the first). True when it died that way; false
// when it had fewer writes and ended.
bool save_killed_at_write(const std::string& text, int write) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    writes_before_kill = write;
    set_block_writer(killed_at_a_write);
    replace_file("zkmenu.cfg", text);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_P(RewriteInPlaceTest, AKillAtAnyWriteLeavesTheOldTextOrTheNew) {
  for (int write = 0; write < 4; ++write) {
    SCOPED_TRACE("killed at write " + std::to_string(write));
    directory.write("zkmenu.cfg", GetParam().old_text);
    bool killed = save_killed_at_write(GetParam().new_text, write);
    std::string left = directory.read("zkmenu.cfg").value_or("(no file)");
    EXPECT_TRUE(reads_as_old_or_new(left));
    if (!killed) {
      EXPECT_EQ(left, GetParam().new_text) << "a save that ended wrote it all";
    }
    finish_broken_off_save("zkmenu.cfg");  // as the menu's start does
    expect_still_linked();
  }
}

// Saves in a traced child process that is killed (kill -9) as it enters
// its system call number `call` (0 the first) of the save: the call does
// not happen. True when it died that way; false when the save made fewer
// calls and ended.
bool save_killed_at_call(const std::string& text, int call) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    replace_file("zkmenu.cfg", text);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  // The first stop is the return from raise's own call.
  int entries = -1;
  bool entering = false;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    if (::waitpid(child, &status, 0) != child) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    entering = !entering;
    if (entries >= 0 && !entering) continue;
    if (entries < 0) {  // raise's return: from here on the save's calls
      entries = 0;
      entering = false;
      continue;
    }
    if (entries++ == call) break;
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) == child && !WIFSIGNALED(status) && !WIFEXITED(status)) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// kill -9 as the save enters any of its system calls, and the menu started
// again: the file is the old text or the new one, byte for byte, still the
// same file under both names, with its mode, and nothing else is left
// beside it.
TEST_P(RewriteInPlaceTest, AKillAtAnySystemCallLeavesTheOldTextOrTheNewByteForByteAfterAStart) {
  ASSERT_EQ(::chmod("zkmenu.cfg", 0640), 0);
  bool ended = false;
  int call = 0;
  for (; call < 400 && !ended; ++call) {
    SCOPED_TRACE("killed at system call " + std::to_string(call));
    directory.write("zkmenu.cfg", GetParam().old_text);
    ended = !save_killed_at_call(GetParam().new_text, call);
    finish_broken_off_save("zkmenu.cfg");  // as the menu's start does
    std::string left = directory.read("zkmenu.cfg").value_or("(no file)");
    EXPECT_TRUE(left == GetParam().old_text || left == GetParam().new_text)
        << "the file read \"" << left.substr(0, 80) << "\" (" << left.size() << " bytes)";
    if (ended) {
      EXPECT_EQ(left, GetParam().new_text) << "a save that ended wrote it all";
    }
    EXPECT_EQ(status_of("zkmenu.cfg").st_mode & 07777, 0640u);
    expect_still_linked();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended) << "the save never ended";
  EXPECT_GT(call, 5) << "too few system calls to be the save";
}

INSTANTIATE_TEST_SUITE_P(Texts, RewriteInPlaceTest, ::testing::ValuesIn(rewrite_cases),
                         zk::testing::by_name<RewriteCase>);

// ---- A save killed halfway ------------------------------------------------------------------

using UnnamedTemporaryFiles = ScopedFileFault<bool, set_unnamed_temporary_files>;

// Saves in a child process that is killed (kill -9) at its first write of
// the new text. True when it died that way.
bool save_killed_halfway(const std::string& text) { return save_killed_at_write(text, 0); }

class KilledSaveTest : public FilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledSaveTest, LeavesTheEarlierFileOrNoneAndNoTemporaryFile) {
  bool earlier = GetParam();
  if (earlier) directory.write("zkmenu.cfg", "-h -y -fold ");
  ASSERT_TRUE(save_killed_halfway("-e -f "));
  if (earlier) {
    EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -y -fold ");
    EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
  } else {
    EXPECT_TRUE(directory.names().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, KilledSaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                           return std::string(c.param ? "EarlierFile" : "NoFile");
                         });

// Without unnamed files the killed save leaves its hidden file; the next
// save takes it away.
TEST_F(FilesTest, WithoutUnnamedFilesTheNextSaveRemovesWhatAKilledSaveLeft) {
  UnnamedTemporaryFiles named_only(false);
  directory.write("zkmenu.cfg", "-h -y -fold ");
  ASSERT_TRUE(save_killed_halfway("-e -f "));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -y -fold ");
  std::vector<std::string> left = directory.names();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].substr(0, 12), ".zkmenu.cfg.");

  EXPECT_TRUE(replace_file("zkmenu.cfg", "-li -f "));
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-li -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

TEST_F(FilesTest, WithoutUnnamedFilesASaveStillKeepsPermissionsAndLeavesNothing) {
  UnnamedTemporaryFiles named_only(false);
  mode_t mask = ::umask(022);
  EXPECT_TRUE(replace_file("ZKMENU.CFG", "-e -f "));
  ::umask(mask);
  EXPECT_EQ(permissions_of("zkmenu.cfg"), 0644u);
  ::chmod("zkmenu.cfg", 0640);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-h -f "));
  EXPECT_EQ(permissions_of("zkmenu.cfg"), 0640u);
  {
    WriterInstalled full(disk_full);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-li -f "));
  }
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// Only names a save of this file makes are taken away, and only this
// user's: another program's files, and another user's, stay.
TEST_F(FilesTest, ASaveRemovesOnlyItsOwnStaleTemporaryFiles) {
  for (const char* name : {".zkmenu.cfg.A1b2C3", ".zkmenu.cfg.notes", ".zkmenu.cfg.A1b2C3~",
                           ".other.cfg.A1b2C3", "zkmenu.cfg.A1b2C3"}) {
    directory.write(name, "x");
  }
  make_directory(".zkmenu.cfg.Dir000");
  std::vector<std::string> others_own;
  if (running_as_root()) {
    directory.write(".zkmenu.cfg.nobody", "x");
    ::chown(".zkmenu.cfg.nobody", 65534, 65534);
    others_own.push_back(".zkmenu.cfg.nobody");
  }
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-e -f "));
  std::vector<std::string> expected{".other.cfg.A1b2C3", ".zkmenu.cfg.A1b2C3~",
                                    ".zkmenu.cfg.Dir000", ".zkmenu.cfg.notes"};
  expected.insert(expected.end(), others_own.begin(), others_own.end());
  expected.insert(expected.end(), {"zkmenu.cfg", "zkmenu.cfg.A1b2C3"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory.names(), expected);
}

// ---- Hidden files of saves broken off, and saves under way --------------------------------

// Holds a file the way a save holds its own: an exclusive lock.
class HeldFile {
 public:
  explicit HeldFile(const std::string& name)
      : descriptor_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }
  void release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
  bool held_ = false;
};

// Another menu saving at this moment holds its hidden file: this menu's
// save does not take it away, and a save after that one's end does.
TEST_F(FilesTest, TheHiddenFileOfASaveUnderWayIsLeftAlone) {
  directory.write(".zkmenu.cfg.Live00", "-e -f ");
  directory.write(".zkmenu.cfg.Dead00", "-e -f ");
  HeldFile under_way(".zkmenu.cfg.Live00");
  ASSERT_TRUE(under_way.held());
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-h -f "));
  EXPECT_EQ(directory.names(), (std::vector<std::string>{".zkmenu.cfg.Live00", "zkmenu.cfg"}));

  under_way.release();
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

TEST_F(FilesTest, ASaveRemovesOnlyThisFilesAndThisUsersHiddenFiles) {
  for (const char* name : {".zkmenu.cfg.A1b2C3", ".zkmenu.cfg.notes", ".other.cfg.A1b2C3"}) {
    directory.write(name, "x");
  }
  ::symlink("zkmenu.cfg", ".zkmenu.cfg.Link00");
  make_fifo(".zkmenu.cfg.Pipe00");
  std::vector<std::string> expected{".other.cfg.A1b2C3", ".zkmenu.cfg.Link00",
                                    ".zkmenu.cfg.Pipe00", ".zkmenu.cfg.notes", "zkmenu.cfg"};
  if (running_as_root()) {
    directory.write(".zkmenu.cfg.nobody", "x");
    ::chown(".zkmenu.cfg.nobody", 65534, 65534);
    expected.push_back(".zkmenu.cfg.nobody");
  }
  EXPECT_TRUE(replace_file("ZKMENU.CFG", "-e -f "));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory.names(), expected);
}

// ---- Two saves at once ------------------------------------------------------------------------

using LockWaitInstalled = ScopedFileFault<LockWait, set_lock_wait>;

int lock_waits = 0;
HeldFile* save_before = nullptr;  // the lock of the save this one waits for
std::string text_while_waiting;

void save_before_ends_at_first_wait() {
  if (lock_waits++ == 0) {
    text_while_waiting = contents_of("zkmenu.cfg");
    save_before->release();
  }
}

void save_before_never_ends() { ++lock_waits; }

class SavesInTurnTest : public FilesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    directory.write("zkmenu.cfg", "-h -y -fold ");
    if (in_place()) {
      ASSERT_EQ(::link("zkmenu.cfg", "other.cfg"), 0);
    }
    lock_waits = 0;
    text_while_waiting.clear();
  }
  bool in_place() const { return GetParam(); }
  std::vector<std::string> names_after() const {
    if (in_place()) return {"other.cfg", "zkmenu.cfg"};
    return {"zkmenu.cfg"};
  }
};

TEST_P(SavesInTurnTest, ASaveWaitsUntilTheSaveBeforeItHasEnded) {
  HeldFile before("zkmenu.cfg");
  ASSERT_TRUE(before.held());
  save_before = &before;
  LockWaitInstalled wait(save_before_ends_at_first_wait);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_EQ(lock_waits, 1);
  EXPECT_EQ(text_while_waiting, "-h -y -fold ") << "written before its turn";
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  EXPECT_EQ(directory.names(), names_after());
}

// A save that never ends (a menu stopped in the middle of its save) holds
// the next one up only so long: then it fails and changes nothing.
TEST_P(SavesInTurnTest, ASaveGivesUpOnAFileThatStaysLocked) {
  HeldFile before("zkmenu.cfg");
  ASSERT_TRUE(before.held());
  LockWaitInstalled wait(save_before_never_ends);
  EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  EXPECT_GT(lock_waits, 1);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-h -y -fold ");
  EXPECT_EQ(directory.names(), names_after());
}

// A second menu saves (in a child process) while the first is in the
// middle of writing: it waits its turn, and both saves succeed, the later
// last. Hidden named files, so that a clean-up could take the first's.
pid_t second_save = -1;
bool second_save_waited = false;
int told_the_first = -1;  // the pipe through which the second save tells that it waits

void tell_the_first_and_wait() {
  if (told_the_first >= 0) {
    [[maybe_unused]] ssize_t told = ::write(told_the_first, "w", 1);
    ::close(told_the_first);
    told_the_first = -1;
  }
  timespec moment{0, 5'000'000};
  ::nanosleep(&moment, nullptr);
}

void start_second_save() {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) return;
  second_save = ::fork();
  if (second_save == 0) {
    // Another menu shares no open file, and with it no lock, with the first.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
      if (descriptor != pipe_ends[1]) ::close(descriptor);
    }
    told_the_first = pipe_ends[1];
    set_block_writer(nullptr);
    set_lock_wait(tell_the_first_and_wait);
    ::_exit(replace_file("zkmenu.cfg", "-li -f SECOND ") ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  char told = 0;
  // Until the second save waits, or has ended without waiting.
  ssize_t got = 0;
  do {
    got = ::read(pipe_ends[0], &told, 1);
  } while (got < 0 && errno == EINTR);
  second_save_waited = got == 1;
  ::close(pipe_ends[0]);
}

long write_as_a_second_save_starts(int descriptor, const char* bytes, std::size_t count) {
  if (second_save < 0) start_second_save();
  return ::write(descriptor, bytes, count);
}

TEST_P(SavesInTurnTest, TwoMenusSavingAtOnceBothSucceedInTurn) {
  UnnamedTemporaryFiles named_only(false);
  second_save = -1;
  second_save_waited = false;
  bool first_saved = false;
  {
    WriterInstalled writer(write_as_a_second_save_starts);
    first_saved = replace_file("zkmenu.cfg", "-e -f FIRST ");
  }
  ASSERT_GT(second_save, 0);
  int status = 0;
  while (::waitpid(second_save, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(first_saved);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second save failed";
  EXPECT_TRUE(second_save_waited);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-li -f SECOND ");
  EXPECT_EQ(directory.names(), names_after());
}

INSTANTIATE_TEST_SUITE_P(Saves, SavesInTurnTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                           return std::string(c.param ? "InPlace" : "ByRename");
                         });

}  // namespace
}  // namespace zk
