#pragma once
// Helpers of the Win32 toolkit tests: the module instance, message pumps
// that wait on conditions with a time-out, and the elements the tests build.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/windows/frame_window.h"
#include "gui/windows/native_control.h"

namespace wintest {

HINSTANCE Instance();

// Handles every message that is waiting (a WM_QUIT, which a destroyed frame
// posts, is taken too).
void PumpMessages();
// Handles messages until the condition holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
// Puts the mouse on a point of the screen and waits until it is there.
bool MoveCursorTo(POINT screen);
// A child window of a system class for a control, at the control's bounds
// inside its parent's window; null while the parent has no window.
HWND MakeChildWindow(gui::Windows::CNativeControl& control, const wchar_t* windowClass,
                     DWORD style);

// A frame window that records what reaches its element.
class TestFrame : public gui::Windows::CNativeFrameWindow {
 public:
  explicit TestFrame(int showState = gui::Windows::kShowAsStored, int x = 40, int y = 40,
                     int width = 320, int height = 240);
  ~TestFrame() override;

  bool OnCreate() override {
    ++onCreateCalls;
    return onCreateResult;
  }
  bool Redraw(int x, int y, int width, int height, gui::Rect* dirty) override {
    ++redraws;
    return gui::Windows::CNativeFrameWindow::Redraw(x, y, width, height, dirty);
  }
  // Creates the window for the test module and handles what it sent.
  bool CreateHere();
  // Creates and shows it.
  bool ShowHere();

  int onCreateCalls = 0;
  bool onCreateResult = true;
  int redraws = 0;
};

// A control with a child window of a system class ("STATIC" unless given).
class TestControl : public gui::Windows::CNativeControl {
 public:
  TestControl(int x, int y, int width, int height, int layoutMode = gui::NoLayout,
              const wchar_t* windowClass = L"STATIC", DWORD style = 0);
  ~TestControl() override;

  bool Create() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return gui::Windows::CNativeControl::WindowProc(message, wParam, lParam);
  }

  bool OnNotify(NMHDR*, LRESULT* result) override {
    ++notifications;
    *result = 42;
    return true;
  }

  std::vector<UINT> messages;
  int notifications = 0;

 private:
  const wchar_t* windowClass_;
  DWORD style_;
};

// A windowless control that paints one colour.
class TestSwatch : public gui::Windows::CNativeControl {
 public:
  TestSwatch(int x, int y, int width, int height, uint32_t argb, int layoutMode = gui::NoLayout);
  ~TestSwatch() override;

  bool Paint(gui::CPainter* painter, const gui::Rect* element, const gui::Rect* area,
             gui::Rect* measure) override;

  uint32_t argb;
  int paints = 0;
};

// A panel: a control container with a child window of its own.
class TestPanel : public gui::Windows::CNativeControlContainer {
 public:
  TestPanel(int x, int y, int width, int height, int layoutMode = gui::NoLayout);
  ~TestPanel() override;
  bool Create() override;
};

// The colour of a pixel of a window's client area as 0xRRGGBB.
uint32_t ClientPixel(HWND window, int x, int y);

}  // namespace wintest
