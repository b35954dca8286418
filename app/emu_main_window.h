#pragma once
// The emulator's main window: a frame window that owns the emulator
// registry (the application settings and the prototypes of the machines,
// renderers and sound outputs) and holds the emulation core the registry
// makes. Its title bar doubles as the status line: the title, then the
// core's status text once a second. One 1 ms software timer carries every
// periodic job: a display refresh on each working tick (at most 1024 a
// second), the menu states 16 times a second, the drive indicators every
// 3/8 second and the status once a second.
//
// Keys go to the core, except while the user agreement is pending (only Y,
// which accepts it, does anything) and the window's own shortcuts: F11 saves
// and F12 loads the state file, Alt+Enter switches to full screen. A double
// click on the screen captures the mouse for the machine; the middle button
// releases it.
//
// Command handlers, button and indicator callbacks reach the window from
// their own element through its top-level window (FromWidget, FromMenuItem);
// nothing else remembers it. GUI thread only, except the back-end reports,
// which any thread may deliver.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "common/string.h"
#include "emu/core/emulator_registry.h"
#include "gui/keys/key_codes.h"
#include "gui/types.h"
#include "gui/windows/frame_window.h"

namespace gui {
class CMenuItem;
class CPainter;
class CWidget;
}  // namespace gui

namespace emu {

class CEmuCore;
class CEmuMainMenu;

class CEmuMainWindow : public gui::Windows::CNativeFrameWindow {
 public:
  // The frame's bounds and start-up show state; the title is formatted from
  // the registry's family title.
  CEmuMainWindow(int x, int y, int width, int height, int showState);
  // The same with a registry of other prototypes (the tests' machines).
  CEmuMainWindow(int x, int y, int width, int height, int showState,
                 const CRegistryFactories& factories);
  ~CEmuMainWindow() override;

  // The window size for a screen: 970 wide from 1000 pixels on (else 800),
  // 728 high from 780 on (else 600).
  static void SizeForScreen(int screenWidth, int screenHeight, int* width, int* height);

  // The native window, then the work that needs it: the screen's window
  // handed to the core, the sound output's host window, the auto-start.
  bool Create() override;
  // The core shut down and deleted, the settings saved, then the frame's
  // Destroy (which ends the message loop).
  void Destroy() override;
  void SetVisible(bool visible) override;
  // Before the native window exists: settings, size, children, the core,
  // the menu bar and the UI timer. False refuses the window.
  bool OnCreate() override;
  // Every activation and deactivation: the GUI thread above normal.
  void OnActivate(bool active) override;
  // The frame's switch; unless noChange, the toolbar goes in full screen
  // and comes back afterwards when the setting shows it.
  bool ToggleFullScreen(bool on, bool noChange) override;
  bool Redraw(int x, int y, int width, int height, gui::Rect* dirty) override;

  // The main window an element or a menu entry belongs to, or null.
  static CEmuMainWindow* FromWidget(gui::CWidget* widget);
  static CEmuMainWindow* FromMenuItem(const gui::CMenuItem* item);

  // ---- Periodic work ---------------------------------------------------------
  // The UI timer's callback (always true: it runs until the window ends).
  static bool OnTimer(gui::CWidget* window, void* data);
  // The title with the core's status text (and the mouse hint while the
  // screen holds the mouse); set only when it changed.
  void UpdateStatus();
  // When the core reports a change (or forced): the mouse given back when
  // the emulation stopped, the drive indicators, every menu entry's state.
  void SyncWithCore(bool force);
  // The Start, Pause and Stop buttons follow their menu entries.
  void MirrorToolbar();
  enum EToolbarButton { kStartButton, kPauseButton, kStopButton };
  // A command disables its button at once; the next mirror brings it back.
  void DisableButton(EToolbarButton button);
  // Menu and toolbar texts again in the current language.
  void UpdateToolbar();
  // The drive indicators' blinking and the Drives menu (force: rebuilt).
  void UpdateMediaMenus(bool force);

  // ---- Input -----------------------------------------------------------------
  static bool OnKey(gui::CWidget* widget, gui::KeyCode code, bool pressed);
  static bool OnScreenMouse(gui::CWidget* widget, int x, int y, gui::MouseEvent event);
  // The screen's cursor: 0 its own, 2 the hand that hints at the capture.
  void SetScreenCursor(int kind);
  // The mouse given back to Windows: capture and clipping released, the
  // system cursor visible again.
  void ReleaseMouse();
  bool IsMouseCaptured() const;

  // ---- For the menu commands -------------------------------------------------
  CEmulatorRegistry& Registry() { return registry_; }
  CEmuCore* GetCore() const { return core_; }
  // The core a command made without a window core (a machine choice) is
  // adopted as the window's own: its window handles, idle wait and menus.
  void AdoptCore(CEmuCore* core);
  CEmuMainMenu* GetMainMenu() const;
  HWND GetScreenHandle() const { return screenWindow_; }

  bool IsMachineSwitching() const { return machineSwitching_; }
  void SetMachineSwitching(bool switching) { machineSwitching_ = switching; }
  int32_t GetCurrentMachine() const { return currentMachine_; }
  void SetCurrentMachine(int32_t machine) { currentMachine_ = machine; }
  bool IsFullScreenOn() const { return fullScreen_; }
  void SetFullScreenOn(bool on) { fullScreen_ = on; }
  bool IsCaptureArmed() const { return captureArmed_; }
  void SetCaptureArmed(bool armed) { captureArmed_ = armed; }
  bool IsCtrlHeld() const { return ctrlHeld_; }
  bool IsConsoleResetPending() const { return consoleReset_; }
  // The starved UI timer ticks and slow refreshes counted so far.
  int32_t GetDisplayLag() const { return displayLag_; }
  // Shows or hides the toolbar.
  void ShowToolbar(bool show);

 private:
  // The screen: the window the renderers draw into and that takes the mouse.
  bool BuildScreen();
  // The console's receiver of the host back-ends' reports.
  static void OnBackEndReport(void* window, const char* text);
  void AttachReports(CEmuCore* core);
  void DetachReports();
  // The core's window handles, its idle wait, its machine index.
  void ConnectCore();
  // One working tick of the UI timer.
  void Tick();
  // Presents the core's active renderer once more, forced.
  void RepaintScreen();

  CEmulatorRegistry registry_;
  common::CAnsiString title_;
  CEmuCore* core_ = nullptr;  // owned by the registry
  HWND screenWindow_ = nullptr;
  bool machineSwitching_ = false;
  int32_t currentMachine_ = -1;
  bool consoleReset_ = false;
  bool clearOnPaint_ = false;
  bool resumeOnCreate_ = false;
  bool captureArmed_ = false;
  bool ctrlHeld_ = false;
  bool fullScreen_ = false;
  int32_t displayLag_ = 0;
  // What the core showed at the last sync: a run that ended or paused on
  // its own refreshes the menus too.
  bool lastActive_ = false;
  bool lastPaused_ = false;

  // The UI timer's marks, in performance-counter ticks.
  int64_t lastTick_ = 0;
  int64_t mark16_ = 0;
  int64_t mark38_ = 0;
  int64_t markSecond_ = 0;
  int64_t nextRefresh_ = 0;
  int32_t calls_ = 0;

  // The core whose console prints the back-ends' reports; guarded, as a
  // report may come from the emulation thread while the core goes.
  std::mutex reportLock_;
  CEmuCore* reportCore_ = nullptr;
};

}  // namespace emu
