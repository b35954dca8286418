#pragma once
// The CPU interface through which the machine, the memory map, the run loop,
// the debugger and the devices drive a processor. The CPU base (emu/cpu/)
// implements it; the framework only holds and calls it.
#include <cstdint>

#include "common/string.h"

namespace emu {

class CComponent;
class ICpu;

// A CPU-timed event: true keeps the event and re-arms it (the callback may
// change *period and *value), false ends it.
using CpuEventCallback = bool (*)(CComponent* owner, int32_t* period, int64_t* value, ICpu* cpu);
// Hooks that take over the CPU's stack transfers (pushes, pops, calls,
// returns and interrupt entries) of size bytes (1 or 2) at a 16-bit
// address. A true answer with *handled set completes the transfer; with
// *handled clear the transfer goes to memory; false fails it. mode 0 is the
// program's access.
using StackReadHook = bool (*)(void* context, ICpu* cpu, uint16_t address, int32_t size,
                               uint32_t* value, bool* handled, int32_t mode);
using StackWriteHook = bool (*)(void* context, ICpu* cpu, uint16_t address, int32_t size,
                                uint32_t value, bool* handled);

class ICpu {
 public:
  virtual void ResetCpu() = 0;
  virtual ~ICpu() = default;
  virtual int32_t GetCpuType() { return 0; }
  virtual void ResetPc() = 0;
  // Runs a budget of cycles; answers the cycles used.
  virtual int32_t Execute(int32_t budget) = 0;
  virtual int32_t StopExecution() = 0;
  virtual bool Break() = 0;
  virtual bool IsBreakPending() = 0;
  virtual int32_t GetPc() = 0;
  // The memory map announces a changed 1 KB page, or -1 at the start of a
  // reallocation of the RAM; a CPU drops what it caches for that page.
  virtual void NotifyMemoryChanged(int32_t page) = 0;
  virtual void NotifyMemoryChanged() = 0;
  virtual int64_t GetCycles() = 0;
  virtual uint64_t GetAddressMask() = 0;
  virtual void SetAddressMask(uint64_t mask) = 0;
  // The CPU polls its interrupt source before its next instruction.
  virtual void CheckInterrupts() = 0;
  virtual void CheckInterrupts(int32_t source) = 0;
  virtual int32_t GetFrequency() = 0;
  virtual bool SetFrequency(int32_t hz) = 0;
  virtual int32_t GetCurrentFrequency() = 0;
  virtual void SetCurrentFrequency(int32_t hz) = 0;
  virtual int32_t GetMasterFrequency() = 0;
  virtual uint64_t GetMasterTime() = 0;
  virtual bool IsNmiPending() = 0;
  virtual bool SetNmiPending(bool pending) = 0;
  virtual bool ReservedQuery(int32_t a, int32_t b, int32_t c) = 0;
  virtual bool HasHitStatistics() = 0;
  virtual int32_t AddCycles(int32_t cycles) = 0;
  virtual bool IsMaxSpeed() = 0;
  // The instruction at the program counter in seven texts and eight numbers;
  // answers its length, -1 when a read failed, 0 when nothing can be told.
  virtual int32_t Disassemble(common::CString& address, common::CString& bytes,
                              common::CString& mnemonic, common::CString& flags,
                              common::CString& effect, common::CString& extra1,
                              common::CString& extra2, int32_t* kind, int32_t* addressWidth,
                              int32_t* bytesWidth, int32_t* mnemonicWidth, int32_t* flagsWidth,
                              int32_t* effectWidth, int32_t* extra1Width, int32_t* extra2Width) {
    address.Clear();
    bytes.Clear();
    mnemonic.Clear();
    flags.Clear();
    effect.Clear();
    extra1.Clear();
    extra2.Clear();
    int32_t* numbers[] = {kind, addressWidth, bytesWidth, mnemonicWidth,
                          flagsWidth, effectWidth, extra1Width, extra2Width};
    for (int32_t* number : numbers) {
      if (number) *number = 0;
    }
    return 0;
  }
  virtual void GetHitStatistics(int32_t* a, int32_t* b) = 0;
  // name: text that lives as long as the program.
  virtual bool AddEvent(int32_t period, CpuEventCallback callback, CComponent* owner,
                        const char* name, int64_t value) = 0;
  virtual void StartEvents() = 0;
  virtual void RunEvents() = 0;
  virtual int32_t GetEffectiveFrequency() = 0;

  // ---- What the devices and the emulation core reach through the interface ----
  // The interrupt-enable flag that EI sets and DI and every interrupt entry
  // clear. Setting it has the CPU look at its interrupt input again before
  // its next instruction; unlike EI it adds no delay. A hook may change it
  // while the CPU executes (the boot hook clears it as it leaves the boot ROM).
  virtual void SetInterruptsEnabled(bool enabled) = 0;
  virtual bool AreInterruptsEnabled() = 0;
  // Installs both stack hooks with one context (the RAM disk pages the stack
  // with them); nulls remove them. The CPU's start removes them too. False
  // for a CPU without stack hooks, which then keeps none.
  virtual bool SetStackHooks(StackReadHook read, StackWriteHook write, void* context) = 0;
  // The run loop's countdown of cycles to the next CPU-timed event,
  // 7FFFFFFFh when none is pending: the loop hands Execute no larger budget,
  // takes what Execute used off it and calls RunEvents when it drops below 1,
  // which sets it again.
  virtual int32_t GetCyclesToNextEvent() = 0;
  virtual void SetCyclesToNextEvent(int32_t cycles) = 0;
  // The time base that the emulation core chooses before the machine starts:
  // on, master time runs at 1,000,000,000 ticks a second and cycles are
  // scaled into it; off, the master clock is the nominal clock and master
  // time is the cycle count.
  virtual void SetScaledTimeBase(bool on) = 0;
  virtual bool IsScaledTimeBase() = 0;
};

}  // namespace emu
