// The event bus: rates, dividers and the tick.
#include "emu/framework/event_bus.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/bus_fixture.h"
#include "framework/test_doubles.h"

using bustest::CBusTree;
using bustest::CTicker;
using emu::CBusEvent;
using emu::CEventBus;

namespace {

bool Count(emu::CComponent*, CBusEvent* event) {
  ++event->value;
  return true;
}

std::vector<int32_t> Multiples(int32_t step, int32_t from, int32_t to) {
  std::vector<int32_t> ticks;
  for (int32_t t = from; t <= to; t += step) ticks.push_back(t);
  return ticks;
}

}  // namespace

TEST(EventBus, FrequencySnapsToTheBusRates) {
  CEventBus bus;
  EXPECT_STREQ(bus.GetName(), "_BUS");
  EXPECT_FALSE(bus.IsDevice());
  EXPECT_EQ(bus.GetFrequency(), 0);
  struct Case {
    int32_t rate;
    bool fast;
    int32_t frequency;
    int32_t ticks;
  } cases[] = {{0, false, 4000, 80},          {-5, false, 4000, 80},
               {4000, false, 4000, 80},       {4001, false, 8000, 160},
               {8000, false, 8000, 160},      {16000, false, 16000, 320},
               {16001, false, 22050, 441},    {22050, false, 22050, 441},
               {22051, false, 44100, 882},    {44100, false, 44100, 882},
               {100000, false, 44100, 882},   {0, true, 88200, 1764},
               {44100, true, 88200, 1764},    {1000000, true, 88200, 1764}};
  for (const Case& c : cases) {
    bus.Tick();
    EXPECT_EQ(bus.SetFrequency(c.rate, nullptr, c.fast), c.ticks) << c.rate << " " << c.fast;
    EXPECT_EQ(bus.GetFrequency(), c.frequency) << c.rate << " " << c.fast;
    EXPECT_EQ(bus.GetTickCount(), 0);
  }
}

TEST(EventBus, DividersServeAtLeastTheRequestedRate) {
  struct Case {
    int32_t requested;
    int32_t divider;
    int32_t served;
  } cases[] = {
      {10000, 8, 11025},  // nearest(8.82) = 9 would serve only 9800 Hz
      {22050, 4, 22050}, {50, 1764, 50}, {1, 88200, 1},
      {0, 1, 88200},      // 0 or less: as often as the bus ticks
      {-3, 1, 88200},     {88200, 1, 88200}, {200000, 1, 88200},
  };
  for (const Case& c : cases) {
    // Added before the frequency: SetFrequency works the divider out.
    CEventBus before;
    EXPECT_EQ(before.AddEvent(c.requested, Count, nullptr, "E", 0, false), -1) << c.requested;
    before.SetFrequency(0, nullptr, true);
    const CBusEvent* early = before.GetFirstEvent();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->divider, c.divider) << c.requested;
    EXPECT_EQ(early->servedRate, c.served) << c.requested;
    EXPECT_EQ(early->countdown, c.divider) << c.requested;
    // Added while the bus runs: AddEvent works it out.
    CEventBus running;
    running.SetFrequency(0, nullptr, true);
    running.Tick();
    EXPECT_EQ(running.AddEvent(c.requested, Count, nullptr, "E", 0, false), c.served);
    const CBusEvent* late = running.GetFirstEvent();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->divider, c.divider) << c.requested;
    EXPECT_EQ(late->requestedRate, c.requested > 0 ? c.requested : 2147483647);
  }
}

