/*
 * Builds the main window's menu bar and keeps copies of the core's menu models in it. Build makes
 * the bar's own entries, each with a callback and a user value, and then MergeCoreMenus and
 * BuildMediaMenus add what the current machine offers. A copied entry holds a pointer to its model
 * item, which marks it for removal and lets OnModelItem pass a click on. The bar's own entries
 * hold no such pointer. The member pointers to menus and entries are valid only until the bar is
 * emptied.
 */
#include "app/emu_main_menu.h"

#include "app/emu_main_window.h"
#include "common/menu.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"

namespace emu {

namespace {

// Text ids of the menus and entries.
enum TextId : int32_t {
  kTextLanguage = 0,
  kTextAbout = 5,
  kTextEmulation = 6,
  kTextStart = 7,
  kTextStop = 8,
  kTextPause = 9,
  kTextSynchronization = 10,
  kTextFastInit = 11,
  kTextSaveState = 12,
  kTextLoadState = 13,
  kTextExit = 14,
  kTextComputer = 15,
  kTextDrives = 16,
  kTextVideo = 17,
  kTextSound = 18,
  kTextInput = 19,
  kTextDebug = 20,
  kTextView = 21,
  kTextSettings = 22,
  kTextHelp = 23,
  kTextMaximize = 24,
  kTextAutoStart = 25,
  kTextToolbar = 26,
  kTextEmulationScreen = 27,
  kTextConsoleWindow = 28,
  kTextCaptureMouse = 29,
  kTextRenderer = 88,
  kTextFullscreen = 131,
};

// The core's menu models and the menus they are copied into, in order.
struct CModelTarget {
  int32_t id;
  // A pointer to member, so the fixed table works for any bar and reads the submenu pointer that
  // is current after a rebuild.
  gui::CMenu* CEmuMainMenu::*menu;
};

// Null is taken as an empty text.
common::CWideString Widen(const char* text) {
  common::CWideString wide;
  wide.AssignAnsi(text != nullptr ? text : "", -1);
  return wide;
}

// Sets the callback and user value of a new entry; false for none.
bool Route(gui::CMenuItem* entry, gui::MenuCommandCallback callback, int32_t value = -1) {
  // Passing a failed creation through as false lets the builders chain creation and routing in one
  // condition.
  if (entry == nullptr) return false;
  entry->CommandHandler() = callback;
  entry->SetUserValue(value);
  return true;
}

}  // namespace

CEmuMainMenu::CEmuMainMenu(gui::CWidget* owner, gui::NativeMenu native)
    : gui::CMenuBar(owner, native) {}

// The copies point into the core's models, so they go first, while the submenus still exist; the
// base class destroys those afterwards.
CEmuMainMenu::~CEmuMainMenu() { MergeCoreMenus(false, true); }

// ---- State helpers ---------------------------------------------------------------------

void CEmuMainMenu::SetState(gui::CMenuItem* item, bool enabled, bool checked) {
  if (item == nullptr) return;
  // Unchanged entries return early, so frequent refreshes do not update the native menu for
  // nothing.
  if (item->IsEnabled() == enabled && item->IsChecked() == checked) return;
  item->SetEnabled(enabled);
  item->SetChecked(checked);
  item->Update(true, false);
}

void CEmuMainMenu::SetEnabledState(gui::CMenuItem* item, bool enabled) {
  if (item != nullptr) SetState(item, enabled, item->IsChecked());
}

// Unlike SetState, this updates the entry even when its state is already the wanted one.
void CEmuMainMenu::ForceEnabled(gui::CMenuItem* item, bool enabled) {
  if (item == nullptr) return;
  item->SetEnabled(enabled);
  item->Update(true, false);
}

void CEmuMainMenu::DisableNow(gui::CMenuItem* item) {
  if (item != nullptr && item->IsEnabled()) ForceEnabled(item, false);
}

// ---- Building ---------------------------------------------------------------------------

void CEmuMainMenu::ForgetEntries() {
  // These point to entries the bar owns and has just deleted. Null is harmless afterwards, since
  // the state helpers ignore it.
  startItem_ = pauseItem_ = stopItem_ = saveStateItem_ = loadStateItem_ = nullptr;
  emulationScreenItem_ = consoleWindowItem_ = nullptr;
  emulationMenu_ = computerMenu_ = drivesMenu_ = videoMenu_ = soundMenu_ = nullptr;
  inputMenu_ = debugMenu_ = viewMenu_ = settingsMenu_ = helpMenu_ = nullptr;
}

bool CEmuMainMenu::Build() {
  DeleteAllItems();
  ForgetEntries();
  // The first failure ends the build with false and leaves what was made so far in place.
  if (!BuildEmulationMenu() || !BuildComputerMenu()) return false;
  drivesMenu_ = AddSubmenuById(kTextDrives);
  if (drivesMenu_ == nullptr) return false;
  if (!BuildVideoMenu() || !BuildSoundMenu() || !BuildOtherMenus()) return false;
  // Needs the submenus made above. Its result is ignored because it is false without a core, and a
  // bar without a machine is still complete.
  MergeCoreMenus(false, false);
  BuildMediaMenus();
  RefreshAll();
  return true;
}

bool CEmuMainMenu::BuildEmulationMenu() {
  emulationMenu_ = AddSubmenu(common::GetText(kTextEmulation), true, false, false);
  if (emulationMenu_ == nullptr) return false;
  emulationMenu_->SetTextId(kTextEmulation);
  gui::CMenu* menu = emulationMenu_;
  startItem_ = menu->AddItemById(kTextStart);
  // The handlers are static members, as a callback is a plain function that gets the entry passed
  // in.
  if (!Route(startItem_, &OnStart)) return false;
  stopItem_ = menu->AddItemById(kTextStop);
  if (!Route(stopItem_, &OnStop) || menu->AddSeparator(false) == nullptr) return false;
  pauseItem_ = menu->AddCheckItemById(kTextPause);
  if (!Route(pauseItem_, &OnPause) || menu->AddSeparator(false) == nullptr) return false;
  if (!Route(menu->AddCheckItemById(kTextSynchronization), &OnSynchronization) ||
      !Route(menu->AddCheckItemById(kTextFastInit), &OnFastInit) ||
      menu->AddSeparator(false) == nullptr) {
    return false;
  }
  saveStateItem_ = menu->AddItemById(kTextSaveState);
  if (!Route(saveStateItem_, &OnSaveState)) return false;
  loadStateItem_ = menu->AddItemById(kTextLoadState);
  if (!Route(loadStateItem_, &OnLoadState) || menu->AddSeparator(false) == nullptr) return false;
  return Route(menu->AddItemById(kTextExit), &OnExit);
}

bool CEmuMainMenu::BuildComputerMenu() {
  computerMenu_ = AddSubmenuById(kTextComputer);
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  // Without a window there is no registry to list, and the empty submenu counts as success; only a
  // missing submenu is a failure.
  if (computerMenu_ == nullptr || window == nullptr) return computerMenu_ != nullptr;
  CEmulatorRegistry& registry = window->Registry();
  const int32_t count = registry.GetMachineCount();
  for (int32_t i = 0; i < count; ++i) {
    CComputer* machine = registry.GetMachine(i);
    if (machine == nullptr) {
      // An empty entry stands for a separator of the list.
      if (i > 0 && computerMenu_->AddSeparator(false) == nullptr) return false;
      continue;
    }
    // The machines of this program have no configurations: one check
    // entry each, when there is more than one to choose from.
    if (count < 2) continue;
    gui::CMenuItem* entry = computerMenu_->AddCheckItem(Widen(machine->GetName()), true, true);
    // The user value is the position in the registry's list, empty entries included, so the
    // numbering of the menu and of the registry agree.
    if (!Route(entry, &OnMachine, i)) return false;
    // Null marks the entry as the bar's own, so that removing the copies leaves it in place.
    entry->SetUserPointer(nullptr);
  }
  return true;
}

bool CEmuMainMenu::BuildVideoMenu() {
  videoMenu_ = AddSubmenuById(kTextVideo);
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  if (videoMenu_ == nullptr || window == nullptr) return videoMenu_ != nullptr;
  CEmulatorRegistry& registry = window->Registry();
  for (int32_t i = 0; i < registry.GetRendererCount(); ++i) {
    common::CWideString text;
    if (CRenderer* renderer = registry.GetRenderer(i)) {
      text = Widen(renderer->GetName());
      text.AppendAnsi(" ");
      text.Append(common::GetText(kTextRenderer));
    } else {
      // A missing renderer still gets an entry with its position as user value.
      text = Widen("Unknown");
    }
    if (!Route(videoMenu_->AddCheckItem(text, true, false), &OnRenderer, i)) return false;
  }
  return true;
}

bool CEmuMainMenu::BuildSoundMenu() {
  soundMenu_ = AddSubmenuById(kTextSound);
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  if (soundMenu_ == nullptr || window == nullptr) return soundMenu_ != nullptr;
  CEmulatorRegistry& registry = window->Registry();
  for (int32_t i = 0; i < registry.GetSoundOutputCount(); ++i) {
    CSoundOutput* output = registry.GetSoundOutput(i);
    // Treated like the renderers: a missing output is named as unknown and keeps its position in
    // the list.
    const common::CWideString text = Widen(output != nullptr ? output->GetName() : "Unknown Sound");
    if (!Route(soundMenu_->AddCheckItem(text, true, false), &OnSoundOutput, i)) return false;
  }
  return true;
}

bool CEmuMainMenu::BuildOtherMenus() {
  inputMenu_ = AddSubmenuById(kTextInput);
  if (inputMenu_ == nullptr || !Route(inputMenu_->AddItemById(kTextCaptureMouse), &OnCaptureMouse)) {
    return false;
  }
  // Gets no entries of its own; MergeCoreMenus fills it from the core.
  debugMenu_ = AddSubmenuById(kTextDebug);
  viewMenu_ = AddSubmenuById(kTextView);
  if (debugMenu_ == nullptr || viewMenu_ == nullptr) return false;
  emulationScreenItem_ = viewMenu_->AddCheckItemById(kTextEmulationScreen);
  consoleWindowItem_ = viewMenu_->AddCheckItemById(kTextConsoleWindow);
  if (!Route(emulationScreenItem_, &OnEmulationScreen) ||
      !Route(consoleWindowItem_, &OnConsoleWindow) || viewMenu_->AddSeparator(false) == nullptr ||
      !Route(viewMenu_->AddItemById(kTextFullscreen), &OnFullscreen) ||
      viewMenu_->AddSeparator(false) == nullptr ||
      !Route(viewMenu_->AddCheckItemById(kTextToolbar), &OnToolbar, 0)) {
    return false;
  }
  settingsMenu_ = AddSubmenuById(kTextSettings);
  // Both start-up options share one handler, which can tell them apart by the user values 0 and 1.
  if (settingsMenu_ == nullptr ||
      !Route(settingsMenu_->AddCheckItemById(kTextMaximize), &OnStartupOption, 0) ||
      !Route(settingsMenu_->AddCheckItemById(kTextAutoStart), &OnStartupOption, 1) ||
      settingsMenu_->AddSeparator(false) == nullptr) {
    return false;
  }
  gui::CMenu* languages = settingsMenu_->AddSubmenuById(kTextLanguage);
  if (languages == nullptr) return false;
  for (int language = 0; language < common::kLanguageCount; ++language) {
    const char* name = common::GetLanguageName(language);
    // A language without a name is left out, while the others keep their own number as user value.
    if (name == nullptr) continue;
    if (!Route(languages->AddItem(Widen(name), true), &OnLanguage, language)) return false;
  }
  helpMenu_ = AddSubmenuById(kTextHelp);
  return helpMenu_ != nullptr && Route(helpMenu_->AddItemById(kTextAbout), &OnAbout);
}

// ---- The core's menu models ------------------------------------------------------------

bool CEmuMainMenu::MergeCoreMenus(bool keepItems, bool removeOnly) {
  if (!keepItems) {
    // Every copied entry carries its model item; the bar's own carry none.
    for (gui::CMenu* menu : {computerMenu_, drivesMenu_, inputMenu_, debugMenu_, videoMenu_,
                             soundMenu_, settingsMenu_}) {
      // The Drives menu is cleared here too, although the table below does not list it: its copies
      // come from BuildMediaMenus.
      if (menu != nullptr) menu->DeleteItemsByTag(nullptr, false);
    }
  }
  // Returns before the window is looked up, so removal also works in the destructor and without a
  // core.
  if (removeOnly) return true;
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  CEmuCore* core = window != nullptr ? window->GetCore() : nullptr;
  if (core == nullptr) return false;
  static const CModelTarget kTargets[] = {
      {1, &CEmuMainMenu::computerMenu_}, {5, &CEmuMainMenu::inputMenu_},
      {7, &CEmuMainMenu::debugMenu_},    {3, &CEmuMainMenu::videoMenu_},
      {4, &CEmuMainMenu::soundMenu_},    {10, &CEmuMainMenu::settingsMenu_}};
  for (const CModelTarget& pair : kTargets) {
    gui::CMenu* target = this->*pair.menu;
    // A submenu that is not built is passed over, and the remaining ones are still merged.
    if (target == nullptr) continue;
    common::CMenu* model = core->GetMenu(pair.id);
    if (model != nullptr && model->GetChildCount() > 0) {
      target->AddSeparator(true);
      // The Debug menu's submenus are marked for the toolkit.
      if (!AddModelItems(model, target, pair.id == 7)) return false;
    } else {
      const int count = target->GetItemCount();
      gui::CMenuItem* last = count > 0 ? target->GetItem(count - 1) : nullptr;
      // The separator an earlier merge left at the end.
      if (last != nullptr && last->IsSeparator()) target->DeleteItem(count - 1);
    }
  }
  return true;
}

// Copies one level of a model and calls itself for the submenus. A null model or target gives
// false; an entry that cannot be made is skipped and the rest still copied.
bool CEmuMainMenu::AddModelItems(common::CMenu* model, gui::CMenu* target, bool submenuArgument) {
  if (model == nullptr || target == nullptr) return false;
  const int count = model->GetChildCount();
  for (int i = 0; i < count; ++i) {
    common::CMenu* child = model->GetChild(i);
    if (child == nullptr) continue;
    gui::CMenuItem* entry = nullptr;
    // Having children decides first, so such an item becomes a submenu even if it is also
    // checkable.
    if (child->GetChildCount() > 0) {
      gui::CMenu* submenu =
          target->AddSubmenu(child->GetText(), child->IsEnabled(), child->IsCheckable(),
                             submenuArgument);
      if (submenu != nullptr) {
        submenu->SetTextId(child->GetTextId());
        AddModelItems(child, submenu, submenuArgument);
      }
      entry = submenu;
    } else if (child->IsSeparator()) {
      // None at the end and none before another separator.
      common::CMenu* next = i + 1 < count ? model->GetChild(i + 1) : nullptr;
      // From A, separator, separator, B, separator the copy becomes A, separator, B: the first is
      // dropped for the one after it and the last because nothing follows.
      if (i + 1 >= count || (next != nullptr && next->IsSeparator())) continue;
      if (gui::CMenuItem* separator = target->AddSeparator(false)) {
        // Marks the separator as a copy too; without it the removal would take it for one of the
        // bar's own.
        separator->SetUserPointer(child);
      }
      continue;
    } else if (child->IsCheckable()) {
      entry = target->AddCheckItem(child->GetText(), child->IsEnabled(), true);
    } else {
      entry = target->AddItem(child->GetText(), child->IsEnabled());
    }
    if (entry == nullptr) continue;
    entry->SetTextId(child->GetTextId());
    // Creating the entry took over only the enabled state, so the check mark is set here.
    SetState(entry, entry->IsEnabled(), child->IsChecked());
    // Set together with the handler below, which casts this pointer back to a common::CMenu; any
    // other pointer would break it.
    entry->SetUserPointer(child);
    entry->CommandHandler() = &OnModelItem;
  }
  return true;
}

// Serves all copied entries: an update takes the model's state over into the entry, and an execute
// activates the model.
bool CEmuMainMenu::OnModelItem(gui::CMenuItem* item, int position, int kind, int) {
  if (position != -1 || item == nullptr || item->GetUserPointer() == nullptr) return false;
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(item);
  if (window == nullptr || window->GetCore() == nullptr) return false;
  common::CMenu* model = static_cast<common::CMenu*>(item->GetUserPointer());
  if (kind == gui::kMenuUpdate) {
    // While the agreement is pending the copied entries are disabled, whatever the model says.
    const bool enabled = !window->Registry().IsAgreementPending() && model->IsEnabled();
    SetState(item, enabled, model->IsChecked());
    // Kept for the toolkit, which shows every entry.
    item->SetVisible(model->IsVisible());
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  model->Activate();
  // The chosen entry and its copied parents may read differently now.
  for (gui::CMenuItem* entry = item;
       entry != nullptr && entry->GetUserPointer() != nullptr &&
       entry->CommandHandler() == &OnModelItem;
       entry = entry->GetParent()) {
    const common::CMenu* source = static_cast<common::CMenu*>(entry->GetUserPointer());
    // The text is replaced only where it differs. The walk up ends at the first entry without a
    // model, such as the bar's own submenu, whose text must stay.
    if (entry->GetText().CompareWideString(source->GetText()) != 0) entry->SetText(source->GetText());
  }
  // Comes last so that the refresh already sees the new texts and what the activation changed.
  item->RefreshAll();
  return true;
}

}  // namespace emu
