/*
 * Puts a binding's handlers into the memory map, the port map or an interrupt table, or, for
 * signals and values, only reports the setting to the owner. Each Bind method runs Prepare first,
 * which resets the owner's variables and filters out wrong kinds and inactive bindings. The
 * methods that place handlers then record where they go, so that RemoveHandlers can undo even a
 * partial installation. MarkInstalled comes last, so after a refusal the owner's flag is still
 * off.
 */
#include "emu/framework/resource_binder.h"

#include "emu/framework/device.h"

namespace emu {

CResourceBinder::~CResourceBinder() = default;

bool CResourceBinder::Prepare(CResourceBinding* binding, int32_t kind, bool* result) {
  // A missing binding or one of another kind is refused before its owner's variables are touched.
  if (!binding || binding->kind != kind) {
    *result = false;
    return false;
  }
  binding->ResetOwner();
  if (!binding->active) {
    *result = true;
    return false;
  }
  return true;
}

bool CResourceBinder::BindMemory(CMemoryMap* memoryMap, CResourceBinding* binding,
                                 CDevice* device) {
  bool result = false;
  if (!memoryMap) return false;
  if (!Prepare(binding, kResourceMemory, &result)) return result;
  const uint32_t first = static_cast<uint32_t>(binding->defaultValue);
  const uint32_t count = static_cast<uint32_t>(binding->defaultCount);
  // Recorded first: a refusal part way may have changed some pages, and the
  // map takes back only pages that still hold this context.
  binding->ForgetHandlers();
  // This record is what RemoveHandlers works from. If the read handler goes in and the write
  // handler is refused, the pages already changed can still be found through it.
  binding->placedMemory = memoryMap;
  binding->placedContext = device;
  binding->placedFirst = first;
  binding->placedCount = count;
  if (binding->memoryRead &&
      !memoryMap->SetReadHandler(first, count, device, binding->memoryRead)) {
    return false;
  }
  if (binding->memoryWrite &&
      !memoryMap->SetWriteHandler(first, count, device, binding->memoryWrite, false)) {
    return false;
  }
  // The values passed are the defaults themselves, so the check for fixed bindings in
  // MarkInstalled cannot refuse them.
  return binding->MarkInstalled(binding->defaultValue, binding->defaultCount);
}

bool CResourceBinder::BindPorts(CPortMap* portMap, CResourceBinding* binding, CDevice* device) {
  bool result = false;
  if (!portMap) return false;
  if (!Prepare(binding, kResourcePorts, &result)) return result;
  const uint32_t first = static_cast<uint32_t>(binding->defaultValue);
  const uint32_t count = static_cast<uint32_t>(binding->defaultCount);
  if (count == 0) return false;
  binding->ForgetHandlers();
  binding->placedPorts = portMap;
  binding->placedContext = device;
  binding->placedFirst = first;
  // The 64-bit counter keeps first + count from wrapping. A range that runs over the end is cut
  // short without an error: FFFEh with a count of 4 installs two ports.
  for (uint64_t port = first; port < uint64_t{first} + count && port <= 0xFFFF; ++port) {
    const uint32_t p = static_cast<uint32_t>(port);
    // Counted before the handlers go in, because a port may accept its read handler and refuse its
    // write handler. RemoveHandlers compares each entry, so counting a port that was never changed
    // does no harm.
    binding->placedCount = static_cast<int64_t>(port - first) + 1;
    if (binding->portRead) {
      if (!portMap->SetReadHandler(p, device, binding->portRead)) return false;
    } else if (binding->portReadEx) {
      if (!portMap->SetReadHandlerEx(p, device, binding->portReadEx)) return false;
    }
    if (binding->portWrite && !portMap->SetWriteHandler(p, device, binding->portWrite)) {
      return false;
    }
  }
  return binding->MarkInstalled(binding->defaultValue, binding->defaultCount);
}

bool CResourceBinder::BindSignal(CResourceBinding* binding) {
  bool result = false;
  if (!Prepare(binding, kResourceSignal, &result)) return result;
  return binding->MarkInstalled(binding->defaultValue, binding->defaultCount);
}

bool CResourceBinder::BindValue(CResourceBinding* binding) {
  bool result = false;
  if (!Prepare(binding, kResourceValue, &result)) return result;
  return binding->MarkInstalled(binding->defaultValue, binding->defaultCount);
}

bool CResourceBinder::BindTable(CInterruptService* service, CResourceBinding* binding,
                                CDevice* device, bool tableB) {
  bool result = false;
  if (!service) return false;
  if (!Prepare(binding, tableB ? kResourceTableB : kResourceTableA, &result)) return result;
  const int64_t first = static_cast<uint32_t>(binding->defaultValue);
  const int64_t count = static_cast<uint32_t>(binding->defaultCount);
  if (count < 1) return false;
  binding->ForgetHandlers();
  binding->placedTables = service;
  binding->placedContext = device;
  binding->placedFirst = first;
  for (int64_t index = first; index < first + count; ++index) {
    // Unlike ports, an index past the end is a refusal: first 254 with a count of 4 installs 254
    // and 255, then returns false with placedCount at 2.
    if (index < 0 || index > 255) return false;
    const int32_t i = static_cast<int32_t>(index);
    const bool ok = tableB ? service->SetTableBHandler(i, device, binding->tableHandler)
                           : service->SetTableAHandler(i, device, binding->tableHandler);
    if (!ok) return false;
    // Each index takes a single handler, so it is counted only once that has been accepted.
    binding->placedCount = index - first + 1;
  }
  return binding->MarkInstalled(binding->defaultValue, binding->defaultCount);
}

bool CResourceBinder::BindTableA(CInterruptService* service, CResourceBinding* binding,
                                 CDevice* device) {
  return BindTable(service, binding, device, false);
}

bool CResourceBinder::BindTableB(CInterruptService* service, CResourceBinding* binding,
                                 CDevice* device) {
  return BindTable(service, binding, device, true);
}

}  // namespace emu
