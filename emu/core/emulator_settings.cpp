// The application settings of the emulator registry: the dictionary of the
// twelve keys and the settings file.
#include <memory>

#include "common/path.h"
#include "common/stream.h"
#include "common/text.h"
#include "common/value_map.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"

namespace emu {

namespace {

constexpr const char* kDataFolder = "QELTavikEmu";
// Read and Write are given the same prefix; changing it would make existing settings files count
// as damaged.
constexpr const char* kPrefix = "QELINI";
constexpr const char* kExtension = "ini";
// Valid values of emuSyncFreq are 0 to 4.
constexpr int32_t kSyncFrequencyChoices = 5;

// Makes an independent copy, so a snapshot does not change when the setting is assigned later.
std::string Text(const common::CAnsiString& text) { return std::string(text.GetAnsi()); }

const char* NameOf(CSoundOutput* output) { return output->GetName(); }
const char* NameOf(CRenderer* renderer) { return renderer->GetName(); }

// The first entry of the list whose name is the text (byte for byte), else
// the fallback entry; the text becomes that entry's name. Without that
// entry: 0, and the text stays.
template <class T>
int32_t SelectByName(const std::vector<T*>& list, common::CAnsiString& name, int32_t fallback) {
  int32_t selected = fallback;
  if (!name.IsEmpty()) {
    for (size_t i = 0; i < list.size(); ++i) {
      const char* entry = NameOf(list[i]);
      if (name.CompareAnsi(entry ? entry : "") == 0) {
        selected = static_cast<int32_t>(i);
        break;
      }
    }
  }
  // Catches a fallback that does not exist: for an empty sound list the caller passes 0 - 1 = -1.
  // A name match is in range by construction.
  if (selected < 0 || selected >= static_cast<int32_t>(list.size())) return 0;
  // The name is rewritten even when nothing matched, so an unknown name from the file is replaced
  // by that of the entry really in use.
  const char* entry = NameOf(list[static_cast<size_t>(selected)]);
  name.AssignAnsi(entry ? entry : "");
  return selected;
}

}  // namespace

// The dictionary holds pointers to the fields, not values: reading a file into it changes the
// settings directly, and writing it takes them as they are at that moment. It must therefore not
// be used after the registry is gone.
common::CValueMap* CEmulatorRegistry::BuildSettingsMap() {
  std::unique_ptr<common::CValueMap> map(new common::CValueMap());
  using common::CAnsiString;
  // The chain stops at the first key that cannot be bound, and the unique_ptr then frees the
  // half-filled dictionary.
  const bool bound =
      map->BindBool(CAnsiString("EmuCaptureMouseOnDblClick"), &emuCaptureMouseOnDblClick) &&
      map->BindBool(CAnsiString("EmuFastInit"), &emuFastInit) &&
      map->BindAtomicBool(CAnsiString("EmuValidate"), &emuValidate) &&
      map->BindString(CAnsiString("EmuDefaultConfig"), &emuDefaultConfig) &&
      map->BindString(CAnsiString("EmuDefaultSound"), &emuDefaultSound) &&
      map->BindString(CAnsiString("EmuDefaultScreen"), &emuDefaultScreen) &&
      map->BindInt32(CAnsiString("EmuSyncFreq"), &emuSyncFreq) &&
      map->BindBool(CAnsiString("guiMaximizeOnStartup"), &guiMaximizeOnStartup) &&
      map->BindBool(CAnsiString("guiAutoStartEmulation"), &guiAutoStartEmulation) &&
      map->BindBool(CAnsiString("guiShowToolbar"), &guiShowToolbar) &&
      map->BindInt32(CAnsiString("guiLanguage"), &guiLanguage) &&
      map->BindBool(CAnsiString("dbgIgnoreConsoleDupStr"), &dbgIgnoreConsoleDupStr);
  return bound ? map.release() : nullptr;
}

common::CPath CEmulatorRegistry::GetSettingsPath(bool create) const {
  return common::CPath(common::GetProgramDataFolder(common::CPath(kDataFolder), create),
                       common::CPath(), common::GetProgramName(), common::CAnsiString(kExtension));
}

// The program folder path is returned without a look at whether the file exists there, so the
// caller has to be ready for a failing open.
common::CPath CEmulatorRegistry::FindSettingsFile() const {
  const common::CPath path = GetSettingsPath(false);
  if (common::FileExists(path)) return path;
  return common::CPath(common::GetProgramFolder(), common::CPath(), common::GetProgramName(),
                       common::CAnsiString(kExtension));
}

CEmulatorRegistry::CSettingsValues CEmulatorRegistry::TakeSettings() const {
  CSettingsValues values;
  values.guiMaximizeOnStartup = guiMaximizeOnStartup;
  values.guiAutoStartEmulation = guiAutoStartEmulation;
  values.guiShowToolbar = guiShowToolbar;
  values.guiLanguage = guiLanguage;
  values.emuFastInit = emuFastInit;
  values.emuCaptureMouseOnDblClick = emuCaptureMouseOnDblClick;
  values.dbgIgnoreConsoleDupStr = dbgIgnoreConsoleDupStr;
  values.emuSyncFreq = emuSyncFreq;
  values.emuValidate = emuValidate.Get();
  values.emuDefaultConfig = Text(emuDefaultConfig);
  // Kept beside the text because SameSettings compares the resolved index instead of the id.
  values.config = FindConfigIndex(emuDefaultConfig);
  values.emuDefaultScreen = Text(emuDefaultScreen);
  values.emuDefaultSound = Text(emuDefaultSound);
  return values;
}

// Must cover each field that BuildSettingsMap binds, or a value from a damaged file would survive.
// The config index is not put back, as it is derived from the model id.
void CEmulatorRegistry::RestoreSettings(const CSettingsValues& values) {
  guiMaximizeOnStartup = values.guiMaximizeOnStartup;
  guiAutoStartEmulation = values.guiAutoStartEmulation;
  guiShowToolbar = values.guiShowToolbar;
  guiLanguage = values.guiLanguage;
  emuFastInit = values.emuFastInit;
  emuCaptureMouseOnDblClick = values.emuCaptureMouseOnDblClick;
  dbgIgnoreConsoleDupStr = values.dbgIgnoreConsoleDupStr;
  emuSyncFreq = values.emuSyncFreq;
  emuValidate = values.emuValidate;
  emuDefaultConfig.AssignAnsi(values.emuDefaultConfig.c_str());
  emuDefaultScreen.AssignAnsi(values.emuDefaultScreen.c_str());
  emuDefaultSound.AssignAnsi(values.emuDefaultSound.c_str());
}

// The model id is compared by the machine it resolves to. Suppose the id was empty at startup and
// CreateCore then filled in the id of machine 0: both resolve to 0, so this does not count as a
// change by the user. A new setting has to be added here as well, or a change to it alone would
// not replace a damaged file.
bool CEmulatorRegistry::SameSettings(const CSettingsValues& a, const CSettingsValues& b) {
  return a.guiMaximizeOnStartup == b.guiMaximizeOnStartup &&
         a.guiAutoStartEmulation == b.guiAutoStartEmulation &&
         a.guiShowToolbar == b.guiShowToolbar && a.guiLanguage == b.guiLanguage &&
         a.emuFastInit == b.emuFastInit &&
         a.emuCaptureMouseOnDblClick == b.emuCaptureMouseOnDblClick &&
         a.dbgIgnoreConsoleDupStr == b.dbgIgnoreConsoleDupStr && a.emuSyncFreq == b.emuSyncFreq &&
         a.emuValidate == b.emuValidate && a.config == b.config &&
         a.emuDefaultScreen == b.emuDefaultScreen && a.emuDefaultSound == b.emuDefaultSound;
}

void CEmulatorRegistry::CorrectSettings() {
  // The unsigned cast checks both ends at once: -1 becomes 4294967295 and fails like 5 does, while
  // 4 passes.
  if (static_cast<uint32_t>(emuSyncFreq) >= static_cast<uint32_t>(kSyncFrequencyChoices)) {
    emuSyncFreq = 0;
  }
  // The range is tested first, so GetLanguageName is asked for 0 or 1 and nothing else.
  if (guiLanguage < 0 || guiLanguage > 1 || !common::GetLanguageName(guiLanguage)) guiLanguage = 0;
  common::SelectLanguage(guiLanguage);

  // The named entry, else the first choice; the name follows the entry.
  selectedSoundOutput_ = SelectByName(soundOutputs_, emuDefaultSound, GetSoundOutputCount() - 1);
  // An unknown renderer name falls back to entry 0, while an unknown sound name falls back to the
  // last output, the same choices the constructor makes.
  selectedRenderer_ = SelectByName(renderers_, emuDefaultScreen, 0);
}

bool CEmulatorRegistry::LoadSettings() {
  if (settingsLoaded_) return true;
  // Set before the file is opened, so a missing or damaged file is not tried again; a later call
  // returns true whatever the first one found.
  settingsLoaded_ = true;
  common::CFileStream file;
  // Without a file the defaults stay as they are, names left empty. The
  // file is only read here.
  if (!file.OpenReadOnly(FindSettingsFile())) {
    loadedSettings_ = TakeSettings();
    return false;
  }
  // Taken before the read, because the bound dictionary writes into the fields and a read that
  // fails halfway may already have changed some.
  const CSettingsValues defaults = TakeSettings();
  std::unique_ptr<common::CValueMap> map(BuildSettingsMap());
  // A dictionary that could not be built counts as a failed read too, and takes the same path as a
  // damaged file.
  const bool read = map && map->Read(file, kPrefix, nullptr);
  file.Close();
  if (!read) {
    // Nothing of a damaged file is kept.
    RestoreSettings(defaults);
    settingsDamaged_ = true;
  }
  CorrectSettings();
  // The snapshot comes after the correction, so names filled in by CorrectSettings are part of the
  // starting point and do not look like changes when SaveSettings compares.
  loadedSettings_ = TakeSettings();
  return read;
}

bool CEmulatorRegistry::SaveSettings() {
  if (emuValidate.Get()) return true;
  // A damaged file stays for the user to look at until there is something
  // of the user's own to keep in its place.
  if (settingsDamaged_ && SameSettings(TakeSettings(), loadedSettings_)) return true;
  std::unique_ptr<common::CValueMap> map(BuildSettingsMap());
  if (!map) return false;
  // The folder is created here if need be; the read path asks for it without creating it.
  const common::CPath folder = common::GetProgramDataFolder(common::CPath(kDataFolder), true);
  const common::CPath path(folder, common::CPath(), common::GetProgramName(),
                           common::CAnsiString(kExtension));
  // The old file is replaced only once the new one is complete.
  const bool ok = common::WriteFileReplacing(
      path,
      [](common::CStream& file, void* context) {
        // The lambda captures nothing, so the dictionary reaches it through the context pointer;
        // map keeps ownership and outlives the call.
        return static_cast<common::CValueMap*>(context)->Write(file, kPrefix, nullptr);
      },
      map.get());
  if (!ok) return false;
  // The file on disk is whole again, so later saves no longer depend on the comparison with the
  // loaded values. After a failed write the flag stays set.
  settingsDamaged_ = false;
  return true;
}

}  // namespace emu
