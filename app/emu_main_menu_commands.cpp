// The command callbacks of the menu bar: the Emulation, Computer, Video,
// Sound, Input, View and Settings commands. Kind 0 executes, kind 1
// recomputes the entry's state. A command that changes the emulation state
// disables its own entry at once, then refreshes the bar and mirrors Start,
// Pause and Stop onto the toolbar.
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/sound_output_device.h"

namespace emu {

namespace {

// What a callback works on: the main window, its registry and its core.
struct CContext {
  // Finds the main window through the item and takes the registry and core from it. An item
  // without a main window above it leaves all three null, so a callback that has checked core for
  // null may also use window and registry.
  explicit CContext(gui::CMenuItem* item)
      : window(CEmuMainWindow::FromMenuItem(item)),
        registry(window != nullptr ? &window->Registry() : nullptr),
        core(window != nullptr ? window->GetCore() : nullptr) {}
  // A missing registry counts as pending, so an entry that finds no window disables itself instead
  // of reading through null.
  bool Pending() const { return registry == nullptr || registry->IsAgreementPending(); }
  // True implies a non-null core; callers rely on this when they write Running() &&
  // core->IsPaused().
  bool Running() const { return core != nullptr && core->IsActive(); }
  // True while OnMachine is exchanging the machine. Start, Stop and Pause refuse to execute during
  // that time.
  bool Busy() const { return window != nullptr && window->IsMachineSwitching(); }
  CEmuMainMenu* Menu() const { return window != nullptr ? window->GetMainMenu() : nullptr; }

  // Keep window declared first: members are initialised in declaration order, and registry and
  // core are both read through it.
  CEmuMainWindow* window;
  CEmulatorRegistry* registry;
  CEmuCore* core;
};

// Synchronization and Fast Initialization are offered unless the CPU runs
// free at its maximum speed.
bool PacingOffered(const CContext& c) {
  if (c.Pending() || c.core == nullptr) return false;
  // A core that is not alive is not asked for its CPU, so both entries can be set before a start.
  if (!c.core->IsAlive()) return true;
  CComputer* machine = c.core->GetMachine();
  ICpu* cpu = machine != nullptr ? machine->GetCpu() : nullptr;
  // A machine or CPU that is not there counts as paced, so the entries stay available.
  return cpu == nullptr || !cpu->IsMaxSpeed();
}

// The sound output plays into the main window.
void GiveHostWindow(CSoundOutput* output, CEmuMainWindow* window) {
  // The cast gives null for a null output and for one that is no device, so callers can pass on
  // whatever they have.
  CSoundOutputDevice* device = dynamic_cast<CSoundOutputDevice*>(output);
  if (device != nullptr && !device->IsNull() && window != nullptr) {
    device->SetHostWindow(window->GetHandle());
  }
}

}  // namespace

// ---- Emulation ---------------------------------------------------------------------------

bool CEmuMainMenu::OnStart(gui::CMenuItem* item, int, int kind, int) {
  // The update branch accepts a null core; the execute branch goes on only with one, which also
  // guarantees window and registry.
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending() && c.core != nullptr && !c.Running());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr || c.Busy()) return false;
  // Already running counts as done, not as a failure.
  if (c.Running()) return true;
  // Entry and button go grey before the core is started. The refresh and the toolbar mirroring
  // below then work out their real states from the started core.
  DisableNow(item);
  c.window->DisableButton(CEmuMainWindow::kStartButton);
  GiveHostWindow(c.core->GetSoundOutput(), c.window);
  c.core->StartEmulation(false, false);
  // Read once, so that the cursor set before the refresh and the arming after it follow the same
  // value.
  const bool capture = c.registry->emuCaptureMouseOnDblClick;
  if (capture) c.window->SetScreenCursor(2);
  item->RefreshAll();
  c.window->MirrorToolbar();
  if (capture) c.window->SetCaptureArmed(true);
  return true;
}

bool CEmuMainMenu::OnStop(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending() && c.Running());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr || c.Busy()) return false;
  if (!c.Running()) return true;
  DisableNow(item);
  c.window->DisableButton(CEmuMainWindow::kStopButton);
  // Pause goes grey together with Stop, since a stopped core has nothing to pause.
  c.window->DisableButton(CEmuMainWindow::kPauseButton);
  c.core->StopEmulation();
  // Has to follow StopEmulation: the update branches ask the core whether it is active, and
  // earlier they would still see the run.
  item->RefreshAll();
  c.window->MirrorToolbar();
  c.window->UpdateMediaMenus(true);
  return true;
}

