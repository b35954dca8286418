#pragma once
// A small machine for the Z80 tests: 64 KB of RAM in the framework's memory
// map, a port map that decodes the low port byte (handlers see the whole
// port), an interrupt source with one request, and a Z80 core started on
// them with its page tables published.
#include <cstdint>
#include <initializer_list>
#include <vector>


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

class CZ80Rig {
 public:
  CZ80Rig();
  ~CZ80Rig();

  // Bytes at an address; PC := address.
  void Load(uint16_t address, std::initializer_list<uint8_t> bytes);
  uint8_t& Ram(uint32_t address) { return memory.GetRam()[address & 0xFFFF]; }
  uint16_t RamWord(uint32_t address) {
    return static_cast<uint16_t>(Ram(address) | Ram(address + 1) << 8);
  }
  // Bytes at an address; PC stays.
  void Put(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) Ram(address++) = byte;
  }
  // One step (Execute(0)); answers the cycles it took.
  int32_t Step() { return cpu.Execute(0); }
  // An interrupt request at the source, and the CPU told to poll.
  void RequestInterrupt(int32_t vector);
  // Binds the core to a machine (trace lines and breaks).
  void AttachMachine(emu::IMachine* machine);

  emu::CMemoryMap memory;
  emu::CPortMap ports;
  CZ80Interrupts interrupts;
  CTestZ80 cpu;
  bool started = false;
};

}  // namespace z80test
