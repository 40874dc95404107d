#include "tilesets/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/console.h"
#include "tilesets/tileset_fixture.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::TilesetTest;

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// What a row holds from `column` to its end, trailing blanks left off.
std::string text_from(const Screen& screen, int column, int row) {
  std::string text = screen.text_at(column, row, 81 - column);
  return text.erase(text.find_last_not_of(' ') + 1);
}

std::string header(int count) {
  return "These are the " + std::to_string(count) + " *.TIL files that you have in";
}

bool is_tile_name(const std::string& name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".TIL";
}

// The tile sets of the current directory in the order the directory
// itself lists them, which is the order the listing must keep.
std::vector<std::string> tile_names_in_directory_order() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path())) {
    std::string name = entry.path().filename().string();
    if (is_tile_name(name)) names.push_back(name);
  }
  return names;
}

// Twelve-character names, the longest a tile set can have, with other
// files between them that the scan must pass over.
void make_tile_files(const TemporaryDirectory& directory, int count) {
  for (int i = 1; i <= count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "SET%05d.TIL", i);
    directory.write(name, "tiles");
    if (i % 7 == 0) directory.write("NOTE" + std::to_string(i) + ".TXT", "");
  }
}

// What the listing shows in its twenty rows of five columns, read a
// column at a time, top to bottom: the names in the order they stand.
std::vector<std::string> names_on_screen(const Screen& screen) {
  std::vector<std::string> names;
  for (int x : {5, 20, 35, 50, 65}) {
    for (int row = 4; row <= 23; ++row) {
      std::string text = screen.text_at(x, row, 15);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) names.push_back(text);
    }
  }
  return names;
}

class FilelistTest : public TilesetTest {
 protected:
  // Runs the listing with a key ready to end it; the picture is the screen
  // as the user looked at it while the listing waited.
  const Screen& run_filelist() {
    fake.keys.type(" ");
    filelist();
    return display.last();
  }
};

struct Column {
  int x;      // the column the names stand in
  int first;  // number of its first name
  int last;   // number of its last name
};

struct LayoutCase {
  int files;
  int shown;
  std::vector<Column> columns;
};

TEST_F(FilelistTest, LaysNamesOutInColumnsOfTwenty) {
  const std::vector<Column> all_five = {
      {5, 1, 20}, {20, 21, 40}, {35, 41, 60}, {50, 61, 80}, {65, 81, 100}};
  const std::vector<LayoutCase> cases = {
      {0, 0, {}},
      {1, 1, {{5, 1, 1}}},
      {20, 20, {{5, 1, 20}}},
      {21, 21, {{5, 1, 20}, {20, 21, 21}}},
      {40, 40, {{5, 1, 20}, {20, 21, 40}}},
      {41, 41, {{5, 1, 20}, {20, 21, 40}, {35, 41, 41}}},
      {100, 100, all_five},
      {150, 100, all_five},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files");
    TemporaryDirectory here;
    make_tile_files(here, c.files);
    std::vector<std::string> order = tile_names_in_directory_order();
    platform().screen = Screen{};
    const Screen& s = run_filelist();

    EXPECT_EQ(text_from(s, 1, 1), blanks(15) + header(c.shown));
    for (const Column& column : c.columns) {
      auto name = [&](int number) { return order[static_cast<std::size_t>(number - 1)]; };
      int last_row = 4 + column.last - column.first;
      EXPECT_EQ(s.text_at(column.x, 4, 12), name(column.first)) << "column " << column.x;
      EXPECT_EQ(s.text_at(column.x, last_row, 12), name(column.last)) << "column " << column.x;
      EXPECT_EQ(s.text_at(column.x, last_row + 1, 12), blanks(12)) << "column " << column.x;
    }
    for (int x = 5 + 15 * static_cast<int>(c.columns.size()); x <= 65; x += 15) {
      EXPECT_EQ(s.text_at(x, 4, 12), blanks(12)) << "column " << x << " should be empty";
    }
    EXPECT_EQ(s.row_text(3), blanks(80));
    EXPECT_EQ(s.row_text(24), blanks(80));
    // Directory order, the first hundred of it, nothing else.
    order.resize(static_cast<std::size_t>(c.shown));
    EXPECT_EQ(names_on_screen(s), order);
  }
}

TEST_F(FilelistTest, ShowsTheDirectoryInYellowWithTheCursorHiddenUntilAKey) {
  directory.write("CASTLE.TIL", "");
  textcolor(yellow);
  fake.keys.press_special(59);  // F1: 0, then its scan code
  fake.keys.type("Q");
  filelist();
  const Screen& s = display.last();

  std::string row1 = header(1);
  EXPECT_EQ(text_from(s, 1, 1), blanks(15) + row1);
  EXPECT_EQ(text_from(s, 1, 2), blanks(15) + "your " + directory.path().string() + " directory.");
  EXPECT_EQ(s.text_at(5, 4, 10), "CASTLE.TIL");
  EXPECT_EQ(s.row_foregrounds(1).substr(15, row1.size()), std::string(row1.size(), 'E'));
  EXPECT_EQ(s.row_foregrounds(4).substr(4, 10), std::string(10, 'E'));
  EXPECT_FALSE(s.cursor_visible());

  // One press of the function key ended the wait; the next key is the
  // menu's.
  EXPECT_EQ(fake.keys.pending(), 1u);
  EXPECT_TRUE(fake.screen().cursor_visible());
}