TEST(EventBus, ArmedEventsFireOnMultiplesOfTheirDivider) {
  // Divider 4 at 88200 Hz: ticks 4, 8, 12 ...; with startNow before the first
  // tick: 0, 4, 8 ...
  for (bool startNow : {false, true}) {
    CBusTree tree;
    tree.speaker->eventRate = 22050;
    tree.speaker->startNow = startNow;
    ASSERT_TRUE(tree.StartRecording());
    EXPECT_EQ(tree.bus->SetFrequency(44100, nullptr, true), 1764);
    tree.Ticks(13);
    EXPECT_EQ(tree.speaker->updateTicks, Multiples(4, startNow ? 0 : 4, 12)) << startNow;
    EXPECT_EQ(tree.speaker->lastEvent->fireCount, startNow ? 4u : 3u);
    EXPECT_EQ(tree.bus->GetTickCount(), 13);
  }
  // A new SetFrequency counts from 0 again; armed events wait a divider.
  CBusTree tree;
  tree.speaker->eventRate = 22050;
  tree.speaker->startNow = true;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(6);
  tree.speaker->updateTicks.clear();
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(9);
  EXPECT_EQ(tree.speaker->updateTicks, (std::vector<int32_t>{4, 8}));
}

TEST(EventBus, EventsAddedDuringATickRunInThatTick) {
  CBusTree tree;
  tree.speaker->eventRate = 88200;  // every tick
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(3);
  ASSERT_EQ(tree.speaker->updateTicks, (std::vector<int32_t>{1, 2}));
  // At tick 3 the callback adds a start-now event (it fires in the same
  // tick) and a plain one with divider 2 (counted down in the same tick).
  static int fired;
  static int32_t firedAt;
  fired = 0;
  tree.speaker->onUpdate = [](CTicker* self) {
    self->onUpdate = nullptr;
    emu::CEventBus* bus = self->GetEventBus();
    bus->AddEvent(
        88200, [](emu::CComponent*, CBusEvent*) {
          ++fired;
          return false;
        },
        self, "Once", 0, true);
    bus->AddEvent(
        44100, [](emu::CComponent* owner, CBusEvent*) {
          firedAt = static_cast<CTicker*>(owner)->GetEventBus()->GetTickCount();
          return false;
        },
        self, "Half", 0, false);
  };
  tree.Ticks(1);
  EXPECT_EQ(fired, 1);
  const CBusEvent* half = tree.bus->GetFirstEvent()->next;
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->divider, 2);
  EXPECT_EQ(half->countdown, 1);
  tree.Ticks(1);
  EXPECT_EQ(firedAt, 4);
  EXPECT_EQ(tree.bus->GetEventCount(), 1);
}

namespace {

struct CFiring {
  int64_t event;
  int32_t tick;
  bool operator==(const CFiring& other) const {
    return event == other.event && tick == other.tick;
  }
};
std::vector<CFiring>* firings = nullptr;

bool Log(emu::CComponent* owner, CBusEvent* event) {
  firings->push_back({event->value, static_cast<CEventBus*>(owner)->GetTickCount()});
  return true;
}

// The next tick, from the tick count now on, that is a multiple of step
// after first, first included.
int32_t NextOf(int32_t now, int32_t first, int32_t step) {
  return now <= first ? first : first + (now - first + step - 1) / step * step;
}

}  // namespace

