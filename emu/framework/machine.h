#pragma once
// The machine base: the machine interface and, at the same time, the root
// device of the machine's tree. Its device children are the CPU and the
// emulated devices that a concrete machine adds; a separate group owns the
// standard parts every machine has, created by CreateParts in this order:
//   "_BUS" event bus, "_MEM" memory map, "_PORT" port map, "_INTR" interrupt
//   service, "_KEYB" host keyboard, "_MOUSE" host mouse, the drive manager
//   (with the empty name).
//
// Start: the part group starts, every enabled device is bound to the machine
// and its parts, the devices start, every resource binding is installed and
// the devices are reset with 0x8E, then with 0x140. Bindings are installed
// only while the machine runs. Stop: the devices stop in reverse order
// (their bindings are removed), the memory map forgets the machine, then the
// parts stop in reverse order.
//
// Reset flags the machine sends: 0x140 after a start; 0x100 when the screen
// renderer changes or reports a new frame size; 0x200 before and 0x40 after
// a drive's medium changes; 0x8E after every binding was installed; 0x82,
// 0x84, 0x88 or 0x80 after one kind was installed again; 0xFFFF after a state
// was loaded.
//
// In a saved state:
//   F8 "VER" 00 00   <the part group, named "">   <the machine's own group>
// Breaks are held while the state is written or read.
//
// Everything runs on the emulation thread, or on the GUI thread while the
// emulation core holds the emulation thread; the machine has no lock.
#include <cstdint>
#include <vector>

#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/resource_binder.h"

namespace emu {

class CDrive;
class CHostKeyboard;
class CHostMouse;
struct CHostMouseEvent;
class CInterruptService;
class CPortMap;
class CSoundOutput;

// The emulation core's break handler: (context, break flag, stop flag,
// request). Request 0 is a device's break (RequestBreak's stop and
// trace-anyway flags are the break and the stop flag); request -1 asks
// whether emulation may go on (both flags false; a set stop flag says no).
using MachineBreakCallback = bool (*)(void* context, bool* breakFlag, bool* stopFlag,
                                      int32_t request);

class CMachine : public IMachine, public CDevice {
 public:
  // The group that owns the standard parts: a plain group with no name.
  class CPartGroup : public CComponentGroup {};

  static constexpr uint32_t kResetStarted = 0x140;
  static constexpr uint32_t kResetFrameSize = 0x100;
  static constexpr uint32_t kResetBeforeMediumChange = 0x200;
  static constexpr uint32_t kResetAfterMediumChange = 0x40;
  static constexpr uint32_t kResetBindings = 0x8E;
  static constexpr uint32_t kResetRebound = 0x80;
  static constexpr uint32_t kResetStateLoaded = 0xFFFF;
  // The menu kind of the screen menu, which gets "Stretch to Window".
  static constexpr int32_t kMenuScreen = 3;
  static constexpr int32_t kTextStretchToWindow = 44;

  CMachine();
  // The devices go first, then the parts they point at.
  ~CMachine() override;

  // ---- The machine interface ------------------------------------------------
  // The first CPU; null while the machine has none.
  ICpu* GetCpu() override;
  common::CTextConsole* GetConsole() override { return CComponent::GetConsole(); }
  bool IsLoadingState() override { return loadingState_; }
  bool CanContinue(int32_t unused) override;
  // 0 while the machine has no CPU.
  void GetCpuFrequency(int64_t* out) override;
  void GetCpuTime(int64_t* out) override;
  bool RebindResources(CResourceBinding* binding) override;
  void WakeCpus() override;
  // Without a handler *traceAnyway becomes true and nothing is granted;
  // while breaks are held *stop is cleared before the handler sees it.
  bool RequestBreak(bool* stop, bool* traceAnyway) override;
  void HoldBreaks(bool hold) override;

  // ---- Device and group operations ------------------------------------------
  // A child whose IsCpu answers true joins the CPU list.
  bool AddChild(CComponent* child, const char* name, const char* shortId) override;
  void DeleteChildren() override;
  bool Refresh(common::CAnsiString* context) override;
  // "StretchScreen" (not with stateOnly), then the devices' keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  bool Start(int32_t* busRate) override;
  void Stop() override;
  bool DumpState(common::CStringList* lines, bool detailed, common::CImage** image) override;
  bool SaveState(common::CTaggedArchive& archive) override;
  bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  void SetConsole(common::CTextConsole* console) override;

