// Starting DOS programs through a real DOSBox, headless: our DOS test
// programs report what they received. A DOSBox run costs about 0.7 s, so
// the command tails are batched into one run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "dos/dos.h"
#include "dosbox/dosbox_process.h"
#include "dosbox/dosbox_settings.h"
#include "dosbox/find_dosbox.h"
#include "dosbox/kept_drive.h"
#include "dosbox/report.h"
#include "dosbox/run_program.h"
#include "dosbox/session.h"
#include "headless_dosbox.h"
#include "support/fake_platform.h"

namespace zk::dosbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dos_test::dos_test_program;
using dos_test::DosboxTimeLimit;
using dos_test::HeadlessDosbox;

constexpr auto run_limit = 20s;

// DOSBox on the session with nothing in or out, within the time limit.
// False when there is no DOSBox to run.
bool run_quietly(const HeadlessDosbox& dosbox, const DosboxSession& session, const DosboxSettings& settings) {
  std::optional<std::string> program = find_dosbox();
  if (!program) return false;
  std::vector<std::string> argv{*program};
  std::vector<std::string> arguments = session.dosbox_arguments(settings);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  DosboxTimeLimit limit(dosbox, run_limit);
  ChildSetup setup;
  setup.standard_input = setup.standard_output = setup.standard_error = nothing;
  std::unique_ptr<DosboxProcess> process = DosboxProcess::start(argv, setup);
  EXPECT_TRUE(process) << std::strerror(errno);
  if (process) process->wait();
  ::close(nothing);
  EXPECT_FALSE(limit.expired());
  return true;
}

using dos_test::TailRecord;

std::vector<TailRecord> tail_records(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  return dos_test::tail_records(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::string fcb(char drive, const std::string& name_and_extension) {
  return std::string(1, drive) + name_and_extension;
}

class DosboxRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dos_test::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
    dosbox.set_environment(environment);
  }

  void install(const std::string& program, const std::string& as) const {
    fs::copy_file(dos_test_program(program), game.path() / as);
    fs::permissions(game.path() / as, fs::perms::owner_read | fs::perms::owner_write);
  }

  // The game directory's kept drive C:.
  std::string drive_c() const { return std::get<std::string>(kept_drive(game.path().string())); }

  HeadlessDosbox dosbox;
  dos_test::ScopedEnvironment environment;
  testing::TemporaryDirectory game;  // the current directory
};

struct BatchedTail {
  const char* program;  // in the game directory
  std::string tail;
};

TEST_F(DosboxRun, TailsArriveByteForByteAndTheEndingComesBack) {
  install("TAIL.EXE", "ZANDORIK.EXE");
  install("TAIL.COM", "TAIL.COM");
  install("PAINT.EXE", "KALVIMO.EXE");
  std::string cp437;
  for (int byte = 0x80; byte <= 0xFF && cp437.size() < 125; ++byte) cp437 += static_cast<char>(byte);
  const std::vector<BatchedTail> batch = {
      {"ZANDORIK.EXE", " a|b <in >out >>log %PATH% %1 \"quoted ; $HOME & rest "},
      {"TAIL.COM", ""},
      {"ZANDORIK.EXE", " " + std::string(74, 'L')},
      {"TAIL.COM", " " + cp437},
      {"ZANDORIK.EXE", " FOREST.TIL c:stats.dat"},
      {"MISSING.EXE", " never"},
      {"KALVIMO.EXE", " C:\\ZANDORIK\\ZANSTATS"},
  };
  ASSERT_EQ(batch[2].tail.size(), 75u);
  ASSERT_EQ(batch[3].tail.size(), 126u);

  std::optional<DosReport> reports[7];
  auto started = std::chrono::steady_clock::now();
  {
    DosboxSession session(temporary_bases().front(), drive_c());
    ASSERT_TRUE(session.ready());
    for (const BatchedTail& request : batch) {
      ASSERT_TRUE(session.add_request(dos_program_path(request.program), request.tail));
    }
    ASSERT_TRUE(run_quietly(dosbox, session, {}));
    for (std::size_t i = 0; i < batch.size(); ++i) reports[i] = session.report(i);
  }
  std::cout << "[ DOSBOX   ] one run of " << batch.size() << " programs: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started).count()
            << " ms\n";

  std::vector<TailRecord> records = tail_records(game.path() / "TAILS.LOG");
  ASSERT_EQ(records.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i].tail, batch[i].tail) << "request " << i;
    int code_base = batch[i].program == std::string("TAIL.COM") ? 0 : 100;
    EXPECT_EQ(spawn_result(reports[i]), static_cast<int>(batch[i].tail.size()) + code_base)
        << "request " << i;
  }
  // The FCBs as COMMAND.COM fills them: the first two names of the tail.
  EXPECT_EQ(records[4].first_fcb, fcb(0, "FOREST  TIL"));
  EXPECT_EQ(records[4].second_fcb, fcb(3, "STATS   DAT"));

  ASSERT_TRUE(reports[5]);
  EXPECT_EQ(reports[5]->outcome, DosOutcome::not_started);
  EXPECT_EQ(reports[5]->dos_error, 2);  // file not found
  EXPECT_EQ(spawn_result(reports[5]), -1);

  // The screen PAINT.EXE left, read from the PC's video memory.
  ASSERT_TRUE(reports[6] && reports[6]->screen);
  EXPECT_EQ(spawn_result(reports[6]), 9);
  Screen model;
  show_program_screen(model, *reports[6]->screen);
  EXPECT_EQ(model.text_at(5, 3, 21), " C:\\ZANDORIK\\ZANSTATS");
  EXPECT_EQ(model.cell(6, 3).foreground, light_cyan);
  EXPECT_EQ(model.cell(6, 3).background, blue);
  EXPECT_EQ(model.text_at(1, 25, 6), "TOTAL ");
  EXPECT_EQ(model.cell(1, 25).foreground, yellow);
  EXPECT_EQ(model.cell(1, 25).background, red);
  EXPECT_EQ(model.text_at(80, 25, 1), "#");
  EXPECT_EQ(model.cell(40, 12).background, blue);
  EXPECT_EQ(model.cursor_column(), 41);
  EXPECT_EQ(model.cursor_row(), 13);

  EXPECT_TRUE(dosbox.leftover_directories().empty());
}

