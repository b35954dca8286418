// CPU-timed events: callbacks that fire after a period counted in CPU cycles.
// The run loop never runs Execute past cyclesToNextEvent and calls RunEvents
// when that counter drops below 1.
#include <cmath>
#include <cstdlib>
#include <new>

#include "emu/cpu/cpu.h"
#include "emu/cpu/cpu_event.h"
#include "emu/framework/event_bus.h"

namespace emu {
namespace {

constexpr int32_t kNoEvent = 0x7FFFFFFF;

// The signed distance between two cycle counts, taken on their low 32 bits.
int32_t Distance(int64_t to, int64_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(to - from)));
}

int32_t Clamp32(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t CCpu::ScalePeriod(int32_t requested) const {
  if (!scaledTimeBase_) return requested;
  const int32_t scaled = Clamp32(std::floor(requested / timeFactor_ + 0.5));
  return scaled < 1 ? 1 : scaled;
}

bool CCpu::AddEvent(int32_t period, CpuEventCallback callback, CComponent* owner,
                    const char* name, int64_t value) {
  Event* event = freeEvents_;
  if (event) {
    freeEvents_ = event->next;
  } else {
    event = new (std::nothrow) Event();
    if (!event) return false;
  }
  event->value = value;
  int32_t requested = 1;
  if (period == INT32_MIN) {
    requested = INT32_MAX;
  } else if (period != 0) {
    requested = std::abs(period);
  }
  event->requestedPeriod = requested;
  event->period = ScalePeriod(requested);
  event->owner = owner;
  event->callback = callback;
  event->name = name;
  const int64_t now = eventsStarted_ ? GetCycles() : 0;
  if (period <= 0) {
    event->fireTime = now;
    cyclesToNextEvent = 0;
  } else {
    event->fireTime = now + event->period;
    if (event->period < cyclesToNextEvent) cyclesToNextEvent = event->period;
  }
  event->prev = eventTail_;
  event->next = nullptr;
  if (eventTail_) {
    eventTail_->next = event;
  } else {
    eventHead_ = event;
  }
  eventTail_ = event;
  return RegisterEventName(name, callback, owner);
}

// An event added without a callback has nothing to run: it ends at its first
// firing, as one whose callback answers false.
bool CCpu::Fire(Event* event) {
  return event->callback &&
         event->callback(event->owner, &event->requestedPeriod, &event->value, this);
}

void CCpu::RemoveEvent(Event* event) {
  if (event->prev) {
    event->prev->next = event->next;
  } else {
    eventHead_ = event->next;
  }
  if (event->next) {
    event->next->prev = event->prev;
  } else {
    eventTail_ = event->prev;
  }
  event->prev = nullptr;
  event->next = freeEvents_;
  freeEvents_ = event;
}

void CCpu::ReleaseEvents() {
  for (Event* list : {eventHead_, freeEvents_}) {
    while (list) {
      Event* next = list->next;
      delete list;
      list = next;
    }
  }
  eventHead_ = nullptr;
  eventTail_ = nullptr;
  freeEvents_ = nullptr;
}

void CCpu::StartEvents() {
  eventsStarted_ = true;
  cyclesToNextEvent = kNoEvent;
  Event* event = eventHead_;
  while (event) {
    if (event->fireTime != 0) {
      if (event->period < 1) event->period = 1;
      if (event->period < cyclesToNextEvent) cyclesToNextEvent = event->period;
      event = event->next;
      continue;
    }
    const int32_t before = event->requestedPeriod;
    const bool keep = Fire(event);
    // Read the successor only now: the callback may have appended events.
    Event* next = event->next;
    if (!keep) {
      RemoveEvent(event);
    } else {
      if (event->requestedPeriod < 1) event->requestedPeriod = 1;
      if (event->requestedPeriod != before) event->period = ScalePeriod(event->requestedPeriod);
      if (event->period < cyclesToNextEvent) cyclesToNextEvent = event->period;
      event->fireTime = event->period;
    }
    event = next;
  }
}

void CCpu::RunEvents() {
  cyclesToNextEvent = kNoEvent;
  if (!eventHead_) return;
  const int64_t now = GetCycles();
  Event* event = eventHead_;
  while (event) {
    int32_t distance = Distance(event->fireTime, now);
    if (distance > 0) {
      if (distance < cyclesToNextEvent) cyclesToNextEvent = distance;
      event = event->next;
      continue;
    }
    // Due: fire, and fire again at once while the event is still behind (it
    // catches up one call per missed period).
    bool removed = false;
    for (;;) {
      const int32_t before = event->requestedPeriod;
      if (!Fire(event)) {
        Event* next = event->next;
        RemoveEvent(event);
        event = next;
        removed = true;
        break;
      }
      if (event->requestedPeriod < 1) event->requestedPeriod = 1;
      if (event->requestedPeriod != before) event->period = ScalePeriod(event->requestedPeriod);
      event->fireTime += event->period;
      distance = Distance(event->fireTime, now);
      if (distance >= 0) break;
    }
    if (removed) continue;
    if (distance < cyclesToNextEvent) cyclesToNextEvent = distance;
    event = event->next;
  }
}

void CCpu::RescaleEvents(double factor) {
  cyclesToNextEvent = kNoEvent;
  if (!eventHead_) return;
  const int64_t now = GetCycles();
  const double ratio = timeFactor_ / factor;
  for (Event* event = eventHead_; event; event = event->next) {
    const int32_t distance =
        Clamp32(std::floor(Distance(event->fireTime, now) * ratio + 0.5));
    event->fireTime = now + distance;
    if (distance > 0) {
      if (distance < cyclesToNextEvent) cyclesToNextEvent = distance;
    } else {
      cyclesToNextEvent = 0;
    }
    const int32_t period = Clamp32(std::floor(event->requestedPeriod / factor + 0.5));
    event->period = period < 1 ? 1 : period;
  }
}

// Name bindings of CPU events, kept by the event bus: a saved event is
// attached again by its owner's path and its name.
bool CCpu::RegisterEventName(const char* name, CpuEventCallback callback, CComponent* owner) {
  CEventBus* bus = GetEventBus();
  if (!bus || !bus->recording) return true;
  return bus->RegisterCpuEventName(name, callback, owner);
}

bool CCpu::FindEventBinding(const common::CAnsiString& path, const common::CAnsiString& name,
                            CComponent** owner, CpuEventCallback* callback,
                            const char** storedName) {
  CEventBus* bus = GetEventBus();
  CEventBus::CEventBinding binding;
  if (!bus || !bus->IsCpuEventName(path, name, &binding, storedName)) return false;
  *owner = binding.owner;
  *callback = binding.cpuEvent;
  return *callback != nullptr;
}

}  // namespace emu
