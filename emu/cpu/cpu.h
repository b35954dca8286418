#pragma once
// The CPU base: what every processor core shares behind the CPU interface.
//
// - Clocks and cycle counters. GetCycles() counts the cycles of finished
//   Execute calls, the cycles added outside them and the instructions finished
//   so far in the running call. Master time (the devices' time unit) follows
//   the cycle counter through a time factor that a clock change re-bases.
// - The early stop of a running Execute (StopExecution, Break).
// - CPU-timed events, fired by the run loop between Execute calls
//   (cpu_events.cpp).
// - The memory fast path (cpu_memory.h): reads and writes in place on plain
//   pages of the memory map, handler calls and memory-map routines otherwise.
// - The "_CPU" state chunk (cpu_state.cpp).
//
// Everything runs on the emulation thread. Every value here belongs to this
// CPU, so that several machines can live in one process.
#include <cstdint>

#include "common/string.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/device.h"
#include "emu/framework/memory_map.h"

namespace emu {

class CCpu : public CDevice, public ICpu {
 public:
  using PageEntry = CMemoryMap::PageEntry;

  CCpu();
  ~CCpu() override;

  // Cycles until the earliest pending CPU-timed event; 7FFFFFFFh when none is
  // pending. The run loop never hands Execute a larger budget and counts this
  // down by what Execute used; below 1 it calls RunEvents.
  int32_t cyclesToNextEvent = 0x7FFFFFFF;

  // ---- Device operations ----
  bool Start(int32_t* busRate) override;
  void Stop() override;
  bool IsCpu() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // Flag 2 (the memory layout changed) takes the memory map's tables again.
  bool Reset(uint32_t flags) override;

  // ---- CPU interface ----
  void ResetCpu() override;
  int32_t GetCpuType() override;
  void ResetPc() override;
  int32_t Execute(int32_t budget) override;
  int32_t StopExecution() override;
  bool Break() override;
  bool IsBreakPending() override;
  int32_t GetPc() override;
  uint64_t GetAddressMask() override;
  void SetAddressMask(uint64_t mask) override;
  void CheckInterrupts() override;
  int64_t GetCycles() override;
  int32_t GetFrequency() override;
  bool SetFrequency(int32_t hz) override;
  int32_t GetCurrentFrequency() override;
  void SetCurrentFrequency(int32_t hz) override;
  int32_t GetMasterFrequency() override;
  uint64_t GetMasterTime() override;
  int32_t AddCycles(int32_t cycles) override;
  bool IsNmiPending() override;
  bool SetNmiPending(bool pending) override;
  bool IsMaxSpeed() override;
  virtual bool SetCrid(int32_t crid);
  virtual const char* GetNameText();
  virtual bool ReservedQueryPair(int32_t a, int32_t b);
  bool AddEvent(int32_t period, CpuEventCallback callback, CComponent* owner, const char* name,
                int64_t value) override;
  void StartEvents() override;
  void RunEvents() override;
  int32_t GetEffectiveFrequency() override;
  bool ReservedQuery(int32_t a, int32_t b, int32_t c) override;
  virtual void ReservedNotify(int32_t a);
  void NotifyMemoryChanged(int32_t page) override;
  void NotifyMemoryChanged() override;
  bool HasHitStatistics() override;
  void GetHitStatistics(int32_t* a, int32_t* b) override;
  void SetInterruptsEnabled(bool enabled) override;
  bool AreInterruptsEnabled() override;
  // The base has no stack hooks: false.
  bool SetStackHooks(StackReadHook read, StackWriteHook write, void* context) override;
  // Final, so that a caller that holds the CPU base reads the field directly.
  int32_t GetCyclesToNextEvent() final { return cyclesToNextEvent; }
  void SetCyclesToNextEvent(int32_t cycles) final { cyclesToNextEvent = cycles; }

  // ---- Time base ----
  // Set by the emulation core before Start (see the CPU interface).
  void SetScaledTimeBase(bool on) override;
  bool IsScaledTimeBase() override { return scaledTimeBase_; }
  // Converts the pending events to a new time factor (the old one is still
  // in effect); called by SetCurrentFrequency.
  void RescaleEvents(double factor);

  // ---- Memory fast path (cpu_memory.h) ----
  // Each answers false when the CPU's break mark is set after the access.
  inline bool ReadByte(uint32_t address, uint8_t* value);
  inline bool ReadWord(uint32_t address, uint16_t* value);
  inline bool WriteByte(uint32_t address, uint8_t value);
  inline bool WriteWord(uint32_t address, uint16_t value);
  // Debugger looks: no side effects in the handlers.
  inline bool PeekByte(uint32_t address, uint8_t* value);
  inline bool PeekWord(uint32_t address, uint16_t* value);

