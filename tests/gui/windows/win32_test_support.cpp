#include "win32_test_support.h"

namespace wintest {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

TestFrame::TestFrame(int showState, int x, int y, int width, int height)
    : CNativeFrameWindow(x, y, width, height, showState) {}

TestFrame::~TestFrame() {
  SuppressEvents();
  if (GetHandle() != nullptr) Destroy();
  PumpMessages();
}

bool TestFrame::CreateHere() {
  const bool created = CreateWithInstance(Instance());
  PumpMessages();
  return created;
}

TestControl::TestControl(int x, int y, int width, int height, int layoutMode,
                         const wchar_t* windowClass, DWORD style)
    : CNativeControl(x, y, width, height, layoutMode, true),
      windowClass_(windowClass),
      style_(style) {}

TestControl::~TestControl() { SuppressEvents(); }

bool TestControl::Create() {
  if (IsCreated()) return true;
  HWND parent = GetParentHandle();
  if (parent != nullptr && GetHandle() == nullptr) {
    int x = 0, y = 0, width = 0, height = 0;
    GetBounds(x, y, width, height);
    SetHandle(CreateWindowExW(0, windowClass_, L"", WS_CHILD | style_, x, y, width, height,
                              parent, nullptr, Instance(), nullptr));
  }
  return CNativeControl::Create();
}

TestSwatch::TestSwatch(int x, int y, int width, int height, uint32_t colour, int layoutMode)
    : CNativeControl(x, y, width, height, layoutMode, true), argb(colour) {
  SetWindowless(true);
}

TestSwatch::~TestSwatch() { SuppressEvents(); }

bool TestSwatch::Paint(gui::CPainter* painter, const gui::Rect* element, const gui::Rect*,
                       gui::Rect* measure) {
  if (measure != nullptr) return false;
  ++paints;
  gui::Colour colour;
  colour.useDefault = false;
  colour.argb = argb;
  painter->GetBrush()->SetSolidColour(colour);
  return painter->FillRect(element->left, element->top, element->right, element->bottom);
}

TestPanel::TestPanel(int x, int y, int width, int height, int layoutMode)
    : CNativeControlContainer(x, y, width, height, layoutMode, true) {}

TestPanel::~TestPanel() { SuppressEvents(); }

bool TestPanel::Create() {
  if (IsCreated()) return true;
  HWND parent = GetParentHandle();
  if (parent != nullptr && GetHandle() == nullptr) {
    int x = 0, y = 0, width = 0, height = 0;
    GetBounds(x, y, width, height);
    SetHandle(CreateWindowExW(0, L"STATIC", L"", WS_CHILD, x, y, width, height, parent, nullptr,
                              Instance(), nullptr));
  }
  return CNativeControlContainer::Create();
}

uint32_t ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

}  // namespace wintest