TEST(EventBus, LongStretchesWithoutADueEventKeepEveryTickAndCountdown) {
  // Dividers 3 (ticks 3, 6, ...), 7 with startNow (0, 7, ...) and 1764
  // (1764, 3528); at tick 1000 one of divider 5 with startNow (1000, 1005,
  // ...) joins between two ticks. Between the firings the bus may skip its
  // walk: the firings, their order within a tick and the countdowns seen
  // between ticks are those of a walk on every tick.
  std::vector<CFiring> log;
  firings = &log;
  CEventBus bus;
  bus.SetFrequency(0, nullptr, true);
  ASSERT_NE(bus.AddEvent(29400, Log, &bus, "Three", 0, false), 0);
  ASSERT_NE(bus.AddEvent(12600, Log, &bus, "Seven", 1, true), 0);
  ASSERT_NE(bus.AddEvent(50, Log, &bus, "Block", 2, false), 0);
  struct Schedule {
    int64_t event;
    int32_t first;
    int32_t step;
  };
  std::vector<Schedule> schedules = {{0, 3, 3}, {1, 0, 7}, {2, 1764, 1764}};
  const int32_t checks[] = {1, 100, 1000, 1003, 2500, 3528, 3529, 4000};
  int32_t done = 0;
  for (const int32_t check : checks) {
    for (; done < check; ++done) bus.Tick();
    ASSERT_EQ(bus.GetTickCount(), check);
    size_t index = 0;
    for (const CBusEvent* event = bus.GetFirstEvent(); event; event = event->next, ++index) {
      ASSERT_LT(index, schedules.size());
      const Schedule& s = schedules[index];
      EXPECT_EQ(event->countdown, NextOf(check, s.first, s.step) - check + 1)
          << "event " << s.event << " after " << check << " ticks";
    }
    EXPECT_EQ(index, schedules.size());
    if (check == 1000) {
      ASSERT_NE(bus.AddEvent(17640, Log, &bus, "Five", 3, true), 0);
      schedules.push_back({3, 1000, 5});
    }
  }
  std::vector<CFiring> expected;
  for (int32_t tick = 0; tick < 4000; ++tick) {
    for (const Schedule& s : schedules) {
      if (s.event == 3 && tick < 1000) continue;
      if (tick >= s.first && (tick - s.first) % s.step == 0) expected.push_back({s.event, tick});
    }
  }
  EXPECT_TRUE(log == expected) << log.size() << " firings, " << expected.size() << " expected";
  firings = nullptr;
}

