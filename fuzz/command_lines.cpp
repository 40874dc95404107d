// The command lines of the started programs, with the program run as a
// user would run it but nothing started (the start seam catches each
// start): no command line is over 126 characters or holds a zero byte, and
// each is built as the menu builds it: the game gets the stored option text
// as zkmenu.cfg holds it at that moment, a blank and "-u" with at most
// twelve characters of name; the statistics generator one word of at most
// 49 characters or nothing; the editor nothing. Arguments are in the
// locale's character set.
//
// Input: a flags byte (bit 0: the whole program from its start, else the
// game start and the statistics question once each with the typed names
// checked exactly; bit 1: a UTF-8 locale; bit 2: zkmenu.cfg is there), the
// length of the file (0 to 255), its bytes, then the keys typed.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "dos/spawn_seam.h"
#include "fuzz_support.h"
#include "line_model.h"
#include "menu/menu.h"
#include "screen/cp437.h"
#include "tilesets/launch.h"

namespace {

namespace fs = std::filesystem;
using namespace zk::fuzz;

constexpr std::size_t command_line_limit = 126;
constexpr std::size_t stored_text_room = 110;
constexpr std::size_t name_room = 12;
constexpr std::size_t path_room = 49;

const char* const programs[] = {"zandorik.exe", "vindrel.exe", "kalvimo.exe"};

// What one run expects of the starts it makes.
struct Expected {
  bool utf8 = false;
  std::optional<std::string> tile_name;  // checked exactly when known
  std::optional<std::string> path;       // "" for no argument
  int starts = 0;
};
Expected expected;

std::optional<std::string> file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stored option text as the game start reads it: text mode (carriage
// returns dropped, Ctrl-Z ends it), its first 110 characters, up to a zero
// byte.
std::string stored_text(const std::string& file) {
  std::string text;
  for (char c : file) {
    if (c == '\x1a' || text.size() == stored_text_room) break;
    if (c != '\r') text += c;
  }
  return text.substr(0, text.find('\0'));
}

// An argument back in code page 437, to compare with what the menu kept.
std::string menu_text(const std::string& argument) {
  if (!expected.utf8) return argument;
  zk::LocaleTextReader reader(true);
  std::string text;
  for (char c : argument) text += reader.feed(static_cast<std::uint8_t>(c));
  text += reader.finish();
  return text;
}

std::size_t characters(const std::string& text) {
  return expected.utf8 ? utf8_characters(text) : text.size();
}

void check_game(const std::vector<std::string>& argv) {
  check(argv.size() == 2, "the game gets one argument");
  std::optional<std::string> file = file_bytes(zk::config_file_name);
  check(file.has_value(), "the game starts only with a zkmenu.cfg");
  std::string prefix = stored_text(*file) + " -u";
  std::string argument = menu_text(argv[1]);
  check(argument.compare(0, prefix.size(), prefix) == 0,
        "the game's argument is the stored text, a blank and -u");
  std::string name = argument.substr(prefix.size());
  check(name.size() <= name_room, "at most twelve characters of name");
  if (expected.tile_name) check(name == *expected.tile_name, "the name as typed");
}

void check_generator(const std::vector<std::string>& argv) {
  check(argv.size() <= 2, "the generator gets one argument or none");
  if (argv.size() == 2) {
    std::string path = menu_text(argv[1]);
    check(!path.empty() && path.size() <= path_room, "a path of 1 to 49 characters");
    check(path.find_first_of(" \t") == std::string::npos, "the path is one word");
  }
  if (expected.path) check((argv.size() == 2 ? menu_text(argv[1]) : "") == *expected.path,
                           "the first word of the answer");
}

int catch_start(const std::string& path, const std::vector<std::string>& argv) {
  ++expected.starts;
  check(!argv.empty(), "argument 0 is there");
  std::string command_line;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    check(argv[i].find('\0') == std::string::npos, "no zero byte in an argument");
    command_line += " " + argv[i];
  }
  check(characters(command_line) <= command_line_limit, "at most 126 characters");
  std::string program = fs::path(path).filename().string();
  check(argv[0] == program, "argument 0 is the program's name");
  if (program == "zandorik.exe") check_game(argv);
  if (program == "kalvimo.exe") check_generator(argv);
  if (program == "vindrel.exe") check(argv.size() == 1, "the editor gets nothing");
  return 0;
}

fs::path game_directory;

void remove_game_directory() {
  std::error_code ignored;
  fs::remove_all(game_directory, ignored);
}

// A fresh directory on a memory file system (the questionnaire's fsync is
// then free), holding the three programs. The program runs in it, so the
// fuzzer must be given its corpus and artifact paths whole (fuzz/run does).
void make_game_directory() {
  std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = base + "/zkfuzz-XXXXXX";
  check(::mkdtemp(pattern.data()) != nullptr, "a directory to run in");
  game_directory = pattern;
  std::atexit(remove_game_directory);
  fs::current_path(game_directory);
  for (const char* program : programs) {
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program, 0755);
  }
}

// Everything but the programs goes, so that each run starts alike.
void clear_game_directory() {
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    bool program = false;
    for (const char* p : programs) program = program || name == p;
    if (!program) fs::remove_all(entry.path());
  }
}

std::string first_word(const std::string& line) {
  std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_first_of(" \t", begin) - begin);
}

// The game start and the statistics question, each once, with the typed
// lines the rules give.
void start_game_and_generator(const std::string& keys, bool config_present) {
  std::size_t used = 0;
  bool input_ended = false;
  if (config_present) {
    ModelLine name = model_typed_line(keys);
    used = name.used;
    if (name.end == LineEnd::ctrl_c) return;
    expected.tile_name = name.line.substr(0, name_room);
    input_ended = name.end != LineEnd::enter;
    zk::zandorik();
    check(expected.starts == 1, "the game was started");
  }
  ModelLine path = model_typed_line(std::string_view(keys).substr(used));
  if (path.end == LineEnd::ctrl_c && !input_ended) return;
  expected.path = input_ended ? "" : first_word(path.line.substr(0, path_room));
  int before = expected.starts;
  zk::kalvimo();
  check(expected.starts == before + 1, "the generator was started");
}

BytesKeys keys;
NoWait no_wait;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_game_directory();
  zk::set_program_runner(catch_start);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint8_t flags = data[0];
  bool whole_program = (flags & 1) != 0;
  bool config_present = (flags & 4) != 0;
  std::size_t config_size = std::min<std::size_t>(data[1], size - 2);
  std::string config(reinterpret_cast<const char*>(data) + 2, config_size);
  std::string typed(reinterpret_cast<const char*>(data) + 2 + config_size, size - 2 - config_size);

  expected = Expected{};
  expected.utf8 = (flags & 2) != 0;
  use_locale(expected.utf8);
  clear_game_directory();
  if (config_present) std::ofstream(zk::config_file_name, std::ios::binary) << config;
  zk::fclose(zk::paramfile);
  keys.load(typed, true);
  install_platform(keys, no_wait);
  try {
    if (whole_program) {
      zk::main();
    } else {
      start_game_and_generator(typed, config_present);
    }
  } catch (const ProgramEnded&) {
    // Ctrl-C at a question, or the questionnaire's stop: the program ended.
  }
  return 0;
}
