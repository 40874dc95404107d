/*
 * Exercises DOS-style file calls on a real Linux directory: finding a name in any case, reading in
 * text mode, asking whether a file can be written, and replacing one whole. The fixture holds a
 * temporary directory and the tests use bare relative names, so that directory has to be the
 * working directory while a test runs. Full and slow disks are simulated by swapping the function
 * that writes blocks; this is shared state, which a scope guard puts back. The write tests compare
 * the directory's names as well as the file's bytes, so a stray temporary file shows up.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/file_faults.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Root passes over permission bits, so what a read-only file allows depends on who runs the tests.
bool running_as_root() { return ::geteuid() == 0; }

mode_t permissions_of(const std::string& name) {
  // Zeroed first, so a stat that fails yields mode 0, which matches none of the permissions
  // expected below.
  struct stat status {};
  ::stat(name.c_str(), &status);
  // The mask drops the file type bits, leaving the permissions with the set-id and sticky bits.
  return status.st_mode & 07777;
}

class FilesTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory directory;
  // ASSERT_EQ returns from the function it stands in, which must therefore be void; a failure here
  // is recorded but does not stop the calling test.
  void make_fifo(const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }
  void make_directory(const std::string& name) { fs::create_directory(name); }
};

// ---- Names in any case -------------------------------------------------------------

TEST_F(FilesTest, ANameMatchesItsEntryInAnyCase) {
  directory.write("ZKMENU.CFG", "");
  directory.write("Zandorik.EXE", "");
  EXPECT_EQ(resolve_dos_name("zkmenu.cfg"), "ZKMENU.CFG");
  EXPECT_EQ(resolve_dos_name("ZKMENU.CFG"), "ZKMENU.CFG");
  // The result is the entry's own spelling, mixed case included, because Linux opens a file only
  // by its exact name.
  EXPECT_EQ(resolve_dos_name("zandorik.exe"), "Zandorik.EXE");
}

TEST_F(FilesTest, AMissingNameIsTheNameInLowerCase) {
  EXPECT_EQ(resolve_dos_name("ZKMENU.CFG"), "zkmenu.cfg");
  // Byte 0x82 passes through as it is, while the ASCII letters around it fold.
  EXPECT_EQ(resolve_dos_name("Game\x82.TIL"), "game\x82.til");  // only Latin letters fold
}

TEST_F(FilesTest, TheExactSpellingWinsAmongSeveral) {
  directory.write("ZKMENU.CFG", "");
  directory.write("zkmenu.cfg", "");
  directory.write("Zkmenu.Cfg", "");
  EXPECT_EQ(resolve_dos_name("zkmenu.cfg"), "zkmenu.cfg");
  EXPECT_EQ(resolve_dos_name("Zkmenu.Cfg"), "Zkmenu.Cfg");
  // No entry has this spelling and three match it without regard to case. Directory order is not
  // fixed, so any of the three will do.
  std::string any = resolve_dos_name("zKMENU.CFG");
  EXPECT_TRUE(any == "ZKMENU.CFG" || any == "zkmenu.cfg" || any == "Zkmenu.Cfg") << any;
}

TEST_F(FilesTest, NamesWithADirectoryPartAreLeftAlone) {
  // Neither looked up nor folded: the capitals stay, although a missing name without a directory
  // part would come back in lower case.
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
  // An empty file and a failed open both read as "", so the handle itself has to tell them apart.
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
  // A link is judged by what it leads to: this one reaches an ordinary file, dangling.cfg reaches
  // nothing. The name is matched in any case here too, as the entry is link.cfg.
  TextFile linked = fopen("LINK.CFG", "r");
  ASSERT_TRUE(linked);
  EXPECT_EQ(fread(linked, 10), "real");
}

TEST_F(FilesTest, OnlyReadingIsOffered) {
  directory.write("zkmenu.cfg", "keep");
  EXPECT_FALSE(fopen("zkmenu.cfg", "w"));
  EXPECT_FALSE(fopen("zkmenu.cfg", "r+"));
  EXPECT_FALSE(fopen("zkmenu.cfg", ""));
  // A "w" passed on to the C library would have emptied the file, so the contents show that the
  // refusal came before any such open.
  EXPECT_EQ(directory.read("zkmenu.cfg"), "keep");
}

// ---- Reading in text mode ------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::string bytes;
  // Limits the characters delivered, not the bytes taken from the file; dropped carriage returns
  // do not count.
  std::size_t max_chars;
  std::string text;
  // gtest finds this by argument-dependent lookup and prints the case's name instead of dumping
  // the object's bytes.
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

// Carriage returns go wherever they stand, so "b\r\r\n" reads as "b\n". With 60 of them before
// "abc" and a limit of 2, the read has to pass 62 bytes to deliver "ab". The s suffix matters for
// texts with zero bytes: a plain literal would end at the first zero when turned into a string.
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
    [](const ::testing::TestParamInfo<TextCase>& read) { return std::string(read.param.name); });

TEST_F(FilesTest, ReadsGoOnWhereTheLastOneStopped) {
  std::string big;
  // Over a mebibyte of text, so the short reads below take a tiny part of the file and must keep
  // their place in it.
  for (int i = 0; big.size() < 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\r\n";
  directory.write("big.cfg", big);
  TextFile file = fopen("big.cfg", "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(fread(file, 8), "line 0\nl");
  EXPECT_EQ(fread(file, 8), "ine 1\nli");
  // A read of length 0 must use up nothing: the following read still starts at "ne ".
  EXPECT_EQ(fread(file, 0), "");
  EXPECT_EQ(fread(file, 3), "ne ");
}

TEST_F(FilesTest, AfterCtrlZEveryReadIsEmpty) {
  // The literal is split because a hex escape takes as many hex digits as follow, and "c" and "d"
  // are hex digits.
  directory.write("zkmenu.cfg", "ab\x1a" "cd");
  TextFile file = fopen("zkmenu.cfg", "r");
  EXPECT_EQ(fread(file, 50), "ab");
  // The end is remembered: a second read must not go on behind the Ctrl-Z and deliver "cd".
  EXPECT_EQ(fread(file, 50), "");
}

TEST_F(FilesTest, CloseIsSafeTwiceAndAClosedFileReadsNothing) {
  directory.write("zkmenu.cfg", "text");
  TextFile file = fopen("zkmenu.cfg", "r");
  fclose(file);
  EXPECT_FALSE(file.is_open());
  fclose(file);
  // Reading a closed file, or one that was never opened, gives an empty text like the end of a
  // file.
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
  // The open file has one owner at a time; the source must report closed once it has handed the
  // file over.
  EXPECT_FALSE(file.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  ASSERT_TRUE(moved);
  EXPECT_EQ(fread(moved, 2), "fi");

  TextFile other = fopen("b.cfg", "r");
  moved = std::move(other);
  EXPECT_FALSE(other.is_open());  // NOLINT(bugprone-use-after-move)
  // Two characters of a.cfg were already read through this object. The assignment replaces both
  // file and position, so b.cfg reads from its start.
  EXPECT_EQ(fread(moved, 50), "second");
  // Assigning an object to itself must not close the file it holds.
  moved = std::move(moved);
  EXPECT_TRUE(moved.is_open());
}

// ---- Whether a file can be written ----------------------------------------------------

TEST_F(FilesTest, AnExistingFileCanBeWrittenAndIsNotEmptied) {
  directory.write("ZKMENU.CFG", "-e -f ");
  EXPECT_TRUE(can_write_file("zkmenu.cfg"));
  // The question must not change anything: opening with truncation would empty the file, and
  // skipping the name lookup would add a second entry in lower case.
  EXPECT_EQ(directory.read("ZKMENU.CFG"), "-e -f ");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"ZKMENU.CFG"});
}

TEST_F(FilesTest, AMissingFileCanBeWrittenInAWritableDirectoryAndNothingIsLeft) {
  EXPECT_TRUE(can_write_file("zkmenu.cfg"));
  // Even if the answer is found by creating a file, none may remain afterwards.
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(FilesTest, AReadOnlyFileIsWritableOnlyForRoot) {
  directory.write("zkmenu.cfg", "x");
  ::chmod("zkmenu.cfg", 0444);
  EXPECT_EQ(can_write_file("zkmenu.cfg"), running_as_root());
}

TEST_F(FilesTest, WhatIsNoOrdinaryFileCannotBeWritten) {
  make_directory("zkmenu.cfg");
  EXPECT_FALSE(can_write_file("zkmenu.cfg"));
  // The capitals still lead to the directory zkmenu.cfg; without that lookup the name would seem
  // free for a new file.
  EXPECT_FALSE(can_write_file("ZKMENU.CFG"));
  make_fifo("pipe.cfg");
  // Opening a fifo for writing normally waits until someone reads it, and nobody does here, so the
  // answer must come without that wait.
  EXPECT_FALSE(can_write_file("pipe.cfg"));
  EXPECT_TRUE(fs::is_directory("zkmenu.cfg"));
}

// The file itself may be written, but the directory takes no new file, so
// it could not be replaced either.
TEST_F(FilesTest, AFileInADirectoryThatTakesNoNewFileCannotBeWritten) {
  directory.write("zkmenu.cfg", "x");
  ::chmod("zkmenu.cfg", 0666);
  ::chmod(".", 0555);
  // Root could create files in the directory in spite of mode 0555, so the calls run as an
  // ordinary user. The file itself has mode 0666, which leaves the directory as the one reason to
  // refuse.
  bool refused = testing::as_ordinary_user([] {
    return !can_write_file("zkmenu.cfg") && !can_write_file("new.cfg") &&
           !replace_file("zkmenu.cfg", "y");
  });
  ::chmod(".", 0700);
  EXPECT_TRUE(refused);
  EXPECT_EQ(directory.read("zkmenu.cfg"), "x");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
}

// ---- Replacing a file whole ---------------------------------------------------------------

TEST_F(FilesTest, ReplaceCreatesANewFileInLowerCase) {
  // The expected mode depends on the process's mask, so it is fixed for the call: 0666 without 022
  // is 0644. The old mask goes back before the checks, since it holds for the whole process.
  mode_t mask = ::umask(022);
  EXPECT_TRUE(replace_file("ZKMENU.CFG", "-e -f "));
  ::umask(mask);
  EXPECT_EQ(directory.names(), std::vector<std::string>{"zkmenu.cfg"});
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-e -f ");
  EXPECT_EQ(permissions_of("zkmenu.cfg"), 0644u);
}

TEST_F(FilesTest, ReplaceKeepsTheSpellingAndPermissionsOfTheOldFile) {
  // The old text is far longer than the seven bytes that replace it, so any remainder of it would
  // show in the comparison.
  directory.write("ZKMENU.CFG", std::string(500, 'o'));
  ::chmod("ZKMENU.CFG", 0640);
  EXPECT_TRUE(replace_file("zkmenu.cfg", "-li -n "));
  EXPECT_EQ(directory.names(), std::vector<std::string>{"ZKMENU.CFG"});
  EXPECT_EQ(directory.read("ZKMENU.CFG"), "-li -n ");
  EXPECT_EQ(permissions_of("ZKMENU.CFG"), 0640u);
}

TEST_F(FilesTest, ReplaceWritesEveryByteAsItIs) {
  // Text mode belongs to reading alone: carriage return, Ctrl-Z and zero byte must reach the disk
  // unchanged, and so must a text of more than 100000 bytes.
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
  // Renaming a new file over zkmenu.cfg would replace the link and leave the old text in the
  // store, so the replacement has to happen at the link's target.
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

// Writers that fail as a full disk does, or that write a little at a time.
long disk_full(int, const char*, std::size_t) {
  // The caller sees what write() gives on a full disk: -1, with the reason in errno.
  errno = ENOSPC;
  return -1;
}

// Number of calls that still succeed. It stands outside the function because a writer receives
// nothing but write()'s own arguments; a test sets it before installing the writer.
int full_after_calls = 0;
long disk_full_after_a_block(int descriptor, const char* bytes, std::size_t count) {
  // Tested before it is lowered: starting from 1, the first call writes and leaves 0, the second
  // fails, and so do the ones after it.
  if (full_after_calls-- <= 0) return disk_full(descriptor, bytes, count);
  // At most three bytes go through, so "-li -n ..." stops after "-li" and the failure comes with
  // the new text partly written.
  return ::write(descriptor, bytes, std::min<std::size_t>(count, 3));
}

// Makes the interruption happen once; a test resets it before use.
bool interrupted_once = false;
long interrupted_then_one_byte(int descriptor, const char* bytes, std::size_t) {
  if (!interrupted_once) {
    interrupted_once = true;
    errno = EINTR;
    return -1;
  }
  // One byte per call, whatever was asked for, so the caller must go on from the count returned.
  return ::write(descriptor, bytes, 1);
}

// Swaps the block writer for the length of a scope, so that a test which returns early still
// leaves the usual writer to the next one.
class WriterInstalled {
 public:
  // set_block_writer hands back the writer it replaces, which is kept for the destructor. Guards
  // in one scope undo themselves in reverse order.
  explicit WriterInstalled(BlockWriter writer) : previous_(set_block_writer(writer)) {}
  ~WriterInstalled() { set_block_writer(previous_); }
  // A copy would put the previous writer back a second time, possibly while another one is meant
  // to be in force.
  WriterInstalled(const WriterInstalled&) = delete;
  WriterInstalled& operator=(const WriterInstalled&) = delete;

 private:
  BlockWriter previous_;
};

TEST_F(FilesTest, AFailingWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  directory.write("ZKMENU.CFG", "-h -y -fold ");
  {
    // Two moments of failure are tried: here the first block already fails, below the second one
    // does, after three bytes.
    WriterInstalled full(disk_full);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-e -f "));
  }
  {
    full_after_calls = 1;
    WriterInstalled full_later(disk_full_after_a_block);
    EXPECT_FALSE(replace_file("zkmenu.cfg", "-li -n -m -c1 -d14 -y -f "));
  }
  // The old text survives even the partly written case, which rules out writing straight into the
  // existing file.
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
  // These 25 bytes take one interrupted call and 25 successful ones; EINTR counts as a reason to
  // try again, not as a failure.
  EXPECT_EQ(directory.read("zkmenu.cfg"), "-li -n -m -c1 -d14 -y -f ");
}

}  // namespace
}  // namespace zk
