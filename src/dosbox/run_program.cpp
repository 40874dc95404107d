#include "dosbox/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "dos/dos.h"
#include "dos/start_problem.h"
#include "dosbox/dosbox_process.h"
#include "dosbox/dosbox_settings.h"
#include "dosbox/dosbox_window.h"
#include "dosbox/find_dosbox.h"
#include "dosbox/link_listener.h"
#include "dosbox/live_program.h"
#include "dosbox/kept_drive.h"
#include "dosbox/private_screen.h"
#include "dosbox/report.h"
#include "dosbox/session.h"
#include "dosbox/user_places.h"
#include "process/child_process.h"
#include "process/ending.h"
#include "process/signals.h"
#include "screen/platform.h"

namespace zk::dosbox {

namespace {

// What became of a run: the program's report, or what the user is told.
struct DosRun {
  std::optional<DosReport> report;
  std::optional<std::string> problem;
  // DOSBox was ended before the program ended (Ctrl-], or graphics with
  // no window to show them): spawnl's value for a program broken off.
  bool broken_off = false;
};

// spawnl's value for a program broken off (as by Ctrl-C).
constexpr int broken_off_result = spawn_value(EndingKind::broken_off, 0);

// The live link's listener, with its token; nullptr where none can be had
// (no random bits, no socket): the run goes on without the link.
std::unique_ptr<LinkListener> open_link() {
  std::optional<std::string> token = make_link_token();
  if (!token) return nullptr;
  auto listener = std::make_unique<LinkListener>(*token);
  if (!listener->ready()) return nullptr;
  return listener;
}

std::string cannot_run(std::string_view program, const std::string& where, int error) {
  return "Cannot run " + std::string(program) + " in DOSBox: " + shown_path(where) + ": " + std::strerror(error);
}

// How DOSBox runs the program: in a window of its own or without one, and
// with the live link or not.
struct RunWay {
  bool windowless = false;
  LinkListener* link = nullptr;
  LinkFile* link_file = nullptr;
  ProgramScreen start_screen;
  // Without a window: the private X server, where there is one.
  const PrivateScreen* private_screen = nullptr;
  std::string program;
};

// DOSBox gets no input from the terminal and writes nothing to it: the
// menu keeps the terminal's modes and its screen, which shows the
// program's through the live link, and DOSBox's banner and messages go to
// the log. It stands in the run's directory, so that whatever it leaves in
// its working directory goes with the run. Without a window, SDL draws
// nothing and plays nothing. nullopt, with errno, when it could not be
// started.
std::optional<LiveEnd> run_dosbox(const std::string& dosbox, const DosboxSession& session,
                                  const DosboxSettings& settings, const RunWay& way) {
  int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return std::nullopt;
  int log = ::open(session.log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildSetup setup;
  setup.standard_input = nothing;
  setup.standard_output = log >= 0 ? log : nothing;
  setup.standard_error = setup.standard_output;
  setup.working_directory = session.root();
  if (way.private_screen != nullptr) {
    setup.environment = private_screen_environment(*way.private_screen);
  } else if (way.windowless) {
    setup.environment = windowless_environment();
  }
  std::vector<std::string> argv{dosbox};
  std::vector<std::string> arguments = session.dosbox_arguments(settings);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::unique_ptr<DosboxProcess> process = DosboxProcess::start(argv, setup);
  int error = errno;
  std::optional<LiveEnd> end;
  LiveScreen screen{way.windowless, way.private_screen != nullptr ? way.private_screen->picture.get() : nullptr,
                    way.program};
  if (process) end = run_live(*process, way.link, way.link_file, way.start_screen, screen);
  if (log >= 0) ::close(log);
  ::close(nothing);
  errno = error;
  return end;
}

// The run, with everything it made for itself gone when this returns but
// drive C: and the log of its DOSBox.
DosRun run_in_dosbox(const std::string& dosbox, std::string_view program, std::string_view tail) {
  std::optional<std::string> game_directory = zk::getcwd();
  if (!game_directory) return {std::nullopt, cannot_run(program, ".", errno)};
  std::variant<std::string, PlaceProblem> drive_c = kept_drive(*game_directory);
  if (const PlaceProblem* problem = std::get_if<PlaceProblem>(&drive_c)) {
    return {std::nullopt, cannot_run(program, problem->path, problem->error)};
  }
  std::variant<std::string, PlaceProblem> drive_d = kept_drive_d(*game_directory);
  if (const PlaceProblem* problem = std::get_if<PlaceProblem>(&drive_d)) {
    return {std::nullopt, cannot_run(program, problem->path, problem->error)};
  }
  const std::string& kept_d = std::get<std::string>(drive_d);
  RunWay way;
  way.windowless = !dosbox_gets_window();
  std::unique_ptr<LinkListener> link = open_link();
  // Without a window and without the link the program would have no
  // screen and no keyboard at all.
  if (way.windowless && !link) return {std::nullopt, std::string(program) + " needs a graphical display for DOSBox"};
  way.link = link.get();
  way.start_screen = program_screen_of(platform().screen);
  std::optional<RequestLink> request_link;
  if (link) request_link = RequestLink{link->token(), link->port(), way.start_screen};
  PlaceProblem problem;
  std::unique_ptr<DosboxSession> session =
      open_session(temporary_bases(), std::get<std::string>(drive_c), dos_program_path(program), tail, problem,
                   request_link ? &*request_link : nullptr);
  if (!session) return {std::nullopt, cannot_run(program, problem.path, problem.error)};
  if (std::optional<PlaceProblem> not_in = session->bring_in_drive_d(kept_d)) {
    return {std::nullopt, cannot_run(program, not_in->path, not_in->error)};
  }
  // The link's faster channel; without it the serial line carries it all.
  std::unique_ptr<LinkFile> link_file;
  if (link) link_file = LinkFile::create(session->root() + "/d/" + link_file_name, link->token());
  way.link_file = link_file.get();
  way.program = std::string(program);
  PrivateScreen private_screen;
  if (way.windowless) private_screen = open_private_screen(*session);
  if (private_screen.ready()) way.private_screen = &private_screen;
  present_screen();
  std::optional<LiveEnd> end = run_dosbox(dosbox, *session, settings_for(*game_directory), way);
  int error = errno;
  // As after any program: whatever DOSBox, or a wrapper of it, did to the
  // terminal is undone, and what was typed into it meanwhile dropped.
  if (Display* display = platform().display) display->take_back();
  if (!end) return {std::nullopt, cannot_run(program, dosbox, error)};
  std::optional<std::string> log = keep_log(session->log_path());
  DosRun run{session->report(0), std::nullopt};
  // What the program wrote on D: stays, as on C:.
  std::optional<PlaceProblem> not_kept = session->keep_drive_d(kept_d);
  switch (*end) {
    case LiveEnd::by_itself:
      // Ended for a signal meanwhile, it ends the menu too: nothing to say.
      if (!run.report && ending_signal() == 0) {
        run.problem = "DOSBox ended before " + std::string(program) + " did";
        if (log) *run.problem += ": see " + shown_path(*log);
      }
      break;
    case LiveEnd::needs_window:
      run.problem = needs_window_message(program);
      run.broken_off = true;
      break;
    case LiveEnd::by_user:
      run.broken_off = true;
      break;
    case LiveEnd::by_signal:
      // It ends the menu too: nothing to say.
      break;
  }
  if (not_kept && !run.problem && ending_signal() == 0) {
    run.problem = "What " + std::string(program) + " wrote on D: could not be kept: " + shown_path(not_kept->path) +
                  ": " + std::strerror(not_kept->error);
  }
  return run;
}

}  // namespace

// DOSBox never writes to the terminal, so whatever happens here the
// terminal's cursor is the model's: nothing needs asking of it afterwards.
DosRunEnd run_dos_program(std::string_view program, std::string_view tail) {
  constexpr bool screen_restored = true;
  std::optional<std::string> dosbox = find_dosbox();
  if (!dosbox) {
    show_start_problem(std::string(program) + " is a DOS program: install DOSBox to start it");
    return {-1, screen_restored};
  }
  DosRun run = run_in_dosbox(*dosbox, program, tail);
  end_if_signalled();
  if (run.problem) show_start_problem(*run.problem);
  if (run.report && run.report->screen) show_program_screen(platform().screen, *run.report->screen);
  return {run.broken_off ? broken_off_result : spawn_result(run.report), screen_restored};
}

}  // namespace zk::dosbox
