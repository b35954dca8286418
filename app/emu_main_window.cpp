/*
 * Runs the main window's life around one emulation core, which the registry creates and removes.
 * OnCreate loads the settings, sizes the window, gets a core and builds the menu bar; Create then
 * finishes what needs the native handle and may start the emulation. ConnectCore ties a core to
 * the window and is called from both, and again when a core is adopted later. Back-end reports go
 * to the core's console under a lock, and Destroy detaches them before the core is removed.
 */
#include "app/emu_main_window.h"

#include "app/emu_application.h"
#include "app/emu_main_menu.h"
#include "common/lock.h"
#include "common/sysutil.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/framework/sound_output_device.h"
#include "emu/host/host_report.h"
#include "gui/menu.h"

namespace emu {

namespace {

constexpr int kMinimumWidth = 520;
constexpr int kMinimumHeight = 390;
constexpr int kMaximumHeight = 2048;

}  // namespace

CEmuMainWindow::CEmuMainWindow(int x, int y, int width, int height, int showState)
    : gui::Windows::CNativeFrameWindow(x, y, width, height, showState) {
  title_.Format("QEL%s Emulator", registry_.familyTitle.GetAnsi());
}

CEmuMainWindow::CEmuMainWindow(int x, int y, int width, int height, int showState,
                               const CRegistryFactories& factories)
    : gui::Windows::CNativeFrameWindow(x, y, width, height, showState), registry_(factories) {
  title_.Format("QEL%s Emulator", registry_.familyTitle.GetAnsi());
}

// Width and height are chosen independently: a 1024 x 768 screen gives 970 x 600, a 1920 x 1080
// one 970 x 728.
void CEmuMainWindow::SizeForScreen(int screenWidth, int screenHeight, int* width, int* height) {
  *width = screenWidth >= 1000 ? 970 : 800;
  *height = screenHeight >= 780 ? 728 : 600;
}

CEmuMainWindow::~CEmuMainWindow() {
  // The report function was registered with this object's address, so it has to be withdrawn
  // before the object goes.
  DetachReports();
  // The registry shuts down a core that is still there.
}

CEmuMainWindow* CEmuMainWindow::FromWidget(gui::CWidget* widget) {
  if (widget == nullptr) return nullptr;
  // Null also when the top-level window is of another class, so callers must check the result.
  return dynamic_cast<CEmuMainWindow*>(widget->GetTopLevelWindow());
}

CEmuMainWindow* CEmuMainWindow::FromMenuItem(const gui::CMenuItem* item) {
  if (item == nullptr) return nullptr;
  return dynamic_cast<CEmuMainWindow*>(item->GetTopLevelWindow());
}

CEmuMainMenu* CEmuMainWindow::GetMainMenu() const {
  return dynamic_cast<CEmuMainMenu*>(GetMenuBar());
}

// ---- Creation ------------------------------------------------------------------------

bool CEmuMainWindow::OnCreate() {
  consoleReset_ = false;
  // Selects the stored language too; a damaged file leaves the defaults,
  // which the first core's console reports.
  registry_.LoadSettings();
  // Reads a loaded setting, so it has to stay after LoadSettings.
  SetShowState(registry_.guiMaximizeOnStartup ? gui::Windows::kShowCentredMaximised
                                              : gui::Windows::kShowCentred);
  int32_t screenWidth = 0, screenHeight = 0;
  common::GetScreenSize(&screenWidth, &screenHeight);
  int width = 0, height = 0;
  SizeForScreen(screenWidth, screenHeight, &width, &height);
  if (!SetBounds(0, 0, width, height, gui::Unit::Pixels)) return false;
  SetSizeLimits(kMinimumWidth, kMinimumHeight, 0, kMaximumHeight);
  SetTitle(common::CWideString(title_.GetWide()));
  KeyHandler() = &CEmuMainWindow::OnKey;
  clearOnPaint_ = true;
  if (!BuildScreen()) return false;

  // A core the window already holds is kept; only a window without one asks the registry.
  if (core_ == nullptr) {
    // No core is no failure: the window runs without emulation.
    core_ = registry_.CreateCore(-1);
    if (core_ != nullptr) ConnectCore();
  }
  CEmuMainMenu* menu = GetMainMenu();
  // Unlike a missing core, a missing or incomplete menu bar makes the creation fail.
  if (menu == nullptr || !menu->Build()) return false;
  UpdateToolbar();
  AddTimer(1, &CEmuMainWindow::OnTimer, nullptr);
  return true;
}

bool CEmuMainWindow::BuildScreen() {
  MouseHandler() = &CEmuMainWindow::OnScreenMouse;
  return true;
}

void CEmuMainWindow::ConnectCore() {
  if (core_ == nullptr) return;
  core_->SetIdleWait(&GuiIdleWait, nullptr);
  currentMachine_ = core_->GetConfigIndex();
  AttachReports(core_);
  // Without a native handle the window and sound steps are left out; Create calls again once it
  // has one. The steps above can be repeated: AttachReports returns early for the same core.
  if (GetHandle() == nullptr) return;
  // The renderers keep the address and attach the window at the next
  // display refresh.
  core_->SetPendingWindow(&screenWindow_);
  CSoundOutputDevice* output = dynamic_cast<CSoundOutputDevice*>(core_->GetSoundOutput());
  if (output != nullptr && !output->IsNull()) output->SetHostWindow(GetHandle());
}

bool CEmuMainWindow::Create() {
  if (!gui::Windows::CNativeFrameWindow::Create()) return false;
  // The bar needs the window to be redrawn, with or without a core.
  if (gui::CMenuBar* bar = GetMenuBar()) bar->SetWindowHandle(GetHandle());
  // Set before ConnectCore, which hands the core this field's address rather than the handle
  // itself.
  screenWindow_ = GetHandle();
  if (core_ == nullptr) return true;
  ConnectCore();
  if (core_->IsActive()) {
    // A core that is still active is resumed only if it was marked for that, and the mark is used
    // up here. Auto-start applies only to a core that is not active.
    if (resumeOnCreate_ && core_->IsPaused()) core_->Resume();
    resumeOnCreate_ = false;
  } else if (registry_.guiAutoStartEmulation && !registry_.IsAgreementPending()) {
    core_->StartEmulation(false, false);
  }
  SyncWithCore(true);
  MirrorToolbar();
  UpdateStatus();
  machineSwitching_ = false;
  return true;
}

void CEmuMainWindow::AdoptCore(CEmuCore* core) {
  // The core already held is ignored, so OnMachine can pass its pointer whether or not the switch
  // made a new one.
  if (core == nullptr || core == core_) return;
  core_ = core;
  ConnectCore();
}

void CEmuMainWindow::Destroy() {
  fullScreen_ = false;
  resumeOnCreate_ = false;
  if (core_ != nullptr) {
    // Reports first, so that none is printed to a core being removed. The member is cleared before
    // RemoveCore, so the window no longer hands out that core during its removal.
    DetachReports();
    CEmuCore* core = core_;
    core_ = nullptr;
    registry_.RemoveCore(core);
  }
  registry_.SaveSettings();
  gui::Windows::CNativeFrameWindow::Destroy();
}

void CEmuMainWindow::SetVisible(bool visible) { gui::Windows::CNativeFrameWindow::SetVisible(visible); }

void CEmuMainWindow::OnActivate(bool) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

bool CEmuMainWindow::ToggleFullScreen(bool on, bool noChange) {
  const bool done = gui::Windows::CNativeFrameWindow::ToggleFullScreen(on, noChange);
  if (done && !noChange) ShowToolbar(!on && registry_.guiShowToolbar);
  return done;
}

void CEmuMainWindow::ShowToolbar(bool) {}

bool CEmuMainWindow::Redraw(int x, int y, int width, int height, gui::Rect* dirty) {
  const bool result = gui::Windows::CNativeFrameWindow::Redraw(x, y, width, height, dirty);
  // Comes after the base class has drawn, so that the screen ends up on top of the window's own
  // painting.
  RepaintScreen();
  return result;
}

void CEmuMainWindow::UpdateToolbar() {
  if (gui::CMenuBar* bar = GetMenuBar()) bar->ReloadText();
}

void CEmuMainWindow::UpdateMediaMenus(bool) {}

// ---- Back-end reports ------------------------------------------------------------------

void CEmuMainWindow::OnBackEndReport(void* context, const char* text) {
  CEmuMainWindow* window = static_cast<CEmuMainWindow*>(context);
  // Held during the printing as well: DetachReports waits for a report in progress, and once it
  // returns no report uses the old core.
  std::lock_guard<std::mutex> guard(window->reportLock_);
  // Tests the pointer guarded by the lock, not core_. A report arriving after the detach finds
  // null and is dropped.
  if (window->reportCore_ == nullptr || text == nullptr) return;
  common::CAnsiString line;
  line.Format("[INIT] %s", text);
  window->reportCore_->GetConsole().PrintColoured(line, CEmuCore::kColourInfo, true);
}

void CEmuMainWindow::AttachReports(CEmuCore* core) {
  {
    // The inner block ends the lock before the replay below: OnBackEndReport takes the same mutex,
    // which is not recursive, and would block forever.
    std::lock_guard<std::mutex> guard(reportLock_);
    // Connecting the same core again stops here, so the earlier reports are not replayed a second
    // time.
    if (reportCore_ == core) return;
    reportCore_ = core;
  }
  // What comes from now on, then what the back-ends reported before there
  // was a console (a report in between may show twice, none is lost).
  host::SetReportFunction(&CEmuMainWindow::OnBackEndReport, this);
  for (const std::string& text : host::GetReports()) OnBackEndReport(this, text.c_str());
}

void CEmuMainWindow::DetachReports() {
  std::lock_guard<std::mutex> guard(reportLock_);
  // Destroy and the destructor both come here; the second call finds null and leaves.
  if (reportCore_ == nullptr) return;
  reportCore_ = nullptr;
  host::SetReportFunction(nullptr, nullptr);
}

}  // namespace emu