  // Forgets the screen renderer (its frame-size callback taken out) and
  // deletes the devices; the parts stay.
  virtual void DestroyParts();
  // Creates the standard parts anew; false when one cannot be added.
  virtual bool CreateParts();

  // ---- Plain operations -----------------------------------------------------
  // Binds an enabled device and its enabled device descendants to the
  // machine and its parts.
  void BindDevices(CDevice* device);
  // Installs the device's bindings of a kind (0: all) and those of its
  // descendants; false for an unknown kind or a failed installation.
  bool BindResource(CDevice* device, int32_t kind);
  int GetCpuCount() const { return static_cast<int>(cpus_.size()); }
  // Null outside 0 .. GetCpuCount() - 1.
  ICpu* GetCpu(int index) const;
  CDevice* GetCpuDevice(int index) const;
  // Installs the machine's frame-size callback in the renderer and takes it
  // out of the one attached before. DestroyParts and the destructor take it
  // out too, so a renderer that the machine still holds must outlive the
  // machine or be detached first (AttachRenderer(nullptr) or DestroyParts).
  void AttachRenderer(CRenderer* renderer);
  CRenderer* GetScreenRenderer() const { return screenRenderer_; }
  void SetSoundOutput(CSoundOutput* output);
  CSoundOutput* GetSoundOutput() const { return soundOutput_; }
  // Forwarded to the event bus (0 / nothing without one).
  int32_t SetBusFrequency(int32_t frequency, ICpu* cpu, bool fast);
  void RunBusEvents();
  void SetSoundMute(bool mute);
  // A negative key going up releases every key; other codes outside 0..254
  // are ignored.
  void SetHostKey(int32_t key, bool down);
  // Hands the record to the host mouse's listeners.
  void PostMouseEvent(const CHostMouseEvent* event);

  // The emulation core's break handler (null: none).
  void SetBreakCallback(MachineBreakCallback callback, void* context) {
    breakCallback_ = callback;
    breakContext_ = context;
  }
  // The emulation core marks its own state loading.
  void SetLoadingState(bool loading) { loadingState_ = loading; }
  int32_t GetHoldCount() const { return holdCount_; }
  bool GetStretchScreen() const { return stretchScreen_; }
  void SetStretchScreen(bool stretch) { stretchScreen_ = stretch; }
  // The renderer's scale mode from the stretch switch.
  void ApplyScaleMode();

  CPartGroup& GetPartGroup() { return parts_; }
  CEventBus* GetPartEventBus() const { return partBus_; }
  CMemoryMap* GetPartMemoryMap() const { return partMemory_; }
  CPortMap* GetPartPortMap() const { return partPorts_; }
  CInterruptService* GetPartInterruptService() const { return partInterrupts_; }
  CHostKeyboard* GetPartHostKeyboard() const { return partKeyboard_; }
  CHostMouse* GetPartHostMouse() const { return partMouse_; }
  CDriveManager* GetPartDriveManager() const { return partDrives_; }

  static void OnDriveChanged(void* context, CDrive* drive, bool before);
  static void OnFrameSizeChanged(void* context);

 private:
  struct CpuEntry {
    CDevice* device;
    ICpu* cpu;
  };
  // Appends a new part; false (the part deleted) when the group refuses it.
  template <typename T>
  bool AddPart(T** slot);
  void ForgetParts();

  int32_t holdCount_ = 0;
  bool stretchScreen_ = true;
  bool loadingState_ = false;
  CPartGroup parts_;
  CResourceBinder binder_;
  CEventBus* partBus_ = nullptr;
  CMemoryMap* partMemory_ = nullptr;
  CPortMap* partPorts_ = nullptr;
  CInterruptService* partInterrupts_ = nullptr;
  CHostKeyboard* partKeyboard_ = nullptr;
  CHostMouse* partMouse_ = nullptr;
  CDriveManager* partDrives_ = nullptr;
  std::vector<CpuEntry> cpus_;
  CRenderer* screenRenderer_ = nullptr;
  CSoundOutput* soundOutput_ = nullptr;
  MachineBreakCallback breakCallback_ = nullptr;
  void* breakContext_ = nullptr;
};

}  // namespace emu
