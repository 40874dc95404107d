// A stand-in for one of the programs the menu starts: the game, the
// tile-set editor or the statistics generator. It shows the command line it
// was given, as the real program would see it, so that the menu can be
// tried out (and tested) without the real programs. Built once per program;
// ZK_STANDIN_ROLE picks which one it plays (1 game, 2 editor, 3 generator).

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifndef ZK_STANDIN_ROLE
#error "ZK_STANDIN_ROLE must be 1 (game), 2 (editor) or 3 (generator)"
#endif

namespace {

enum class Role { game = 1, editor = 2, generator = 3 };
constexpr Role role = static_cast<Role>(ZK_STANDIN_ROLE);

// ---- Showing text -----------------------------------------------------------

// A text in double quotes, so that leading, trailing and doubled blanks
// show. Control bytes are shown as \xNN rather than sent, so that nothing
// handed to us can move the cursor or change the terminal.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What DOS hands a program as its command line: each argument after one
// blank.
std::string command_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  return tail;
}

// The words of a command line, as a DOS program splits it into options.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", at);
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

void show_command_line(const char* title, const char* arg0,
                       const std::vector<std::string>& arguments) {
  std::printf("%s\n\n", title);
  std::printf("Started as:    %s\n", quoted(arg0).c_str());
  std::printf("Command line:  %s\n", quoted(command_tail(arguments)).c_str());
  std::printf("Arguments:     %zu\n", arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::printf("  argv[%zu] = %s\n", i + 1, quoted(arguments[i]).c_str());
  }
}

// ---- Waiting for a key ------------------------------------------------------

// Reads one key press from the terminal, in raw mode so that any key ends
// the wait without Enter. A key that sends several bytes (a function key,
// a cursor key) is read whole, so that none of it is left over for the
// menu to read as keys of its own.
void wait_for_key() {
  std::fflush(stdout);
  termios saved{};
  char byte;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
    // Not a terminal: one byte of whatever input there is, or its end.
    if (read(STDIN_FILENO, &byte, 1) < 0) byte = 0;
    return;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  if (read(STDIN_FILENO, &byte, 1) == 1) {
    // The rest of a key's bytes follow at once; a tenth of a second
    // without another byte ends the key.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    while (read(STDIN_FILENO, &byte, 1) == 1) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// ---- The three programs -----------------------------------------------------

// The game takes the whole screen, as the real one does.
void run_game(const char* arg0, const std::vector<std::string>& arguments) {
  std::printf("\033[H\033[2J");
  show_command_line("ZANDORIK - stand-in for the game", arg0, arguments);
  std::string tail = command_tail(arguments);
  std::printf("\nOptions as the game reads them:\n");
  for (const std::string& option : words_of(tail)) {
    std::printf("  %s\n", quoted(option).c_str());
  }
  std::printf("\nPress any key to return to the menu\n");
  wait_for_key();
}

// The editor writes two lines below the menu's prompt, leaving the menu in
// sight, so that one can see the menu waits behind it.
void run_editor(const char* arg0, const std::vector<std::string>& arguments) {
  std::printf("\r\nVINDREL (tile-set editor stand-in): started as %s, command line %s\n",
              quoted(arg0).c_str(), quoted(command_tail(arguments)).c_str());
  std::printf("Press any key to return to the menu");
  wait_for_key();
}

// Made-up figures, the same for the same path every time.
unsigned figure_for(std::string_view path, unsigned salt, unsigned range) {
  unsigned hash = 2166136261u ^ salt;
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % range;
}

void run_generator(const char* arg0, const std::vector<std::string>& arguments) {
  show_command_line("KALVIMO - stand-in for the statistics generator", arg0, arguments);
  std::printf("\n");
  if (arguments.empty()) {
    std::printf("No statistics file was named.\n");
    return;
  }
  const std::string& path = arguments.front();
  unsigned games = figure_for(path, 1, 200) + 1;
  unsigned won = figure_for(path, 2, games + 1);
  std::printf("Statistics of %s\n", quoted(path).c_str());
  std::printf("  Games played:   %u\n", games);
  std::printf("  Games won:      %u\n", won);
  std::printf("  Best score:     %u\n", figure_for(path, 3, 90000) + 1000);
  std::printf("  Tiles cleared:  %u\n", figure_for(path, 4, 50000) + games);
}

}  // namespace

int main(int argc, char** argv) {
  const char* arg0 = argc > 0 ? argv[0] : "";
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  switch (role) {
    case Role::game: run_game(arg0, arguments); break;
    case Role::editor: run_editor(arg0, arguments); break;
    case Role::generator: run_generator(arg0, arguments); break;
  }
  std::fflush(stdout);
  return 0;
}
