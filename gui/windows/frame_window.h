#pragma once
// The top-level Win32 window of an application: its own window class, an
// overlapped window with caption, menu bar and title placed by a start-up
// show state, the frame's software timers driven by one native 1 ms timer,
// the frame-level messages (activation, background, keyboard menu, menu
// commands), system colours and the module instance for the elements inside
// it, and the switch to a borderless full-screen window. The first frame
// window measures the screen resolution for the whole toolkit. GUI thread
// only.
#include <windows.h>

#include <cstdint>

#include "common/string.h"
#include "gui/window.h"
#include "gui/windows/native_window.h"

namespace gui {
namespace Windows {

// Start-up show states.
constexpr int kShowDefaultPosition = 0;  // Windows chooses the position
constexpr int kShowAsStored = 1;
constexpr int kShowCentred = 2;
constexpr int kShowCentredMaximised = 3;
constexpr int kShowCentredMinimised = 4;

// The GUI resolution for a device resolution: scaled up by 1.43 up to 110
// dpi, by 1.15 up to 135 dpi and by 1.0381 above, to the nearest integer.
// A device value of 0 or less counts as 96 (vertically: as the horizontal).
void ComputeGuiResolution(int deviceX, int deviceY, int& screenX, int& screenY, int& guiX,
                          int& guiY);

class CNativeFrameWindow : public CFrameWindowImpl, public CNativeTitledWindow {
 public:
  CNativeFrameWindow(int x, int y, int width, int height, int showState);
  // Stops the native timer; the window itself is not destroyed.
  ~CNativeFrameWindow() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // After WM_ACTIVATE; nothing here.
  virtual void OnActivate(bool active);
  HINSTANCE GetInstanceHandle() override { return instance_; }
  Colour GetSystemColour(int role) override;
  // on: borderless over the whole monitor, topmost; off: the windowed state
  // as it was. noChange answers true and changes nothing.
  virtual bool ToggleFullScreen(bool on, bool noChange);

  bool Create() override;
  // Stops the timer, destroys the children and the window and ends the
  // message loop.
  void Destroy() override;
  void SetVisible(bool visible) override;
  CFrameWindowBase* GetFrameWindow() override { return CFrameWindowImpl::GetFrameWindow(); }
  bool OnCreate() override { return true; }
  bool StartNativeTimer(bool resync) override;

  // Creates the window for a module instance; a window that exists already
  // answers whether it was made with the same one.
  bool CreateWithInstance(HINSTANCE instance);
  bool IsFullScreen() const { return fullScreen_; }
  // The icon of the window class (a resource id; 0: none); used by Create.
  void SetIconId(uint16_t id) { iconId_ = id; }
  const common::CWideString& GetWindowClassName() const { return className_; }

  static VOID CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

 private:
  bool RegisterWindowClass();
  void PlaceForCreation(int& x, int& y, int& width, int& height, DWORD& style);
  void StopNativeTimer();

  HINSTANCE instance_ = nullptr;
  uint16_t iconId_ = 0;
  common::CWideString className_;
  bool fullScreen_ = false;
  LONG savedStyle_ = 0;
  Bounds savedBounds_;
  WINDOWPLACEMENT savedPlacement_;
  HMENU savedMenu_ = nullptr;
  UINT_PTR timerId_ = 0;
  bool createPending_ = true;
};

}  // namespace Windows
}  // namespace gui
