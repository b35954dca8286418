/*
 * Gives the window tests real Win32 windows and the means to drive them from a single thread. The
 * child controls make their window under the parent's, store it with SetHandle and only then call
 * the base Create, so the parent must have its window first. Posted messages are handled only
 * while something pumps, which is why the frame pumps after creating, showing and destroying its
 * window. The swatch has no window and paints through the painter it is given.
 */
#include "win32_test_support.h"

namespace wintest {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT left in the queue must not end the pumping, so it is dropped and the rest is still
    // delivered.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The condition is checked after pumping and before the deadline, so even a timeout of 0 pumps and
// checks once.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    // Wakes on new input or after 5 ms, so the loop does not spin and still notices a condition
    // that changes without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

bool MoveCursorTo(POINT screen) {
  if (!SetCursorPos(screen.x, screen.y)) return false;
  return PumpUntil([&] {
    POINT now;
    return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
  });
}

// Returns null when the parent has no window yet. Position and size come from the control's
// current bounds.
HWND MakeChildWindow(gui::Windows::CNativeControl& control, const wchar_t* windowClass,
                     DWORD style) {
  HWND parent = control.GetParentHandle();
  if (parent == nullptr) return nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  control.GetBounds(x, y, width, height);
  return CreateWindowExW(0, windowClass, L"", WS_CHILD | style, x, y, width, height, parent,
                         nullptr, Instance(), nullptr);
}

TestFrame::TestFrame(int showState, int x, int y, int width, int height)
    : CNativeFrameWindow(x, y, width, height, showState) {}

// Draining the queue after the window is gone keeps leftover messages from being pumped by the
// next test.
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

bool TestFrame::ShowHere() {
  if (!CreateHere()) return false;
  SetVisible(true);
  PumpMessages();
  return IsWindowVisible(GetHandle()) != FALSE;
}

TestControl::TestControl(int x, int y, int width, int height, int layoutMode,
                         const wchar_t* windowClass, DWORD style)
    : CNativeControl(x, y, width, height, layoutMode, true),
      windowClass_(windowClass),
      style_(style) {}

TestControl::~TestControl() { SuppressEvents(); }

// Can be called again without harm: a created control returns at once, and a handle that is
// already set is kept instead of making a second window.
bool TestControl::Create() {
  if (IsCreated()) return true;
  if (GetHandle() == nullptr) SetHandle(MakeChildWindow(*this, windowClass_, style_));
  return CNativeControl::Create();
}

TestSwatch::TestSwatch(int x, int y, int width, int height, uint32_t colour, int layoutMode)
    : CNativeControl(x, y, width, height, layoutMode, true), argb(colour) {
  SetWindowless(true);
}

TestSwatch::~TestSwatch() { SuppressEvents(); }

bool TestSwatch::Paint(gui::CPainter* painter, const gui::Rect* element, const gui::Rect*,
                       gui::Rect* measure) {
  // A request to measure is turned down before the counter, so paints counts only real drawing.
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
  if (GetHandle() == nullptr) SetHandle(MakeChildWindow(*this, L"STATIC", 0));
  return CNativeControlContainer::Create();
}

uint32_t ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  // A COLORREF keeps red in its lowest byte, so the bytes are swapped round: 0x302010 becomes
  // 0x102030, the order the tests write colours in.
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

}  // namespace wintest
