// The emulation core as a whole: construction and destruction, the machine,
// the renderers and the sound output it holds, and the debug menus.
#include "emu/core/emu_core.h"

#include <cstdarg>

#include "common/list.h"
#include "common/menu.h"
#include "common/sysutil.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "emu/framework/null_renderer.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"
#include "emu/framework/user_agreement.h"

namespace emu {

namespace {

// Counts the cores between the end of the constructor and the late part of the destructor; atomic,
// so GetLiveCoreCount takes no lock.
std::atomic<int32_t> liveCores{0};

// Menu kinds the debug menus are filled with.
constexpr int32_t kTextIgnoreEqualStrings = 39;
constexpr int32_t kTextSyncFrequency = 33;
// Base of the rate texts: rate i uses text 34 + i, so the five radio items take 34 to 38.
constexpr int32_t kTextSyncFrequencyFirst = 34;

}  // namespace

// Before C++17 a static constexpr array that is indexed at run time, as in GetMenu, needs this
// definition to link.
constexpr int32_t CEmuCore::kMenuIds[7];

CEmuCore::CEmuCore(CEmulatorRegistry* registry, CComputer* machine, CRenderer* renderer,
                   CSoundOutput* soundOutput, CRenderer* consolePrototype)
    : registry_(registry),
      machine_(machine),
      consolePrototype_(consolePrototype),
      soundOutput_(soundOutput),
      worker_(&CEmuCore::ThreadProc, this),
      clock_(&CSystemRunClock::Instance()) {
  singleProcessor_.store(common::GetProcessorCount() <= 1);
  screenRenderer_ = renderer;
  rendererOwned_ = true;
  // screenRenderer_ is never left null, so a missing renderer is replaced by one the core owns and
  // deletes.
  if (!screenRenderer_) screenRenderer_ = new CNullRenderer();
  if (machine_) {
    machine_->AttachRenderer(renderer);
    machine_->SetSoundOutput(soundOutput_);
    // The machine keeps a pointer into this core, so SetMachine clears it before it lets a machine
    // go.
    machine_->stepCount = &stepCount_;
  }
  // The core draws into a clone and deletes only that. The prototype must outlive the core,
  // because SetRenderer clones it again while the console view is shown, even when called from the
  // destructor.
  if (consolePrototype_) consoleRenderer_ = consolePrototype_->Clone();
  consoleView_.store(true);
  console_.SetCommandCallback(&CEmuCore::ConsoleCommand, this);
  console_.SetStateProvider(&CEmuCore::ForwardToMachine, this);
  console_.SetInputLineShown(true);
  console_.SetCentred(true);
  if (machine_) machine_->SetConsole(&console_);
  AttachConsoleRenderer();
  stepCount_.store(0);
  if (machine_) {
    // A failed creation is rolled back, but the machine stays attached and its settings are still
    // loaded.
    if (!machine_->CreateParts()) machine_->DestroyParts();
    machine_->LoadSettings();
  }
  PrintStartupText();
  if (machine_) machine_->SetBreakCallback(nullptr, this);
  // The menus must exist before BuildMenus runs, which uses the results of GetMenu without a null
  // check.
  for (int i = 0; i < 7; ++i) {
    CEmulatorMenu* menu = new CEmulatorMenu();
    rootMenu_.AppendChild(menu);
    menus_[i] = menu;
  }
  BuildMenus();
  // Changes flagged during construction are dropped, so the first poll reports only later ones.
  uiChanged_.store(false);
  mediaChanged_.store(false);
  liveCores.fetch_add(1);
}

CEmuCore::~CEmuCore() {
  // The console's callbacks carry this core as context, so they are cut before anything they reach
  // is torn down.
  console_.SetCommandCallback(nullptr, nullptr);
  console_.SetStateProvider(nullptr, nullptr);
  SetMachine(nullptr);
  SetSoundOutput(nullptr);
  SetRenderer(nullptr, false);
  // SetRenderer(nullptr, false) has just put an owned null renderer in place; this deletes that
  // one.
  if (rendererOwned_) delete screenRenderer_;
  screenRenderer_ = nullptr;
  delete consoleRenderer_;
  consoleRenderer_ = nullptr;
  quickSave_.Close();
  liveCores.fetch_sub(1);
  if (!worker_.Stop(-1)) worker_.Kill();
}

int32_t CEmuCore::GetLiveCoreCount() { return liveCores.load(); }

bool CEmuCore::IsAgreementPending() const {
  return registry_ != nullptr && registry_->IsAgreementPending();
}

void CEmuCore::SetIdleWait(IdleWaitFunction function, void* context) {
  // The context goes in before the function, so a thread that has read the new function finds its
  // context already stored.
  idleContext_.store(context);
  idleWait_.store(function);
}

void CEmuCore::SetRunClock(IRunClock* clock) {
  clock_ = clock ? clock : &CSystemRunClock::Instance();
}

void CEmuCore::PrintColoured(uint32_t colour, const char* format, ...) {
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  console_.PrintColoured(text, colour, true);
}

void CEmuCore::PrintStartupText() {
  if (IsAgreementPending()) {
    PrintUserAgreement(console_);
    return;
  }
  if (!machine_) return;
  common::CStringList lines;
  machine_->GetInfoText(lines);
  for (int i = 0; i < lines.GetCount(); ++i) {
    const common::CString* line = lines.GetAt(i);
    if (!line) continue;
    // The first line of the machine's information keeps the console's default colour; the others
    // get kColourInfoText.
    if (i == 0) {
      console_.Print(*line, true);
    } else {
      console_.PrintColoured(*line, kColourInfoText, true);
    }
  }
}

void CEmuCore::AttachConsoleRenderer() {
  if (!consoleRenderer_) return;
  consoleRenderer_->SetFrameCallback(&CEmuCore::PaintConsoleFrame, this);
  // PaintConsoleFrame skips an unchanged console, so without this mark a new renderer would stay
  // blank until the next output.
  console_.MarkChanged();
}

// Passing the current machine succeeds even during emulation, since nothing is touched. Otherwise
// an active emulation refuses the change and the caller keeps the new machine.
bool CEmuCore::SetMachine(CComputer* machine) {
  if (machine == machine_) return true;
  common::CLockGuard guard(&coreLock_);
  if (active_.load()) return false;
  if (machine_) {
    machine_->SetBreakCallback(nullptr, nullptr);
    machine_->stepCount = nullptr;
    // Settings are saved only when another machine takes over; passing null, as the destructor
    // does, saves nothing here.
    if (!IsAgreementPending() && machine) machine_->SaveSettings();
    machine_->AttachRenderer(nullptr);
    machine_->SetSoundOutput(nullptr);
    delete machine_;
  }
  machine_ = machine;
  if (!machine_) {
    BuildMenus();
    return true;
  }
  machine_->AttachRenderer(screenRenderer_);
  machine_->SetSoundOutput(soundOutput_);
  machine_->SetConsole(&console_);
  machine_->SetBreakCallback(nullptr, this);
  machine_->stepCount = &stepCount_;
  console_.Clear();
  console_.SetCentred(true);
  if (!machine_->CreateParts()) machine_->DestroyParts();
  machine_->LoadSettings();
  PrintStartupText();
  BuildMenus();
  return true;
}

void CEmuCore::SetRenderer(CRenderer* renderer, bool owned) {
  common::CLockGuard guard(&coreLock_);
  // Holds are counted, so each path must reach the release at the end or the run loop stays held.
  HoldAtSafePoint(true);
  if (renderer && renderer == screenRenderer_) {
    // The same renderer again changes only who deletes it; the machine and the console picture
    // stay as they are.
    rendererOwned_ = owned;
  } else {
    // The machine lets the old renderer go before it is deleted.
    if (machine_) machine_->AttachRenderer(renderer);
    if (rendererOwned_) delete screenRenderer_;
    screenRenderer_ = renderer;
    rendererOwned_ = owned;
    if (!screenRenderer_) {
      screenRenderer_ = new CNullRenderer();
      rendererOwned_ = true;
    }
    if (consoleView_.load()) {
      delete consoleRenderer_;
      consoleRenderer_ = consolePrototype_ ? consolePrototype_->Clone() : nullptr;
    }
    AttachConsoleRenderer();
  }
  HoldAtSafePoint(false);
}

bool CEmuCore::SetSoundOutput(CSoundOutput* output) {
  if (output == soundOutput_) return true;
  common::CLockGuard guard(&coreLock_);
  if (active_.load()) return false;
  // The machine lets the old one go before it is deleted.
  if (machine_) machine_->SetSoundOutput(output);
  delete soundOutput_;
  soundOutput_ = output;
  return true;
}

// Maps an id to its place in kMenuIds: id 10 is found at index 4. Kinds 2, 6 and 9 have no menu of
// their own and answer null; BuildMenus puts them into menus 1 and 7.
common::CMenu* CEmuCore::GetMenu(int32_t id) {
  for (int i = 0; i < 7; ++i) {
    if (kMenuIds[i] == id) return menus_[i];
  }
  return nullptr;
}

void CEmuCore::BuildMenus() {
  for (common::CMenu* menu : menus_) {
    // Only the contents are replaced; the seven menu objects stay, so pointers from GetMenu
    // survive a rebuild.
    if (menu) menu->RemoveAllChildren();
  }
  if (!machine_) return;
  machine_->BuildMenu(GetMenu(1), 1);
  machine_->BuildMenu(GetMenu(11), 11);
  machine_->BuildMenu(GetMenu(5), 5);
  machine_->BuildMenu(GetMenu(3), 3);
  machine_->BuildMenu(GetMenu(4), 4);
  machine_->BuildMenu(GetMenu(10), 10);
  common::CMenu* debug = GetMenu(7);
  machine_->BuildMenu(debug, 7);
  debug->AddSeparator();
  machine_->BuildMenu(debug, 6);
  debug->AddSeparator();
  machine_->BuildMenu(debug, 9);

  common::CMenu* view = GetMenu(10);
  if (view->GetChildCount() > 0) view->AddSeparator();
  // The item is bound to this flag's address and toggles it in place, so the flag has to live as
  // long as the menu.
  bool* ignore = registry_ ? &registry_->dbgIgnoreConsoleDupStr : &ignoreDuplicates_;
  console_.SetIgnoreDuplicates(*ignore);
  common::CMenu* item = view->AddCheckItemById(kTextIgnoreEqualStrings, ignore);
  if (item) item->AddActionFunction(&CEmuCore::OnIgnoreDuplicatesChosen, this);

  common::CMenu* run = GetMenu(1);
  // The chosen rate is stored in the registry, so a core without one offers no rates.
  if (registry_ && machine_->UsesSyncFrequency()) {
    if (run->GetChildCount() > 0) run->AddSeparator();
    common::CMenu* rates = run->AddItemById(kTextSyncFrequency);
    if (rates) {
      for (int32_t i = 0; i < 5; ++i) {
        rates->AddRadioItemById(kTextSyncFrequencyFirst + i, &registry_->emuSyncFreq, i);
      }
    }
  }
  machine_->BuildMenu(run, 2);
}

bool CEmuCore::OnIgnoreDuplicatesChosen(void* core) {
  // The item has toggled the setting; the console follows it.
  CEmuCore* self = static_cast<CEmuCore*>(core);
  // Must pick the same flag as BuildMenus, or the console would follow a setting the item does not
  // change.
  const bool* flag =
      self->registry_ ? &self->registry_->dbgIgnoreConsoleDupStr : &self->ignoreDuplicates_;
  self->console_.SetIgnoreDuplicates(*flag);
  return true;
}

bool CEmuCore::PaintConsoleFrame(void* core) {
  CEmuCore* self = static_cast<CEmuCore*>(core);
  if (!self || !self->consoleRenderer_ || !self->console_.IsChanged()) return false;
  return self->console_.Paint(*self->consoleRenderer_);
}

// Dumps only while an active run is paused inside its loop, when the devices stand still. At other
// times lines and image are left untouched.
void CEmuCore::ForwardToMachine(void* core, common::CStringList* lines, common::CImage** image) {
  CEmuCore* self = static_cast<CEmuCore*>(core);
  if (!self || !self->machine_) return;
  if (self->active_.load() && self->inLoop_.load() && self->paused_.load()) {
    self->machine_->DumpState(lines, true, image);
  }
}

}  // namespace emu
