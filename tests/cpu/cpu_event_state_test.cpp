// CPU-timed events in a saved state: names entered with the event bus while
// it records, and events attached again by owner path and name on loading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"
#include "emu/framework/component.h"
#include "emu/framework/event_bus.h"

namespace {

using cputest::CCpuRig;
using cputest::Load;
using cputest::Save;

struct Fired {
  std::vector<int64_t> at;
};
Fired* gFired = nullptr;

bool Render(emu::CComponent*, int32_t*, int64_t* value, emu::ICpu* cpu) {
  if (gFired) gFired->at.push_back(cpu->GetCycles());
  ++*value;
  return true;
}

// A rig whose CPU has an event bus, and a device component that owns events.
struct EventRig {
  CCpuRig rig;
  emu::CEventBus bus;
  emu::CComponent owner;
  explicit EventRig(bool record) {
    owner.SetName("VID");
    rig.cpu.Bind(nullptr, &bus, &rig.memory, &rig.ports, &rig.interrupts, nullptr, nullptr,
                 nullptr, nullptr);
    bus.recording = record;
  }
};

TEST(CpuEventState, NamesAreEnteredOnlyWhileTheBusRecords) {
  EventRig quiet(false);
  ASSERT_TRUE(quiet.rig.cpu.AddEvent(192, Render, &quiet.owner, "RenderEvent", 0));
  EXPECT_EQ(quiet.bus.GetBindingCount(), 0);
  EventRig recording(true);
  ASSERT_TRUE(recording.rig.cpu.AddEvent(192, Render, &recording.owner, "RenderEvent", 0));
  EXPECT_EQ(recording.bus.GetBindingCount(), 1);
  // A registration that fails is answered, the event is scheduled anyway.
  EXPECT_FALSE(recording.rig.cpu.AddEvent(10, Render, &recording.owner, nullptr, 0));
  EXPECT_EQ(recording.rig.cpu.cyclesToNextEvent, 10);
}

TEST(CpuEventState, LoadedEventGoesOnAtItsRemainingTime) {
  Fired fired;
  gFired = &fired;
  EventRig first(true);
  first.rig.cpu.StartEvents();
  ASSERT_TRUE(first.rig.cpu.AddEvent(192, Render, &first.owner, "RenderEvent", 7));
  const std::vector<uint8_t> saved = Save(first.rig.cpu);

  EventRig second(true);
  // The live machine has bound the name when it started.
  ASSERT_TRUE(second.bus.RegisterCpuEventName("RenderEvent", Render, &second.owner));
  second.rig.cpu.StartEvents();
  second.rig.cpu.AddCycles(1000);  // the counters come from the state anyway
  ASSERT_TRUE(Load(second.rig.cpu, saved));
  EXPECT_EQ(Save(second.rig.cpu), saved);
  EXPECT_EQ(second.rig.cpu.cyclesToNextEvent, 192);
  second.rig.cpu.Execute(192);
  second.rig.cpu.RunEvents();
  EXPECT_EQ(fired.at, (std::vector<int64_t>{192}));
  gFired = nullptr;
}

TEST(CpuEventState, EventTooFarAheadIsRefused) {
  EventRig first(true);
  first.rig.cpu.StartEvents();
  ASSERT_TRUE(first.rig.cpu.AddEvent(192, Render, &first.owner, "RenderEvent", 0));
  std::vector<uint8_t> saved = Save(first.rig.cpu);
  // The remaining time of the event: 1920 tenths, at offset 8 of its blob.
  const uint8_t tenths[] = {0x80, 0x07, 0, 0, 0, 0, 0, 0};
  auto at = std::search(saved.begin(), saved.end(), std::begin(tenths), std::end(tenths));
  ASSERT_NE(at, saved.end());
  const uint64_t tooFar = (uint64_t{1} << 31) * 10 + 10;  // 2^31 + 1 cycles
  for (int i = 0; i < 8; ++i) *(at + i) = static_cast<uint8_t>(tooFar >> (8 * i));

  EventRig second(true);
  ASSERT_TRUE(second.bus.RegisterCpuEventName("RenderEvent", Render, &second.owner));
  EXPECT_FALSE(Load(second.rig.cpu, saved));
}

}  // namespace
