/*
 * Holds the list of named resource bindings and the steps that tie each one to its owner's
 * variables and to the machine's maps. The Add methods build a binding and pass it to Enter, which
 * checks it, takes ownership, stores it under its name and asks the machine to bind it. Remove and
 * Unbind go the other way: they reset the owner's variables, take the handlers back and let the
 * machine rebind the rest. The owner's flag, value and count are written through raw pointers, so
 * they must live as long as the binding does.
 */
#include "emu/framework/resource_bindings.h"

#include "common/tagged_archive.h"
#include "emu/framework/machine_interface.h"

namespace emu {

// ---- One binding --------------------------------------------------------------

CResourceBinding::~CResourceBinding() = default;

// Puts the owner's variables back to the state before installation: flag off, value and count at
// their defaults. Handlers already in a map are not touched; that is the work of RemoveHandlers.
void CResourceBinding::ResetOwner() {
  installed = false;
  if (flagPointer) *flagPointer = false;
  if (valuePointer) *valuePointer = defaultValue;
  if (countPointer) *countPointer = defaultCount;
}

bool CResourceBinding::MarkInstalled(int64_t value, int64_t count) {
  // A fixed binding accepts nothing but its defaults. With a default of 3F8h, an offer of 2F8h
  // leaves it not installed, the owner's flag off and the owner's value at 3F8h; a binding that is
  // not fixed would take 2F8h.
  installed = !(fixed && (value != defaultValue || count != defaultCount));
  if (flagPointer) *flagPointer = installed;
  if (installed) {
    installedValue = value;
    installedCount = count;
  }
  if (valuePointer) *valuePointer = installed ? value : defaultValue;
  if (countPointer) *countPointer = installed ? count : defaultCount;
  return installed;
}

// Clears the record only. Handlers that are still in a map stay there and can no longer be found
// through this binding.
void CResourceBinding::ForgetHandlers() {
  placedMemory = nullptr;
  placedPorts = nullptr;
  placedTables = nullptr;
  placedContext = nullptr;
  placedFirst = 0;
  placedCount = 0;
}

void CResourceBinding::RemoveHandlers() {
  // A binding that never placed anything has a count of 0 and goes straight to the final clearing.
  if (placedCount > 0) {
    // The memory map takes a page back for a null context whatever it holds.
    if (placedMemory && placedContext) {
      const uint32_t first = static_cast<uint32_t>(placedFirst);
      const uint32_t count = static_cast<uint32_t>(placedCount);
      // Only pages whose context is still this binding's go back.
      if (memoryRead) placedMemory->SetReadHandler(first, count, placedContext, nullptr);
      if (memoryWrite) {
        placedMemory->SetWriteHandler(first, count, placedContext, nullptr, false);
      }
    }
    if (placedPorts) {
      for (int64_t port = placedFirst; port < placedFirst + placedCount && port <= 0xFFFF;
           ++port) {
        const uint32_t p = static_cast<uint32_t>(port);
        const CPortMap::ReadEntry* read = placedPorts->GetReadEntry(p);
        // Another device may have taken the port since. The entry is cleared only when both the
        // context and the handler are still the ones this binding placed.
        if (read && read->context == placedContext &&
            ((portRead && read->read == portRead) || (portReadEx && read->readEx == portReadEx))) {
          placedPorts->SetReadHandler(p, nullptr, nullptr);
        }
        const CPortMap::WriteEntry* write = placedPorts->GetWriteEntry(p);
        if (write && portWrite && write->context == placedContext && write->write == portWrite) {
          placedPorts->SetWriteHandler(p, nullptr, nullptr);
        }
      }
    }
    if (placedTables) {
      for (int64_t index = placedFirst; index < placedFirst + placedCount; ++index) {
        const int32_t i = static_cast<int32_t>(index);
        void* context = nullptr;
        InterruptTableHandler handler = nullptr;
        const bool tableB = kind == kResourceTableB;
        const bool found = tableB ? placedTables->GetTableBHandler(i, &context, &handler)
                                  : placedTables->GetTableAHandler(i, &context, &handler);
        // The same ownership test as for ports: an index that now has another context or handler
        // is left alone.
        if (!found || context != placedContext || handler != tableHandler) continue;
        if (tableB) {
          placedTables->SetTableBHandler(i, context, nullptr);
        } else {
          placedTables->SetTableAHandler(i, context, nullptr);
        }
      }
    }
  }
  // With the record cleared, a second call finds a count of 0 and does nothing.
  ForgetHandlers();
}

// ---- The list -----------------------------------------------------------------

IResourceBindings::~IResourceBindings() = default;

CResourceBindings::CResourceBindings() : cursor_(bindings_.end()) {}

CResourceBindings::~CResourceBindings() {
  // Frees the bindings only. The owners' variables are not written and no handlers are taken back
  // here.
  for (auto& entry : bindings_) delete entry.second;
}

CResourceBinding* CResourceBindings::CreatePointerForm(int32_t kind, const char* name,
                                                       uint8_t enabled, bool* flag,
                                                       int64_t* value, int64_t* count) {
  CResourceBinding* binding = new CResourceBinding();
  binding->kind = kind;
  binding->name.AssignAnsi(name);
  binding->enabled = enabled;
  binding->flagPointer = flag;
  binding->valuePointer = value;
  binding->countPointer = count;
  // The owner's variables supply the defaults at this moment; later changes to them do not alter
  // the binding. A missing value gives 0, and a missing or zero count gives 1, so a range is never
  // empty by default.
  binding->defaultValue = value ? *value : 0;
  binding->defaultCount = count && *count != 0 ? *count : 1;
  // The owner's flag at creation says whether the binding is fixed; the flag
  // itself then starts cleared.
  binding->fixed = flag && *flag ? 1 : 0;
  if (flag) *flag = false;
  return binding;
}

// For owners that do not want the result written back: the defaults and the fixed setting come
// straight from the arguments, and no owner pointers are set.
CResourceBinding* CResourceBindings::CreateConstantForm(int32_t kind, const char* name,
                                                        uint8_t enabled, uint8_t fixed,
                                                        int64_t value, int64_t count) {
  CResourceBinding* binding = new CResourceBinding();
  binding->kind = kind;
  binding->name.AssignAnsi(name);
  binding->enabled = enabled;
  binding->fixed = fixed;
  binding->defaultValue = value;
  binding->defaultCount = count != 0 ? count : 1;
  return binding;
}

// Takes ownership of the binding in every case and deletes it when it is refused, so callers must
// not use the pointer afterwards.
bool CResourceBindings::Enter(CResourceBinding* binding) {
  bool valid = false;
  switch (binding->kind) {
    case kResourceMemory:
      // One handler is enough, since the binder installs reading and writing separately.
      valid = binding->memoryRead || binding->memoryWrite;
      break;
    case kResourcePorts:
      valid = binding->portRead || binding->portReadEx || binding->portWrite;
      break;
    case kResourceTableA:
    case kResourceTableB:
      valid = binding->tableHandler != nullptr;
      break;
    case kResourceSignal:
    case kResourceValue:
      // Without handlers, such a binding needs either the enabled setting or a flag through which
      // the owner can learn the outcome.
      valid = binding->enabled != 0 || binding->flagPointer != nullptr;
      break;
    default:
      valid = true;
      break;
  }
  if (!valid) {
    delete binding;
    return false;
  }
  // Must be set before the machine is asked to bind, because the binder installs nothing for an
  // inactive binding.
  binding->active = 1;
  // Names are unique: when the name is already taken, the earlier binding stays and the new one is
  // deleted.
  if (!bindings_.emplace(binding->name, binding).second) {
    delete binding;
    return false;
  }
  // The new entry may come before the cursor, which would make its index wrong, so the next GetAt
  // starts again from the beginning.
  cursorIndex_ = -1;
  // A false from the machine is passed on, but the binding is not taken out of the list here.
  // Without a machine the binding is just stored, and the answer is true.
  return machine_ ? machine_->RebindResources(binding) : true;
}

bool CResourceBindings::AddMemoryHandlers(const char* name, uint8_t enabled, bool* flag,
                                          int64_t* value, int64_t* count, MemoryReadHandler read,
                                          MemoryWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding = CreatePointerForm(kResourceMemory, name, enabled, flag, value, count);
  binding->memoryRead = read;
  binding->memoryWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                 int64_t* count, PortReadHandler read, PortWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding = CreatePointerForm(kResourcePorts, name, enabled, flag, value, count);
  binding->portRead = read;
  binding->portWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                                 int64_t count, PortReadHandler read, PortWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding =
      CreateConstantForm(kResourcePorts, name, enabled, fixed, value, count);
  binding->portRead = read;
  binding->portWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                 int64_t* count, PortReadHandlerEx read, PortWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding = CreatePointerForm(kResourcePorts, name, enabled, flag, value, count);
  // Goes into the extended slot, which the binder uses only when portRead is empty.
  binding->portReadEx = read;
  binding->portWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                                 int64_t count, PortReadHandlerEx read, PortWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding =
      CreateConstantForm(kResourcePorts, name, enabled, fixed, value, count);
  binding->portReadEx = read;
  binding->portWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                                 int64_t count, PortWriteHandler write) {
  if (!name) return false;
  CResourceBinding* binding =
      CreateConstantForm(kResourcePorts, name, enabled, fixed, value, count);
  binding->portWrite = write;
  return Enter(binding);
}

bool CResourceBindings::AddSignal(const char* name, uint8_t enabled, bool* flag, int64_t* line) {
  if (!name) return false;
  // A signal has no count pointer, so its count is 1.
  return Enter(CreatePointerForm(kResourceSignal, name, enabled, flag, line, nullptr));
}

bool CResourceBindings::AddValue(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                 int64_t* count) {
  if (!name) return false;
  return Enter(CreatePointerForm(kResourceValue, name, enabled, flag, value, count));
}

bool CResourceBindings::AddTableAHandler(const char* name, uint8_t enabled, bool* flag,
                                         int64_t* value, int64_t* count,
                                         InterruptTableHandler handler) {
  if (!name) return false;
  CResourceBinding* binding = CreatePointerForm(kResourceTableA, name, enabled, flag, value, count);
  binding->tableHandler = handler;
  return Enter(binding);
}

bool CResourceBindings::AddTableAHandler(const char* name, uint8_t enabled, int64_t value,
                                         int64_t count, InterruptTableHandler handler) {
  if (!name) return false;
  // The constant forms for both tables always pass 1 for fixed, so the binding can be installed
  // only at the given value and count.
  CResourceBinding* binding = CreateConstantForm(kResourceTableA, name, enabled, 1, value, count);
  binding->tableHandler = handler;
  return Enter(binding);
}

bool CResourceBindings::AddTableBHandler(const char* name, uint8_t enabled, bool* flag,
                                         int64_t* value, int64_t* count,
                                         InterruptTableHandler handler) {
  if (!name) return false;
  CResourceBinding* binding = CreatePointerForm(kResourceTableB, name, enabled, flag, value, count);
  binding->tableHandler = handler;
  return Enter(binding);
}

bool CResourceBindings::AddTableBHandler(const char* name, uint8_t enabled, int64_t value,
                                         int64_t count, InterruptTableHandler handler) {
  if (!name) return false;
  CResourceBinding* binding = CreateConstantForm(kResourceTableB, name, enabled, 1, value, count);
  binding->tableHandler = handler;
  return Enter(binding);
}

// Removing a name that is not in the list counts as success.
bool CResourceBindings::Remove(const char* name) {
  if (!name) return true;
  auto it = bindings_.find(common::CAnsiString(name));
  if (it == bindings_.end()) return true;
  CResourceBinding* binding = it->second;
  // Leaves the list before the machine rebinds, so that the rebinding no longer meets it. The
  // object itself is deleted last, since the steps between still read its record.
  bindings_.erase(it);
  // The erased entry may be the one the cursor points to, so the cursor must not be used again
  // before it is reset.
  cursorIndex_ = -1;
  if (binding->installed) binding->ResetOwner();
  binding->RemoveHandlers();
  const bool ok = machine_ ? machine_->RebindResources(nullptr) : true;
  delete binding;
  return ok;
}

bool CResourceBindings::Unbind(const char* name) {
  CResourceBinding* binding = Find(name);
  if (!binding || !binding->active) return true;
  // The binding stays in the list under its name, but the binder now answers true for it without
  // installing anything.
  binding->active = 0;
  binding->ResetOwner();
  binding->RemoveHandlers();
  if (machine_) machine_->RebindResources(nullptr);
  return true;
}

void CResourceBindings::UnbindAll() {
  for (auto& entry : bindings_) {
    // The active mark is left as it is, so a later binding pass can install these entries again,
    // which is not so after Unbind.
    entry.second->ResetOwner();
    // The machine's parts are stopped next: nothing may be removed from
    // them later through this record.
    entry.second->ForgetHandlers();
  }
}

CResourceBinding* CResourceBindings::Find(const char* name) {
  if (!name) return nullptr;
  auto it = bindings_.find(common::CAnsiString(name));
  return it == bindings_.end() ? nullptr : it->second;
}

CResourceBinding* CResourceBindings::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  // The cursor makes a walk in order cost one step per binding.
  if (cursorIndex_ < 0 || index < cursorIndex_) {
    cursor_ = bindings_.begin();
    cursorIndex_ = 0;
  }
  while (cursorIndex_ < index) {
    ++cursor_;
    ++cursorIndex_;
  }
  return cursor_->second;
}

// ---- "_CFP" -------------------------------------------------------------------

bool CResourceBindings::SaveState(common::CTaggedArchive& archive) {
  // Only a version byte goes into the group; the bindings themselves are not saved.
  return archive.BeginGroup("_CFP") && archive.WriteUInt8(0, "VER") && archive.EndGroup("_CFP");
}

bool CResourceBindings::LoadState(common::CTaggedArchive& archive, common::CAnsiString*) {
  // The chain below stops at the first step that fails, and any version other than 0 is refused.
  // Nothing in the list changes on loading.
  uint8_t version = 0xFF;
  return archive.ReadHeader("_CFP", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_CFP", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
