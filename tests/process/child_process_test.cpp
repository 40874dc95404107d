// Starting another program and waiting for its end, below spawnl: the
// streams, environment and ending a started program gets, and which files
// may be run at all.

#include "process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "process/ending.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

// The shell's output shows all of it in one file: the two variables, then cat, which ends at once
// on the empty input, then the error text. Output and error share one descriptor and so one file
// position, which keeps "err" behind the rest.
TEST(RunChild, GivesTheStreamsAndEnvironmentAsked) {
  testing::TemporaryDirectory directory;
  int output = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  ::setenv("ZK_REPLACED", "old", 1);
  ChildSetup setup;
  setup.standard_input = input;
  setup.standard_output = output;
  setup.standard_error = output;
  // The parent holds "old" for the first name, so "new" in the file proves the child's value
  // replaced it.
  setup.environment = {"ZK_REPLACED=new", "ZK_ADDED=added"};
  int result = run_child("/bin/sh", {"sh", "-c", "printf '%s %s ' \"$ZK_REPLACED\" \"$ZK_ADDED\"; "
                                                 "cat; printf err >&2; exit 9"}, setup);
  ::close(output);
  ::close(input);
  ::unsetenv("ZK_REPLACED");
  EXPECT_EQ(result, spawn_value(EndingKind::normal, 9));
  EXPECT_EQ(directory.read("out.txt"), "new added err");
}

TEST(RunChild, AProgramASignalKilledIsBrokenOffWithTheSignalAsCode) {
  // $$ is the shell's own process id, so the started program kills itself.
  EXPECT_EQ(run_child("/bin/sh", {"sh", "-c", "kill -KILL $$"}), spawn_value(EndingKind::broken_off, SIGKILL));
  // Pins the packed value: the kind above the low byte, the signal in it, 256 + 9 = 265.
  EXPECT_EQ(spawn_value(EndingKind::broken_off, SIGKILL), (1 << 8) | 9);
}

TEST(RunChild, WhatCannotBeStartedGivesMinusOne) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(run_child("./missing-program", {"missing-program"}), -1);
  // The execute bit is set, but the content is neither a binary nor a #! script.
  directory.write("plain", "no program");
  ::chmod("plain", 0755);
  EXPECT_EQ(run_child("./plain", {"plain"}), -1) << "exec refuses it";
}

TEST(ExecutableFile, IsAnOrdinaryFileWithAnExecuteBit) {
  testing::TemporaryDirectory directory;
  directory.write("runs", "#!/bin/sh\n");
  ::chmod("runs", 0755);
  // Same content as "runs", so the mode alone decides.
  directory.write("copied", "#!/bin/sh\n");
  ::chmod("copied", 0644);
  // Folders normally carry execute bits too, so the file type has to rule this one out.
  std::filesystem::create_directory("folder");
  EXPECT_TRUE(is_executable_file("./runs"));
  EXPECT_FALSE(is_executable_file("./copied"));
  EXPECT_FALSE(is_executable_file("./folder"));
  EXPECT_FALSE(is_executable_file("./missing"));
}

}  // namespace
}  // namespace zk
