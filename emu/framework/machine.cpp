/*
 * Runs a machine as the root of its device tree: it binds the devices to a set of standard parts,
 * installs their resource bindings and turns drive, renderer and binding changes into resets. The
 * parts live in a group of their own, and the part pointers only refer into it; they are null
 * until CreateParts has run, which therefore belongs before Start. Parts start, save and load
 * before the devices that use them, and stop and die after them. A renderer or binding change
 * resets the devices only while the machine runs.
 */
#include "emu/framework/machine.h"

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"
#include "emu/framework/renderer.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

// The machine is the root of its own tree, so the inherited pointer names the machine itself.
CMachine::CMachine() { machine_ = this; }

CMachine::~CMachine() {
  // No device may outlive the parts it points at: the devices go first, the
  // part group (a member) after this body. What the devices do on their way
  // out no longer reaches the machine.
  if (partMemory_) partMemory_->SetMachine(nullptr);
  if (partDrives_) partDrives_->changeCallback = nullptr;
  if (screenRenderer_) screenRenderer_->RemoveSizeCallback(this);
  // This cannot be left to the base destructors: they run after the members, parts_ included, are
  // gone.
  DeleteChildren();
}

// ---- CPUs -------------------------------------------------------------------

bool CMachine::AddChild(CComponent* child, const char* name, const char* shortId) {
  if (!CDevice::AddChild(child, name, shortId)) return false;
  if (child->IsCpu()) {
    // A child that answers IsCpu without implementing ICpu stays a child but is not listed. The
    // order of adding counts, since GetCpu() returns the first entry.
    ICpu* cpu = dynamic_cast<ICpu*>(child);
    CDevice* device = child->IsDevice() ? static_cast<CDevice*>(child) : nullptr;
    if (cpu) cpus_.push_back(CpuEntry{device, cpu});
  }
  return true;
}

void CMachine::DeleteChildren() {
  // The entries point into the children, so they go first; a WakeCpus call during the deletion
  // then finds no CPU.
  cpus_.clear();
  // A device that, while it is deleted, makes the machine walk its devices
  // (a reset after a drive change, a rebinding) finds the list empty rather
  // than the devices already deleted.
  std::vector<CComponent*> devices;
  devices.swap(children_);
  for (CComponent* device : devices) delete device;
}

ICpu* CMachine::GetCpu() { return cpus_.empty() ? nullptr : cpus_.front().cpu; }

ICpu* CMachine::GetCpu(int index) const {
  if (index < 0 || index >= GetCpuCount()) return nullptr;
  return cpus_[static_cast<size_t>(index)].cpu;
}

CDevice* CMachine::GetCpuDevice(int index) const {
  if (index < 0 || index >= GetCpuCount()) return nullptr;
  return cpus_[static_cast<size_t>(index)].device;
}

void CMachine::GetCpuFrequency(int64_t* out) {
  if (!out) return;
  // Frequency and time come from the first CPU alone, whatever other CPUs the machine has.
  ICpu* cpu = GetCpu();
  *out = cpu ? static_cast<int64_t>(cpu->GetMasterFrequency()) : 0;
}

void CMachine::GetCpuTime(int64_t* out) {
  if (!out) return;
  ICpu* cpu = GetCpu();
  *out = cpu ? static_cast<int64_t>(cpu->GetMasterTime()) : 0;
}

void CMachine::WakeCpus() {
  for (const CpuEntry& entry : cpus_) entry.cpu->CheckInterrupts();
}

// ---- Breaks -------------------------------------------------------------------

bool CMachine::RequestBreak(bool* stop, bool* traceAnyway) {
  if (!breakCallback_) {
    if (traceAnyway) *traceAnyway = true;
    return false;
  }
  if (holdCount_ > 0 && stop) *stop = false;
  return breakCallback_(breakContext_, stop, traceAnyway, 0);
}

bool CMachine::CanContinue(int32_t) {
  if (!breakCallback_) return true;
  bool breakFlag = false;
  bool stopFlag = false;
  // The handler's return value is ignored here; only the stop flag decides.
  breakCallback_(breakContext_, &breakFlag, &stopFlag, -1);
  return !stopFlag;
}

