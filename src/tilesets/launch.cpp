#include "tilesets/launch.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "dos/dos.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "tilesets/catalogue.h"
#include "tilesets/key_wait.h"

namespace zk {

namespace {

constexpr const char* game_program = "zandorik.exe";
constexpr const char* editor_program = "vindrel.exe";
constexpr const char* statistics_program = "kalvimo.exe";

// How much of the typed line names the tile set.
constexpr std::size_t tile_name_room = 12;
// The stored options are read up to this many characters: the command line
// DOS passes on is the argument after a blank, so with that blank, the one
// before "-u", and "-u" with twelve characters of name, it then fits the
// 126 characters DOS has room for; and the longest file the questionnaire
// writes (75 characters) reaches the game whole.
constexpr std::size_t option_text_room = dos_line_limit - 1 - 1 - 2 - tile_name_room;
static_assert(option_text_room == 110);
// How much of the typed statistics answer is looked at.
constexpr std::size_t statistics_answer_room = 49;

constexpr unsigned missing_config_pause = 5;

// Text as a C string would hold it: up to its first zero byte, which no
// command-line argument can carry.
std::string_view up_to_zero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The first `room` characters of a typed line; nothing when input ended
// before a line came.
std::string typed_line(std::size_t room) {
  std::optional<std::string> line = gets();
  if (!line) return {};
  return std::string(up_to_zero(*line).substr(0, room));
}

// Written over the menu, which stays on the screen: the user sees which
// choice creates the missing file.
void show_missing_config() {
  gotoxy(19, 21);
  textcolor(light_red);
  cprintf("ERROR: Cannot Find ZKMENU.CFG File");
  gotoxy(9, 22);
  cprintf("Select ");
  textcolor(yellow);
  cprintf("5 - Change Parameters");
  textcolor(light_red);
  cprintf(" to Create ZKMENU.CFG File");
  textcolor(yellow);
  sleep(missing_config_pause);
}

// The selection screen: the tile sets, and the question with its prompt.
void show_selection() {
  TileList tilelist{};
  int num = findtiles(tilelist);
  clrscr();
  showtiles(tilelist, num);
  gotoxy(30, 1);
  cprintf("Select a tile set");
  gotoxy(30, 2);
  cprintf("-> ");
}

// The game's command line: the stored options, a blank, and the tile-set
// option.
std::string game_arguments(std::string_view paramline, std::string_view file) {
  std::string statfile(up_to_zero(paramline));
  statfile += ' ';
  statfile += file;
  return statfile;
}

}  // namespace

int zandorik() {
  paramfile = fopen(config_file_name, "r");
  if (!paramfile) {
    show_missing_config();
    return 0;
  }
  show_selection();
  std::string file = "-u" + typed_line(tile_name_room);
  std::string paramline = fread(paramfile, option_text_room);
  std::string statfile = game_arguments(paramline, file);
  spawnl(P_WAIT, game_program, {game_program, statfile});
  fclose(paramfile);
  return 0;
}

int start_editor() {
  spawnl(P_WAIT, editor_program, {editor_program});
  return 0;
}

int kalvimo() {
  clrscr();
  cprintf("What is the drive:path\\filename of your statistics file?\r\n");
  cprintf("(i.e. C:\\ZANDORIK\\ZANSTATS)\r\n");
  cprintf("-> ");
  std::string statchar = typed_line(statistics_answer_room);
  std::string pathname;
  sscanf(statchar, "%s", pathname);
  clrscr();
  // An empty path ends the list: the generator then gets no argument.
  // The generator's report is still on the terminal, and the console's
  // cursor goes on from where the generator left it: the prompt goes after
  // the report, which stays readable until the key.
  if (spawnl(P_WAIT, statistics_program, {statistics_program, pathname}) != -1) {
    follow_program_cursor();
  }
  cprintf("Press any key to continue...");
  wait_for_key();
  return 0;
}

}  // namespace zk
