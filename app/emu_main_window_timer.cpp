// The main window's periodic work on its 1 ms UI timer: display refreshes,
// the sync of menus and toolbar with the core, the drive indicators and the
// title's status.
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/lock.h"
#include "common/sysutil.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/framework/renderer.h"
#include "gui/menu.h"

namespace emu {

namespace {

// The mouse hint after the status while the screen holds the mouse.
constexpr int32_t kTextReleaseMouse = 94;

// The renderer the window shows: none while the emulation thread is not
// alive, the console's in the console view, else the screen's.
CRenderer* ActiveRenderer(CEmuCore* core) {
  if (core == nullptr) return nullptr;
  common::CLockGuard guard(&core->GetCoreLock());
  if (!core->IsAlive()) return nullptr;
  if (core->IsConsoleShown() && core->GetConsoleRenderer() != nullptr) {
    return core->GetConsoleRenderer();
  }
  return core->GetScreenRenderer();
}

}  // namespace

bool CEmuMainWindow::OnTimer(gui::CWidget* window, void*) {
  if (CEmuMainWindow* self = FromWidget(window)) self->Tick();
  return true;
}

void CEmuMainWindow::Tick() {
  int64_t frequency = 0, now = 0;
  common::GetPerformanceFrequency(&frequency);
  common::GetPerformanceCounter(&now);
  ++calls_;
  if (markSecond_ == 0) mark16_ = mark38_ = markSecond_ = now;
  // At most 1024 working ticks a second, whatever the native timer gives.
  if (now - lastTick_ < (frequency >> 10)) return;
  if (machineSwitching_) return;
  lastTick_ = now;

  if (now - mark16_ >= (frequency >> 4)) {
    // Fewer than 15 calls in a sixteenth of a second: the timer starves.
    if (calls_ <= 14 && core_ != nullptr) ++displayLag_;
    calls_ = 0;
    mark16_ = now;
    SyncWithCore(false);
    MirrorToolbar();
  }
  if (now - mark38_ >= (frequency >> 2) + (frequency >> 3)) {
    mark38_ = now;
    UpdateMediaMenus(false);
  }
  if (now - markSecond_ >= frequency) {
    mark16_ = mark38_ = markSecond_ = now;
    UpdateStatus();
  }

  if (ActiveRenderer(core_) == nullptr) return;
  int64_t before = 0;
  common::GetPerformanceCounter(&before);
  if (before < nextRefresh_) return;
  // None of the renderers needs a present on every refresh.
  core_->RefreshDisplay(consoleReset_, false, -1);
  int64_t after = 0;
  common::GetPerformanceCounter(&after);
  // A refresh slower than 1/128 second makes the next one wait 1/256.
  if (static_cast<int32_t>(after - before) > (frequency >> 7)) {
    nextRefresh_ = after + (frequency >> 8);
    ++displayLag_;
  }
}

void CEmuMainWindow::RepaintScreen() {
  if (core_ == nullptr || ActiveRenderer(core_) == nullptr) return;
  core_->RefreshDisplay(consoleReset_, true, 0);
  consoleReset_ = false;
}

void CEmuMainWindow::UpdateStatus() {
  if (machineSwitching_) return;
  common::CWideString status;
  if (core_ != nullptr) core_->GetStatusText(status);
  common::CWideString text(title_.GetWide());
  if (!status.IsEmpty()) {
    text.AppendAnsi(" - ");
    text.Append(status);
    if (IsMouseCaptured()) text.Append(common::GetText(kTextReleaseMouse));
  }
  if (GetTitle().CompareWideString(text) != 0) SetTitle(text);
}

void CEmuMainWindow::SyncWithCore(bool force) {
  if (core_ == nullptr) return;
  const bool active = core_->IsActive();
  const bool paused = core_->IsPaused();
  bool indicators = false;
  if (!force) {
    const bool changed = core_->TakeUiChanged();
    // A run that ended or paused by itself changes the menus as well.
    if (!changed && active == lastActive_ && paused == lastPaused_) return;
    indicators = core_->TakeMediaChanged();
  }
  lastActive_ = active;
  lastPaused_ = paused;
  if (captureArmed_ && !active) {
    captureArmed_ = false;
    SetScreenCursor(0);
    ReleaseMouse();
  }
  if (indicators) UpdateMediaMenus(false);
  if (gui::CMenuBar* bar = GetMenuBar()) bar->RefreshAll();
}

void CEmuMainWindow::MirrorToolbar() {}

void CEmuMainWindow::DisableButton(EToolbarButton) {}

}  // namespace emu
