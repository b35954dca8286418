// The run loop driven without a thread, one fiftieth of a second per call,
// against a run clock whose time moves only when the loop sleeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/core_fixture.h"
#include "emu/framework/event_bus.h"

namespace {

using coretest::CFakeClock;

using RunLoop = coretest::ClockedCoreTest;

TEST_F(RunLoop, UnpacedSecondsRunTheirCyclesTicksAndSoundBlocks) {
  core().GetSynchronization() = false;
  ASSERT_TRUE(core().BeginRun());
  const emu::CRunLoopState& run = core().GetRunState();
  EXPECT_EQ(run.ticksPerFiftieth, 1764);
  EXPECT_EQ(run.halfTicks, 882);
  EXPECT_DOUBLE_EQ(run.cyclesPerFiftieth, 60000.0);
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsInLoop());
  EXPECT_EQ(core().GetRunMode(), 0);

  const int seconds = 3;
  const uint64_t sleepsAtStart = clock_.sleeps;  // the setup's timing sleep
  RunFiftieths(seconds * 50);
  const int64_t cycles = rig_->Cpu()->GetCycles();
  // Within one step of the cycles of the seconds run.
  EXPECT_LE(std::llabs(cycles - int64_t{seconds} * 3000000), 40) << cycles;
  // One bus tick at the setup, then 1764 per fiftieth.
  EXPECT_EQ(rig_->Machine()->GetPartEventBus()->GetTickCount(), 1 + seconds * 50 * 1764);
  // A bus event added at the start fires from the first tick of the run on.
  EXPECT_EQ(rig_->Device()->ticks.load(), uint64_t{seconds} * 50 * 1764);
  // Every stream delivers 50 blocks a second, after the one it hands over
  // at the setup's tick (time 0, before any emulated time has passed).
  ASSERT_EQ(rig_->Capture().GetStreamCount(), 1);
  emu::CSoundCapture::CStream stream;
  ASSERT_TRUE(rig_->Capture().GetStream(0, &stream));
  EXPECT_EQ(stream.samples, (int64_t{seconds} * 50 + 1) * 882);
  EXPECT_EQ(rig_->Device()->blocks.load(), uint64_t{seconds} * 50 + 1);
  // Every CPU-timed event came exactly on its period.
  EXPECT_EQ(rig_->Device()->lines.load(), static_cast<uint64_t>(cycles / coretest::kLineCycles));
  EXPECT_EQ(rig_->Device()->linesOffPeriod.load(), 0u);
  EXPECT_EQ(run.fiftiethsRun, uint64_t{seconds} * 50);
  // No pacing: the loop never slept.
  EXPECT_EQ(clock_.sleeps, sleepsAtStart);
  EXPECT_EQ(run.pacingSleeps, 0u);
  core().EndRun();
  EXPECT_FALSE(core().IsActive());
  EXPECT_FALSE(core().IsInLoop());
  EXPECT_EQ(core().GetRunMode(), -1);
}

TEST_F(RunLoop, PacedRunAdvancesEveryDeadlineByAFiftiethAndReadsFullSpeed) {
  ASSERT_TRUE(core().BeginRun());
  const emu::CRunLoopState& run = core().GetRunState();
  ASSERT_EQ(run.countsPerFiftieth, CFakeClock::kFrequency / 50);
  EXPECT_EQ(run.sleepCost, 1000);
  int64_t deadline = run.deadline;
  uint64_t sleeps = run.pacingSleeps;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(core().RunFiftieth(), emu::CEmuCore::kRunFiftieth);
    EXPECT_EQ(run.deadline - deadline, run.countsPerFiftieth) << "fiftieth " << i;
    deadline = run.deadline;
    // The loop sleeps while two sleeps' worth remain before the deadline:
    // it ends each fiftieth one millisecond early, 19 sleeps after the
    // setup's and 20 after every other.
    EXPECT_EQ(run.deadline - clock_.now, run.countsPerFiftieth + 1000);
    EXPECT_EQ(run.pacingSleeps - sleeps, i == 0 ? 19u : 20u);
    sleeps = run.pacingSleeps;
    if (i == 49) {
      EXPECT_EQ(core().GetSpeed(), 100);
    }
  }
  EXPECT_EQ(core().GetSpeed(), 100);
  core().EndRun();
}

