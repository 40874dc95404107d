#pragma once
// The master menu: program entry, the menu loop, the closing notice and the
// frame around the choices.

#include <string>

namespace zk {

// The program: makes sure a configuration exists, runs the menu, shows the
// closing notice. Returns 0, the exit status.
int main();
int menu();
int endscreen();
void drawbox(int top_l_col, int top_l_row, int bot_r_col, int bot_r_row, int incolor,
             int outcolor);

// The 14 characters written at the bottom right of the menu.
std::string version_mark();

}  // namespace zk
