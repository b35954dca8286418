#pragma once
// A small machine for the Z80 tests: 64 KB of RAM in the framework's memory
// map, a port map that decodes the low port byte (handlers see the whole
// port), an interrupt source with one request, and a Z80 core started on
// them with its page tables published.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/text_console.h"

#include "emu/cpu/z80.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"

namespace z80test {

// The core with a view of its run state for the tests.
class CTestZ80 : public emu::CCpuZ80 {
 public:
  int32_t SuspendedCycles() const { return suspendedCycles_; }
  bool RecheckRequested() const { return recheckInterrupts_; }
  void SetRecheck(bool recheck) { recheckInterrupts_ = recheck; }
  int32_t InterruptDelay() const { return interruptDelay_; }
  void SetInterruptDelay(int32_t delay) { interruptDelay_ = delay; }
  void SetBreakMark(bool mark) { breakMark_ = mark; }
  const uint8_t* FlagMask() const { return flagMask_; }
};

// An interrupt source with one request: it answers the handler code and the
// vector while the request is pending and consumes it on the commit. Its
// second handler table takes the entries when takeEntries is set.
class CZ80Interrupts : public emu::IInterruptService {
 public:
  bool CallTableAHandler(int32_t, int64_t, uint64_t* result) override;
  bool CallTableBHandler(int32_t index, int64_t, uint64_t* result) override;
  bool Acknowledge(uint8_t flag, int32_t* number, int32_t* code, int32_t* vector) override;
  bool SetLine(int32_t, bool) override { return false; }
  bool Raise(int32_t, bool) override { return false; }
  bool Deliver(int32_t) override { return false; }

  bool pending = false;
  int32_t code = 7;
  int32_t vector = 0x38;
  bool takeEntries = false;
  uint64_t entryCycles = 0;
  int32_t asks = 0;
  int32_t commits = 0;
  std::vector<int32_t> tableBIndexes;
};

// A machine with a console that grants every break request (by breaking
// the CPU) unless told not to.
class CZ80Machine : public emu::IMachine {
 public:
  explicit CZ80Machine(emu::ICpu* cpu) : cpu_(cpu) {}
  emu::ICpu* GetCpu() override { return cpu_; }
  common::CTextConsole* GetConsole() override { return &console; }
  bool IsLoadingState() override { return false; }
  bool CanContinue(int32_t) override { return true; }
  void GetCpuFrequency(int64_t* out) override { *out = 0; }
  void GetCpuTime(int64_t* out) override { *out = 0; }
  bool RebindResources(emu::CResourceBinding*) override { return true; }
  void WakeCpus() override {}
  void HoldBreaks(bool) override {}
  bool RequestBreak(bool*, bool*) override;
  // The console's lines.
  std::vector<std::string> Lines();

  int requests = 0;
  bool grant = true;
  common::CTextConsole console;

 private:
  emu::ICpu* cpu_;
};

class CZ80Rig {
 public:
  CZ80Rig();
  ~CZ80Rig();

  // Bytes at an address; PC := address.
  void Load(uint16_t address, std::initializer_list<uint8_t> bytes);
  uint8_t& Ram(uint32_t address) { return memory.GetRam()[address & 0xFFFF]; }
  uint16_t RamWord(uint32_t address) { return static_cast<uint16_t>(Ram(address) | Ram(address + 1) << 8); }
  // One step (Execute(0)); answers the cycles it took.
  int32_t Step() { return cpu.Execute(0); }
  // An interrupt request at the source, and the CPU told to poll.
  void RequestInterrupt(int32_t vector);
  // Binds the core to the machine (trace lines and breaks).
  void AttachMachine(CZ80Machine* machine);

  emu::CMemoryMap memory;
  emu::CPortMap ports;
  CZ80Interrupts interrupts;
  CTestZ80 cpu;
  bool started = false;
};

}  // namespace z80test