void CMachine::HoldBreaks(bool hold) {
  if (hold) {
    // Holds nest. A save inside an outer hold takes the count from 1 to 2 and back to 1, so breaks
    // stay held. A release at 0 is ignored, which keeps the count from going negative.
    ++holdCount_;
  } else if (holdCount_ > 0) {
    --holdCount_;
  }
}

// ---- Parts ----------------------------------------------------------------------

void CMachine::ForgetParts() {
  partBus_ = nullptr;
  partMemory_ = nullptr;
  partPorts_ = nullptr;
  partInterrupts_ = nullptr;
  partKeyboard_ = nullptr;
  partMouse_ = nullptr;
  partDrives_ = nullptr;
}

template <typename T>
bool CMachine::AddPart(T** slot) {
  // The group owns the part once AddChild succeeds; until then it belongs to this function, which
  // deletes it on refusal.
  T* part = new T();
  if (!parts_.AddChild(part, nullptr, nullptr)) {
    delete part;
    *slot = nullptr;
    return false;
  }
  *slot = part;
  return true;
}

bool CMachine::CreateParts() {
  parts_.DeleteChildren();
  // Cleared right after the deletion, so that a failure further down leaves null pointers for the
  // missing parts instead of dangling ones.
  ForgetParts();
  if (!AddPart(&partBus_)) return false;
  // SetSoundOutput may have been called before there was a bus; the output it kept is passed on
  // here.
  partBus_->soundOutputPrototype = soundOutput_;
  if (!AddPart(&partMemory_) || !AddPart(&partPorts_) || !AddPart(&partInterrupts_) ||
      !AddPart(&partKeyboard_) || !AddPart(&partMouse_) || !AddPart(&partDrives_)) {
    return false;
  }
  partDrives_->changeCallback = OnDriveChanged;
  partDrives_->changeContext = this;
  // Lets a raised line reach WakeCpus. The memory map gets its machine only at the end of Start.
  partInterrupts_->SetMachine(this);
  parts_.SetConsole(GetConsole());
  return true;
}

void CMachine::DestroyParts() {
  // The renderer outlives the devices and may outlive the machine: it must
  // not call back into it.
  if (screenRenderer_) screenRenderer_->RemoveSizeCallback(this);
  screenRenderer_ = nullptr;
  DeleteChildren();
}

void CMachine::SetConsole(common::CTextConsole* console) {
  if (console == GetConsole()) return;
  // The part group is not a child of the machine, so it is told separately.
  parts_.SetConsole(console);
  CDevice::SetConsole(console);
}

void CMachine::OnDriveChanged(void* context, CDrive*, bool before) {
  CMachine* machine = static_cast<CMachine*>(context);
  machine->Reset(before ? kResetBeforeMediumChange : kResetAfterMediumChange);
}

void CMachine::OnFrameSizeChanged(void* context) {
  static_cast<CMachine*>(context)->Reset(kResetFrameSize);
}

void CMachine::AttachRenderer(CRenderer* renderer) {
  if (renderer == screenRenderer_) return;
  // The renderer let go no longer reports its frame size to this machine.
  if (screenRenderer_) screenRenderer_->RemoveSizeCallback(this);
  screenRenderer_ = renderer;
  if (renderer) renderer->SetSizeCallback(OnFrameSizeChanged, this);
  // Bind hands the renderer to the devices, so they are bound again before the reset, which then
  // finds them with the new one.
  BindDevices(this);
  if (IsRunning()) Reset(kResetFrameSize);
}

void CMachine::SetSoundOutput(CSoundOutput* output) {
  soundOutput_ = output;
  if (partBus_) partBus_->soundOutputPrototype = output;
}

int32_t CMachine::SetBusFrequency(int32_t frequency, ICpu* cpu, bool fast) {
  return partBus_ ? partBus_->SetFrequency(frequency, cpu, fast) : 0;
}

void CMachine::RunBusEvents() {
  if (partBus_) partBus_->Tick();
}

