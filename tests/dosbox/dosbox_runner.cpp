// spawnl starts DOS programs through DOSBox in these tests, as zkmenu's
// main has it.

#include <gtest/gtest.h>

#include "dos/dos_runner.h"
#include "dosbox/run_program.h"

namespace {

class DosboxRunnerInstalled : public ::testing::Environment {
 public:
  void SetUp() override { zk::set_dos_runner(zk::dosbox::run_dos_program); }
  void TearDown() override { zk::set_dos_runner(nullptr); }
};

const ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new DosboxRunnerInstalled);

}  // namespace
