/*
 * Forwards the run loop's frequency, counter and sleep requests to the system layer, through one
 * stateless object that is built on the first call of Instance.
 */
#include "emu/core/run_clock.h"

#include "common/sysutil.h"

namespace emu {

int64_t CSystemRunClock::GetFrequency() {
  int64_t frequency = 0;
  common::GetPerformanceFrequency(&frequency);
  return frequency;
}

int64_t CSystemRunClock::GetCounter() {
  int64_t counter = 0;
  common::GetPerformanceCounter(&counter);
  return counter;
}

void CSystemRunClock::Sleep(uint32_t milliseconds) { common::SleepMs(milliseconds); }

CSystemRunClock& CSystemRunClock::Instance() {
  static CSystemRunClock clock;
  return clock;
}

}  // namespace emu
