#pragma once
// The PC's text console: the calls every screen of the program is written
// with. Positions are 1-based, column first; colours are DOS numbers.

#include <cstdint>

namespace zk {

inline constexpr int no_cursor = 0;
inline constexpr int normal_cursor = 2;

void clrscr();
void textcolor(int colour);
void textbackground(int colour);
void gotoxy(int column, int row);
// printf formatting, written at the cursor by the console's byte rules.
void cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for a key and returns its code without showing it. When input has
// ended for good it returns 26 at once (see input_ended).
int getch();
// As getch, then shows the byte at the cursor.
int getche();
void _setcursortype(int shape);

// True once a key read has found that no key can ever come.
bool input_ended();

}  // namespace zk
