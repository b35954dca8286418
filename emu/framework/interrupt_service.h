#pragma once
// The machine's interrupt service, the standard part "_INTR": interrupt lines
// and sources between devices and CPUs, and two tables of 256 handlers that
// resource bindings of kinds 16 and 32 fill.
//
// Only what the machine and the resource binder need is here so far: the
// machine link and the two handler tables.
#include <cstdint>

#include "emu/framework/component.h"

namespace emu {

class ICpu;
class IMachine;

// A table handler: true when it took the call; it may add to *result.
using InterruptTableHandler = bool (*)(void* context, int32_t index, int64_t argument, ICpu* cpu,
                                       uint64_t* result);

class IInterruptService {
 public:
  virtual bool CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) = 0;
  virtual bool CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) = 0;
  // The pending interrupt for a CPU: true when a source has one and filled
  // the three values (the i8080 uses the level and the address). With commit
  // the source consumes it; a CPU asks without commit first and commits after
  // it has entered the interrupt.
  virtual bool Acknowledge(bool commit, int32_t* number, int32_t* level, int32_t* address) = 0;

 protected:
  ~IInterruptService() = default;
};

class CInterruptService : public IInterruptService, public CComponent {
 public:
  static constexpr int32_t kTableSize = 256;

  CInterruptService();
  ~CInterruptService() override;

  bool CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) override;
  bool CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) override;
  // No interrupt sources are registered yet: nothing is pending.
  bool Acknowledge(bool commit, int32_t* number, int32_t* level, int32_t* address) override;

  // The machine whose CPUs a raised line wakes.
  void SetMachine(IMachine* machine) { machine_ = machine; }
  IMachine* GetMachine() const { return machine_; }
  // false for an index outside 0 to 255.
  bool SetTableAHandler(int32_t index, void* context, InterruptTableHandler handler);
  bool SetTableBHandler(int32_t index, void* context, InterruptTableHandler handler);

 private:
  struct TableEntry {
    void* context;
    InterruptTableHandler handler;
  };
  bool CallTable(const TableEntry* table, int32_t index, int64_t argument, uint64_t* result);

  IMachine* machine_ = nullptr;
  TableEntry tableA_[kTableSize] = {};
  TableEntry tableB_[kTableSize] = {};
};

}  // namespace emu
