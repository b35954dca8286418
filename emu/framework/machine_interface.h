#pragma once
// What a device, a CPU or a standard part may ask of the machine it belongs
// to. The machine base implements it and is at the same time the root device
// of its tree, so a holder that needs the tree reaches it from the same object.
#include <cstdint>

namespace common {
class CTextConsole;
}

namespace emu {

class CResourceBinding;
class ICpu;

class IMachine {
 public:
  // The emulation core's trace counter; devices trace only while it is above 0.
  int32_t* traceGate = nullptr;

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
  // A device's break switch fired. The interface's own answer: *stopFlag
  // becomes true and the break is not granted.
  virtual bool RequestBreak(bool* breakFlag, bool* stopFlag);
  // true holds break requests (counted), false releases one hold.
  virtual void HoldBreaks(bool hold) = 0;

 protected:
  IMachine() = default;
  virtual ~IMachine();
};

}  // namespace emu
