#pragma once
// The base of every emulated device, of the CPU and of the machine itself: a
// component group whose children are its sub-devices. It adds the machine and
// its standard parts (handed over by Bind before a start), the resource
// binding list through which the device declares what the machine installs
// for it, a running flag, and the device operations Reset, DumpState and
// ExecuteCommand. It assembles the debugger menus from the device tree and
// the settings tree that the machine settings store reads and writes.
//
// Its part of a saved state, after "_VER" and "_ENBL":
//   F0 "_CFP" F8 "VER" 00 00 FF "_CFP"     (the binding list)
//   F0 "_DEV" F8 "VER" 00 00 FF "_DEV"
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "common/atomic_bool.h"
#include "common/text_console.h"
#include "emu/framework/component_group.h"

namespace common {
class CFileStream;
class CImage;
class CMemoryStream;
class CPath;
class CStream;
class CStringList;
class CTokenIterator;
}  // namespace common

namespace emu {

class CDriveManager;
class CEventBus;
class CMemoryMap;
class CRenderer;
class CResourceBindings;
class IHostKeyboard;
class IHostMouse;
class IInterruptService;
class IMachine;
class IPortMap;

// A trace or break switch of a device: set from the debugger menu on the GUI
// thread, read on every traced access on the emulation thread. Bind it with
// CValueMap::BindAtomicBool and CMenu::AddAtomicCheckItem.
using CDebugSwitch = common::CAtomicBool;

class CDevice : public CComponentGroup {
 public:
  // Menu kinds the device base itself acts on.
  static constexpr int32_t kMenuDebug = 7;       // trace and break switches
  static constexpr int32_t kMenuDebugItems = 8;  // a child's items for its parent's menu

  CDevice();
  ~CDevice() override;

  bool IsDevice() override;
  // Sets running, then the group's start.
  bool Start(int32_t* busRate) override;
  // The enabled children in reverse order, then every binding is removed and
  // running is cleared.
  void Stop() override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // ---- Device operations (in this order) ----------------------------------
  // Resets the enabled device children with the same flags; the first false
  // answer ends the walk. The flags say what happened: 0x140 after a start,
  // 0x100 new frame size, 0x200 / 0x40 before / after a medium change, 0x80
  // with 0x02 memory, 0x04 ports, 0x08 lines and tables re-installed (0x8E
  // all), 0x02 RAM reallocated, 0xFFFF after a state was loaded.
  virtual bool Reset(uint32_t flags);
  // A transparent device's debugger items go straight into its parent's menu.
  virtual bool IsMenuTransparent();
  // Appends the device's state as text lines; false when it wrote nothing.
  virtual bool DumpState(common::CStringList* lines, bool detailed, common::CImage** image);
  // Offers a console command to every device child, enabled or not; the first
  // non-zero answer wins. 0: nobody knows it; 1 to 255: the position of an
  // incorrect parameter; above: done. *wrongState: not in this state.
  virtual uint32_t ExecuteCommand(const common::CString& command,
                                  common::CTokenIterator* parameters, bool flag,
                                  bool* wrongState);

  // ---- Plain operations -----------------------------------------------------
  // Stores the machine and its parts (not recursively) and tells the binding
  // list its machine.
  void Bind(IMachine* machine, CEventBus* eventBus, CMemoryMap* memoryMap, IPortMap* portMap,
            IInterruptService* interruptService, CRenderer* renderer,
            IHostKeyboard* hostKeyboard, CDriveManager* driveManager, IHostMouse* hostMouse);
  // The settings of this device and its device children as nested
  // dictionaries keyed by the children's names; false when two of its own
  // device children share a name (a child's answer is not looked at).
  bool BuildSettingsTree(common::CValueMap* settings, bool stateOnly);
  // Reads the device's settings (and its children's, by name) from a stream
  // into the bound fields; false when binding fails, the stream is no valid
  // dictionary, or validation corrected a value.
  bool ApplySettingsTree(common::CStream* stream, bool stateOnly, bool* changed);

