#include "tilesets/catalogue.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "tilesets/key_wait.h"

namespace zk {

namespace {

constexpr const char* tile_pattern = "*.til";
constexpr int names_per_column = 20;
constexpr int first_column = 5;
constexpr int column_step = 15;
constexpr int first_row = 4;
// Shown in place of the directory when the system cannot tell it.
constexpr const char* unknown_directory = ".";
// The room DOS gives the directory text: it then ends on row 3 at the
// latest, above the first name.
constexpr std::size_t curdir_room = 80;
constexpr const char* cut_mark = "...";

// The length of a zero-ended text in a field of `room` characters, which
// may lack its end mark.
std::size_t length_within(const char* text, std::size_t room) {
  return static_cast<std::size_t>(std::find(text, text + room, '\0') - text);
}

// Copies a found name into its entry, never past the entry's end mark.
void store_name(TileEntry& entry, const char* name) {
  std::size_t length = length_within(name, sizeof entry.tilname - 1);
  std::memcpy(entry.tilname, name, length);
  entry.tilname[length] = '\0';
}

// Blanks the found name in the search record, end mark in its place, as
// the scan has always left it for the next search.
void blank_name(ffblk& block) {
  std::size_t length = length_within(block.ff_name, sizeof block.ff_name);
  std::memset(block.ff_name, ' ', length);
}

// The directory as row 2 shows it, its characters in the console's own
// (a control character, which the console would act on, shows as "?", so
// no name can move the header about). A Linux path can be far longer than
// the room DOS had; its end, which names the game's own directory, is what
// the user needs, so a long one loses its beginning.
std::string directory_text() {
  std::string curdir = locale_name_to_cp437(getcwd().value_or(""));
  if (curdir.empty()) curdir = std::string(unknown_directory);
  std::size_t room = curdir_room - 1;
  if (curdir.size() > room) {
    std::string mark = cut_mark;
    curdir = mark + curdir.substr(curdir.size() - (room - mark.size()));
  }
  return curdir;
}

}  // namespace

int findtiles(TileList& tilelist) {
  ffblk block{};
  int num = 1;
  int done = findfirst(tile_pattern, &block, 0);
  // The search after the hundredth name is made, but what it finds is not
  // taken.
  while (done == 0 && num <= max_tiles) {
    store_name(tilelist[static_cast<std::size_t>(num)], block.ff_name);
    ++num;
    blank_name(block);
    done = findnext(&block);
  }
  return num - 1;
}

void showtiles(const TileList& tilelist, int num) {
  num = std::clamp(num, 0, max_tiles);
  if (num == 0) {
    gotoxy(first_column, first_row);
    return;
  }
  int columns = (num - 1) / names_per_column + 1;
  for (int column = 0; column < columns; ++column) {
    int x = first_column + column_step * column;
    int first = column * names_per_column + 1;
    int last = std::min(first + names_per_column - 1, num);
    gotoxy(x, first_row);
    int row = first_row + 1;
    for (int count = first; count <= last; ++count) {
      cprintf("%.12s", tilelist[static_cast<std::size_t>(count)].tilname);
      gotoxy(x, row);
      ++row;
    }
  }
}

int filelist() {
  TileList tilelist{};
  int num = findtiles(tilelist);
  clrscr();
  std::string curdir = directory_text();
  gotoxy(16, 1);
  cprintf("These are the %d *.TIL files that you have in", num);
  gotoxy(16, 2);
  cprintf("your %s directory.", curdir.c_str());
  _setcursortype(no_cursor);
  showtiles(tilelist, num);
  wait_for_key();
  _setcursortype(normal_cursor);
  return 0;
}

}  // namespace zk
