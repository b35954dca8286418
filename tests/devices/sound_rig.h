#pragma once
// A small machine for the sound device tests: a root machine with an event
// bus and one device under test, a CPU whose cycle counter the test sets,
// and the "No Sound" output as the bus's prototype, so that the devices'
// streams open. Tests hand the devices their blocks themselves through the
// stream callbacks, or tick the bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/menu.h"
#include "emu/framework/device.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"
#include "framework/test_doubles.h"

namespace soundtest {

class CClockCpu : public frameworktest::CFakeCpu {
 public:
  int64_t GetCycles() override { return cycles; }
  int32_t GetFrequency() override { return frequency; }
  int64_t cycles = 0;
  int32_t frequency = 3000000;
};

// Gives device and all its device children the machine and the bus, as the
// machine does before a start.
inline void BindTree(emu::CDevice* device, emu::IMachine* machine, emu::CEventBus* bus) {
  device->Bind(machine, bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < device->GetChildCount(); ++i) {
    emu::CComponent* child = device->GetChild(i);
    if (child && child->IsDevice()) BindTree(static_cast<emu::CDevice*>(child), machine, bus);
  }
}

// The machine owns the bus and the device (its children); the device is
// bound and the tree started by Start.
class CSoundRig {
 public:
  explicit CSoundRig(emu::CDevice* device) {
    machine.cpu = &cpu;
    bus = new emu::CEventBus();
    machine.AddChild(bus, "_BUS", nullptr);
    machine.AddChild(device, nullptr, nullptr);
    bus->soundOutputPrototype = &prototype;
    BindTree(device, &machine, bus);
  }

  bool Start() {
    int32_t rate = 0;
    const bool ok = machine.Start(&rate);
    busRate = rate;
    return ok;
  }
  void Stop() { machine.Stop(); }

  // The stream events the bus holds, in order.
  std::vector<emu::CBusEvent*> Streams() const {
    std::vector<emu::CBusEvent*> streams;
    for (emu::CBusEvent* event = bus->GetFirstEvent(); event; event = event->next) {
      if (event->kind == emu::CBusEvent::kStream) streams.push_back(event);
    }
    return streams;
  }

  CClockCpu cpu;
  emu::CSoundOutput prototype;
  frameworktest::CFakeMachine machine;
  emu::CEventBus* bus;
  int32_t busRate = 0;
};

// A block of sample slots preset to a value that no device writes.
constexpr int32_t kUntouched = -123456;
inline std::vector<int32_t> Block(int32_t count) {
  return std::vector<int32_t>(static_cast<size_t>(count), kUntouched);
}

// Run-length form of an expected block: {value, count} pairs.
inline std::vector<int32_t> Runs(std::initializer_list<std::pair<int32_t, int32_t>> runs) {
  std::vector<int32_t> samples;
  for (const auto& run : runs) samples.insert(samples.end(), static_cast<size_t>(run.second),
                                              run.first);
  return samples;
}

// The text ids of a menu's items, -1 for a separator.
inline std::vector<int32_t> MenuIds(const common::CMenu* menu) {
  std::vector<int32_t> ids;
  for (int i = 0; i < menu->GetChildCount(); ++i) {
    ids.push_back(menu->GetChild(i)->IsSeparator() ? -1 : menu->GetChild(i)->GetTextId());
  }
  return ids;
}

}  // namespace soundtest