  // Page fetches with another flag mask (the cores' opcode and operand fetches
  // use kFetchMask); peek selects the debugger's look.
  bool ReadByteMasked(uint32_t address, uint8_t* value, uint32_t mask, bool peek);
  bool ReadWordMasked(uint32_t address, uint16_t* value, uint32_t mask, bool peek);

  // Flag masks of the fast path: the access is made in place when the page's
  // flags AND the mask give the plain bit alone.
  static constexpr uint32_t kDataReadMask = 0x15;
  static constexpr uint32_t kFetchMask = 0x55;
  static constexpr uint32_t kWriteMask = 0xAA;
  static constexpr uint32_t kWrittenFlag = 0x4000;

  // A diagnostic count of the instructions the core finished; not saved.
  uint64_t GetInstructionCount() const { return instructionCount_; }

 protected:
  struct Event;

  // The page entry of an address and the offset inside it.
  inline PageEntry* LookupPage(uint32_t address, uint32_t* offset) const;
  // The slow roads of the byte accesses (handler pages, memory-map routines).
  bool ReadByteSlow(PageEntry* entry, uint32_t address, uint8_t* value, bool peek,
                    uint32_t mask);
  bool WriteByteSlow(PageEntry* entry, uint32_t address, uint8_t value);
  bool ReadWordSlow(uint32_t address, uint16_t* value, bool peek);
  bool WriteWordSlow(uint32_t address, uint16_t value);
  // Takes the memory map's tables again (or forgets them without a map).
  void RefreshPageTables();
  void RefreshPageTablesFrom(CMemoryMap* map);

  // The StopExecution arithmetic: the used count stays, the remaining budget
  // drops far below zero. Idempotent.
  void ForceStop();

  // Events.
  void ReleaseEvents();
  void RemoveEvent(Event* event);
  // Runs the event's callback; false ends the event.
  bool Fire(Event* event);
  int32_t ScalePeriod(int32_t requested) const;
  // While the event bus records names (during the machine's start), enters
  // the name as a CPU event of the owner; true otherwise.
  bool RegisterEventName(const char* name, CpuEventCallback callback, CComponent* owner);
  // The live owner, callback and name of a saved event (the event bus's
  // bindings of CPU events); false when the bus knows none.
  bool FindEventBinding(const common::CAnsiString& path, const common::CAnsiString& name,
                        CComponent** owner, CpuEventCallback* callback, const char** storedName);

  // ---- Fields ----
  bool scaledTimeBase_ = false;
  int32_t nominalClock_ = 0;
  int64_t baseCycles_ = 0;
  int32_t currentClock_ = 0;
  int64_t cyclesAtClockChange_ = 0;
  uint64_t masterTimeAtClockChange_ = 0;
  double timeFactor_ = 1.0;
  bool clockChanged_ = false;
  bool recheckInterrupts_ = false;
  bool nmiRequest_ = false;
  int32_t crid_ = 0;
  // The disassemblers' instruction-bytes text and byte count.
  common::CAnsiString instructionBytes_;
  int32_t instructionByteCount_ = 0;
  bool interruptsAllowed_ = false;
  int32_t interruptDelay_ = 0;
  uint8_t flagMask_[16];
  bool executing_ = false;
  uint16_t instructionStart_ = 0;
  bool breakMark_ = false;
  int32_t budgetAtStart_ = 0;
  int32_t remainingBudget_ = 0;
  int32_t suspendedCycles_ = 0;
  int32_t addedCycles_ = 0;
  bool eventsStarted_ = false;
  Event* eventHead_ = nullptr;
  Event* eventTail_ = nullptr;
  Event* freeEvents_ = nullptr;

  // Master clock in Hz, the unit of master time.
  int32_t masterClock_ = 0;
  // Address mask: all ones after the base Start; the cores narrow it.
  uint64_t addressMask_ = ~uint64_t{0};
  // The widest mask the core can use; a loaded mask is narrowed to it.
  uint64_t coreAddressMask_ = ~uint64_t{0};
  // The fast path's copies of the memory map's tables: addresses below the
  // low limit use the page table, the others the block table.
  uint32_t lowLimit_ = 0;
  PageEntry* pageTable_ = nullptr;
  PageEntry* const* blockTable_ = nullptr;
  CMemoryMap* fastMap_ = nullptr;
  // The page entries of the 64 KB that the 8080 family addresses, for the
  // cores' own loops: the page table's entry of each RAM page, an entry
  // without flags above the RAM (the access then takes the full lookup).
  PageEntry* pages64k_[64];

  uint64_t instructionCount_ = 0;
};

}  // namespace emu

#include "emu/cpu/cpu_memory.h"