  // ---- Trace and break lines ------------------------------------------------
  // Lines go to the machine's console as "[id] text"; the id is the short id,
  // or the name when that is empty. Nothing is traced without a machine.
  //
  // The operations with a break switch, once they act: with the switch clear
  // they print the trace line in their colour. With it set they ask the
  // machine for a break; a granted break prints "[id BREAK] text" and a
  // refused one with trace-anyway set (no break handler) "[id] text", both in
  // the break colour; otherwise nothing is printed. Those that answer give
  // true only when the break was granted and the stop flag is still set after
  // the request (the machine clears it while breaks are held): the caller
  // then stops.
  //
  // Trace, TraceNoStop: act when trace or brk is set.
  // TraceQuiet, TraceQuietNoStop, TraceRead, TraceWrite, TraceStop: act when
  // trace, brk or a console step is running, and quiet is clear (quiet marks
  // a debugger look).
  bool Trace(bool trace, bool brk, const char* format, ...) QEL_PRINTF_AT(4, 5);
  void TraceNoStop(bool trace, bool brk, const char* format, ...) QEL_PRINTF_AT(4, 5);
  bool TraceQuiet(bool trace, bool brk, bool quiet, const char* format, ...)
      QEL_PRINTF_AT(5, 6);
  void TraceQuietNoStop(bool trace, bool brk, bool quiet, const char* format, ...)
      QEL_PRINTF_AT(5, 6);
  // Register reads ("<=...") and writes ("=>...") in their own colours.
  bool TraceRead(bool trace, bool brk, bool quiet, const char* format, ...) QEL_PRINTF_AT(5, 6);
  bool TraceWrite(bool trace, bool brk, bool quiet, const char* format, ...)
      QEL_PRINTF_AT(5, 6);
  // As TraceQuiet with the caller's own stop flag.
  bool TraceStop(bool trace, bool brk, bool stop, bool quiet, const char* format, ...)
      QEL_PRINTF_AT(6, 7);
  // Never breaks: when trace is set or a console step runs, and quiet is clear.
  void TraceEvent(bool trace, bool quiet, const char* format, ...) QEL_PRINTF_AT(4, 5);
  // Never breaks: when trace is set.
  void TraceNow(bool trace, const char* format, ...) QEL_PRINTF_AT(3, 4);
  // With brk set: prints "[id BREAK] text" first, then asks for the break.
  bool BreakNow(bool brk, const char* format, ...) QEL_PRINTF_AT(3, 4);
  // A line without prefix in the trace (error) colour; an empty text prints
  // nothing.
  void PrintInfo(const char* format, ...) QEL_PRINTF_MEMBER;
  void PrintMachineError(const char* format, ...) QEL_PRINTF_MEMBER;

