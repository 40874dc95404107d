#include "dosbox/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "dos/child_process.h"
#include "screen/console.h"
#include "dos/dos.h"
#include "dos/dos_detail.h"
#include "dosbox/report.h"
#include "dosbox/session.h"
#include "screen/platform.h"

namespace zk::dos_detail {

namespace {

constexpr unsigned problem_pause = 3;
constexpr int problem_row = 25;
// Short of column 80: a glyph there would scroll the screen.
constexpr std::size_t problem_room = screen_columns - 1;

// As execvp looks a name up: each PATH entry in turn, an empty one being
// the current directory.
std::optional<std::string> along_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    std::size_t end = entries.find(':');
    std::string_view entry = entries.substr(0, end);
    std::string candidate = (entry.empty() ? std::string(".") : std::string(entry)) + "/" +
                            std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(end + 1);
  }
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// DOSBox gets no input from the terminal and writes nothing to it: the
// menu's screen and the terminal's modes stay as they are, and its banner
// and messages go to the log.
void run_dosbox(const std::string& dosbox, const DosboxSession& session,
                const DosboxSettings& settings) {
  int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return;
  int log = ::open(session.log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildSetup setup;
  setup.standard_input = nothing;
  setup.standard_output = log >= 0 ? log : nothing;
  setup.standard_error = setup.standard_output;
  std::vector<std::string> argv{dosbox};
  std::vector<std::string> arguments = session.dosbox_arguments(settings);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  run_child(dosbox, argv, setup);
  if (log >= 0) ::close(log);
  ::close(nothing);
}

// The run in its temporary directory, which is gone when this returns.
std::optional<DosReport> run_in_session(const std::string& dosbox, std::string_view program,
                                        std::string_view tail) {
  std::optional<std::string> game_directory = zk::getcwd();
  if (!game_directory) return std::nullopt;
  DosboxSession session(temporary_base(), *game_directory);
  if (!session.add_request(dos_program_path(program), tail)) return std::nullopt;
  present_screen();
  run_dosbox(dosbox, session, settings_for(*game_directory));
  return session.report(0);
}

}  // namespace

ProgramFormat program_format(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return ProgramFormat::unloadable;
  unsigned char start[4] = {};
  ssize_t count = ::read(descriptor, start, sizeof start);
  ::close(descriptor);
  if (count >= 2 && ((start[0] == 'M' && start[1] == 'Z') || (start[0] == 'Z' && start[1] == 'M'))) {
    return ProgramFormat::dos;
  }
  if (count >= 2 && start[0] == '#' && start[1] == '!') return ProgramFormat::native;
  if (count == 4 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F') {
    return ProgramFormat::native;
  }
  return ProgramFormat::unloadable;
}

std::string dos_command_tail(std::initializer_list<std::string_view> args) {
  std::string tail;
  const std::string_view* next = args.begin();
  if (next != args.end()) ++next;
  for (; next != args.end() && !next->empty(); ++next) {
    if (tail.size() + 1 + next->size() > dos_tail_limit) break;
    tail += ' ';
    tail += *next;
  }
  return tail;
}

DosboxSettings settings_for(const std::string& game_directory) {
  DosboxSettings settings;
  const char* home = std::getenv("HOME");
  struct stat status {};
  settings.user_settings = home != nullptr && *home != '\0' &&
                           ::stat((std::string(home) + "/.dosbox").c_str(), &status) == 0 &&
                           S_ISDIR(status.st_mode);
  std::string game_settings = game_directory + "/" + resolve_dos_name("dosbox.conf");
  if (::stat(game_settings.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    settings.game_settings = game_settings;
  }
  return settings;
}

std::optional<std::string> find_dosbox() {
  const char* chosen = std::getenv("ZKMENU_DOSBOX");
  std::string name = chosen != nullptr && *chosen != '\0' ? chosen : "dosbox";
  if (name.find('/') == std::string::npos) return along_path(name);
  if (is_executable_file(name)) return name;
  return std::nullopt;
}

bool has_graphical_display() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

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

int run_dos_program(std::string_view program, std::string_view tail) {
  // DOSBox never writes to the terminal, so whatever happens here the
  // terminal's cursor is the model's: nothing needs asking of it afterwards.
  note_program_screen_restored(true);
  std::optional<std::string> dosbox = find_dosbox();
  if (!dosbox) {
    show_start_problem(std::string(program) + " is a DOS program: install DOSBox to start it");
    return -1;
  }
  if (!has_graphical_display()) {
    show_start_problem(std::string(program) + " needs a graphical display for DOSBox");
    return -1;
  }
  std::optional<DosReport> report = run_in_session(*dosbox, program, tail);
  end_if_signalled();
  if (report && report->screen) show_program_screen(platform().screen, *report->screen);
  return spawn_result(report);
}

}  // namespace zk::dos_detail
