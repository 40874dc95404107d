/*
 * Checks the DOS directory search, findfirst followed by findnext, against real files in a
 * temporary directory. Tests create files by bare name, so they depend on the process's current
 * directory. The search helper drives the whole loop and returns names in delivery order; tests
 * sort that list unless order is what they check. A search hands its results over in a caller's
 * ffblk, and starting another search ends the one before, so tests that hold two records depend on
 * call order.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/case_names.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// The packed record's fields, copied out: a reference to one of them would
// not be aligned.
struct Fields {
  int attrib, ftime, fdate;
  long long fsize;
};
Fields fields_of(const ffblk& block) {
  return {block.ff_attrib, block.ff_ftime, block.ff_fdate, block.ff_fsize};
}

// Every name one search delivers, in its order.
std::vector<std::string> search(const char* pattern) {
  // Both calls return 0 when they have delivered a name, so the loop stops at the first other
  // value. A pattern without a match gives an empty list.
  std::vector<std::string> names;
  ffblk block{};
  for (int done = findfirst(pattern, &block, 0); done == 0; done = findnext(&block)) {
    names.emplace_back(block.ff_name);
  }
  return names;
}

std::string upper(std::string name) {
  for (char& c : name) c = toupper(c);
  return name;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the directory in the order the file system delivers them.
std::vector<std::string> directory_order() {
  // The list is raw: it also holds "." and ".." and names in their own case, so the caller must
  // filter it and convert to upper case.
  std::vector<std::string> names;
  DIR* directory = ::opendir(".");
  while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
  ::closedir(directory);
  return names;
}

void touch(const std::string& name) {
  int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  // A failed assertion returns from touch only: the test is marked as failed, but its body goes
  // on.
  ASSERT_GE(descriptor, 0) << name;
  ::close(descriptor);
}

class SearchTest : public ::testing::Test {
 protected:
  // The tests use bare names and ".", so this directory has to be the current one by the time a
  // test body runs.
  testing::TemporaryDirectory directory;
};

TEST_F(SearchTest, NothingMatchingFindsNothing) {
  touch("readme.txt");
  ffblk block{};
  EXPECT_EQ(findfirst("*.til", &block, 0), -1);
  EXPECT_EQ(findnext(&block), -1);
}

// The names come as DOS keeps them: in upper case, whatever case the file
// system has them in.
TEST_F(SearchTest, FindsOrdinaryFilesInAnyCaseAndGivesTheirNamesInUpperCase) {
  touch("forest.til");
  touch("CAVES.TIL");
  touch("Desert.Til");
  touch("notes.txt");
  // This name and the next are near misses: an extension one letter too long, and no extension.
  touch("forest.tilx");
  touch("forest");
  touch("castle2.til");
  touch("Mixed.Til");
  EXPECT_EQ(sorted(search("*.til")), (std::vector<std::string>{"CASTLE2.TIL", "CAVES.TIL",
                                                                "DESERT.TIL", "FOREST.TIL",
                                                                "MIXED.TIL"}));
  EXPECT_EQ(sorted(search("*.TIL")), sorted(search("*.til")));
}

// Nothing a DOS directory search would not show, and nothing that could put
// control bytes on the screen.
TEST_F(SearchTest, LeavesOutWhatIsNoOrdinaryDosFile) {
  touch("good.til");
  touch(".hidden.til");
  // A directory, a pipe and links follow, all with matching names. Of the links only link.til is
  // expected, because its target is a regular file; the dangling one and the one to a directory
  // are left out.
  fs::create_directory("folder.til");
  ASSERT_EQ(::mkfifo("pipe.til", 0644), 0);
  ::symlink("nowhere", "gone.til");
  ::symlink("good.til", "link.til");
  ::symlink("folder.til", "dirlink.til");
  for (const char* bad : {"has space.til", "toolongname.til", "two.dot.til", "ext.tilz",
                          "esc\x1b[2J.til", "bell\x07.til", "caf\xc3\xa9.til", "plus+.til",
                          "semi;.til", "brack[].til", "comma,.til", "star*.til", "q?.til",
                          "eq=.til", "tab\t.til"}) {
    touch(bad);
  }
  // Punctuation that DOS allows in names: these three must be found, so the filter cannot simply
  // accept letters and digits.
  touch("#$%&'().til");
  touch("-@^_`{}~.til");
  touch("!12345.til");
  EXPECT_EQ(sorted(search("*.til")), (std::vector<std::string>{
                                         "!12345.TIL", "#$%&'().TIL", "-@^_`{}~.TIL",
                                         "GOOD.TIL", "LINK.TIL"}));
}

TEST_F(SearchTest, DeliversTheDirectoryOrderUnsorted) {
  for (int i = 0; i < 150; ++i) {
    char name[16];
    // 37 and 150 share no factor, so each number from 0 to 149 comes up once, but out of numeric
    // order: 0, 37, 74, 111, 148, 35 and so on.
    std::snprintf(name, sizeof name, "t%03d.til", (i * 37) % 150);
    touch(name);
  }
  touch("other.txt");
  std::vector<std::string> expected;
  for (const std::string& name : directory_order()) {
    // The size test comes first because size() - 4 would wrap round for "." and make substr throw.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".til") expected.push_back(upper(name));
  }
  std::vector<std::string> found = search("*.til");
  // Without the count, two empty lists would pass as equal.
  EXPECT_EQ(found.size(), 150u);
  EXPECT_EQ(found, expected);
}

// Only the name is read from the record, so only the name is filled: no
// time-zone conversion or size for each file found.
TEST_F(SearchTest, TheRecordHoldsTheUpperCaseNameAndZerosElsewhere) {
  directory.write("cave.til", std::string(1234, 'c'));
  directory.write("Deep.Til", std::string(99, 'd'));
  ffblk block;
  // The record starts as 0x55 bytes, so a field reads as zero only if the search has written it.
  std::memset(&block, 0x55, sizeof block);
  std::vector<std::string> names;
  for (int done = findfirst("*.til", &block, 0); done == 0; done = findnext(&block)) {
    // Takes the whole array, not just the text up to the first NUL, so the padding is compared
    // too: "CAVE.TIL" is 8 characters and 5 zeros follow, 13 bytes in all.
    names.emplace_back(block.ff_name, sizeof block.ff_name);
    Fields found = fields_of(block);
    EXPECT_EQ(found.attrib, 0);
    EXPECT_EQ(found.ftime, 0);
    EXPECT_EQ(found.fdate, 0);
    EXPECT_EQ(found.fsize, 0);
  }
  EXPECT_EQ(sorted(names), (std::vector<std::string>{std::string("CAVE.TIL\0\0\0\0\0", 13),
                                                     std::string("DEEP.TIL\0\0\0\0\0", 13)}));
}

TEST_F(SearchTest, ANewSearchEndsTheOneBefore) {
  touch("a.til");
  touch("b.til");
  touch("c.til");
  ffblk first{};
  ffblk second{};
  ASSERT_EQ(findfirst("*.til", &first, 0), 0);
  ASSERT_EQ(findfirst("*.til", &second, 0), 0);
  // Two of the three names were still to come for this record, so the -1 is due to the second
  // search. The refused call must not disturb that search either: it still delivers its remaining
  // two names below.
  EXPECT_EQ(findnext(&first), -1);
  EXPECT_EQ(findnext(&second), 0);
  EXPECT_EQ(findnext(&second), 0);
  EXPECT_EQ(findnext(&second), -1);
  // Asking again after the end keeps giving -1.
  EXPECT_EQ(findnext(&second), -1);
}

TEST_F(SearchTest, ARecordNeverUsedForASearchFindsNothing) {
  touch("a.til");
  // Zeroed, and not tied to the search by an earlier findfirst.
  ffblk stranger{};
  EXPECT_EQ(findnext(&stranger), -1);
  EXPECT_EQ(findnext(nullptr), -1);
  EXPECT_EQ(findfirst(nullptr, &stranger, 0), -1);
  EXPECT_EQ(findfirst("*.til", nullptr, 0), -1);
}

// Patterns meet names in DOS's eight-plus-three form.
struct PatternCase {
  const char* name;
  const char* pattern;
  // In upper case as well, since it is compared with the sorted result of search.
  std::vector<std::string> found;  // sorted
  friend void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.name; }
};

class DosPatterns : public SearchTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(DosPatterns, MatchAsDosMatches) {
  for (const char* name : {"a.til", "ab.til", "ABC.TIL", "abc.tix", "readme", "x.t", "long1234.til"}) {
    touch(name);
  }
  EXPECT_EQ(sorted(search(GetParam().pattern)), GetParam().found) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DosPatterns,
    ::testing::Values(
        PatternCase{"AnyBase", "*.til", {"A.TIL", "AB.TIL", "ABC.TIL", "LONG1234.TIL"}},
        PatternCase{"StarAfterALetter", "A*.TIL", {"A.TIL", "AB.TIL", "ABC.TIL"}},
        PatternCase{"QuestionMarksMatchBlanksToo", "??.til", {"A.TIL", "AB.TIL"}},
        PatternCase{"QuestionMarkInTheExtension", "abc.ti?", {"ABC.TIL", "ABC.TIX"}},
        PatternCase{"StarDotStar", "*.*", {"A.TIL", "AB.TIL", "ABC.TIL", "ABC.TIX", "LONG1234.TIL",
                                           "README", "X.T"}},
        PatternCase{"StarAloneFindsNoExtension", "*", {"README"}},
        PatternCase{"ShortExtension", "*.t", {"X.T"}},
        PatternCase{"WholeName", "long1234.til", {"LONG1234.TIL"}},
        PatternCase{"NoMatch", "nothing.til", {}}),
    zk::testing::by_name<PatternCase>);

// The directory is read in many batches; the two tile sets are found
// wherever they fall among them. (How the time grows with the directory
// is bench/run's to measure.)
TEST_F(SearchTest, FindsTheTileSetsAmongAHundredThousandOtherFiles) {
  // The names f0.dat to f99999.dat fit the eight-plus-three form, so it is the extension that
  // rules them out.
  for (int i = 0; i < 100000; ++i) touch("f" + std::to_string(i) + ".dat");
  touch("one.til");
  touch("two.til");
  EXPECT_EQ(sorted(search("*.til")), (std::vector<std::string>{"ONE.TIL", "TWO.TIL"}));
}

TEST_F(SearchTest, AnUnreadableDirectoryFindsNothing) {
  fs::create_directory("locked");
  touch("locked/in.til");
  ::chmod("locked", 0311);  // can be entered, not read
  ::chmod(".", 0711);
  // Permission bits do not hold root back, hence the ordinary user. A failed chdir returns false,
  // so being unable to enter the directory cannot pass for finding nothing.
  bool nothing = testing::as_ordinary_user([] {
    if (::chdir("locked") != 0) return false;
    ffblk block{};
    return findfirst("*.til", &block, 0) == -1;
  });
  ::chmod("locked", 0755);
  EXPECT_TRUE(nothing);
}

TEST_F(SearchTest, AVanishedDirectoryFindsNothing) {
  fs::create_directory("gone");
  fs::current_path("gone");
  // The full path is needed: the current directory is now "gone" itself, and it stays current
  // after its removal.
  fs::remove(directory.path() / "gone");
  ffblk block{};
  EXPECT_EQ(findfirst("*.til", &block, 0), -1);
  // Leaves the removed directory, so that what runs next has a current directory that exists.
  fs::current_path(directory.path());
}

}  // namespace
}  // namespace zk
