#pragma once
// The machine's interrupt service, the standard part "_INTR": it connects the
// devices that request interrupts with the CPUs that take them. Interrupt
// sources (the machine) decide what a raised line means and what a CPU
// receives when it acknowledges; devices report line changes; CPUs ask for
// the pending interrupt and consult table B on interrupt entry and RST.
// Raising a line wakes the CPUs, so that a waiting CPU checks at once.
//
// Two tables of 256 handlers are filled by resource bindings of kinds 16
// (table A) and 32 (table B). Sources and handlers come back from the
// machine's start; the state chunk holds only its version:
//   F0 "_INTRS"  F8 "VER" 00 00  FF "_INTRS"
#include <cstdint>
#include <vector>

#include "emu/framework/component.h"

namespace emu {

class ICpu;
class IMachine;

// A table handler: true when it took the call; it may change *result.
using InterruptTableHandler = bool (*)(void* context, int32_t index, int64_t argument, ICpu* cpu,
                                       uint64_t* result);
// A source's answer to a CPU's acknowledge: true when it supplies the
// interrupt, whose three values it fills (the Vector-06C machine: 7, 7 and
// 38h for RST 7); with flag set the source consumes its pending request.
using InterruptAcknowledge = bool (*)(void* owner, uint8_t flag, int32_t* value1,
                                      int32_t* value2, int32_t* value3);
// A line change: true when the source took it.
using InterruptLineCallback = bool (*)(void* owner, int32_t line, bool level);
// A direct delivery of a raised line: true when delivered.
using InterruptDelivery = bool (*)(void* owner, int32_t line);

class IInterruptService {
 public:
  // result := 100 (table A) or 0 (table B), then the handler at the index;
  // false for an index above 255 or an entry without a handler.
  virtual bool CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) = 0;
  virtual bool CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) = 0;
  // The first source, in registration order, that supplies an interrupt.
  virtual bool Acknowledge(uint8_t flag, int32_t* value1, int32_t* value2, int32_t* value3) = 0;
  // Offers the change to the sources in order; a raised level then wakes the
  // CPUs whether a source took it or not. true when a source took it.
  virtual bool SetLine(int32_t line, bool level) = 0;
  // Without wake: SetLine(line, true). With wake: wakes the CPUs, then tries
  // Deliver and falls back to SetLine(line, true).
  virtual bool Raise(int32_t line, bool wake) = 0;
  // The first source with a delivery callback answers.
  virtual bool Deliver(int32_t line) = 0;

 protected:
  ~IInterruptService() = default;
};

class CInterruptService : public IInterruptService, public CComponent {
 public:
  static constexpr int32_t kTableSize = 256;

  struct CSource {
    void* owner;
    InterruptAcknowledge acknowledge;
    InterruptDelivery delivery;
    InterruptLineCallback line;
  };

  CInterruptService();
  ~CInterruptService() override;

  bool CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) override;
  bool CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) override;
  bool Acknowledge(uint8_t flag, int32_t* value1, int32_t* value2, int32_t* value3) override;
  bool SetLine(int32_t line, bool level) override;
  bool Raise(int32_t line, bool wake) override;
  bool Deliver(int32_t line) override;

  // Every table entry loses its handler (the context stays) and every source
  // is removed; the rate is not used.
  bool Start(int32_t* busRate) override;
  // Removes every source; the tables stay until the next start.
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // The machine whose CPUs a raised line wakes and whose first CPU the table
  // handlers receive.
  void SetMachine(IMachine* machine) { machine_ = machine; }
  IMachine* GetMachine() const { return machine_; }
  // An owner registered already: true only when its callbacks are the same
  // (nothing changes). Each callback may be null.
  bool AddSource(void* owner, InterruptAcknowledge acknowledge, InterruptLineCallback line,
                 InterruptDelivery delivery);
  // Removes the first source of the owner.
  void RemoveSource(void* owner);
  int GetSourceCount() const { return static_cast<int>(sources_.size()); }
  // false for an index outside 0 to 255.
  bool SetTableAHandler(int32_t index, void* context, InterruptTableHandler handler);
  bool SetTableBHandler(int32_t index, void* context, InterruptTableHandler handler);
  // The installed entry of an index; false outside 0 to 255.
  bool GetTableAHandler(int32_t index, void** context, InterruptTableHandler* handler) const;
  bool GetTableBHandler(int32_t index, void** context, InterruptTableHandler* handler) const;

 private:
  struct TableEntry {
    void* context;
    InterruptTableHandler handler;
  };
  bool CallTable(const TableEntry* table, int32_t index, int64_t argument, uint64_t* result);
  void WakeCpus();

  IMachine* machine_ = nullptr;
  TableEntry tableA_[kTableSize] = {};
  TableEntry tableB_[kTableSize] = {};
  std::vector<CSource> sources_;
};

}  // namespace emu