TEST(EventBus, AnEventThatAnswersFalseEndsAndItsRecordIsReused) {
  CBusTree tree;
  tree.speaker->eventRate = 44100;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(3);
  const CBusEvent* record = tree.bus->GetFirstEvent();
  tree.speaker->keepUpdate = false;
  tree.Ticks(2);
  EXPECT_EQ(tree.speaker->updateTicks, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(tree.bus->GetEventCount(), 0);
  tree.Ticks(4);
  EXPECT_EQ(tree.speaker->updateTicks.size(), 2u);  // called no more
  EXPECT_EQ(tree.bus->AddEvent(100, Count, nullptr, "Next", 0, false), 100);
  EXPECT_EQ(tree.bus->GetFirstEvent(), record);
  EXPECT_EQ(tree.bus->GetFirstEvent()->fireCount, 0u);
}

TEST(EventBus, StopReleasesEverythingAndTheTickIdles) {
  CBusTree tree;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(20);
  ASSERT_FALSE(tree.speaker->updateTicks.empty());
  tree.Stop();
  EXPECT_EQ(tree.bus->GetFrequency(), 0);
  EXPECT_EQ(tree.bus->GetTickCount(), 0);
  EXPECT_EQ(tree.bus->GetEventCount(), 0);
  tree.speaker->updateTicks.clear();
  tree.Ticks(20);
  EXPECT_TRUE(tree.speaker->updateTicks.empty());
  EXPECT_EQ(tree.bus->GetBindingCount(), 2);  // the names stay: "_BusFreqEvent", "UpdateEvent"
}

TEST(EventBus, RecordingEntersNamesAndReportsAFailedBinding) {
  CEventBus bus;
  CTicker owner("Speaker", "SPK");
  bus.SetFrequency(0, nullptr, true);
  bus.recording = true;
  EXPECT_EQ(bus.AddEvent(100, Count, &owner, "Named", 0, false), 100);
  EXPECT_EQ(bus.AddEvent(100, Count, &owner, nullptr, 0, false), 0);  // no name to bind
  EXPECT_EQ(bus.AddEvent(100, Count, nullptr, "Ownerless", 0, false), 0);
  bus.recording = false;
  EXPECT_EQ(bus.AddEvent(100, Count, nullptr, nullptr, 0, false), 100);
  EXPECT_EQ(bus.GetEventCount(), 4);  // the failed ones run all the same
  EXPECT_EQ(bus.GetBindingCount(), 1);
}

TEST(EventBus, ACpuClocksTheBus) {
  class CClockingCpu : public frameworktest::CFakeCpu {
   public:
    bool AddEvent(int32_t period, emu::CpuEventCallback callback, emu::CComponent* owner,
                  const char* name, int64_t value) override {
      this->period = period;
      this->callback = callback;
      this->owner = owner;
      this->name = name;
      this->value = value;
      return true;
    }
    int32_t period = 0;
    emu::CpuEventCallback callback = nullptr;
    emu::CComponent* owner = nullptr;
    const char* name = nullptr;
    int64_t value = -1;
  } cpu;
  CEventBus bus;
  EXPECT_EQ(bus.SetFrequency(0, &cpu, true), 2);
  EXPECT_EQ(cpu.period, -34);  // nearest(3000000 / 88200), due at once
  EXPECT_STREQ(cpu.name, "_BusFreqEvent");
  EXPECT_EQ(cpu.owner, &bus);
  EXPECT_EQ(cpu.value, 0);
  int32_t period = 34;
  int64_t value = 0;
  EXPECT_TRUE(cpu.callback(cpu.owner, &period, &value, &cpu));
  EXPECT_EQ(bus.GetTickCount(), 1);
}

// A device deleted while the bus lives (a drive recreated when the drive
// count changes) takes its events, its streams and its name bindings with it:
// nothing later reaches the deleted owner, and a new device of that name
// binds its events again.
TEST(EventBus, ADeletedDeviceLeavesNothingBehind) {
  CBusTree tree;
  bustest::COutputLog log;
  bustest::CCountingOutput prototype(&log);
  tree.bus->soundOutputPrototype = &prototype;
  auto* drive = new CTicker("Drive", "DRV");
  drive->streamRate = 22050;
  ASSERT_TRUE(tree.AddChild(drive, nullptr, nullptr));
  drive->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(10);
  ASSERT_FALSE(drive->updateTicks.empty());
  const int events = tree.bus->GetEventCount();
  const int bindings = tree.bus->GetBindingCount();

  // The group does not hold the drive any more once it is deleted.
  ASSERT_TRUE(tree.RemoveChildForTest(drive));
  delete drive;
  EXPECT_EQ(tree.bus->GetEventCount(), events - 2);  // its event and its stream
  EXPECT_EQ(log.deleted, 1);  // the stream's own output went with it
  EXPECT_EQ(tree.bus->GetBindingCount(), bindings - 2);
  tree.Ticks(2000);  // under the sanitizers: no access to the deleted drive

  auto* again = new CTicker("Drive", "DRV");
  ASSERT_TRUE(tree.AddChild(again, nullptr, nullptr));
  again->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  tree.bus->recording = true;
  int32_t rate = 0;
  EXPECT_TRUE(again->Start(&rate));
  tree.bus->recording = false;
  EXPECT_EQ(tree.bus->GetBindingCount(), bindings - 1);  // "UpdateEvent" of the new drive
  tree.Ticks(20);
  EXPECT_FALSE(again->updateTicks.empty());
}

// The same when the device goes away inside a tick, from another device's
// callback: the tick finishes and the deleted device's events are gone.
TEST(EventBus, ADeviceDeletedDuringATickIsNotCalledAgain) {
  CBusTree tree;
  tree.speaker->eventRate = 88200;  // every tick, first in the list
  static CTicker* victim;
  victim = new CTicker("Victim", "VIC");
  victim->eventRate = 88200;
  ASSERT_TRUE(tree.AddChild(victim, nullptr, nullptr));
  victim->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(3);
  ASSERT_FALSE(victim->updateTicks.empty());
  static CBusTree* owner;
  owner = &tree;
  tree.speaker->onUpdate = [](CTicker* self) {
    self->onUpdate = nullptr;
    ASSERT_TRUE(owner->RemoveChildForTest(victim));
    delete victim;
    victim = nullptr;
  };
  tree.Ticks(5);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(tree.bus->GetEventCount(), 1);  // the speaker's own
}
