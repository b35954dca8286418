#pragma once
// The machine base of a whole emulated computer, from which a concrete
// machine model derives: a start and stop with log lines, the "_MCH" chunk of
// a saved state, the prototype operations through which the emulator registry
// keeps one instance per model, the identifiers that name the model, its
// family, its settings file and its state file, the clock and information
// texts, and the machine settings store:
//
//   settings/<machine id>.drv     the drive settings file (drive manager)
//   settings/<settings name>.ini  "QELINI" 00 00 00 00, 80 <settings name>
//                                 <the machine's settings tree>, FF
//
// both read from the program data folder's "settings" (from the program
// folder's when missing there) and written to the program data folder's.
// A saved state carries the same device settings without the debugging
// switches:
//   F0 "_EMUINIT"  F8 "SIZE" 07 length  [F8 "DATA" C0 length image]  FF "_EMUINIT"
// where the image is the dictionary without the "QELINI" text.
//
// The machine's own part of a state, after the device chunks:
//   F0 "_MCH"  F8 "VER" 00 00  FF "_MCH"
#include <cstdint>

#include "emu/framework/machine.h"

namespace common {
class CStream;
class CStringList;
}  // namespace common

namespace emu {

class CComputer : public CMachine {
 public:
  CComputer();
  ~CComputer() override;

  // "[INIT] Started emulation of %s", then the machine's start.
  bool Start(int32_t* busRate) override;
  // The machine's stop, then "[DONE] Emulation stopped!".
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // The console command entry: the devices are asked in turn.
  uint32_t ExecuteCommand(const common::CString& command, common::CTokenIterator* parameters,
                          bool flag, bool* wrongState) override;

  // ---- Model prototypes and names -------------------------------------------
  // A new machine of the same model, owned by the caller; null in the base.
  virtual CComputer* CreateInstance();
  // A new machine of the next model, owned by the caller; null after the
  // last. *separator asks the machine list for an empty entry before it.
  virtual CComputer* CreateNextModel(bool* separator);
  // Names the model's data folder and its state file; null in the base.
  virtual const char* GetModelId();
  // The machine family: names the drive settings file and the family's data
  // folder; GetModelId() in the base.
  virtual const char* GetMachineId();
  // Names the device settings file and its top node; GetMachineId() in the base.
  virtual const char* GetSettingsName();
  // The state file's base name (extension "sav"); GetModelId() in the base.
  virtual const char* GetStateFileName();
  // "%s=%.2f MHz" with the first CPU's name and clock (the current one while
  // running; "%s=@%.2f MHz" with the nominal one for a maximum-speed CPU that
  // does not run). Nothing without a CPU.
  virtual void GetClockText(common::CAnsiString& out, bool flag);
  // Appends "Computer \"%s\"".
  virtual void GetInfoText(common::CStringList& lines);
  // Whether the emulation core takes the bus rate from the user's choice.
  virtual bool UsesSyncFrequency();
  // Whether the status line may warn that the renderer's vertical sync slows
  // the emulation down; true in the base.
  virtual bool WarnsOfVSync();
  virtual common::CWideString GetDisplayName();

  // ---- Machine settings store -----------------------------------------------
  bool LoadSettings();
  bool SaveSettings();
  bool SaveSettingsChunk(common::CTaggedArchive& archive);
  // *changed: a stored value differed from its field, or the image was bad.
  bool LoadSettingsChunk(common::CTaggedArchive& archive, bool* changed);
  // The reader of the top dictionary's nodes: the node named by the settings
  // name is applied to the device tree, every other one skipped. context is
  // a CComputer::CSettingsNodeContext.
  struct CSettingsNodeContext {
    CComputer* computer;
    bool stateOnly;
  };
  static bool MatchSettingsNode(void* context, common::CStream& stream,
                                const common::CAnsiString& key, bool* changed);

  // Set by the emulation core while it loads a state file.
  bool IsLoadingStateFile() const { return loadingStateFile_; }
  void SetLoadingStateFile(bool loading) { loadingStateFile_ = loading; }

 private:
  bool loadingStateFile_ = false;
};

}  // namespace emu