void CMachine::SetSoundMute(bool mute) {
  if (partBus_) partBus_->SetMute(mute);
}

void CMachine::SetHostKey(int32_t key, bool down) {
  if (!partKeyboard_) return;
  // Key -1 going up releases everything; key -1 going down falls through to the range test and is
  // dropped.
  if (key < 0 && !down) {
    partKeyboard_->ReleaseAllKeys();
    return;
  }
  // Key codes are indexes of the key table: nothing outside it goes there.
  if (key < 0 || key > 254) return;
  partKeyboard_->SetKey(key, down);
}

void CMachine::PostMouseEvent(const CHostMouseEvent* event) {
  if (partMouse_) partMouse_->PostEvent(event);
}

// ---- Binding ----------------------------------------------------------------------

void CMachine::BindDevices(CDevice* device) {
  // A disabled device ends the walk for its whole subtree: its children are not bound even if they
  // are enabled.
  if (!device || !device->IsEnabled()) return;
  device->Bind(this, partBus_, partMemory_, partPorts_, partInterrupts_, screenRenderer_,
               partKeyboard_, partDrives_, partMouse_);
  for (int i = 0; i < device->GetChildCount(); ++i) {
    CComponent* child = device->GetChild(i);
    if (child && child->IsDevice()) BindDevices(static_cast<CDevice*>(child));
  }
}

bool CMachine::BindResource(CDevice* device, int32_t kind) {
  if (!device) return false;
  // Counts as success, so that a disabled device does not make the installation fail for the rest
  // of the tree. Its descendants are skipped with it.
  if (!device->IsEnabled()) return true;
  CResourceBindings* bindings = device->GetBindings();
  const int count = bindings ? bindings->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    CResourceBinding* binding = bindings->GetAt(i);
    if (!binding || (kind != 0 && binding->kind != kind)) continue;
    bool ok = false;
    switch (binding->kind) {
      case 0:
        // Continues the loop over the bindings: an entry of kind 0 is passed over and is not a
        // failure.
        continue;
      case kResourceSignal:
        ok = binder_.BindSignal(binding);
        break;
      case kResourceValue:
        ok = binder_.BindValue(binding);
        break;
      case kResourceMemory:
        // A missing part makes the installation fail; the binding is not skipped.
        ok = partMemory_ && binder_.BindMemory(partMemory_, binding, device);
        break;
      case kResourcePorts:
        ok = partPorts_ && binder_.BindPorts(partPorts_, binding, device);
        break;
      case kResourceTableA:
        ok = partInterrupts_ && binder_.BindTableA(partInterrupts_, binding, device);
        break;
      case kResourceTableB:
        ok = partInterrupts_ && binder_.BindTableB(partInterrupts_, binding, device);
        break;
      default:
        return false;
    }
    // The first failure ends the whole walk. Bindings installed before it are not taken back here.
    if (!ok) return false;
  }
  for (int i = 0; i < device->GetChildCount(); ++i) {
    CComponent* child = device->GetChild(i);
    if (child && child->IsDevice() && !BindResource(static_cast<CDevice*>(child), kind)) {
      return false;
    }
  }
  return true;
}

bool CMachine::RebindResources(CResourceBinding* binding) {
  if (!IsRunning()) return true;
  bool installed;
  uint32_t flags;
  if (!binding) {
    installed = BindResource(this, 0);
    flags = kResetBindings;
  } else {
    // Only the kind of the given binding matters: all bindings of that kind in the enabled tree
    // are installed again, not just this one.
    installed = BindResource(this, binding->kind);
    // One bit is added per kind, so memory gives 0x80 + 0x02 = 0x82, while a value binding leaves
    // plain 0x80. The 0x8E of a full installation is 0x80 with all three bits 0x02, 0x04 and 0x08.
    flags = kResetRebound;
    switch (binding->kind) {
      case kResourceMemory:
        flags |= 0x02;
        break;
      case kResourcePorts:
        flags |= 0x04;
        break;
      case kResourceSignal:
      case kResourceTableA:
      case kResourceTableB:
        flags |= 0x08;
        break;
      default:
        break;
    }
  }
  // The reset is sent even when an installation failed; the caller gets false if either went
  // wrong.
  if (!Reset(flags)) return false;
  return installed;
}