TEST_F(RunLoop, AFiftiethThatEndsLateRestartsTheSchedule) {
  ASSERT_TRUE(core().BeginRun());
  const emu::CRunLoopState& run = core().GetRunState();
  RunFiftieths(1);
  // The host stalls for 50 ms: the lost time is dropped, not caught up.
  clock_.now += 50000;
  RunFiftieths(1);
  EXPECT_EQ(run.deadline, clock_.now + run.countsPerFiftieth);
  const int64_t deadline = run.deadline;
  RunFiftieths(1);
  EXPECT_EQ(run.deadline, deadline + run.countsPerFiftieth);
  core().EndRun();
}

TEST_F(RunLoop, FastInitialisationRunsUnpacedUntilTheFirstKeyWord) {
  core().GetFastInit() = true;
  ASSERT_TRUE(core().BeginRun());
  const emu::CRunLoopState& run = core().GetRunState();
  EXPECT_FALSE(core().IsRealTime());
  RunFiftieths(10);
  EXPECT_EQ(run.pacingSleeps, 0u);
  EXPECT_FALSE(core().IsRealTime());

  // A key word reaches the machine within the next fiftieth; pacing comes
  // on at its end and is in force from the step after it.
  core().PostInputEvent(static_cast<uint16_t>((0x41 << 8) | 0x03));
  RunFiftieths(1);
  EXPECT_TRUE(core().IsRealTime());
  EXPECT_EQ(run.pacingSleeps, 0u);
  RunFiftieths(1);
  EXPECT_GT(run.pacingSleeps, 0u);
  ASSERT_EQ(rig_->Device()->Keys().size(), 1u);
  EXPECT_EQ(rig_->Device()->Keys()[0], std::make_pair(0x41, true));
  core().EndRun();
}

TEST_F(RunLoop, WithoutSynchronisationAFastStartNeverPaces) {
  core().GetFastInit() = true;
  core().GetSynchronization() = false;
  ASSERT_TRUE(core().BeginRun());
  core().PostInputEvent(static_cast<uint16_t>((0x41 << 8) | 0x03));
  RunFiftieths(5);
  EXPECT_FALSE(core().IsRealTime());
  EXPECT_EQ(core().GetRunState().pacingSleeps, 0u);
  core().EndRun();
}

TEST_F(RunLoop, OneProcessorGivesAMillisecondAwayEveryFiftieth) {
  core().GetSynchronization() = false;
  core().SetSingleProcessor(true);
  ASSERT_TRUE(core().BeginRun());
  const uint64_t sleeps = clock_.sleeps;
  RunFiftieths(7);
  EXPECT_EQ(clock_.sleeps - sleeps, 7u);
  EXPECT_EQ(core().GetRunState().pacingSleeps, 0u);
  core().EndRun();
}

TEST_F(RunLoop, TheIdleWaitIsAskedOncePerFiftieth) {
  struct CIdle {
    static void Wait(void* context, int32_t polls) {
      CIdle* self = static_cast<CIdle*>(context);
      ++self->calls;
      self->polls = polls;
    }
    int calls = 0;
    int32_t polls = 0;
  } idle;
  core().SetIdleWait(&CIdle::Wait, &idle);
  core().GetSynchronization() = false;
  ASSERT_TRUE(core().BeginRun());
  RunFiftieths(4);
  EXPECT_EQ(idle.calls, 4);
  EXPECT_EQ(idle.polls, 1);
  core().EndRun();
}

TEST_F(RunLoop, ARunWithoutTheMachinesCpuDoesNotStart) {
  emu::CEmuCore bare(nullptr, nullptr, nullptr, nullptr, nullptr);
  bare.SetRunClock(&clock_);
  EXPECT_FALSE(bare.BeginRun());
  EXPECT_FALSE(bare.IsActive());
  EXPECT_TRUE(bare.IsIdleRequested());
  EXPECT_EQ(bare.RunFiftieth(), emu::CEmuCore::kRunLeave);
}

}  // namespace
