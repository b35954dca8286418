#include "app/emu_main_window.h"

#include <cmath>

#include "app/emu_application.h"
#include "app/emu_main_menu.h"
#include "common/lock.h"
#include "common/sysutil.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/framework/sound_output_device.h"
#include "emu/host/host_report.h"
#include "gui/builtin_bitmaps.h"
#include "gui/menu.h"
#include "gui/windows/button.h"
#include "gui/windows/panel.h"

namespace emu {

namespace {

constexpr int kMinimumWidth = 520;
constexpr int kMinimumHeight = 390;
constexpr int kMaximumHeight = 2048;

// The toolbar's texts.
constexpr int32_t kTextStart = 7;
constexpr int32_t kTextStop = 8;
constexpr int32_t kTextPause = 9;

// The toolbar: 7.2 mm high; its buttons 16 mm wide, 8 mm from the left.
constexpr int kToolbarHeightTenths = 72;
constexpr int kButtonLeftMm = 8;
constexpr int kButtonWidthMm = 16;
constexpr int kButtonFontPoints = 10;
constexpr int kButtonFontArial = 1;
// Hidden first when the toolbar is too narrow.
constexpr int kHideLast = 4;
// The indicator panel at 96 dpi.
constexpr int kIndicatorPanelWidth = 460;

// A control added to a container, or deleted when it cannot be.
template <typename T>
T* AddTo(gui::CContainerBase* container, T* control) {
  if (control == nullptr) return nullptr;
  if (!container->AddChild(control)) {
    delete control;
    return nullptr;
  }
  return control;
}

// A thin etched line between toolbar buttons.
gui::Windows::CPanel* MakeSeparator() {
  auto* separator = new (std::nothrow)
      gui::Windows::CPanel(0, 0, 2, 0, gui::DockLeft, gui::kEdgeEtched, true);
  if (separator != nullptr) separator->SetBorders(true, false, false, false);
  return separator;
}

// The indicator panel's width for the screen: 460 pixels at 96 dpi, to the
// nearest pixel (halves away from zero).
int IndicatorPanelWidth() {
  if (!gui::g_guiDpiValid) return kIndicatorPanelWidth;
  const int dpi = gui::g_screenDpiValid ? gui::g_screenDpiX : gui::g_guiDpiX;
  const double width = dpi / 96.0 * kIndicatorPanelWidth;
  return static_cast<int>(width >= 0 ? std::floor(width + 0.5) : std::ceil(width - 0.5));
}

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

void CEmuMainWindow::SizeForScreen(int screenWidth, int screenHeight, int* width, int* height) {
  *width = screenWidth >= 1000 ? 970 : 800;
  *height = screenHeight >= 780 ? 728 : 600;
}

CEmuMainWindow::~CEmuMainWindow() {
  DetachReports();
  // The registry shuts down a core that is still there.
}

CEmuMainWindow* CEmuMainWindow::FromWidget(gui::CWidget* widget) {
  if (widget == nullptr) return nullptr;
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
  if (!BuildToolbar() || !BuildScreen()) return false;

  if (core_ == nullptr) {
    // No core is no failure: the window runs without emulation.
    core_ = registry_.CreateCore(-1);
    if (core_ != nullptr) ConnectCore();
  }
  CEmuMainMenu* menu = GetMainMenu();
  if (menu == nullptr || !menu->Build()) return false;
  UpdateToolbar();
  AddTimer(1, &CEmuMainWindow::OnTimer, nullptr);
  return true;
}

gui::Windows::CButton* CEmuMainWindow::GetButton(EToolbarButton button) const {
  switch (button) {
    case kStartButton: return startButton_;
    case kPauseButton: return pauseButton_;
    case kStopButton: return stopButton_;
  }
  return nullptr;
}

bool CEmuMainWindow::BuildToolbar() {
  toolbar_ = AddTo(this, new (std::nothrow) gui::Windows::CPanel(
                             gui::Bounds{0, 0, 0, kToolbarHeightTenths}, gui::DockTop,
                             gui::kEdgeEtched, registry_.guiShowToolbar,
                             gui::Unit::TenthsOfMillimetre));
  if (toolbar_ == nullptr) return false;
  struct CButtonPlan {
    gui::Windows::CButton** field;
    int32_t text;
    gui::ButtonClickCallback click;
    common::CImage* (*image)();
    bool enabled;
    int hidePriority;
  };
  const CButtonPlan plans[] = {
      {&startButton_, kTextStart, &CEmuMainWindow::OnStartButton, &gui::LoadStartButtonImage, true,
       0},
      {&pauseButton_, kTextPause, &CEmuMainWindow::OnPauseButton, &gui::LoadPauseButtonImage,
       false, kHideLast},
      {&stopButton_, kTextStop, &CEmuMainWindow::OnStopButton, &gui::LoadStopButtonImage, false,
       0},
  };
  for (const CButtonPlan& plan : plans) {
    auto* button = AddTo(toolbar_, new (std::nothrow) gui::Windows::CButton(
                                       gui::Bounds{kButtonLeftMm, 0, kButtonWidthMm, 0},
                                       common::GetText(plan.text), gui::kButtonNoAction,
                                       gui::AutoWidthLeft, true, gui::Unit::Millimetres));
    if (button == nullptr) return false;
    *plan.field = button;
    button->ClickCallback = plan.click;
    button->UserData() = this;
    button->SetFlat(true);
    button->SetFocusable(false);
    button->SetImage(plan.image());
    button->SetEraseBackground(true);
    if (!plan.enabled) button->SetEnabled(false);
    if (plan.hidePriority != 0) button->SetLayoutParameter(plan.hidePriority);
    if (gui::CFontBase* font = button->Font()) {
      font->SetSize(kButtonFontPoints);
      font->SetFace(kButtonFontArial);
      font->SetBoldItalic(false, false);
    }
    gui::Windows::CPanel* separator = AddTo(toolbar_, MakeSeparator());
    if (separator == nullptr) return false;
    if (plan.hidePriority != 0) separator->SetLayoutParameter(plan.hidePriority);
  }
  indicatorPanel_ = AddTo(toolbar_, new (std::nothrow) gui::Windows::CPanel(
                                        0, 0, IndicatorPanelWidth(), 0, gui::AutoWidthLeft,
                                        gui::kEdgeNone, true));
  if (indicatorPanel_ == nullptr) return false;
  indicatorPanel_->SetEraseBackground(true);
  return true;
}

bool CEmuMainWindow::BuildScreen() {
  canvas_ = AddTo(this, new (std::nothrow) gui::Windows::CCanvas(0, 0, 0, 0, gui::Fill, true));
  if (canvas_ == nullptr) return false;
  canvas_->PaintCallback = &CEmuMainWindow::OnCanvasPaint;
  // The renderers draw straight into the canvas's window.
  canvas_->DoubleBuffered() = false;
  canvas_->MouseHandler() = &CEmuMainWindow::OnScreenMouse;
  return true;
}

void CEmuMainWindow::ConnectCore() {
  if (core_ == nullptr) return;
  core_->SetIdleWait(&GuiIdleWait, nullptr);
  currentMachine_ = core_->GetConfigIndex();
  AttachReports(core_);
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
  screenWindow_ = canvas_ != nullptr ? canvas_->GetHandle() : nullptr;
  if (core_ == nullptr) return true;
  ConnectCore();
  if (core_->IsActive()) {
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
  if (core == nullptr || core == core_) return;
  core_ = core;
  ConnectCore();
}

void CEmuMainWindow::Destroy() {
  fullScreen_ = false;
  resumeOnCreate_ = false;
  if (core_ != nullptr) {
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

void CEmuMainWindow::ShowToolbar(bool show) {
  if (toolbar_ != nullptr) toolbar_->SetVisible(show);
}

void CEmuMainWindow::UpdateToolbar() {
  if (gui::CMenuBar* bar = GetMenuBar()) bar->ReloadText();
  if (startButton_ != nullptr) startButton_->SetText(common::GetText(kTextStart));
  if (pauseButton_ != nullptr) pauseButton_->SetText(common::GetText(kTextPause));
  if (stopButton_ != nullptr) stopButton_->SetText(common::GetText(kTextStop));
}

// ---- Back-end reports ------------------------------------------------------------------

void CEmuMainWindow::OnBackEndReport(void* context, const char* text) {
  CEmuMainWindow* window = static_cast<CEmuMainWindow*>(context);
  std::lock_guard<std::mutex> guard(window->reportLock_);
  if (window->reportCore_ == nullptr || text == nullptr) return;
  common::CAnsiString line;
  line.Format("[INIT] %s", text);
  window->reportCore_->GetConsole().PrintColoured(line, CEmuCore::kColourInfo, true);
}

void CEmuMainWindow::AttachReports(CEmuCore* core) {
  {
    std::lock_guard<std::mutex> guard(reportLock_);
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
  if (reportCore_ == nullptr) return;
  reportCore_ = nullptr;
  host::SetReportFunction(nullptr, nullptr);
}

}  // namespace emu
