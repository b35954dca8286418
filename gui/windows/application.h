#pragma once
// The Win32 application: keeps what program entry hands over, initialises
// COM and the common controls, installs the Win32 menus, creates (or takes)
// the main frame window with its menu bar and runs the message loop. While
// the loop runs, a manual-reset event is set whenever the queue is empty;
// WaitUntilIdle lets other threads wait on it.
#include <windows.h>

#include <atomic>

#include "gui/application.h"

namespace gui {
namespace Windows {

class CNativeFrameWindow;

class CApplication : public gui::CApplication {
 public:
  // A main window that is not a native frame window is not taken.
  explicit CApplication(CFrameWindowBase* mainWindow = nullptr);
  // Neither closes the event nor deletes the main window (Exit does both).
  ~CApplication() override;

  // Stores the start-up values and runs InitInstance.
  bool Initialise(int* exitCode, HINSTANCE instance, HINSTANCE previousInstance,
                  wchar_t** arguments, int showCommand);

  // Without a main window a plain 320 x 200 frame window is made; a window
  // without a menu bar gets an empty one; then its native window.
  bool InitInstance(int* exitCode) override;
  int Run() override;
  void Exit() override;
  void DestroyMainWindow() override;
  CFrameWindowBase* GetMainWindow() override;
  bool WaitUntilIdle(int polls) override;

  HINSTANCE GetInstance() const { return instance_; }
  HINSTANCE GetPreviousInstance() const { return previousInstance_; }
  wchar_t** GetArguments() const { return arguments_; }
  int GetShowCommand() const { return showCommand_; }
  CNativeFrameWindow* GetNativeMainWindow() const { return mainWindow_; }

 protected:
  // A derived InitInstance makes its own main window (owned from now on)
  // before it calls this class's InitInstance.
  void SetMainWindow(CNativeFrameWindow* window);

 private:
  // The idle event for one wait, or null; every non-null result is given
  // back with ReleaseIdleEvent, and the event is not closed meanwhile.
  HANDLE AcquireIdleEvent();
  void ReleaseIdleEvent();
  void CloseIdleEvent(bool signal);

  HINSTANCE instance_ = nullptr;
  HINSTANCE previousInstance_ = nullptr;
  wchar_t** arguments_ = nullptr;  // not owned
  int showCommand_ = 0;
  std::atomic<HANDLE> idleEvent_{nullptr};
  std::atomic<int> idleWaiters_{0};
  std::atomic<int> messageCounter_{0};
  CNativeFrameWindow* mainWindow_ = nullptr;  // owned
};

}  // namespace Windows
}  // namespace gui