bool CEmuMainMenu::OnPause(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    // An active, paused core gives enabled and checked; a stopped one gives disabled and
    // unchecked. Running() comes first in the second value because core may be null.
    SetState(item, !c.Pending() && c.Running(), c.Running() && c.core->IsPaused());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr || c.Busy()) return false;
  if (!c.Running()) return true;
  DisableNow(item);
  c.window->DisableButton(CEmuMainWindow::kPauseButton);
  // One entry serves both directions: the core's own state, not the check mark, decides between
  // resuming and pausing.
  if (c.core->IsPaused()) {
    c.core->Resume();
  } else {
    c.core->Pause(true);
  }
  item->RefreshAll();
  c.window->MirrorToolbar();
  return true;
}

bool CEmuMainMenu::OnSynchronization(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetState(item, PacingOffered(c), c.core != nullptr && c.core->GetSynchronization().Get());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  // The stored setting and the actual pacing are two things in the core. Both get the same new
  // value, so the change also reaches a run in progress.
  const bool on = !c.core->GetSynchronization().Get();
  c.core->GetSynchronization().Set(on);
  c.core->SetRealTime(on);
  item->RefreshState(-1);
  return true;
}

bool CEmuMainMenu::OnFastInit(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetState(item, PacingOffered(c), c.registry != nullptr && c.registry->emuFastInit);
    return true;
  }
  if (kind != gui::kMenuExecute || c.registry == nullptr) return false;
  // The old value is kept because the registry's flag is overwritten next, while the test further
  // down still needs to know that the option was on.
  const bool wasOn = c.registry->emuFastInit;
  c.registry->emuFastInit = !wasOn;
  if (c.core != nullptr) {
    // The registry holds the setting and the core a copy of it, so the option can be switched
    // without a core.
    c.core->GetFastInit().Set(!wasOn);
    // Leaving fast start while it runs unpaced goes back to real time now.
    if (wasOn && c.core->GetSynchronization().Get() && !c.core->IsRealTime()) {
      c.core->SetRealTime(true);
    }
  }
  item->RefreshState(-1);
  return true;
}