// DOSBox's video hardware shows in the mode a program finds: 7 on a
// Hercules card, 3 on a colour one.
std::optional<DosReport> run_with_settings(const HeadlessDosbox& dosbox, const std::string& drive_c,
                                           const DosboxSettings& settings) {
  DosboxSession session(temporary_bases().front(), drive_c);
  EXPECT_TRUE(session.add_request(dos_program_path("TAIL.COM"), ""));
  if (!run_quietly(dosbox, session, settings)) return std::nullopt;
  return session.report(0);
}

// The user's own settings file, an older one too where it is the only one,
// then the game directory's; nothing is written into ~/.dosbox.
TEST_F(DosboxRun, UserSettingsApplyThenTheGameDirectorysOnes) {
  install("TAIL.COM", "TAIL.COM");
  fs::path user_settings = dosbox.home() / ".dosbox";
  fs::create_directories(user_settings);
  std::ofstream(user_settings / "dosbox-0.74.conf") << "[dosbox]\nmachine=hercules\n[autoexec]\nMKDIR USERCONF\n";
  game.write("DOSBOX.CONF", "[dosbox]\nmachine=cga\n");
  DosboxSettings settings = settings_for(game.path().string());
  ASSERT_EQ(settings.user_settings, (user_settings / "dosbox-0.74.conf").string());
  std::optional<DosReport> users = run_with_settings(dosbox, drive_c(), {settings.user_settings, std::nullopt});
  std::optional<DosReport> both = run_with_settings(dosbox, drive_c(), settings);
  ASSERT_TRUE(users && users->screen && both && both->screen);
  EXPECT_EQ(users->screen->video_mode, 7);
  EXPECT_EQ(both->screen->video_mode, 3);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(user_settings)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"dosbox-0.74.conf"});
  EXPECT_FALSE(fs::exists(game.path() / "USERCONF")) << "the user's autoexec ran";
  EXPECT_FALSE(fs::exists(fs::path(drive_c()) / "USERCONF")) << "the user's autoexec ran";
}