// ---- Start and stop ---------------------------------------------------------------

bool CMachine::Start(int32_t* busRate) {
  // Keeps the map from reporting changes to the machine while parts and devices are still
  // starting. The link returns as the last step, so a start that fails leaves it cut.
  if (partMemory_) partMemory_->SetMachine(nullptr);
  holdCount_ = 0;
  ApplyScaleMode();
  if (!parts_.Start(busRate)) return false;
  BindDevices(this);
  RebindResources(nullptr);  // nothing yet: the machine does not run
  if (!CDevice::Start(busRate)) return false;
  // The devices have started, so this call does install the bindings and sends 0x8E, ahead of the
  // 0x140 below.
  if (!RebindResources(nullptr)) return false;
  if (!Reset(kResetStarted)) return false;
  if (partMemory_) partMemory_->SetMachine(this);
  return true;
}

void CMachine::Stop() {
  // The devices stop while the parts still run, because their bindings are removed from those
  // parts.
  CDevice::Stop();
  // A stopped machine is not told of the map's changes: a reallocation
  // before the next start resets no device.
  if (partMemory_) partMemory_->SetMachine(nullptr);
  parts_.Stop();
}

// ---- Settings, menus and dumps ---------------------------------------------------

bool CMachine::BindSettings(common::CValueMap* settings, bool stateOnly) {
  if (settings && !stateOnly) {
    settings->BindBool(common::CAnsiString("StretchScreen"), &stretchScreen_);
  }
  return CDevice::BindSettings(settings, stateOnly);
}

void CMachine::ApplyScaleMode() {
  // SetStretchScreen only stores the switch; the renderer learns of it here, from Start or from
  // the menu action.
  if (screenRenderer_) screenRenderer_->SetScaleMode(stretchScreen_ ? 0 : 1);
}

namespace {

bool ApplyScaleModeAction(void* machine) {
  static_cast<CMachine*>(machine)->ApplyScaleMode();
  return true;
}

}  // namespace

void CMachine::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuScreen) return;
  menu->AddSeparator();
  menu->AddSeparator();
  common::CMenu* item =
      menu->AddCheckItemById(kTextStretchToWindow, &stretchScreen_, true, nullptr, true);
  // The item works on the switch itself; the action then carries its value to the renderer.
  if (item) item->AddActionFunction(ApplyScaleModeAction, this);
}

bool CMachine::DumpState(common::CStringList* lines, bool detailed, common::CImage** image) {
  bool any = false;
  for (int i = 0; i < GetChildCount(); ++i) {
    CComponent* child = GetChild(i);
    if (!child || !child->IsEnabled() || !child->IsDevice()) continue;
    // No early return: every enabled device gets its turn to dump, and one success is enough for
    // true.
    if (static_cast<CDevice*>(child)->DumpState(lines, detailed, image)) any = true;
  }
  return any;
}

bool CMachine::Refresh(common::CAnsiString*) { return true; }

// ---- State ------------------------------------------------------------------------

bool CMachine::SaveState(common::CTaggedArchive& archive) {
  if (!archive.WriteUInt8(0, "VER")) return false;
  HoldBreaks(true);
  // LoadState reads in this same order, parts first, so the two must change together. The result
  // is kept in a variable so that the hold is released on failure too.
  const bool ok = parts_.SaveState(archive) && CComponentGroup::SaveState(archive);
  HoldBreaks(false);
  return ok;
}

bool CMachine::LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  // Leaves before breaks are held, so there is nothing to undo on this path.
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;
  HoldBreaks(true);
  loadingState_ = true;
  // The reset runs only after both groups have loaded, and while loadingState_ is still set, so a
  // device that asks IsLoadingState during it gets true.
  const bool ok = parts_.LoadState(archive, context) &&
                  CComponentGroup::LoadState(archive, context) && Reset(kResetStateLoaded);
  loadingState_ = false;
  HoldBreaks(false);
  return ok;
}

}  // namespace emu
