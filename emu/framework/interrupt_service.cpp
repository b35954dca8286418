/*
 * Links devices that request interrupts with the CPUs that take them, through a list of registered
 * sources and two handler tables. A line change or an acknowledge walks the sources in
 * registration order until one takes it; a delivery ends at the first source that has a delivery
 * callback. Raising a line also wakes the CPUs through the machine given to SetMachine; without
 * one, nothing is woken and table handlers receive a null CPU. Start drops handlers and sources,
 * so both have to be registered again after it.
 */
#include "emu/framework/interrupt_service.h"

#include "common/tagged_archive.h"
#include "emu/framework/machine_interface.h"

namespace emu {

CInterruptService::CInterruptService() { SetName("_INTR"); }

CInterruptService::~CInterruptService() = default;

// ---- Lifecycle and state ------------------------------------------------------

bool CInterruptService::Start(int32_t*) {
  // A null handler is enough to disable an entry, since CallTable tests nothing else; the getters
  // still hand out the old context.
  for (int32_t i = 0; i < kTableSize; ++i) {
    tableA_[i].handler = nullptr;
    tableB_[i].handler = nullptr;
  }
  sources_.clear();
  return true;
}

void CInterruptService::Stop() { sources_.clear(); }

bool CInterruptService::SaveStateData(common::CTaggedArchive& archive) {
  return archive.BeginGroup("_INTRS") && archive.WriteUInt8(0, "VER") &&
         archive.EndGroup("_INTRS");
}

bool CInterruptService::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString*) {
  // The start value differs from 0, so a version that was never filled in cannot pass the test
  // below.
  uint8_t version = 0xFF;
  return archive.ReadHeader("_INTRS", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_INTRS", common::CTaggedArchive::kGroupEnd, nullptr);
}

// ---- Tables -------------------------------------------------------------------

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

bool CInterruptService::GetTableAHandler(int32_t index, void** context,
                                         InterruptTableHandler* handler) const {
  if (index < 0 || index >= kTableSize) return false;
  if (context) *context = tableA_[index].context;
  if (handler) *handler = tableA_[index].handler;
  return true;
}

bool CInterruptService::GetTableBHandler(int32_t index, void** context,
                                         InterruptTableHandler* handler) const {
  if (index < 0 || index >= kTableSize) return false;
  if (context) *context = tableB_[index].context;
  if (handler) *handler = tableB_[index].handler;
  return true;
}

bool CInterruptService::CallTable(const TableEntry* table, int32_t index, int64_t argument,
                                  uint64_t* result) {
  // The range test comes first because it guards the table access: index 256 is refused before the
  // entry is read.
  if (index < 0 || index >= kTableSize || !table[index].handler) return false;
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return table[index].handler(table[index].context, index, argument, cpu, result);
}

bool CInterruptService::CallTableAHandler(int32_t index, int64_t argument, uint64_t* result) {
  // Set before the lookup, so the caller finds 100 even when the index is out of range or the
  // entry is empty and the call returns false.
  if (result) *result = 100;
  return CallTable(tableA_, index, argument, result);
}

bool CInterruptService::CallTableBHandler(int32_t index, int64_t argument, uint64_t* result) {
  if (result) *result = 0;
  return CallTable(tableB_, index, argument, result);
}

// ---- Sources and lines --------------------------------------------------------

bool CInterruptService::AddSource(void* owner, InterruptAcknowledge acknowledge,
                                  InterruptLineCallback line, InterruptDelivery delivery) {
  // An owner is listed once at most. Other callbacks for a listed owner are refused, not swapped
  // in; RemoveSource has to come first.
  for (const CSource& source : sources_) {
    if (source.owner != owner) continue;
    return source.acknowledge == acknowledge && source.line == line &&
           source.delivery == delivery;
  }
  sources_.push_back(CSource{owner, acknowledge, delivery, line});
  return true;
}

void CInterruptService::RemoveSource(void* owner) {
  for (auto it = sources_.begin(); it != sources_.end(); ++it) {
    if (it->owner == owner) {
      // The erase invalidates the iterator, so the loop must end here.
      sources_.erase(it);
      return;
    }
  }
}

void CInterruptService::WakeCpus() {
  if (machine_) machine_->WakeCpus();
}

bool CInterruptService::Acknowledge(uint8_t flag, int32_t* value1, int32_t* value2,
                                    int32_t* value3) {
  // By index: a callback may register or remove sources.
  for (size_t i = 0; i < sources_.size(); ++i) {
    // A copy, because a callback that adds a source can make the vector reallocate, which would
    // leave a reference dangling.
    const CSource source = sources_[i];
    if (source.acknowledge && source.acknowledge(source.owner, flag, value1, value2, value3)) {
      return true;
    }
  }
  return false;
}

bool CInterruptService::SetLine(int32_t line, bool level) {
  bool taken = false;
  for (size_t i = 0; i < sources_.size() && !taken; ++i) {
    const CSource source = sources_[i];
    taken = source.line && source.line(source.owner, line, level);
  }
  // The wake follows the walk, so that CPUs check after the sources have seen the new level. A
  // falling line wakes nobody.
  if (level) WakeCpus();
  return taken;
}

bool CInterruptService::Raise(int32_t line, bool wake) {
  if (!wake) return SetLine(line, true);
  // When Deliver fails, the CPUs are woken twice: here and again by SetLine.
  WakeCpus();
  if (Deliver(line)) return true;
  return SetLine(line, true);
}

bool CInterruptService::Deliver(int32_t line) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    const CSource source = sources_[i];
    // A refusal ends the search as well; later sources are not tried, and Raise then falls back to
    // SetLine.
    if (source.delivery) return source.delivery(source.owner, line);
  }
  return false;
}

}  // namespace emu