bool CEmuMainMenu::OnExit(gui::CMenuItem* item, int, int kind, int) {
  if (kind == gui::kMenuUpdate) {
    // Exit stays available, also while the agreement is pending.
    if (item != nullptr && !item->IsEnabled()) ForceEnabled(item, true);
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  // Built for execution only; the update branch above needs nothing but the item.
  CContext c(item);
  if (c.window != nullptr) c.window->Close();
  return true;
}

// ---- Computer ------------------------------------------------------------------------------

bool CEmuMainMenu::OnMachine(gui::CMenuItem* item, int, int kind, int) {
  if (kind != gui::kMenuUpdate && kind != gui::kMenuExecute) return false;
  CContext c(item);
  if (c.window == nullptr) return false;
  // The low ten bits are the machine, the next six the configuration: 1027 is (1 << 10) | 3, so
  // machine 3, configuration 1. The masks cannot give a negative number, which is why only the
  // upper bound is checked below.
  const int32_t value = item->GetUserValue();
  const int32_t machine = value & 0x3FF;
  const int32_t configuration = (value >> 10) & 0x3F;
  if (machine >= c.registry->GetMachineCount()) return false;
  // The machines of this program have one configuration, number 0.
  const bool current = c.window->GetCurrentMachine() == machine;
  if (kind == gui::kMenuUpdate) {
    // Once the core has a machine, only configuration 0 of the current one is checked. With
    // machine 3 current, value 3 is checked and 1027 is not; without a core or its machine both
    // are.
    const bool checked =
        current && (c.core == nullptr || c.core->GetMachine() == nullptr || configuration == 0);
    SetState(item, !c.Pending() && !c.Running(), checked);
    return true;
  }
  if (c.Running()) return false;
  // Choosing the current machine again is done already, unless there is no core: then the switch
  // goes ahead to get one.
  if (current && c.core != nullptr) return true;
  DisableNow(item);
  c.window->DisableButton(CEmuMainWindow::kStartButton);
  // From here until the flag is cleared, Start, Stop and Pause refuse. Do not return in between,
  // or they would go on refusing.
  c.window->SetMachineSwitching(true);
  // Recorded before the switch, so the choice stands even when SwitchMachine fails.
  c.registry->SetDefaultConfig(machine);
  CEmuMainMenu* menu = c.Menu();
  // Only removes the copied entries. They point to model items of the core, so they must be gone
  // before the switch replaces what those items belong to.
  if (menu != nullptr) menu->MergeCoreMenus(false, true);
  // A local copy, so that the context keeps the old pointer while the switch works on this one.
  // AdoptCore ignores null and the core the window already has.
  CEmuCore* core = c.core;
  if (c.registry->SwitchMachine(core, machine)) {
    c.window->SetCurrentMachine(machine);
    // Without a core of its own the window takes the one just made.
    c.window->AdoptCore(core);
  }
  if (menu != nullptr) {
    // The old copies are gone, so this call deletes nothing and only copies. It runs after a
    // failed switch too, which brings back the entries removed above.
    menu->MergeCoreMenus(true, false);
    menu->BuildMediaMenus();
  }
  c.window->UpdateToolbar();
  c.window->SetMachineSwitching(false);
  c.window->UpdateStatus();
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnMachineMenu(gui::CMenuItem* item, int) {
  CContext c(item);
  if (c.window == nullptr) return false;
  // Compares the whole user value without splitting off a configuration. Unlike the entries
  // handled by OnMachine, this one stays enabled during a run.
  SetState(item, !c.Pending(), c.window->GetCurrentMachine() == item->GetUserValue());
  return true;
}

// ---- Video and Sound -----------------------------------------------------------------------

bool CEmuMainMenu::OnRenderer(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (c.registry == nullptr || (kind != gui::kMenuUpdate && kind != gui::kMenuExecute)) {
    return false;
  }
  const int32_t index = item->GetUserValue();
  // An index outside the list disables the entry on update; on execution it is answered with true
  // and nothing changes.
  const bool listed = index >= 0 && index < c.registry->GetRendererCount();
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending() && !c.Running() && listed,
             index == c.registry->GetSelectedRenderer());
    return true;
  }
  if (!listed || index == c.registry->GetSelectedRenderer()) return true;
  if (c.Running()) return false;
  DisableNow(item);
  CEmuMainMenu* menu = c.Menu();
  // Start is greyed along with the chosen entry while the renderer is exchanged; RefreshAll brings
  // it back.
  if (menu != nullptr) DisableNow(menu->GetStartItem());
  c.window->DisableButton(CEmuMainWindow::kStartButton);
  // The choice is recorded also without a core: the next core takes it.
  c.registry->SetDefaultScreen(index);
  // The core gets a clone made for it, not the registry's list entry.
  if (c.core != nullptr) c.core->SetRenderer(c.registry->CloneRenderer(index), true);
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnSoundOutput(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (c.registry == nullptr || (kind != gui::kMenuUpdate && kind != gui::kMenuExecute)) {
    return false;
  }
  const int32_t index = item->GetUserValue();
  const bool listed = index >= 0 && index < c.registry->GetSoundOutputCount();
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending() && !c.Running() && listed,
             index == c.registry->GetSelectedSoundOutput());
    return true;
  }
  if (!listed || index == c.registry->GetSelectedSoundOutput()) return true;
  if (c.Running()) return false;
  DisableNow(item);
  CEmuMainMenu* menu = c.Menu();
  if (menu != nullptr) DisableNow(menu->GetStartItem());
  c.window->DisableButton(CEmuMainWindow::kStartButton);
  // Recorded first, so the choice holds even without a core or when no clone can be made.
  c.registry->SetDefaultSound(index);
  if (c.core != nullptr) {
    CSoundOutput* output = c.registry->CloneSoundOutput(index);
    if (output != nullptr) {
      // The clone gets its window before the core takes it over. Until SetSoundOutput accepts it,
      // it belongs to this function, hence the delete on refusal.
      GiveHostWindow(output, c.window);
      // Refused only while a run is active, which was ruled out above.
      if (!c.core->SetSoundOutput(output)) delete output;
    }
  }
  item->RefreshAll();
  return true;
}

// ---- Input ---------------------------------------------------------------------------------

bool CEmuMainMenu::OnCaptureMouse(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (c.registry == nullptr) return false;
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending(), c.registry->emuCaptureMouseOnDblClick);
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  c.registry->emuCaptureMouseOnDblClick = !c.registry->emuCaptureMouseOnDblClick;
  // The option itself is in the registry and can be switched without a core; the cursor matters
  // only with one.
  if (c.core != nullptr) {
    // The hand hints that a double click captures the mouse.
    c.window->SetScreenCursor(c.registry->emuCaptureMouseOnDblClick && c.Running() ? 2 : 0);
    c.window->SetCaptureArmed(true);
  }
  item->RefreshState(-1);
  return true;
}

