#include "menu/menu.h"

#include "config/config_file.h"
#include "config/parameters.h"
#include "dos/dos.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "tilesets/catalogue.h"
#include "tilesets/launch.h"
#include "zk_version.h"

namespace zk {

namespace {

constexpr int version_mark_length = 14;

// The frame's glyphs, code page 437.
constexpr char double_horizontal = static_cast<char>(205);
constexpr char double_vertical = static_cast<char>(186);
constexpr char top_left_corner = static_cast<char>(201);
constexpr char bottom_left_corner = static_cast<char>(200);
constexpr char top_right_corner = static_cast<char>(187);
constexpr char bottom_right_corner = static_cast<char>(188);

void put_at(int column, int row, char glyph) {
  gotoxy(column, row);
  cprintf("%c", glyph);
}

// The whole menu screen. The version mark goes first: its last character
// fills the bottom-right cell, the screen scrolls up one row, and the mark
// stands on row 24 with row 25 blank.
void draw_menu_screen() {
  clrscr();
  gotoxy(67, 25);
  cprintf("%s", version_mark().c_str());
  gotoxy(8, 3);
  cprintf("* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *");
  gotoxy(20, 7);
  cprintf("1 - Select Tile Set and Load Zandorik");
  gotoxy(20, 9);
  cprintf("2 - List Tile Sets");
  gotoxy(20, 11);
  cprintf("3 - Load Vindrel");
  gotoxy(20, 13);
  cprintf("4 - Load Kalvimo");
  gotoxy(20, 15);
  cprintf("5 - Change Parameters");
  gotoxy(20, 17);
  cprintf("X - Exit to DOS");
  drawbox(18, 5, 59, 19, light_magenta, yellow);
  gotoxy(20, 21);
  cprintf("-> ");
}

void show_invalid_choice() {
  gotoxy(23, 21);
  textcolor(light_red);
  cprintf("Invalid Choice");
  sleep(2);
  textcolor(yellow);
}

// Runs the operation of one choice; false when the key is not a choice.
bool dispatch(char choice) {
  switch (choice) {
    case '1': zandorik(); return true;
    case '2': filelist(); return true;
    case '3': start_editor(); return true;
    case '4': kalvimo(); return true;
    case '5': parameters(); return true;
    case 'X': return true;
    default: return false;
  }
}

}  // namespace

std::string version_mark() {
  std::string mark = "ZKMENU v " ZKMENU_VERSION;
  mark.resize(version_mark_length, ' ');
  return mark;
}

void drawbox(int top_l_col, int top_l_row, int bot_r_col, int bot_r_row, int incolor,
             int outcolor) {
  textcolor(incolor);
  for (int col = top_l_col + 1; col <= bot_r_col - 1; ++col) put_at(col, top_l_row, double_horizontal);
  for (int col = top_l_col + 1; col <= bot_r_col - 1; ++col) put_at(col, bot_r_row, double_horizontal);
  for (int row = top_l_row + 1; row <= bot_r_row - 1; ++row) put_at(top_l_col, row, double_vertical);
  for (int row = top_l_row + 1; row <= bot_r_row - 1; ++row) put_at(bot_r_col, row, double_vertical);
  put_at(top_l_col, top_l_row, top_left_corner);
  put_at(top_l_col, bot_r_row, bottom_left_corner);
  put_at(bot_r_col, top_l_row, top_right_corner);
  put_at(bot_r_col, bot_r_row, bottom_right_corner);
  textcolor(outcolor);
}

int menu() {
  textbackground(black);
  textcolor(yellow);
  char choice = 0;
  do {
    draw_menu_screen();
    choice = static_cast<char>(getche());
    // No key can ever come once redirected input has run out: leave as
    // for "X" rather than report invalid choices for ever.
    if (input_ended()) choice = 'X';
    if (choice == 0) {
      getche();  // the key's second code, shown and dropped
    }
    if (choice == 'x') choice = 'X';
    if (!dispatch(choice)) show_invalid_choice();
  } while (choice != 'X');
  return 0;
}

int endscreen() {
  clrscr();
  gotoxy(10, 3);
  cprintf("%s", "");
  gotoxy(10, 4);
  cprintf("%s", "");
  gotoxy(30, 6);
  cprintf("Thank you for playing ZANDORIK.");
  gotoxy(30, 7);
  cprintf("Your settings stay in ZKMENU.CFG");
  gotoxy(30, 8);
  cprintf("for the next game.");
  return 0;
}

int main() {
  textcolor(yellow);
  finish_broken_off_save(config_file_name);
  // Only whether the file opens matters here. The stream is closed at once:
  // nothing reads it, and it must not stay open in the programs the menu
  // starts.
  paramfile = fopen(config_file_name, "r");
  bool configured = paramfile.is_open();
  fclose(paramfile);
  if (!configured) parameters();
  menu();
  endscreen();
  return 0;
}

}  // namespace zk
