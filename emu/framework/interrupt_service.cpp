#include "emu/framework/interrupt_service.h"

#include "emu/framework/machine_interface.h"

namespace emu {

CInterruptService::CInterruptService() { SetName("_INTR"); }

CInterruptService::~CInterruptService() = default;

bool CInterruptService::SetTableAHandler(int32_t index, void* context,
                                         InterruptTableHandler handler) {
  if (index < 0 || index >= kTableSize) return false;
  tableA_[index] = TableEntry{context, handler};
  return true;
}

bool CInterruptService::SetTableBHandler(int32_t index, void* context,
                                         InterruptTableHandler handler) {
  if (index < 0 || index >= kTableSize) return false;
  tableB_[index] = TableEntry{context, handler};
  return true;
}

bool CInterruptService::CallTable(const TableEntry* table, int32_t index, int64_t argument,
                                  uint64_t* result) {
  if (index < 0 || index >= kTableSize || !table[index].handler) return false;
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return table[index].handler(table[index].context, index, argument, cpu, result);
}

bool CInterruptService::CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) {
  if (result) *result = 100;
  return CallTable(tableA_, index, argument, result);
}

bool CInterruptService::CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) {
  if (result) *result = 0;
  return CallTable(tableB_, index, argument, result);
}

bool CInterruptService::Acknowledge(bool, int32_t*, int32_t*, int32_t*) { return false; }

}  // namespace emu
