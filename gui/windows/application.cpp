#include "gui/windows/application.h"

#include <objbase.h>

#include <new>

#include "gui/menu.h"
#include "gui/windows/frame_window.h"
#include "gui/windows/menu_backend.h"
#include "gui/windows/native_control.h"

namespace gui {
namespace Windows {

CApplication::CApplication(CFrameWindowBase* mainWindow)
    : mainWindow_(dynamic_cast<CNativeFrameWindow*>(mainWindow)) {
  // Menus are built from now on: they need their native backend first.
  InstallWin32MenuBackend();
}

CApplication::~CApplication() = default;

void CApplication::SetMainWindow(CNativeFrameWindow* window) {
  if (window == mainWindow_) return;
  delete mainWindow_;
  mainWindow_ = window;
}

bool CApplication::Initialise(int* exitCode, HINSTANCE instance, HINSTANCE previousInstance,
                              wchar_t** arguments, int showCommand) {
  instance_ = instance;
  previousInstance_ = previousInstance;
  arguments_ = arguments;
  showCommand_ = showCommand;
  CoInitialize(nullptr);
  // Tooltips are made from the common controls.
  EnsureCommonControls();
  return InitInstance(exitCode);
}

bool CApplication::InitInstance(int* exitCode) {
  if (exitCode != nullptr) *exitCode = -1;
  if (instance_ == nullptr) return false;
  if (mainWindow_ == nullptr) {
    mainWindow_ = new (std::nothrow) CNativeFrameWindow(0, 0, 320, 200, kShowDefaultPosition);
    if (mainWindow_ == nullptr) {
      Exit();
      return false;
    }
  }
  if (mainWindow_->GetMenuBar() == nullptr) {
    CMenuBar* bar = new (std::nothrow) CMenuBar(nullptr, nullptr);
    if (bar == nullptr || !mainWindow_->SetMenuBar(bar)) {
      delete bar;
      Exit();
      return false;
    }
  }
  if (!mainWindow_->CreateWithInstance(instance_)) {
    Exit();
    return false;
  }
  if (exitCode != nullptr) *exitCode = 0;
  return true;
}

int CApplication::Run() {
  if (mainWindow_ == nullptr) return -1;
  mainWindow_->SetVisible(true);
  HANDLE idle = idleEvent_.load();
  if (idle != nullptr) {
    SetEvent(idle);
  } else {
    idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    idleEvent_.store(idle);
  }
  MSG message;
  ZeroMemory(&message, sizeof message);
  if (idle == nullptr) {
    // Without the event the loop runs without idle reporting.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
  }
  bool quit = false;
  while (!quit && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Busy until the queue runs dry.
    ResetEvent(idle);
    for (;;) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) break;
      if (message.message == WM_QUIT) {
        quit = true;
        break;
      }
      messageCounter_.fetch_add(1);
    }
    SetEvent(idle);
  }
  CloseIdleEvent(false);
  return static_cast<int>(message.wParam);
}

HANDLE CApplication::AcquireIdleEvent() {
  idleWaiters_.fetch_add(1);
  HANDLE idle = idleEvent_.load();
  if (idle == nullptr) idleWaiters_.fetch_sub(1);
  return idle;
}

void CApplication::ReleaseIdleEvent() { idleWaiters_.fetch_sub(1); }

void CApplication::CloseIdleEvent(bool signal) {
  HANDLE idle = idleEvent_.exchange(nullptr);
  if (idle == nullptr) return;
  if (signal) SetEvent(idle);
  // A waiter that took the handle before it was cleared finishes its
  // 1 ms wait first.
  while (idleWaiters_.load() != 0) Sleep(0);
  CloseHandle(idle);
}

void CApplication::Exit() {
  CloseIdleEvent(true);
  delete mainWindow_;
  mainWindow_ = nullptr;
}

void CApplication::DestroyMainWindow() {
  if (mainWindow_ != nullptr && mainWindow_->GetHandle() != nullptr) {
    DestroyWindow(mainWindow_->GetHandle());
  }
}

CFrameWindowBase* CApplication::GetMainWindow() { return mainWindow_; }

bool CApplication::WaitUntilIdle(int polls) {
  if (polls == 0) return true;
  // One poll: give up the time slice, then wait up to 1 ms for the event.
  auto poll = [this](bool clearCounter, DWORD& result) {
    HANDLE idle = AcquireIdleEvent();
    if (idle == nullptr) return false;
    if (clearCounter) messageCounter_.store(0);
    Sleep(0);
    result = WaitForSingleObject(idle, 1);
    ReleaseIdleEvent();
    return true;
  };
  auto limitReached = [&polls] {
    if (polls == -1) return false;
    return --polls <= 0;
  };
  int missing = 0;
  for (;;) {
    DWORD result = 0;
    if (!poll(false, result)) {
      // No loop yet (or no more); a loop that starts meanwhile is waited
      // for in the second stage.
      if (++missing >= 4) break;
      continue;
    }
    if (result != WAIT_TIMEOUT) return true;
    if (limitReached()) return false;
  }
  for (;;) {
    DWORD result = 0;
    if (!poll(true, result)) return true;
    if (result != WAIT_TIMEOUT) return true;
    // A time-out in which the loop took no message: it is not busy.
    if (messageCounter_.load() == 0) return true;
    if (limitReached()) return false;
  }
}

}  // namespace Windows
}  // namespace gui
