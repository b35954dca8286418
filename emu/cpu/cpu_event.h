#pragma once
// The record of one CPU-timed event (internal to the CPU base).
#include <cstdint>

#include "emu/cpu/cpu.h"

namespace emu {

struct CCpu::Event {
  // Cycle count at which the event is due; 0 before StartEvents marks an
  // event due at the first pass.
  int64_t fireTime = 0;
  int32_t period = 1;           // cycles between two firings, at least 1
  int32_t requestedPeriod = 1;  // as the owner gave it (master ticks when scaled)
  int64_t value = 0;
  CComponent* owner = nullptr;
  CpuEventCallback callback = nullptr;
  // Not copied: literals, or the name kept by the event bus's bindings.
  const char* name = nullptr;
  Event* prev = nullptr;
  Event* next = nullptr;
};

}  // namespace emu
