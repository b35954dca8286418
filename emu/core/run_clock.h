#pragma once
// The clock of the run loop: the performance counter it paces against and
// the sleeps it takes. The emulation core uses the system's unless it is
// given another; tests give a clock whose time moves only when they say, so
// that pacing is exact and nothing waits.
#include <cstdint>

namespace emu {

class IRunClock {
 public:
  virtual ~IRunClock() = default;
  // Counts per second of GetCounter.
  virtual int64_t GetFrequency() = 0;
  virtual int64_t GetCounter() = 0;
  // 0 gives up the rest of the time slice.
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The performance counter and Sleep of the system layer.
class CSystemRunClock : public IRunClock {
 public:
  int64_t GetFrequency() override;
  int64_t GetCounter() override;
  void Sleep(uint32_t milliseconds) override;

  // One instance for every core that is given no clock of its own.
  static CSystemRunClock& Instance();
};

}  // namespace emu
