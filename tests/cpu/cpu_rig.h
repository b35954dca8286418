#pragma once
// A small machine for the CPU tests: 64 KB of RAM in the framework's memory
// map, its port map, an interrupt source with one RST 7 request, and an i8080
// core started on them with its page tables published.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/stream.h"
#include "emu/cpu/i8080.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"

namespace cputest {

// The core with a view of its run state for the tests.
class CTestCpu : public emu::CCpuI8080 {
 public:
  int32_t SuspendedCycles() const { return suspendedCycles_; }
  bool InterruptsAllowed() const { return interruptsAllowed_; }
  void SetInterruptsAllowed(bool allowed) { interruptsAllowed_ = allowed; }
  bool RecheckRequested() const { return recheckInterrupts_; }
  void SetRecheck(bool recheck) { recheckInterrupts_ = recheck; }
  int32_t InterruptDelay() const { return interruptDelay_; }
  void SetBreakMark(bool mark) { breakMark_ = mark; }
  double TimeFactor() const { return timeFactor_; }
  const uint8_t* FlagMask() const { return flagMask_; }
};

// An interrupt source that answers RST 7 (level 7, address 0038h) while a
// request is pending and consumes it on the commit.
class CTestInterrupts : public emu::IInterruptService {
 public:
  bool CallTableAHandler(int32_t, int64_t, uint64_t* result) override;
  bool CallTableBHandler(int32_t index, int64_t, uint64_t* result) override;
  bool Acknowledge(uint8_t flag, int32_t* number, int32_t* level, int32_t* address) override;
  bool SetLine(int32_t, bool) override { return false; }
  bool Raise(int32_t, bool) override { return false; }
  bool Deliver(int32_t) override { return false; }

  bool pending = false;
  int32_t asks = 0;
  int32_t commits = 0;
  std::vector<int32_t> tableBIndexes;
  // Table B takes the hardware interrupt levels (indexes below 8) and adds
  // these cycles when set.
  bool tableBTakesLevels = false;
  uint64_t tableBCycles = 0;
};

class CCpuRig {
 public:
  explicit CCpuRig(int32_t timingModel = emu::CCpuI8080::kStandardTiming);
  ~CCpuRig();

  // Bytes at an address; PC := address.
  void Load(uint16_t address, std::initializer_list<uint8_t> bytes);
  uint8_t& Ram(uint32_t address) { return memory.GetRam()[address & 0xFFFF]; }
  // One step (Execute(0)); answers the cycles it took.
  int32_t Step() { return cpu.Execute(0); }

  emu::CMemoryMap memory;
  emu::CPortMap ports;
  CTestInterrupts interrupts;
  CTestCpu cpu;
  bool started = false;
};

// Tagged-record bytes written by hand from the format: markers, string
// records (kind byte, check byte, 16-bit length, characters) and values.
class CRecordBytes {
 public:
  CRecordBytes& Group(const char* name);
  CRecordBytes& End(const char* name);
  CRecordBytes& U8(const char* tag, uint8_t value);
  CRecordBytes& U16(const char* tag, uint16_t value);
  CRecordBytes& U32(const char* tag, uint32_t value);
  CRecordBytes& U64(const char* tag, uint64_t value);
  CRecordBytes& I32(const char* tag, int32_t value);
  CRecordBytes& I64(const char* tag, int64_t value);
  CRecordBytes& Bool(const char* tag, bool value);
  CRecordBytes& Text(const char* tag, const char* value);
  CRecordBytes& Blob(const char* tag, const std::vector<uint8_t>& value);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Name(const char* name);
  void Record(const char* tag, uint8_t type, uint64_t value, int size);
  std::vector<uint8_t> bytes_;
};

}  // namespace cputest