  // ---- Data files (ROM images) ------------------------------------------------
  // A name is looked up as configs/<model id>/name, configs/<machine id>/name,
  // configs/name and name under the program folder, then the same four under
  // the program data folder when it exists; the ids are the machine's (a
  // device of no computer looks in "configs" and the roots only). A name
  // that is absolute or holds a ".." element is not looked up. Up to five
  // alternative names are tried in order; the list ends at the first empty
  // one. The operations print their failures (and the loaders their
  // success) under the description; the search alone prints nothing.
  //
  // true when a candidate exists; path then holds it, else it is emptied.
  bool FindDataFile(const common::CPath& name, common::CPath& path);
  // The stream open at position 0 on the first name found that opens and is
  // not empty: its index 1 to 5; 0 (the stream closed) when none is.
  int OpenDataFile(common::CFileStream& stream, const common::CAnsiString& description,
                   const common::CPath& name1, const common::CPath& name2,
                   const common::CPath& name3, const common::CPath& name4,
                   const common::CPath& name5, bool logLoaded);
  // Loads the file whole into the target (an owned buffer of its size);
  // limits of 0 do not limit. The index of the name used, or 0.
  int LoadDataFile(common::CMemoryStream& target, uint32_t minSize, uint32_t maxSize,
                   const common::CAnsiString& description, const common::CPath& name1,
                   const common::CPath& name2, const common::CPath& name3,
                   const common::CPath& name4, const common::CPath& name5);
  // Copies the file into the RAM of the memory map from address on, until
  // the file or the RAM ends; the index, or 0.
  int LoadDataFileAt(uint32_t address, uint32_t minSize, uint32_t maxSize,
                     const common::CAnsiString& description, const common::CPath& name1,
                     const common::CPath& name2, const common::CPath& name3,
                     const common::CPath& name4, const common::CPath& name5);
  // The same, answering the file's size (0 on failure).
  int64_t LoadDataFileBytesAt(uint32_t address, uint32_t minSize, uint32_t maxSize,
                              const common::CAnsiString& description, const common::CPath& name1,
                              const common::CPath& name2, const common::CPath& name3,
                              const common::CPath& name4, const common::CPath& name5);
  // Reads the file whole into the caller's buffer, which must hold it (the
  // maximum size bounds it); the count read, 0 on failure.
  int64_t LoadDataFileToBuffer(void* buffer, uint64_t address, uint32_t minSize, uint32_t maxSize,
                               const common::CAnsiString& description, const common::CPath& name1,
                               const common::CPath& name2, const common::CPath& name3,
                               const common::CPath& name4, const common::CPath& name5);
  // LoadDataFileAt so that the file's last byte lies just below endAddress;
  // 0 when the file is larger than endAddress.
  int LoadDataFileBelow(uint32_t endAddress, uint32_t minSize, uint32_t maxSize,
                        const common::CAnsiString& description, const common::CPath& name1,
                        const common::CPath& name2, const common::CPath& name3,
                        const common::CPath& name4, const common::CPath& name5);
  // Two files of equal size interleaved byte by byte: the first at the even
  // offsets from address on, the second at the odd ones.
  bool LoadDataFilePairAt(uint32_t address, const common::CAnsiString& description,
                          const common::CPath& first, const common::CPath& second,
                          const common::CPath& firstAlternative,
                          const common::CPath& secondAlternative);
  bool LoadDataFilePairBelow(uint32_t endAddress, const common::CAnsiString& description,
                             const common::CPath& first, const common::CPath& second);
  // Replaces the device's "IRQ" signal binding by one on line (none for a
  // negative line).
  void DeclareIrq(int32_t line, bool flag, uint8_t count);

  static constexpr uint32_t kColorTrace = common::ColorTrace;
  static constexpr uint32_t kColorBreak = common::ColorBreak;
  static constexpr uint32_t kColorReadTrace = common::ColorTraceRead;
  static constexpr uint32_t kColorWriteTrace = common::ColorTraceWrite;

  bool IsRunning() const { return running_; }
  CResourceBindings* GetBindings() const { return bindings_; }
  IMachine* GetMachine() const { return machine_; }
  CEventBus* GetEventBus() const { return eventBus_; }
  CMemoryMap* GetMemoryMap() const { return memoryMap_; }
  IPortMap* GetPortMap() const { return portMap_; }
  IInterruptService* GetInterruptService() const { return interruptService_; }
  CRenderer* GetRenderer() const { return renderer_; }
  IHostKeyboard* GetHostKeyboard() const { return hostKeyboard_; }
  IHostMouse* GetHostMouse() const { return hostMouse_; }
  CDriveManager* GetDriveManager() const { return driveManager_; }
  // The short id, or the name when the short id is empty.
  const char* GetTraceId() const;

 protected:
  CResourceBindings* bindings_;
  IMachine* machine_ = nullptr;
  CEventBus* eventBus_ = nullptr;
  std::weak_ptr<const void> eventBusAlive_;
  CMemoryMap* memoryMap_ = nullptr;
  IPortMap* portMap_ = nullptr;
  IInterruptService* interruptService_ = nullptr;
  CRenderer* renderer_ = nullptr;
  IHostKeyboard* hostKeyboard_ = nullptr;
  IHostMouse* hostMouse_ = nullptr;
  CDriveManager* driveManager_ = nullptr;
  bool running_ = false;
  // The storage of the device's "IRQ" signal binding.
  bool irqSignal_ = false;
  int64_t irqLine_ = 0;

 private:
  bool IsStepping() const;
  // The steps of the operations with a break switch once they act.
  bool TraceLine(uint32_t colour, bool brk, bool stop, const char* format, va_list arguments);
  void PrintLine(uint32_t colour, const char* suffix, const char* format, va_list arguments);
};

}  // namespace emu
