/*
 * Carries a device through its life in the component tree: the binding list exists from
 * construction to destruction, Bind supplies the machine's parts, Start marks the device running
 * and Stop removes the bindings again. Reset and console commands pass down through the device
 * children until one answer settles them. Saving and loading handle the binding list's section
 * before the device's own, and the two must keep the same order.
 */
#include "emu/framework/device.h"

#include "common/tagged_archive.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

CDevice::CDevice() : bindings_(new CResourceBindings()) {}

// The life token shows whether the bus still exists, so a bus deleted before the device is not
// touched.
CDevice::~CDevice() {
  // The bus must not keep events or name bindings of a device that is gone.
  if (eventBus_ && !eventBusAlive_.expired()) eventBus_->ForgetOwner(this);
  // The binding list goes first; the group then deletes the children.
  delete bindings_;
  bindings_ = nullptr;
}

bool CDevice::IsDevice() { return true; }

bool CDevice::Start(int32_t* busRate) {
  running_ = true;
  return CComponentGroup::Start(busRate);
}

// The children stop first, while this device's bindings are still in place.
void CDevice::Stop() {
  CComponentGroup::Stop();
  bindings_->UnbindAll();
  running_ = false;
}

bool CDevice::Reset(uint32_t flags) {
  for (CComponent* child : children_) {
    if (!child || !child->IsDevice() || !child->IsEnabled()) continue;
    if (!static_cast<CDevice*>(child)->Reset(flags)) return false;
  }
  return true;
}

bool CDevice::IsMenuTransparent() { return false; }

bool CDevice::DumpState(common::CStringList*, bool, common::CImage**) { return false; }

uint32_t CDevice::ExecuteCommand(const common::CString& command,
                                 common::CTokenIterator* parameters, bool flag,
                                 bool* wrongState) {
  for (CComponent* child : children_) {
    if (!child || !child->IsDevice()) continue;
    const uint32_t answer =
        static_cast<CDevice*>(child)->ExecuteCommand(command, parameters, flag, wrongState);
    if (answer != 0) return answer;
  }
  return 0;
}

void CDevice::Bind(IMachine* machine, CEventBus* eventBus, CMemoryMap* memoryMap,
                   IPortMap* portMap, IInterruptService* interruptService, CRenderer* renderer,
                   IHostKeyboard* hostKeyboard, CDriveManager* driveManager,
                   IHostMouse* hostMouse) {
  machine_ = machine;
  eventBus_ = eventBus;
  // The token is renewed together with the pointer, because the destructor uses the pointer only
  // while the token lives.
  eventBusAlive_ = eventBus ? eventBus->GetLifeToken() : std::weak_ptr<const void>();
  memoryMap_ = memoryMap;
  portMap_ = portMap;
  interruptService_ = interruptService;
  renderer_ = renderer;
  hostKeyboard_ = hostKeyboard;
  driveManager_ = driveManager;
  hostMouse_ = hostMouse;
  bindings_->SetMachine(machine);
}

// ---- State ------------------------------------------------------------------

bool CDevice::SaveStateData(common::CTaggedArchive& archive) {
  return bindings_->SaveState(archive) && archive.BeginGroup("_DEV") &&
         archive.WriteUInt8(0, "VER") && archive.EndGroup("_DEV");
}

bool CDevice::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  // Starts at FFh so that version 0 can come only from the archive, not from a read that left the
  // variable untouched.
  uint8_t version = 0xFF;
  return bindings_->LoadState(archive, context) &&
         archive.ReadHeader("_DEV", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_DEV", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