// The whole way from spawnl: a file copied from a PC, without execute bit;
// the game directory's own dosbox.conf read, but no autoexec of it run; an
// empty ~/.dosbox left empty; nothing left behind but the log.
TEST_F(DosboxRun, SpawnlStartsADosProgramAndGivesItsExitCode) {
  testing::FakePlatform fake;
  install("TAIL.EXE", "zandorik.exe");
  game.write("dosbox.conf", "[autoexec]\nMKDIR GAMECONF\n");
  fs::create_directories(dosbox.home() / ".dosbox");
  const std::string tail = " -li -n -m -c1 -d14 -y -fC:\\ZANDORIK\\ZANSTATS  -uFOREST.TIL";

  int result = 0;
  {
    DosboxTimeLimit limit(dosbox, run_limit);
    result = spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe", tail.substr(1)});
    EXPECT_FALSE(limit.expired());
  }
  EXPECT_EQ(result, 100 + static_cast<int>(tail.size()));
  std::vector<TailRecord> records = tail_records(game.path() / "TAILS.LOG");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].tail, tail);
  EXPECT_FALSE(fs::exists(game.path() / "GAMECONF"));
  EXPECT_EQ(game.names(), (std::vector<std::string>{"TAILS.LOG", "dosbox.conf", "zandorik.exe"}));
  EXPECT_TRUE(dosbox.leftover_directories().empty());
  EXPECT_TRUE(fake.clock.sleeps.empty());     // no message
  EXPECT_EQ(fake.display.hand_overs, 0);      // the terminal stays the menu's
  EXPECT_TRUE(fs::is_empty(dosbox.home() / ".dosbox")) << "DOSBox wrote settings of its own";
  // The log of the run, kept for the user.
  std::ifstream log(dosbox.home() / ".cache/zkmenu/dosbox.log");
  std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("DOSBox version 0.74"), std::string::npos) << logged;
}

// What DOSBox's own loader runs is run: a COM image under an .exe name,
// and an .EXE whose header claims more pages than the copy holds.
TEST_F(DosboxRun, SpawnlStartsWhatDosLoads) {
  testing::FakePlatform fake;
  install("TAIL.COM", "zandorik.exe");
  install("TAIL.EXE", "vindrel.exe");
  {
    std::fstream cut(game.path() / "vindrel.exe", std::ios::in | std::ios::out | std::ios::binary);
    cut.seekp(4);
    cut.put('\x40').put('\x00');  // 64 pages: far more than the file holds
  }
  DosboxTimeLimit limit(dosbox, 2 * run_limit);
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe", "ab"}), 3);
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe", "ab"}), 103);
  EXPECT_FALSE(limit.expired());
  EXPECT_TRUE(fake.clock.sleeps.empty());  // no message
}

// Drive C: is kept: a file a program writes to C:\ is there again for the
// next program at its next run, in a drive of this game directory's own.
TEST_F(DosboxRun, WhatAProgramWritesOnDriveCIsThereAtItsNextRun) {
  testing::FakePlatform fake;
  install("KEEP.EXE", "zandorik.exe");
  int first = 0;
  int second = 0;
  {
    DosboxTimeLimit limit(dosbox, run_limit);
    first = spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    second = spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    EXPECT_FALSE(limit.expired());
  }
  EXPECT_EQ(first, 1) << "C:\\KEPT.DAT was there before it was written";
  EXPECT_EQ(second, 2) << "C:\\KEPT.DAT is gone";
  fs::path drive = dosbox.drives() / drive_name(game.path().string());
  EXPECT_TRUE(fs::exists(drive / "KEPT.DAT"));
  EXPECT_EQ(fs::read_symlink(drive / "ZANDORIK"), game.path());
  EXPECT_EQ(fs::status(drive).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(game.path() / "KEPT.DAT"));
  EXPECT_TRUE(dosbox.leftover_directories().empty());
}

// Drive D: is the run's own, yet what a program writes there is kept as on
// C: (DOSBox alone has no D: at all): at its next run it is there again,
// and none of the run's own files are kept with it.
TEST_F(DosboxRun, WhatAProgramWritesOnDriveDIsThereAtItsNextRun) {
  testing::FakePlatform fake;
  install("KEEPD.EXE", "zandorik.exe");
  int first = 0;
  int second = 0;
  {
    DosboxTimeLimit limit(dosbox, run_limit);
    first = spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    second = spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"});
    EXPECT_FALSE(limit.expired());
  }
  EXPECT_EQ(first, 1) << "D:\\KEPT.DAT was there before it was written";
  EXPECT_EQ(second, 2) << "D:\\KEPT.DAT is gone";
  fs::path kept = dosbox.drives().parent_path() / "drives-d" / drive_name(game.path().string());
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kept)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"KEPT.DAT"});
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(game.path() / "KEPT.DAT"));
  EXPECT_FALSE(fs::exists(dosbox.drives() / drive_name(game.path().string()) / "KEPT.DAT"));
  EXPECT_TRUE(dosbox.leftover_directories().empty());
}

}  // namespace
}  // namespace zk::dosbox
