#pragma once
// What a device, a CPU or a standard part may ask of the machine it belongs
// to. The machine base implements it and is at the same time the root device
// of its tree, so a holder that needs the tree reaches it from the same object.
#include <atomic>
#include <cstdint>

namespace common {
class CTextConsole;
}

namespace emu {

class CResourceBinding;
class ICpu;

class IMachine {
 public:
  // The emulation core's step count: above 0 while a console step command
  // runs, when the quiet trace operations of the devices print their lines.
  // The core owns the counter and sets this pointer before the machine
  // starts; the GUI thread's commands set the count while the emulation
  // thread reads and counts it, so it is atomic. Null until the core sets it.
  std::atomic<int32_t>* stepCount = nullptr;
  // The step count; 0 while no core has set it.
  int32_t GetStepCount() const {
    return stepCount ? stepCount->load(std::memory_order_relaxed) : 0;
  }

  // The first CPU (asked only while the machine has one).
  virtual ICpu* GetCpu() = 0;
  virtual common::CTextConsole* GetConsole() = 0;
  virtual bool IsLoadingState() = 0;
  // Whether emulation may go on.
  virtual bool CanContinue(int32_t unused) = 0;
  virtual void GetCpuFrequency(int64_t* out) = 0;
  virtual void GetCpuTime(int64_t* out) = 0;
  // Re-installs, while the machine runs, every binding (null) or those of the
  // binding's kind; true when the machine does not run.
  virtual bool RebindResources(CResourceBinding* binding) = 0;
  virtual void WakeCpus() = 0;
  // A device's break switch fired; true when the break is granted. While
  // breaks are held the machine clears *stop. Without a break handler of the
  // emulation core (the interface's own answer) *traceAnyway becomes true and
  // nothing is granted, so that the device prints its line all the same.
  virtual bool RequestBreak(bool* stop, bool* traceAnyway);
  // true holds break requests (counted), false releases one hold.
  virtual void HoldBreaks(bool hold) = 0;

 protected:
  IMachine() = default;
  virtual ~IMachine();
};

}  // namespace emu
