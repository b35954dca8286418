#pragma once
// A device's named resources: memory pages, ports, signal lines, values and
// interrupt-table ranges that the machine installs into its parts when it
// starts. The device declares them in its binding list; each binding carries
// the device's defaults and pointers to the device's own variables, which
// learn what was installed. No binding data is saved: bindings come back from
// the devices' starts, and the list's "_CFP" chunk holds only its version.
#include <cstdint>
#include <map>

#include "common/string.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"

namespace emu {

class IMachine;

enum ResourceKind : int32_t {
  kResourceSignal = 1,
  kResourceValue = 2,
  kResourceMemory = 4,
  kResourcePorts = 8,
  kResourceTableA = 16,
  kResourceTableB = 32,
  kResourceOther = 64,  // not installed by the machine
};

class CResourceBinding {
 public:
  CResourceBinding() = default;
  virtual ~CResourceBinding();
  CResourceBinding(const CResourceBinding&) = delete;
  CResourceBinding& operator=(const CResourceBinding&) = delete;

  // The owner's variables go back to the defaults and the binding counts as
  // not installed.
  void ResetOwner();
  // Records an installation at (value, count): a fixed binding counts as
  // installed only at its defaults. Answers whether it is installed.
  bool MarkInstalled(int64_t value, int64_t count);
  // Takes the handlers that the binder last placed for this binding out of
  // the memory map, the port map or the interrupt tables again; entries that
  // meanwhile hold another context or handler stay.
  void RemoveHandlers();
  // Forgets where the handlers were placed (the targets clear them).
  void ForgetHandlers();

  int32_t kind = 0;
  common::CAnsiString name;
  int64_t* valuePointer = nullptr;
  int64_t* countPointer = nullptr;
  bool* flagPointer = nullptr;
  int64_t defaultValue = 0;
  int64_t defaultCount = 1;
  int64_t installedValue = 0;
  int64_t installedCount = 0;
  bool installed = false;
  uint8_t enabled = 0;
  uint8_t fixed = 0;
  uint8_t active = 0;
  MemoryReadHandler memoryRead = nullptr;
  MemoryWriteHandler memoryWrite = nullptr;
  PortReadHandler portRead = nullptr;
  PortReadHandlerEx portReadEx = nullptr;
  PortWriteHandler portWrite = nullptr;
  InterruptTableHandler tableHandler = nullptr;

  // Where the binder placed the handlers: one target, the handlers' context,
  // and the first page, port or index and how many of them it wrote.
  CMemoryMap* placedMemory = nullptr;
  CPortMap* placedPorts = nullptr;
  CInterruptService* placedTables = nullptr;
  void* placedContext = nullptr;
  int64_t placedFirst = 0;
  int64_t placedCount = 0;
};

class IResourceBindings {
 public:
  virtual ~IResourceBindings();
  // Kind 4: a page range with a read and/or a write handler.
  virtual bool AddMemoryHandlers(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                 int64_t* count, MemoryReadHandler read,
                                 MemoryWriteHandler write) = 0;
  // Kind 8, pointer and constant forms.
  virtual bool AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                        int64_t* count, PortReadHandler read, PortWriteHandler write) = 0;
  virtual bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                        int64_t count, PortReadHandler read, PortWriteHandler write) = 0;
  virtual bool AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                        int64_t* count, PortReadHandlerEx read, PortWriteHandler write) = 0;
  virtual bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                        int64_t count, PortReadHandlerEx read, PortWriteHandler write) = 0;
  virtual bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value,
                        int64_t count, PortWriteHandler write) = 0;
  // Kind 1: one signal line (count 1).
  virtual bool AddSignal(const char* name, uint8_t enabled, bool* flag, int64_t* line) = 0;
  // Kind 2: a numbered value.
  virtual bool AddValue(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                        int64_t* count) = 0;
  // Kinds 16 and 32, pointer and constant forms.
  virtual bool AddTableAHandler(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                int64_t* count, InterruptTableHandler handler) = 0;
  virtual bool AddTableAHandler(const char* name, uint8_t enabled, int64_t value, int64_t count,
                                InterruptTableHandler handler) = 0;
  virtual bool AddTableBHandler(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                                int64_t* count, InterruptTableHandler handler) = 0;
  virtual bool AddTableBHandler(const char* name, uint8_t enabled, int64_t value, int64_t count,
                                InterruptTableHandler handler) = 0;
  // Deletes a binding, resetting the owner's variables when it was installed
  // and taking its handlers out of their target, and has the machine
  // re-install everything.
  virtual bool Remove(const char* name) = 0;
  // Leaves a binding in the list but uninstalled (its handlers taken out) at
  // every later start.
  virtual bool Unbind(const char* name) = 0;
};

