#include "dos/start_problem.h"

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/platform.h"

namespace zk {

namespace {

constexpr unsigned problem_pause = 3;
constexpr int problem_row = 25;
// Short of column 80: a glyph there would scroll the screen.
constexpr std::size_t problem_room = screen_columns - 1;

}  // namespace

void show_start_problem(std::string_view text) {
  Screen& screen = platform().screen;
  const Screen before = screen;
  gotoxy(1, problem_row);
  textcolor(light_red);
  std::string_view shown = text.substr(0, problem_room);
  cprintf("%.*s", static_cast<int>(shown.size()), shown.data());
  sleep(problem_pause);
  screen = before;
}

}  // namespace zk
