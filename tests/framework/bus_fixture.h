#pragma once
// A small tree for the event bus tests: a root "Machine" with the bus and a
// device "Speaker" that adds a periodic event and, when asked, a sound stream
// in its start; the sound output whose clones count what reaches them is the
// shared one of the test support.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "emu/framework/component_group.h"
#include "emu/framework/device.h"
#include "emu/framework/event_bus.h"
#include "support/counting_sound_output.h"

namespace bustest {

using testsupport::CCountingOutput;
using testsupport::COutputLog;

class CTicker : public emu::CDevice {
 public:
  CTicker(const char* name, const char* shortId) {
    SetName(name);
    SetShortId(shortId);
  }

  bool Start(int32_t* busRate) override {
    if (!CDevice::Start(busRate)) return false;
    bool ok = true;
    if (eventRate != 0) {
      ok = GetEventBus()->AddEvent(eventRate, OnUpdate, this, "UpdateEvent", 7, startNow) != 0;
    }
    if (streamRate != 0) {
      ok = GetEventBus()->AddSoundStream(streamRate, streamBits, OnSound, this, "SoundEvent", 9) &&
           ok;
    }
    return ok;
  }

  static bool OnUpdate(emu::CComponent* owner, emu::CBusEvent* event) {
    CTicker* self = static_cast<CTicker*>(owner);
    self->updateTicks.push_back(self->GetEventBus()->GetTickCount());
    self->lastEvent = event;
    if (self->onUpdate) self->onUpdate(self);
    return self->keepUpdate;
  }

  static bool OnSound(emu::CComponent* owner, int32_t* buffer, int32_t samples, int32_t minimum,
                      int32_t maximum, int32_t rate, int64_t* value) {
    CTicker* self = static_cast<CTicker*>(owner);
    self->soundTicks.push_back(self->GetEventBus()->GetTickCount());
    self->samples = samples;
    self->minimum = minimum;
    self->maximum = maximum;
    self->servedRate = rate;
    self->value = *value;
    if (buffer && samples > 0) buffer[0] = minimum;
    return self->keepSound;
  }

  int32_t eventRate = 10000;
  bool startNow = false;
  int32_t streamRate = 0;
  int32_t streamBits = 8;
  bool keepUpdate = true;
  bool keepSound = true;
  void (*onUpdate)(CTicker*) = nullptr;

  std::vector<int32_t> updateTicks;
  std::vector<int32_t> soundTicks;
  emu::CBusEvent* lastEvent = nullptr;
  int32_t samples = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t servedRate = 0;
  int64_t value = 0;
};

// The root "Machine" owns both; the speaker reaches the bus through its
// binding.
class CBusTree : public emu::CComponentGroup {
 public:
  CBusTree() {
    SetName("Machine");
    bus = new emu::CEventBus();
    speaker = new CTicker("Speaker", "SPK");
    AddChild(bus, nullptr, nullptr);
    AddChild(speaker, nullptr, nullptr);
    speaker->Bind(nullptr, bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Takes a child out of the group without deleting it.
  bool RemoveChildForTest(emu::CComponent* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
  }

  // The start of a machine: the parts, then the devices, with the recording
  // flag set around it as the emulation core sets it.
  bool StartRecording() {
    int32_t rate = 0;
    bus->recording = true;
    const bool ok = Start(&rate);
    bus->recording = false;
    return ok;
  }

  void Ticks(int count) {
    for (int i = 0; i < count; ++i) bus->Tick();
  }

  emu::CEventBus* bus;
  CTicker* speaker;
};

}  // namespace bustest
