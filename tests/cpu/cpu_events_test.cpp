// CPU-timed events.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;

struct EventLog {
  std::vector<int64_t> firings;
  int32_t setPeriod = -1;  // when not negative, the callback sets this period
  int remainingTrue = 1000;
};

bool Record(emu::CComponent* owner, int32_t* period, int64_t* value, emu::ICpu* cpu) {
  EventLog* log = reinterpret_cast<EventLog*>(owner);
  log->firings.push_back(cpu->GetCycles());
  ++*value;
  if (log->setPeriod >= 0) *period = log->setPeriod;
  return --log->remainingTrue > 0;
}

emu::CComponent* Owner(EventLog& log) { return reinterpret_cast<emu::CComponent*>(&log); }

// Runs the CPU on NOPs as the run loop does, through the CPU interface:
// never past the next event.
void RunTo(CCpuRig& rig, int64_t cycles) {
  emu::ICpu* cpu = &rig.cpu;
  while (cpu->GetCycles() < cycles) {
    const int64_t left = cycles - cpu->GetCycles();
    const int32_t countdown = cpu->GetCyclesToNextEvent();
    const int32_t budget = static_cast<int32_t>(left < countdown ? left : countdown);
    const int32_t used = cpu->Execute(budget > 0 ? budget : 1);
    cpu->SetCyclesToNextEvent(cpu->GetCyclesToNextEvent() - used);
    if (cpu->GetCyclesToNextEvent() < 1) cpu->RunEvents();
  }
}

TEST(CpuEvents, PeriodicEventFiresAtItsCycle) {
  CCpuRig rig;  // RAM of zeros: NOPs of 4 cycles
  EventLog log;
  rig.cpu.StartEvents();
  ASSERT_TRUE(rig.cpu.AddEvent(100, Record, Owner(log), "Tick", 0));
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 100);
  RunTo(rig, 400);
  EXPECT_EQ(log.firings, (std::vector<int64_t>{100, 200, 300, 400}));
}

TEST(CpuEvents, LateRunFiresOncePerMissedPeriod) {
  CCpuRig rig;
  EventLog log;
  rig.cpu.StartEvents();
  ASSERT_TRUE(rig.cpu.AddEvent(100, Record, Owner(log), "Tick", 0));
  rig.cpu.Execute(1000);
  rig.cpu.RunEvents();
  // Due at 100 to 900, all behind: fired one after the other. The one due at
  // 1000 is due now: the counter asks for the next pass at once.
  EXPECT_EQ(log.firings.size(), 9u);
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0);
  rig.cpu.RunEvents();
  EXPECT_EQ(log.firings.size(), 10u);
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 100);
}

TEST(CpuEvents, NonPositivePeriodFiresAtTheNextPass) {
  CCpuRig rig;
  EventLog log;
  rig.cpu.StartEvents();
  rig.cpu.cyclesToNextEvent = 40;
  ASSERT_TRUE(rig.cpu.AddEvent(100, Record, Owner(log), "Later", 0));
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 40);
  ASSERT_TRUE(rig.cpu.AddEvent(-5, Record, Owner(log), "Now", 0));
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0);
  rig.cpu.RunEvents();
  ASSERT_EQ(log.firings.size(), 1u);
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 5);  // re-armed with |period|
}

TEST(CpuEvents, EventsAddedBeforeStartAreTimedFromCycleZero) {
  CCpuRig rig;
  EventLog early, now;
  ASSERT_TRUE(rig.cpu.AddEvent(50, Record, Owner(early), "Early", 0));
  ASSERT_TRUE(rig.cpu.AddEvent(0, Record, Owner(now), "Now", 0));
  rig.cpu.StartEvents();
  EXPECT_EQ(now.firings, (std::vector<int64_t>{0}));  // fired by the first pass
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 1);
  RunTo(rig, 100);
  EXPECT_EQ(early.firings, (std::vector<int64_t>{50, 100}));
}

TEST(CpuEvents, FalseRemovesAndZeroPeriodBecomesOne) {
  CCpuRig rig;
  EventLog once;
  once.remainingTrue = 1;
  EventLog fast;
  fast.setPeriod = 0;
  fast.remainingTrue = 3;
  rig.cpu.StartEvents();
  ASSERT_TRUE(rig.cpu.AddEvent(10, Record, Owner(once), "Once", 0));
  ASSERT_TRUE(rig.cpu.AddEvent(10, Record, Owner(fast), "Fast", 0));
  rig.cpu.Execute(12);
  rig.cpu.RunEvents();
  EXPECT_EQ(once.firings.size(), 1u);
  // Period 1 from the first firing on: due at 10 and 11 (behind, caught up
  // at once), then at 12, which is now: the counter asks for another pass.
  EXPECT_EQ(fast.firings.size(), 2u);
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0);
  rig.cpu.RunEvents();
  EXPECT_EQ(fast.firings.size(), 3u);  // its last true answer was used up
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0x7FFFFFFF);
}

TEST(CpuEvents, WithoutEventsTheCounterStaysAtMaximum) {
  CCpuRig rig;
  rig.cpu.StartEvents();
  rig.cpu.RunEvents();
  EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0x7FFFFFFF);
}

}  // namespace

namespace {

// An event added without a callback ends at its first firing, whether the
// first pass or a later one fires it, and its record is reused.
TEST(CpuEvents, EventWithoutACallbackEndsAtItsFiring) {
  struct Case {
    const char* what;
    bool addedBeforeStart;
    int32_t period;
  };
  const Case cases[] = {
      {"fired by the first pass", true, 0},
      {"due at once", false, -1},
      {"due later", false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCpuRig rig;
    if (!c.addedBeforeStart) rig.cpu.StartEvents();
    ASSERT_TRUE(rig.cpu.AddEvent(c.period, nullptr, nullptr, nullptr, 0));
    if (c.addedBeforeStart) rig.cpu.StartEvents();
    RunTo(rig, 16);
    rig.cpu.RunEvents();
    EXPECT_EQ(rig.cpu.cyclesToNextEvent, 0x7FFFFFFF);
    EventLog log;
    ASSERT_TRUE(rig.cpu.AddEvent(4, Record, Owner(log), "Tick", 0));
    RunTo(rig, 20);
    EXPECT_EQ(log.firings, (std::vector<int64_t>{20}));
  }
}

}  // namespace
