// Emulation > Save State (F11) and Load State (F12): the machine saved to
// its state file and loaded back, each after a confirmation while the
// emulation runs. The emulation is paused while a question is open and
// resumed afterwards only when the command paused it; the core reports the
// outcome on the debugger console.
#include "app/emu_drives_menu.h"
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/drive.h"
#include "emu/framework/sound_output_device.h"
#include "gui/menu.h"
#include "gui/windows/dialog.h"

namespace emu {

namespace {

constexpr int kTextLoadQuestion = 77;
constexpr int kTextSaveQuestion = 78;
constexpr int kTextStateCaption = 79;

// A Yes or No question over the main window; true for Yes.
bool Confirm(CEmuMainWindow* window, int style, int textId) {
  gui::Windows::CMessageBox box;
  box.SetStyle(style);
  return box.Show(window, common::GetText(textId), common::GetText(kTextStateCaption)) &&
         box.GetResult() == gui::kDialogOk;
}

struct CStateContext {
  explicit CStateContext(gui::CMenuItem* item)
      : window(CEmuMainWindow::FromMenuItem(item)),
        core(window != nullptr ? window->GetCore() : nullptr) {}
  bool Pending() const { return window == nullptr || window->Registry().IsAgreementPending(); }
  void Refresh(gui::CMenuItem* item) const {
    item->RefreshAll();
    window->MirrorToolbar();
  }
  CEmuMainWindow* window;
  CEmuCore* core;
};

}  // namespace

bool CEmuMainMenu::OnSaveState(gui::CMenuItem* item, int, int kind, int) {
  CStateContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending() && c.core != nullptr && c.core->IsInLoop());
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr || !c.core->IsInLoop()) return false;
  DisableNow(item);
  const bool pausedHere = !c.core->IsPaused();
  if (pausedHere) c.core->Pause(false);
  bool saved = false;
  if (Confirm(c.window, gui::kMessageQuestion, kTextSaveQuestion)) {
    saved = c.core->SaveStateToFile(common::CPath(), false);
  }
  if (pausedHere && c.core->IsPaused()) c.core->Resume();
  if (pausedHere || saved) {
    c.Refresh(item);
  } else {
    item->RefreshAll();
  }
  return true;
}

bool CEmuMainMenu::OnLoadState(gui::CMenuItem* item, int, int kind, int) {
  CStateContext c(item);
  if (kind == gui::kMenuUpdate) {
    SetEnabledState(item, !c.Pending() && c.core != nullptr);
    return true;
  }
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  DisableNow(item);
  const bool running = c.core->IsActive();
  bool pausedHere = false;
  bool refresh = false;
  if (running && !c.core->IsPaused()) {
    c.core->Pause(false);
    pausedHere = true;
    refresh = true;
  }
  const bool go = !running || Confirm(c.window, gui::kMessageInformation, kTextLoadQuestion);
  if (go) {
    if (!running) {
      CSoundOutputDevice* output = dynamic_cast<CSoundOutputDevice*>(c.core->GetSoundOutput());
      if (output != nullptr && !output->IsNull()) output->SetHostWindow(c.window->GetHandle());
    }
    c.core->LoadStateFromFile(common::CPath(), false);
    // The state brings its own media: every indicator follows it.
    c.window->RefreshIndicators();
    refresh = true;
  }
  if (pausedHere && c.core->IsActive() && c.core->IsPaused()) c.core->Resume();
  if (refresh) {
    c.Refresh(item);
  } else {
    item->RefreshAll();
  }
  return true;
}

}  // namespace emu
