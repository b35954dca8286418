/*
 * Keeps lists of machine, sound output and renderer prototypes and builds running emulation cores
 * from them. Host back-ends first put their factories into a process-wide store; the constructor
 * works from a copy of it, calls the factories and owns the usable objects they give. CreateCore
 * turns the current choices into a new machine instance and two clones, hands them to a core and
 * starts its thread. The SetDefault methods change what the next CreateCore picks. A listed core
 * is shut down before it is deleted, and the cores go before the prototypes.
 */
#include "emu/core/emulator_registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/framework/computer.h"
#include "emu/framework/null_renderer.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"

namespace emu {

namespace {

// The back-ends the program registered; read when a registry is built.
struct CRegisteredFactories {
  std::mutex guard;
  std::vector<RendererFactory> renderers;
  std::vector<SoundOutputFactory> soundOutputs;
};

// Built on the first call, so a back-end may register from a static initialiser in another source
// file without depending on the order in which those run.
CRegisteredFactories& Registered() {
  static CRegisteredFactories factories;
  return factories;
}

// A null name equals an empty one, so a machine without a model id can be compared too.
bool SameName(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

}  // namespace

void RegisterRendererFactory(RendererFactory factory) {
  if (!factory) return;
  CRegisteredFactories& registered = Registered();
  std::lock_guard<std::mutex> hold(registered.guard);
  registered.renderers.push_back(factory);
}

void RegisterSoundOutputFactory(SoundOutputFactory factory) {
  if (!factory) return;
  CRegisteredFactories& registered = Registered();
  std::lock_guard<std::mutex> hold(registered.guard);
  registered.soundOutputs.push_back(factory);
}

CRegistryFactories GetProgramFactories() {
  CRegistryFactories factories;
  factories.firstMachine = &CreateFirstMachineModel;
  CRegisteredFactories& registered = Registered();
  // Copied under the lock, so a back-end that registers afterwards does not alter the registry
  // being built.
  std::lock_guard<std::mutex> hold(registered.guard);
  factories.renderers = registered.renderers;
  factories.soundOutputs = registered.soundOutputs;
  return factories;
}

CEmulatorRegistry::CEmulatorRegistry() : CEmulatorRegistry(GetProgramFactories()) {}

CEmulatorRegistry::CEmulatorRegistry(const CRegistryFactories& factories)
    : guiLanguage(common::GetCurrentLanguage()) {
  if (factories.firstMachine) {
    if (CComputer* first = factories.firstMachine()) AddMachine(first);
  }
  familyTitle.AssignAnsi(" / Vector");
  soundOutputs_.push_back(new CSoundOutput());
  for (SoundOutputFactory factory : factories.soundOutputs) {
    if (CSoundOutput* output = factory ? factory() : nullptr) soundOutputs_.push_back(output);
  }
  for (RendererFactory factory : factories.renderers) {
    CRenderer* renderer = factory ? factory() : nullptr;
    if (!renderer) continue;
    // Availability is asked once, here: a renderer that says no gets no index, so selecting and
    // cloning need not ask again.
    if (renderer->IsAvailable()) {
      renderers_.push_back(renderer);
    } else {
      delete renderer;
    }
  }
  if (renderers_.empty()) renderers_.push_back(new CNullRenderer());
  // The last output is preferred: with "No Sound" and two back-ends the count is 3 and index 2 is
  // selected; with "No Sound" alone it is 0.
  selectedSoundOutput_ = soundOutputs_.size() >= 2 ? GetSoundOutputCount() - 1 : 0;
  selectedRenderer_ = 0;
}

// The cores go first because each was given the listed renderer 0 itself, which the last loop
// deletes, and because an ending emulation thread still asks whether the agreement is pending.
CEmulatorRegistry::~CEmulatorRegistry() {
  while (!cores_.empty()) {
    CEmuCore* core = cores_.back();
    cores_.pop_back();
    DeleteCore(core);
  }
  for (CComputer* machine : machines_) delete machine;
  for (CSoundOutput* output : soundOutputs_) delete output;
  for (CRenderer* renderer : renderers_) delete renderer;
}

// Walks the chain of models, each made by the one before, and takes ownership of the prototype
// passed in. A model is kept when it can create an instance; one that cannot is still asked for
// its successor and then deleted. The chain ends at null or at a name already seen in this call,
// so a ring A, B, C, A lists three.
void CEmulatorRegistry::AddMachine(CComputer* prototype) {
  if (!prototype) {
    machines_.push_back(nullptr);
    return;
  }
  std::vector<std::string> names;
  bool separator = false;
  CComputer* model = prototype;
  while (model) {
    bool listed = false;
    // The model that arrives with the separator flag is not listed: an empty entry takes its place
    // and it merely supplies the next model. If A gives B with the flag set and B gives C, the
    // list becomes A, null, C.
    if (separator) {
      machines_.push_back(nullptr);
      separator = false;
    } else if (CComputer* test = model->CreateInstance()) {
      delete test;
      const std::string name = model->GetName() ? model->GetName() : "";
      if (std::find(names.begin(), names.end(), name) != names.end()) {
        delete model;  // the models have come round again
        return;
      }
      machines_.push_back(model);
      names.push_back(name);
      listed = true;
    }
    // The successor has to be made before an unlisted model is deleted, since that model makes it.
    CComputer* next = model->CreateNextModel(&separator);
    if (!listed) delete model;
    model = next;
  }
}

CComputer* CEmulatorRegistry::GetMachine(int32_t index) const {
  if (index < 0 || index >= GetMachineCount()) return nullptr;
  return machines_[static_cast<size_t>(index)];
}

CSoundOutput* CEmulatorRegistry::GetSoundOutput(int32_t index) const {
  if (index < 0 || index >= GetSoundOutputCount()) return nullptr;
  return soundOutputs_[static_cast<size_t>(index)];
}

CRenderer* CEmulatorRegistry::GetRenderer(int32_t index) const {
  if (index < 0 || index >= GetRendererCount()) return nullptr;
  return renderers_[static_cast<size_t>(index)];
}

CSoundOutput* CEmulatorRegistry::CloneSoundOutput(int32_t index) const {
  CSoundOutput* prototype = GetSoundOutput(index);
  return prototype ? prototype->Clone() : nullptr;
}

CRenderer* CEmulatorRegistry::CloneRenderer(int32_t index) const {
  CRenderer* prototype = GetRenderer(index);
  return prototype ? prototype->Clone() : nullptr;
}

// An index without a machine leaves the setting empty, which FindConfigIndex resolves to entry 0.
void CEmulatorRegistry::SetDefaultConfig(int32_t index) {
  CComputer* machine = GetMachine(index);
  emuDefaultConfig.AssignAnsi(machine && machine->GetModelId() ? machine->GetModelId() : "");
}

void CEmulatorRegistry::SetDefaultSound(int32_t index) {
  CSoundOutput* output = GetSoundOutput(index);
  if (!output) {
    emuDefaultSound.Clear();
    return;
  }
  selectedSoundOutput_ = index;
  emuDefaultSound.AssignAnsi(output->GetName());
}

void CEmulatorRegistry::SetDefaultScreen(int32_t index) {
  CRenderer* renderer = GetRenderer(index);
  if (!renderer) {
    emuDefaultScreen.Clear();
    return;
  }
  selectedRenderer_ = index;
  emuDefaultScreen.AssignAnsi(renderer->GetName());
}

CEmuCore* CEmulatorRegistry::CreateCore(int32_t index) {
  // An unknown or empty model id gives 0, so the index is not negative from here on. With an empty
  // machine list the next check still catches it, as 0 >= 0.
  if (index < 0) index = FindConfigIndex(emuDefaultConfig);
  if (index >= GetMachineCount()) return nullptr;
  if (!machines_[static_cast<size_t>(index)]) {
    if (!machines_[0]) return nullptr;
    index = 0;
  }
  CComputer* machine = machines_[static_cast<size_t>(index)]->CreateInstance();
  if (!machine) return nullptr;
  // Until the core is constructed the parts belong to this method, so each early return deletes
  // those made so far.
  CSoundOutput* sound = CloneSoundOutput(selectedSoundOutput_);
  if (!sound) {
    delete machine;
    return nullptr;
  }
  CRenderer* renderer = CloneRenderer(selectedRenderer_);
  if (!renderer) {
    delete sound;
    delete machine;
    return nullptr;
  }
  CEmuCore* core = new CEmuCore(this, machine, renderer, sound, GetRenderer(0));
  core->SetConfigIndex(index);
  emuDefaultConfig.AssignAnsi(machine->GetModelId() ? machine->GetModelId() : "");
  core->GetFastInit() = emuFastInit;
  if (!core->StartThread()) {
    delete core;
    return nullptr;
  }
  cores_.push_back(core);
  // LoadSettings has no console to write to, so the damage is told here, once a core exists to
  // show it.
  if (settingsDamaged_ && !damageReported_) {
    damageReported_ = true;
    common::CAnsiString line("[ERROR] Settings file \"");
    line.Append(FindSettingsFile().GetFileName());
    line.AppendAnsi("\" is damaged, default settings are used");
    core->GetConsole().PrintColoured(line, CEmuCore::kColourError, true);
  }
  return core;
}

// The first match wins. Since 0 is also a valid entry, a caller cannot tell a missing id from the
// first machine.
int32_t CEmulatorRegistry::FindConfigIndex(const common::CAnsiString& modelId) const {
  if (modelId.IsEmpty()) return 0;
  for (int32_t i = 0; i < GetMachineCount(); ++i) {
    CComputer* machine = machines_[static_cast<size_t>(i)];
    if (machine && SameName(machine->GetModelId(), modelId.GetAnsi())) return i;
  }
  return 0;
}

bool CEmulatorRegistry::SwitchMachine(CEmuCore*& core, int32_t index) {
  // Only a listed machine: the empty entry, or an index outside the list,
  // switches to nothing.
  CComputer* prototype = GetMachine(index);
  if (!prototype) return false;
  if (!core) {
    core = CreateCore(index);
    return core != nullptr;
  }
  CComputer* machine = prototype->CreateInstance();
  if (!machine) return false;
  // The new instance already exists at this point, so a model that cannot be created leaves the
  // running emulation undisturbed.
  if (core->IsActive()) core->StopEmulation();
  // The core takes the instance over on success; on refusal it still has to be deleted here.
  if (!core->SetMachine(machine)) {
    delete machine;
    return false;
  }
  core->SetConfigIndex(index);
  return true;
}

void CEmulatorRegistry::RemoveCore(CEmuCore* core) {
  if (!core) return;
  cores_.erase(std::remove(cores_.begin(), cores_.end(), core), cores_.end());
  DeleteCore(core);
}

// Shutdown ends the emulation thread and waits for its body to leave; deleting directly would free
// the core under a running thread.
void CEmulatorRegistry::DeleteCore(CEmuCore* core) {
  if (!core) return;
  core->Shutdown();
  delete core;
}

}  // namespace emu
