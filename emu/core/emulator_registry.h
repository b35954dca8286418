#pragma once
// The emulator registry: the application environment that the main window
// owns. It holds the application settings, one prototype of every machine
// model, sound output and renderer the program offers, and the emulation
// cores it created. A core always works on a new instance of a machine model
// and on clones of the selected renderer and sound output.
//
// The prototypes come from factories. The machine models start with the
// first model that CreateFirstMachineModel gives (each model gives the next);
// the renderers and sound outputs come from the factories the program
// registers before it builds its registry (the host back-ends). "No Sound"
// always leads the sound outputs; without a renderer factory that gives an
// available renderer the list holds "No Rendering".
//
// The application settings are twelve fields below, bound by key into a
// value dictionary and kept in the program data folder as
// "<program name>.ini" (not text):
//   "QELINI"  00 00  00 00  01 key value ... (twelve entries in key order)  FF
// The file is read once (from the program's own folder when the data folder
// has none) and written when the program closes, except while the user
// agreement is pending. A new file takes the place of the old one only once
// it is written completely. A damaged file leaves every setting at its
// default, is reported on the console of the first core, and is left as it
// is until a setting differs from what the program started with.
//
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "common/atomic_bool.h"
#include "common/path.h"
#include "common/string.h"

namespace common {
class CValueMap;
}

namespace emu {

class CComputer;
class CEmuCore;
class CRenderer;
class CSoundOutput;

using MachineModelFactory = CComputer* (*)();
using RendererFactory = CRenderer* (*)();
using SoundOutputFactory = CSoundOutput* (*)();

// The program's first machine model, its prototype owned by the caller; the
// other models follow from its CreateNextModel. Null while no model exists.
CComputer* CreateFirstMachineModel();

// Where a registry takes its prototypes from.
struct CRegistryFactories {
  MachineModelFactory firstMachine = nullptr;
  std::vector<RendererFactory> renderers;
  // The outputs after "No Sound", in list order.
  std::vector<SoundOutputFactory> soundOutputs;
};

// The program registers its back-ends before it builds a registry.
void RegisterRendererFactory(RendererFactory factory);
void RegisterSoundOutputFactory(SoundOutputFactory factory);
// The program's factories: CreateFirstMachineModel and what was registered.
CRegistryFactories GetProgramFactories();

class CEmulatorRegistry {
 public:
  // The lists from the program's factories.
  CEmulatorRegistry();
  explicit CEmulatorRegistry(const CRegistryFactories& factories);
  // Every core (shut down first), then the prototypes.
  ~CEmulatorRegistry();
  CEmulatorRegistry(const CEmulatorRegistry&) = delete;
  CEmulatorRegistry& operator=(const CEmulatorRegistry&) = delete;

  // Appends the model and the models that follow it; null appends one empty
  // entry.
  void AddMachine(CComputer* prototype);
  // Null out of range and for an empty entry.
  CComputer* GetMachine(int32_t index) const;
  int32_t GetMachineCount() const { return static_cast<int32_t>(machines_.size()); }
  CSoundOutput* GetSoundOutput(int32_t index) const;
  int32_t GetSoundOutputCount() const { return static_cast<int32_t>(soundOutputs_.size()); }
  CRenderer* GetRenderer(int32_t index) const;
  int32_t GetRendererCount() const { return static_cast<int32_t>(renderers_.size()); }
  // New clones, owned by the caller; null out of range.
  CSoundOutput* CloneSoundOutput(int32_t index) const;
  CRenderer* CloneRenderer(int32_t index) const;
  void SetDefaultConfig(int32_t index);
  void SetDefaultSound(int32_t index);
  void SetDefaultScreen(int32_t index);
  void SetAgreementPending(bool pending) { emuValidate = pending; }
  bool IsAgreementPending() const { return emuValidate; }
  int32_t GetSelectedSoundOutput() const { return selectedSoundOutput_; }
  int32_t GetSelectedRenderer() const { return selectedRenderer_; }

  // Creates, starts and records a core for the machine at the index (a
  // negative index: the one "EmuDefaultConfig" names); null on failure.
  CEmuCore* CreateCore(int32_t index);
  // Gives the core a new instance of the machine at the index, or creates
  // the core when there is none.
  bool SwitchMachine(CEmuCore*& core, int32_t index);
  // Takes the core out of the list (when it is there), shuts it down and
  // deletes it.
  void RemoveCore(CEmuCore* core);
  void DeleteCore(CEmuCore* core);
  int32_t GetCoreCount() const { return static_cast<int32_t>(cores_.size()); }

  // ---- The application settings ----------------------------------------------
  // A new dictionary of the twelve keys, each bound to its field; the caller
  // deletes it. Null when a key cannot be bound.
  common::CValueMap* BuildSettingsMap();
  // Reads the settings file once; true when it was read (and on every later
  // call). The values read are corrected afterwards (an unknown language,
  // rate, sound output or renderer falls back to the first choice, the
  // names of the selections are filled in), whether a file was read or not.
  bool LoadSettings();
  // Writes the settings file; true when it was written, and true without
  // writing while the agreement is pending or while a damaged file is kept.
  bool SaveSettings();
  // Whether LoadSettings found the file damaged (the defaults are in use).
  bool IsSettingsFileDamaged() const { return settingsDamaged_; }
  // Where the settings are written, and where they are read from.
  common::CPath GetSettingsPath(bool create) const;
  common::CPath FindSettingsFile() const;

  bool guiMaximizeOnStartup = false;
  bool guiAutoStartEmulation = false;
  bool guiShowToolbar = true;
  int32_t guiLanguage;
  bool emuFastInit = false;
  bool emuCaptureMouseOnDblClick = true;
  bool dbgIgnoreConsoleDupStr = false;
  int32_t emuSyncFreq = 0;
  // The text the front end puts into its window title.
  common::CAnsiString familyTitle;
  // The user agreement is pending. The emulation thread reads it when it
  // ends, so it is atomic.
  common::CAtomicBool emuValidate{true};
  common::CAnsiString emuDefaultConfig;
  common::CAnsiString emuDefaultScreen;
  common::CAnsiString emuDefaultSound;

 private:
  // The settings as values, to restore the defaults and to see whether the
  // user changed one.
  struct CSettingsValues {
    bool guiMaximizeOnStartup;
    bool guiAutoStartEmulation;
    bool guiShowToolbar;
    int32_t guiLanguage;
    bool emuFastInit;
    bool emuCaptureMouseOnDblClick;
    bool dbgIgnoreConsoleDupStr;
    int32_t emuSyncFreq;
    bool emuValidate;
    std::string emuDefaultConfig;
    int32_t config;  // the machine index the model id resolves to
    std::string emuDefaultScreen;
    std::string emuDefaultSound;
  };
  CSettingsValues TakeSettings() const;
  void RestoreSettings(const CSettingsValues& values);
  static bool SameSettings(const CSettingsValues& a, const CSettingsValues& b);
  // The listed machine whose model id is the text; 0 for none or empty.
  int32_t FindConfigIndex(const common::CAnsiString& modelId) const;
  void CorrectSettings();

  bool settingsLoaded_ = false;
  bool settingsDamaged_ = false;
  // Told on the console of the first core.
  bool damageReported_ = false;
  CSettingsValues loadedSettings_{};
  int32_t selectedRenderer_ = 0;
  int32_t selectedSoundOutput_ = 0;
  std::vector<CEmuCore*> cores_;
  std::vector<CComputer*> machines_;
  std::vector<CSoundOutput*> soundOutputs_;
  std::vector<CRenderer*> renderers_;
};

}  // namespace emu