TEST_F(FilelistTest, ALongDirectoryKeepsItsEndAndStaysAboveTheNames) {
  fs::path deep = directory.path();
  for (int i = 0; i < 12; ++i) deep /= "games-directory-" + std::to_string(i);
  fs::create_directories(deep);
  fs::current_path(deep);
  std::string path = deep.string();
  ASSERT_GT(path.size(), 200u);
  std::ofstream(deep / "A.TIL").put('x');

  const Screen& s = run_filelist();
  // 79 characters, as much as DOS could tell: the start gives way to "...".
  std::string shown = "your ..." + path.substr(path.size() - 76) + " directory.";
  ASSERT_EQ(shown.size(), 95u);
  EXPECT_EQ(s.text_at(16, 2, 65), shown.substr(0, 65));
  EXPECT_EQ(text_from(s, 1, 3), shown.substr(65));
  EXPECT_EQ(s.text_at(5, 4, 5), "A.TIL");
  EXPECT_EQ(s.text_at(1, 4, 4), blanks(4));
}

TEST_F(FilelistTest, ControlBytesInTheDirectoryCannotMoveTheHeader) {
  fs::path odd = directory.path() / "line\nfeed\bback";
  fs::create_directory(odd);
  fs::current_path(odd);
  const Screen& s = run_filelist();
  EXPECT_EQ(text_from(s, 16, 2), "your " + directory.path().string() + "/line?feed?back directory.");
  EXPECT_EQ(text_from(s, 1, 3), "");
}

TEST_F(FilelistTest, ADirectoryThatCannotBeToldShowsAsDot) {
  fs::path gone = directory.path() / "removed";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);

  const Screen& s = run_filelist();
  EXPECT_EQ(text_from(s, 16, 1), header(0));
  EXPECT_EQ(text_from(s, 1, 2), blanks(15) + "your . directory.");
}

// Names show in upper case, as DOS keeps them, whatever case Linux has.
TEST_F(FilelistTest, ListsOnlyOrdinaryFilesWithDosNamesInUpperCase) {
  for (const char* name : {"GOOD.TIL", "castle2.til", "Mixed.Til"}) directory.write(name, "");
  // Each of these is named like a tile set but is none.
  directory.write(".HIDDEN.TIL", "");
  fs::create_directory(directory.path() / "FOLDER.TIL");
  ASSERT_EQ(mkfifo((directory.path() / "PIPE.TIL").c_str(), 0600), 0);
  fs::create_symlink(directory.path() / "nowhere", directory.path() / "LOST.TIL");
  directory.write("TOOLONGNAME.TIL", "");
  directory.write("TWO WORD.TIL", "");
  directory.write("\x1b[2J.TIL", "");
  directory.write("BEL\a.TIL", "");
  directory.write("CASTLE.TILE", "");
  directory.write("CASTLE.TIL.BAK", "");

  const Screen& s = run_filelist();
  EXPECT_EQ(text_from(s, 16, 1), header(3));
  std::vector<std::string> shown = names_on_screen(s);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"CASTLE2.TIL", "GOOD.TIL", "MIXED.TIL"}));
}

TEST_F(FilelistTest, FindsItsFewTileSetsAmongAHundredThousandOtherFiles) {
  for (int i = 0; i < 100000; ++i) {
    std::ofstream(directory.path() / ("F" + std::to_string(i) + ".DAT"));
    if (i % 40000 == 0) std::ofstream(directory.path() / ("T" + std::to_string(i) + ".TIL"));
  }
  const Screen& s = run_filelist();
  EXPECT_EQ(text_from(s, 16, 1), header(3));
  EXPECT_EQ(names_on_screen(s), tile_names_in_directory_order());
}

TEST_F(FilelistTest, AnUnreadableDirectoryListsNothing) {
  directory.write("CASTLE.TIL", "");
  fs::permissions(directory.path(), fs::perms::owner_exec | fs::perms::others_exec);
  // Root reads every directory; the listing runs as an ordinary user.
  EXPECT_TRUE(testing::as_ordinary_user([&] {
    const Screen& s = run_filelist();
    return text_from(s, 16, 1) == header(0) && names_on_screen(s).empty();
  }));
}

TEST_F(TilesetTest, TheCatalogueKeepsEntryZeroFreeAndCountsAtMostAHundred) {
  for (int i = 0; i < 101; ++i) directory.write("S" + std::to_string(i) + ".TIL", "");
  TileList tilelist{};
  EXPECT_EQ(findtiles(tilelist), 100);
  EXPECT_EQ(std::string(tilelist[0].tilname), "");
  std::vector<std::string> order = tile_names_in_directory_order();
  EXPECT_EQ(std::string(tilelist[1].tilname), order[0]);
  EXPECT_EQ(std::string(tilelist[100].tilname), order[99]);
}

}  // namespace
}  // namespace zk