// ---- View ----------------------------------------------------------------------------------

bool CEmuMainMenu::OnEmulationScreen(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    // The check is the opposite of the one in OnConsoleWindow, so with a core exactly one of the
    // two is marked. This entry needs an active run, the console just a core.
    SetState(item, !c.Pending() && c.Running(),
             c.core != nullptr && !c.core->IsConsoleShown());
    return true;
  }
  // Running() guarantees the core that the next test reads. If the screen is already showing,
  // there is nothing to do and the answer is false.
  if (kind != gui::kMenuExecute || !c.Running() || !c.core->IsConsoleShown()) return false;
  c.core->ShowConsole(false, true);
  c.window->Invalidate(0, 0, -1, -1);
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnConsoleWindow(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending() && c.core != nullptr,
             c.core != nullptr && c.core->IsConsoleShown());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr || c.core->IsConsoleShown()) return false;
  c.core->ShowConsole(true, true);
  // Both view entries change their marks, so the whole bar is refreshed, not just this item.
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnFullscreen(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending());
    return true;
  }
  if (kind != gui::kMenuExecute || c.window == nullptr) return false;
  const bool on = !c.window->IsFullScreenOn();
  // The flag changes only when the window really switched, so after a failure the next try asks
  // for the same direction again.
  if (c.window->ToggleFullScreen(on, false)) c.window->SetFullScreenOn(on);
  return true;
}

bool CEmuMainMenu::OnToolbar(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  // Only user value 0 is handled; an entry with another value gets false, for updates too.
  if (c.registry == nullptr || item->GetUserValue() != 0) return false;
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending(), c.registry->guiShowToolbar);
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  c.registry->guiShowToolbar = !c.registry->guiShowToolbar;
  c.window->ShowToolbar(c.registry->guiShowToolbar);
  item->RefreshState(-1);
  return true;
}

// ---- Settings ------------------------------------------------------------------------------

bool CEmuMainMenu::OnStartupOption(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  const int32_t value = item->GetUserValue();
  // Other values must be turned away before the reference below is bound, because it would take
  // anything but 0 for the auto-start option.
  if (c.registry == nullptr || (value != 0 && value != 1)) return false;
  bool& option = value == 0 ? c.registry->guiMaximizeOnStartup : c.registry->guiAutoStartEmulation;
  if (kind == gui::kMenuUpdate) {
    SetState(item, !c.Pending(), option);
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  // Takes effect at the next start.
  option = !option;
  item->RefreshState(-1);
  return true;
}

bool CEmuMainMenu::OnLanguage(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (c.registry == nullptr) return false;
  const int32_t language = item->GetUserValue();
  if (kind == gui::kMenuUpdate) {
    // Always enabled, also while the agreement is pending.
    SetState(item, item->IsEnabled(), language == c.registry->guiLanguage);
    return true;
  }
  if (kind != gui::kMenuExecute) return false;
  if (language == c.registry->guiLanguage) return true;
  c.registry->guiLanguage = language;
  // Must come before UpdateToolbar, which reloads the bar's texts and would otherwise fetch them
  // in the previous language.
  common::SelectLanguage(language);
  c.window->UpdateToolbar();
  c.window->UpdateStatus();
  // The mark moves from the old language's entry to this one, so refreshing this item alone would
  // leave two marked.
  item->RefreshAll();
  return true;
}

// ---- State files and About -----------------------------------------------------------------

bool CEmuMainMenu::OnSaveState(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    // Needs a core that is in its loop, a narrower condition than in OnLoadState, which asks only
    // for a core.
    SetEnabledState(item, !c.Pending() && c.core != nullptr && c.core->IsInLoop());
    return true;
  }
  return false;
}

bool CEmuMainMenu::OnLoadState(gui::CMenuItem* item, int, int kind, int) {
  CContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending() && c.core != nullptr);
    return true;
  }
  return false;
}

bool CEmuMainMenu::OnAbout(gui::CMenuItem*, int, int kind, int) {
  // Stays enabled, also while the agreement is pending.
  return kind == gui::kMenuUpdate;
}

bool CEmuMainMenu::BuildMediaMenus() { return true; }

}  // namespace emu
