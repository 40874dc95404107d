// What the signal owner's record tells the waits about an ending, and what
// it keeps for the menu's end.

#include "process/signals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zk {
namespace {

class EndingRecord : public ::testing::Test {
 protected:
  ~EndingRecord() override { take_ending_signal(); }
};

// With nothing beside the menu every wait stops until the menu has ended
// by the signal: the first wait to see it ends the menu.
TEST_F(EndingRecord, StopsEveryWaitWhileNothingRunsBeside) {
  EXPECT_FALSE(wait_ends_for_ending());
  record_ending_signal(SIGHUP);
  EXPECT_TRUE(wait_ends_for_ending());
  EXPECT_TRUE(wait_ends_for_ending());
  EXPECT_EQ(take_ending_signal(), SIGHUP);
  EXPECT_FALSE(wait_ends_for_ending());
  EXPECT_EQ(take_ending_signal(), 0);
}

// Beside the menu the run's wait stops once for each signal: the wait for
// DOSBox's grace that follows goes on whole unless another one comes; the
// menu still ends by the signal once the run has unwound.
TEST_F(EndingRecord, StopsTheWaitBesideOnceForEachSignal) {
  {
    ProgramRun beside(::getpid(), TerminalHolder::menu_beside_program);
    EXPECT_FALSE(wait_ends_for_ending());
    record_ending_signal(SIGTERM);
    EXPECT_TRUE(wait_ends_for_ending());
    EXPECT_FALSE(wait_ends_for_ending()) << "the grace is cut short without a second signal";
    record_ending_signal(SIGTERM);
    EXPECT_TRUE(wait_ends_for_ending());
  }
  EXPECT_TRUE(wait_ends_for_ending()) << "the menu's next wait does not end it";
  EXPECT_EQ(take_ending_signal(), SIGTERM);
}

}  // namespace
}  // namespace zk