class CResourceBindings : public IResourceBindings {
 public:
  CResourceBindings();
  ~CResourceBindings() override;
  CResourceBindings(const CResourceBindings&) = delete;
  CResourceBindings& operator=(const CResourceBindings&) = delete;

  bool AddMemoryHandlers(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                         int64_t* count, MemoryReadHandler read, MemoryWriteHandler write) override;
  bool AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value, int64_t* count,
                PortReadHandler read, PortWriteHandler write) override;
  bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value, int64_t count,
                PortReadHandler read, PortWriteHandler write) override;
  bool AddPorts(const char* name, uint8_t enabled, bool* flag, int64_t* value, int64_t* count,
                PortReadHandlerEx read, PortWriteHandler write) override;
  bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value, int64_t count,
                PortReadHandlerEx read, PortWriteHandler write) override;
  bool AddPorts(const char* name, uint8_t enabled, uint8_t fixed, int64_t value, int64_t count,
                PortWriteHandler write) override;
  bool AddSignal(const char* name, uint8_t enabled, bool* flag, int64_t* line) override;
  bool AddValue(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                int64_t* count) override;
  bool AddTableAHandler(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                        int64_t* count, InterruptTableHandler handler) override;
  bool AddTableAHandler(const char* name, uint8_t enabled, int64_t value, int64_t count,
                        InterruptTableHandler handler) override;
  bool AddTableBHandler(const char* name, uint8_t enabled, bool* flag, int64_t* value,
                        int64_t* count, InterruptTableHandler handler) override;
  bool AddTableBHandler(const char* name, uint8_t enabled, int64_t value, int64_t count,
                        InterruptTableHandler handler) override;
  bool Remove(const char* name) override;
  bool Unbind(const char* name) override;

  // The "_CFP" chunk: F0 "_CFP", F8 "VER" 00 00, FF "_CFP".
  virtual bool SaveState(common::CTaggedArchive& archive);
  virtual bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context);
  // Resets every binding's owner variables; the bindings stay active. The
  // handlers stay where they are (the machine's parts clear them when they
  // stop and start).
  virtual void UnbindAll();

  void SetMachine(IMachine* machine) { machine_ = machine; }
  IMachine* GetMachine() const { return machine_; }
  // The bindings in name order.
  int GetCount() const { return static_cast<int>(bindings_.size()); }
  CResourceBinding* GetAt(int index);
  CResourceBinding* Find(const char* name);

 private:
  CResourceBinding* CreatePointerForm(int32_t kind, const char* name, uint8_t enabled, bool* flag,
                                      int64_t* value, int64_t* count);
  CResourceBinding* CreateConstantForm(int32_t kind, const char* name, uint8_t enabled,
                                       uint8_t fixed, int64_t value, int64_t count);
  // Validates and enters a new binding (which it deletes on refusal), then
  // has the machine install its kind.
  bool Enter(CResourceBinding* binding);

  std::map<common::CAnsiString, CResourceBinding*, ComponentNameLess> bindings_;
  IMachine* machine_ = nullptr;
  // Cursor for access by position.
  std::map<common::CAnsiString, CResourceBinding*, ComponentNameLess>::iterator cursor_;
  int cursorIndex_ = -1;
};

}  // namespace emu
