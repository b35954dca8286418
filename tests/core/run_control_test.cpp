// The emulation thread, the safe-point hold and run control, on the real
// thread and clock. Every wait is on a condition with a time-out.
#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"

namespace {

using coretest::CCoreRig;
using coretest::WaitFor;

class RunControl : public coretest::ThreadedCoreTest {
 protected:  // Starts in break mode; the run loop stands in its hold.
  void StartInBreak() {
    ASSERT_TRUE(core().StartEmulation(true, true));
    ASSERT_TRUE(core().IsPaused());
  }
  // Waits until the loop has finished a step or a break and stands in its
  // hold again.
  bool WaitForBreak() {
    return WaitFor([this] { return core().IsPaused() && core().GetStepCount() == 0; }) &&
           core().HoldAtSafePoint(true) && core().HoldAtSafePoint(false);
  }
};

TEST_F(RunControl, TheThreadStartsOnceAndEndsForGood) {
  EXPECT_TRUE(core().IsAlive());
  EXPECT_TRUE(core().StartThread());  // alive: nothing new
  EXPECT_TRUE(core().IsIdleRequested());
  EXPECT_FALSE(core().IsActive());
  core().Shutdown();
  EXPECT_FALSE(core().IsAlive());
  core().Shutdown();  // at once
  EXPECT_FALSE(core().StartThread());
  EXPECT_FALSE(core().IsAlive());
}

TEST_F(RunControl, AHoldWithoutARunLoopReturnsAtOnceAndCounts) {
  EXPECT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(core().GetHoldCount(), 1);
  EXPECT_TRUE(core().HoldAtSafePoint(false));
  EXPECT_EQ(core().GetHoldCount(), 0);
  core().HoldAtSafePoint(false);
  EXPECT_EQ(core().GetHoldCount(), 0);
}

TEST_F(RunControl, StartPauseResumeStop) {
  ASSERT_TRUE(core().StartEmulation(false, false));
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsInLoop());
  EXPECT_FALSE(core().IsPaused());
  EXPECT_FALSE(core().IsConsoleShown());
  EXPECT_TRUE(core().StartEmulation(false, false));  // running already
  ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() > 100; }));

  core().Pause(false);
  EXPECT_TRUE(core().IsPaused());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  const uint32_t writes = rig_->Device()->writes.load();
  const int64_t cycles = rig_->Cpu()->GetCycles();
  core().HoldAtSafePoint(false);
  // In break mode nothing runs, however long the loop is left alone.
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Device()->writes.load(), writes);
  EXPECT_EQ(rig_->Cpu()->GetCycles(), cycles);
  core().HoldAtSafePoint(false);

  core().Resume();
  EXPECT_FALSE(core().IsPaused());
  ASSERT_TRUE(WaitFor([&] { return rig_->Device()->writes.load() > writes + 100; }));

  core().StopEmulation();
  EXPECT_FALSE(core().IsActive());
  EXPECT_FALSE(core().IsInLoop());
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_EQ(coretest::ConsoleLines(core().GetConsole()).back(), "[DONE] Emulation stopped!");
}

TEST_F(RunControl, StartInBreakModeShowsTheDevicesState) {
  StartInBreak();
  EXPECT_TRUE(core().IsConsoleShown());
  common::CStringList lines;
  emu::CEmuCore::ForwardToMachine(&core(), &lines, nullptr);
  ASSERT_GT(lines.GetCount(), 0);
  EXPECT_EQ(std::string(lines.GetAt(0)->GetAnsi()).substr(0, 1), "~");
  core().StopEmulation();
  common::CStringList none;
  emu::CEmuCore::ForwardToMachine(&core(), &none, nullptr);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(RunControl, AStepRunsExactlyOneInstructionAndPrintsItsLine) {
  StartInBreak();
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  const uint64_t instructions = rig_->Cpu()->GetInstructionCount();
  const int32_t pc = rig_->Cpu()->GetPc();
  core().HoldAtSafePoint(false);
  EXPECT_EQ(pc, 0);

  ASSERT_TRUE(core().StepInstruction());
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetInstructionCount(), instructions + 1);
  EXPECT_EQ(rig_->Cpu()->GetPc(), 3);  // after LXI SP
  core().HoldAtSafePoint(false);
  // The line of the instruction the CPU now stands at.
  EXPECT_EQ(coretest::ConsoleLines(core().GetConsole()).back().substr(0, 6), "[0003]");

  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(core().StepInstruction());
    ASSERT_TRUE(WaitForBreak());
  }
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetInstructionCount(), instructions + 4);
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kCallAddress);
  EXPECT_EQ(rig_->Device()->writes.load(), 1u);
  core().HoldAtSafePoint(false);

  // Over the call: the subroutine runs, the step ends behind the call.
  ASSERT_TRUE(core().StepOver(false));
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kJumpAddress);
  EXPECT_EQ(rig_->Cpu()->GetInstructionCount(), instructions + 7);
  core().HoldAtSafePoint(false);
  EXPECT_EQ(coretest::ConsoleLines(core().GetConsole()).back().substr(0, 6), "[000B]");

  // A jump is no call: a step over it is one instruction.
  ASSERT_TRUE(core().StepOver(false));
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kOutAddress);
  EXPECT_EQ(rig_->Cpu()->GetInstructionCount(), instructions + 8);
  core().HoldAtSafePoint(false);
}

TEST_F(RunControl, ADeviceBreakStopsAtTheInstructionAndTheNextStepRunsIt) {
  rig_->Device()->breakWrite = true;
  ASSERT_TRUE(core().StartEmulation(false, false));
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kOutAddress);
  EXPECT_EQ(rig_->Device()->writes.load(), 0u);  // the access was given back
  const uint64_t instructions = rig_->Cpu()->GetInstructionCount();
  core().HoldAtSafePoint(false);
  EXPECT_EQ(coretest::LastLineStartingWith(core().GetConsole(), "[TST"), "[TST BREAK] =>OUT 00h");
  EXPECT_EQ(coretest::ConsoleLines(core().GetConsole()).back().substr(0, 6), "[0005]");
  // The emulation thread asked for the console; the GUI thread's next
  // refresh switches to it.
  EXPECT_FALSE(core().IsConsoleShown());
  EXPECT_TRUE(core().IsConsoleRequested());
  core().RefreshDisplay(false, false, 0);
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_FALSE(core().IsConsoleRequested());

  // The step runs the OUT once, without a second break.
  const size_t linesBefore = coretest::ConsoleLines(core().GetConsole()).size();
  ASSERT_TRUE(core().StepInstruction());
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Device()->writes.load(), 1u);
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kIncAddress);
  EXPECT_EQ(rig_->Cpu()->GetInstructionCount(), instructions + 1);
  core().HoldAtSafePoint(false);
  const std::vector<std::string> lines = coretest::ConsoleLines(core().GetConsole());
  ASSERT_EQ(lines.size(), linesBefore + 1);
  EXPECT_EQ(lines.back().substr(0, 6), "[0007]");

  // Running on, the next pass of the loop breaks at the OUT again.
  core().Resume();
  ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() == 1 && core().IsPaused(); }));
  ASSERT_TRUE(WaitForBreak());
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  EXPECT_EQ(rig_->Cpu()->GetPc(), coretest::kOutAddress);
  EXPECT_EQ(rig_->Device()->lastValue.load(), 0u);
  core().HoldAtSafePoint(false);
}

TEST_F(RunControl, ShutdownWhileRunningOrParkedEndsTheThread) {
  ASSERT_TRUE(core().StartEmulation(false, false));
  core().Pause(true);  // the thread parks on its wake event
  ASSERT_TRUE(WaitFor([this] { return core().GetWorker().IsParked(); }));
  core().Shutdown();
  EXPECT_FALSE(core().IsAlive());
  EXPECT_FALSE(core().IsActive());
  EXPECT_FALSE(core().GetWorker().IsRunning());
}

TEST_F(RunControl, AShutdownRightAfterTheStartFindsTheThreadWhereverItIs) {
  // The wake of the shutdown may come before the thread first parks: it is
  // kept, and the thread never parks again.
  rig_.reset();
  for (int cycle = 0; cycle < 200; ++cycle) {
    CCoreRig rig;
    ASSERT_TRUE(rig.core->StartThread());
    if (cycle % 2) rig.core->StartEmulation(cycle % 4 == 1, false);
    rig.core->Shutdown();
    ASSERT_FALSE(rig.core->IsAlive());
    ASSERT_FALSE(rig.core->GetWorker().IsRunning());
  }
}

TEST_F(RunControl, ManyCyclesOfStartPauseStepResumeStopAndShutdown) {
  // Under ThreadSanitizer this finds a race or a lock-order inversion; a
  // deadlock or a hanging shutdown fails the time-out of the test run.
  rig_.reset();
  for (int cycle = 0; cycle < 1000; ++cycle) {
    CCoreRig rig;
    emu::CEmuCore& c = *rig.core;
    ASSERT_TRUE(c.StartThread());
    ASSERT_TRUE(c.StartEmulation(cycle % 2 == 0, cycle % 3 == 0));
    c.Pause(cycle % 4 == 0);
    c.StepInstruction();
    c.Resume();
    if (cycle % 5 == 0) c.StepOver(true);
    c.Pause(false);
    c.RefreshDisplay(false, cycle % 2 == 1, 0);
    c.Resume();
    switch (cycle % 3) {
      case 0: c.StopEmulation(); break;
      case 1: c.Pause(true); break;
      default: break;  // shut down while running
    }
    c.Shutdown();
    ASSERT_FALSE(c.IsAlive());
  }
}

}  // namespace
