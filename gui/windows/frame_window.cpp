/*
 * Implements the top-level window: its creation, first placement, showing, native timer,
 * full-screen mode and message handling. CreateWithInstance has to supply the instance, since
 * Create refuses to work without one; Create then runs OnCreate, registers a window class, places
 * and makes the window and starts the timer. The show state links placement to the first
 * SetVisible, which uses up a pending maximise or minimise. ToggleFullScreen saves what it needs
 * to go back, and WindowProc reads the same full-screen flag to keep the window topmost only while
 * it is active. Destroy posts the quit message that ends the thread's message loop.
 */
#include "gui/windows/frame_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/path.h"
#include "common/sysutil.h"
#include "gui/menu.h"
#include "gui/windows/menu_backend.h"
#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

// The native timer's identifier; KillTimer needs the one SetTimer was given.
constexpr UINT_PTR kNativeTimerId = 1;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value) {
  return static_cast<int>(value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

// One of the two numbers of a class name: a value of rand scaled to 32 bits.
int32_t ClassNameNumber() {
  // The cast goes through 64 bits because a double beyond the range of int32_t must not be
  // converted to it directly. The top value 4294967295 wraps to -1, so names can contain minus
  // signs.
  const double scaled = static_cast<double>(rand()) / 32767.0 * 4294967295.0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(scaled)));
}

}  // namespace

// Derives the resolution the GUI is laid out with from the device's. A missing horizontal value
// counts as 96, a missing vertical one as the horizontal. Examples: 96 gives 137 (96 x 1.43 =
// 137.28), 120 gives 138 (x 1.15) and 144 gives 149 (x 1.0381 = 149.49).
void ComputeGuiResolution(int deviceX, int deviceY, int& screenX, int& screenY, int& guiX,
                          int& guiY) {
  if (deviceX <= 0) deviceX = 96;
  if (deviceY <= 0) deviceY = deviceX;
  screenX = deviceX;
  screenY = deviceY;
  double factor = 1.43;
  // The larger axis picks the factor, and both axes use the same one, which keeps their ratio
  // apart from rounding.
  if (deviceX > 135 || deviceY > 135) {
    factor = 1.0381;
  } else if (deviceX > 110 || deviceY > 110) {
    factor = 1.15;
  }
  guiX = RoundHalfAway(deviceX * factor);
  guiY = RoundHalfAway(deviceY * factor);
}

CNativeFrameWindow::CNativeFrameWindow(int x, int y, int width, int height, int showState)
    : CFrameWindowImpl(x, y, width, height, showState) {
  std::memset(&savedPlacement_, 0, sizeof savedPlacement_);
  savedPlacement_.length = sizeof savedPlacement_;
  // The resolutions are globals: the first frame window measures them and later ones reuse them.
  // If no screen DC can be had, the zeros turn into 96.
  if (!g_guiDpiValid) {
    int deviceX = 0, deviceY = 0;
    if (HDC screen = GetDC(nullptr)) {
      deviceX = GetDeviceCaps(screen, LOGPIXELSX);
      deviceY = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
    ComputeGuiResolution(deviceX, deviceY, g_screenDpiX, g_screenDpiY, g_guiDpiX, g_guiDpiY);
    g_screenDpiValid = true;
    g_guiDpiValid = true;
  }
  StoreInitialBounds(x, y, width, height, Unit::Pixels);
}

CNativeFrameWindow::~CNativeFrameWindow() {
  SuppressEvents();
  StopNativeTimer();
}

void CNativeFrameWindow::StopNativeTimer() {
  // KillTimer needs the window's handle, so this has to run before the window is let go of. The id
  // is cleared in either case, which lets StartNativeTimer set a new timer later.
  if (timerId_ != 0 && GetHandle() != nullptr) KillTimer(GetHandle(), kNativeTimerId);
  timerId_ = 0;
}

bool CNativeFrameWindow::CreateWithInstance(HINSTANCE instance) {
  // A window that exists is never made again; the answer only tells whether it belongs to the same
  // instance.
  if (GetHandle() != nullptr) return instance == instance_;
  instance_ = instance;
  return Create();
}

bool CNativeFrameWindow::RegisterWindowClass() {
  WNDCLASSEXW windowClass;
  std::memset(&windowClass, 0, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &CNativeWindow::StaticWindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = iconId_ != 0 ? LoadIconW(instance_, MAKEINTRESOURCEW(iconId_)) : nullptr;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The system expects a colour index plus one here, so that index 0 differs from a null brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  common::InitProgramFolders();
  const common::CPath base = common::GetProgramName();
  srand(static_cast<unsigned>(time(nullptr)));
  // Registering fails when the name is taken, so up to 100 names are tried, of the form
  // "Name_7_5". A failed name is cleared, because Create takes a non-empty name to mean that the
  // class is registered.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int32_t first = ClassNameNumber();
    const int32_t second = ClassNameNumber();
    className_.AssignWideString(base);
    className_.AppendFormat("_%d_%d", static_cast<int>(second), static_cast<int>(first));
    windowClass.lpszClassName = WideText(className_);
    if (RegisterClassExW(&windowClass) != 0) return true;
    className_.Clear();
  }
  return false;
}

void CNativeFrameWindow::PlaceForCreation(int& x, int& y, int& width, int& height, DWORD& style) {
  GetBounds(x, y, width, height);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The difference is positive when a maximised window is smaller than the screen, as beside a
  // taskbar. Example: with a screen height of 1080 and a maximised height of 1056, dy is 24, the
  // usable height 1080 - 72 = 1008 and the margin 36.
  const int dx = screenWidth - GetSystemMetrics(SM_CXMAXIMIZED);
  const int dy = screenHeight - GetSystemMetrics(SM_CYMAXIMIZED);
  int marginX = 0, marginY = 0;
  if (dx > 0) {
    screenWidth -= 3 * dx;
    marginX = dx + dx / 2;
  }
  if (dy > 0) {
    screenHeight -= 3 * dy;
    marginY = dy + dy / 2;
  }
  if (width > screenWidth || height > screenHeight) {
    SetSize(std::min(width, screenWidth), std::min(height, screenHeight));
    // Read back, so that the centring below uses the size that SetSize really stored.
    GetBounds(x, y, width, height);
  }
  // Continuing the example, a window 600 high gets y = 504 - 300 = 204; one cut to 1008 would get
  // 0 and is moved down to the margin, 36.
  const int centredX = std::max(screenWidth / 2 - width / 2, marginX);
  const int centredY = std::max(screenHeight / 2 - height / 2, marginY);
  style = WS_OVERLAPPEDWINDOW;
  switch (GetShowState()) {
    case kShowDefaultPosition:
      SetShowState(kShowAsStored);
      // The system chooses the position. Returning here keeps the final GetBounds from overwriting
      // CW_USEDEFAULT; Create reads the real place back afterwards.
      x = y = static_cast<int>(CW_USEDEFAULT);
      return;
    case kShowCentred:
      SetPosition(centredX, centredY);
      SetShowState(kShowAsStored);
      break;
    // Unlike plain centring, this leaves the show state alone, since SetVisible still needs it to
    // show the window maximised. The minimised case does the same.
    case kShowCentredMaximised:
      SetPosition(centredX, centredY);
      style |= WS_MAXIMIZE;
      break;
    case kShowCentredMinimised:
      SetPosition(centredX, centredY);
      style |= WS_MINIMIZE;
      break;
    default:
      break;
  }
  GetBounds(x, y, width, height);
}

bool CNativeFrameWindow::Create() {
  if (IsCreated()) return true;
  if (instance_ == nullptr) return false;
  if (createPending_) {
    // Before the window exists: the place for bounds, limits, menus and
    // children.
    createPending_ = false;
    if (!OnCreate()) return false;
  }
  // The name is kept in the object, so a window made again reuses its registered class.
  if (className_.IsEmpty() && !RegisterWindowClass()) return false;
  int x = 0, y = 0, width = 0, height = 0;
  DWORD style = 0;
  PlaceForCreation(x, y, width, height, style);
  HMENU menu = nullptr;
  if (CMenuBar* bar = GetMenuBar()) {
    menu = static_cast<HMENU>(bar->GetNativeMenu() != nullptr ? bar->GetNativeMenu()
                                                                : bar->GetHandle());
  }
  HWND window = CreateWindowExW(0, WideText(className_), WideText(GetTitle()), style, x, y, width,
                                height, nullptr, menu, instance_, nullptr);
  SetHandle(window);
  // The system may have chosen another place or size than asked for, above all with CW_USEDEFAULT.
  SyncFromNative(true, true, true);
  if (!CNativeTitledWindow::Create()) return false;
  return StartNativeTimer(true);
}

void CNativeFrameWindow::Destroy() {
  fullScreen_ = false;
  // Must come before the base's Destroy, while the handle that KillTimer needs is still there.
  StopNativeTimer();
  CNativeContainer::Destroy();
  PostQuitMessage(0);
}

void CNativeFrameWindow::SetVisible(bool visible) {
  if (IsVisible(false) == visible) return;
  // Stored even when there is no window yet; only the native part below needs one.
  CWidgetImpl::SetVisible(visible);
  HWND window = GetHandle();
  if (!IsCreated() || window == nullptr) return;
  if (!visible) {
    ShowWindow(window, SW_HIDE);
    return;
  }
  switch (GetShowState()) {
    case kShowCentredMaximised:
      ShowWindow(window, SW_SHOWMAXIMIZED);
      // The maximised or minimised start is used once. Later hiding and showing goes through
      // SW_SHOW, which keeps the state the window has by then.
      SetShowState(kShowAsStored);
      break;
    case kShowCentredMinimised:
      ShowWindow(window, SW_SHOWMINIMIZED);
      SetShowState(kShowAsStored);
      break;
    case kShowDefaultPosition:
    case kShowAsStored:
    case kShowCentred:
      ShowWindow(window, SW_SHOW);
      break;
    default:
      break;
  }
  // Paints at once instead of waiting until the message queue is empty.
  UpdateWindow(window);
}

void CNativeFrameWindow::OnActivate(bool) {}

Colour CNativeFrameWindow::GetSystemColour(int role) {
  Colour colour;
  colour.useDefault = false;
  colour.argb = 0xFF000000u;
  // -1 marks an unknown role, which stays opaque black; 0 would not do, being a valid system
  // colour index.
  int index = -1;
  switch (role) {
    case 0: index = COLOR_BTNTEXT; break;
    case 1: index = COLOR_GRAYTEXT; break;
    case 2: index = COLOR_BTNHIGHLIGHT; break;
    case 3: index = COLOR_BTNSHADOW; break;
    default: break;
  }
  if (index >= 0) colour.argb = FromColorRef(GetSysColor(index));
  return colour;
}

bool CNativeFrameWindow::StartNativeTimer(bool resync) {
  // Having no timers counts as success, so Create does not fail for lack of them.
  if (!Timers().HasTimers()) return true;
  if (resync) Timers().SyncClock();
  if (timerId_ != 0) return true;
  if (GetHandle() == nullptr) return false;
  // One native timer serves all the toolkit's timers. It asks for 1 ms, which the system raises to
  // its own minimum.
  timerId_ = SetTimer(GetHandle(), kNativeTimerId, 1, &CNativeFrameWindow::TimerProc);
  return timerId_ != 0;
}

VOID CALLBACK CNativeFrameWindow::TimerProc(HWND window, UINT, UINT_PTR, DWORD) {
  GuardedVoid([window] {
    // The system passes no user pointer to a timer procedure, so the frame is looked up by its
    // window; the cast turns down a window of another kind.
    if (window == nullptr) return;
    CNativeFrameWindow* frame = dynamic_cast<CNativeFrameWindow*>(CNativeWindow::FromHandle(window));
    // A timer callback that runs a message loop of its own reaches this
    // again; the dispatch then returns at once instead of waiting for itself.
    if (frame != nullptr) frame->DispatchTimers();
  });
}

bool CNativeFrameWindow::ToggleFullScreen(bool on, bool noChange) {
  HWND window = GetHandle();
  if (window == nullptr) {
    fullScreen_ = false;
    return false;
  }
  // With noChange the call only reports whether there is a window to switch.
  if (noChange || on == fullScreen_) return true;
  if (on) {
    MONITORINFO monitor;
    std::memset(&monitor, 0, sizeof monitor);
    monitor.cbSize = sizeof monitor;
    // Both queries that can fail come before the first change, so a failure leaves the window as
    // it was.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return false;
    }
    WINDOWPLACEMENT placement;
    std::memset(&placement, 0, sizeof placement);
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return false;
    savedPlacement_ = placement;
    {
      CFlagScope own(OwnMoveFlag());
      GetBounds(savedBounds_.x, savedBounds_.y, savedBounds_.width, savedBounds_.height);
      // SetMenu with null only detaches the menu without destroying it, so the saved handle stays
      // usable for the way back.
      savedMenu_ = GetMenu(window);
      SetMenu(window, nullptr);
      savedStyle_ = GetWindowLongW(window, GWL_STYLE);
      // A style of WS_VISIBLE alone drops the caption and the borders. SWP_FRAMECHANGED in the
      // next call makes the system work out the frame again; without it the old frame would
      // linger.
      SetWindowLongW(window, GWL_STYLE, WS_VISIBLE);
      const RECT& area = monitor.rcMonitor;
      // The width is one pixel more than the monitor's: 1921 x 1080 on a 1920 x 1080 screen.
      SetWindowPos(window, HWND_TOPMOST, area.left, area.top, area.right - area.left + 1,
                   area.bottom - area.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    }
    SyncFromNative(true, true, false);
    OnMoved();
    OnResized();
    // Set only after the notifications, so OnMoved and OnResized still see the old mode; leaving
    // full screen keeps the same order.
    fullScreen_ = true;
    return true;
  }
  {
    CFlagScope own(OwnMoveFlag());
    SetMenu(window, savedMenu_);
    SetWindowLongW(window, GWL_STYLE, savedStyle_);
    SetWindowPos(window, HWND_NOTOPMOST, savedBounds_.x, savedBounds_.y, savedBounds_.width,
                 savedBounds_.height, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // Comes last, since it also brings back a maximised state and the normal rectangle, which the
    // plain bounds do not hold.
    SetWindowPlacement(window, &savedPlacement_);
  }
  SyncFromNative(true, true, false);
  OnMoved();
  OnResized();
  fullScreen_ = false;
  return true;
}

LRESULT CNativeFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetHandle();
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (fullScreen_) {
          SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        }
        OnActivate(true);
      } else {
        // Another window gets the mouse: its cursor must be visible.
        const int count = ShowCursor(TRUE);
        // ShowCursor returns the new counter, and the cursor shows from 0 up. Above 0 it was
        // visible already, so the extra step is undone; from -3 the loop counts up to 0, and at
        // exactly 0 nothing more is needed.
        if (count > 0) {
          ShowCursor(FALSE);
        } else {
          for (int now = count; now < 0;) now = ShowCursor(TRUE);
        }
        if (fullScreen_) {
          SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        }
        OnActivate(false);
      }
      break;
    case WM_ERASEBKGND:
      // A non-zero answer tells the system that the background is dealt with, so it does not fill
      // it with the class brush.
      if (!GetEraseBackground()) return -1;
      break;
    case WM_SYSCOMMAND:
      // Alt and F10 never open the menu bar from the keyboard.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_MENUCOMMAND: {
      // The menu carries its object; the command names the entry's position
      // (in the high word on the older Windows family).
      if (CMenu* menu = MenuOfHandle(reinterpret_cast<NativeMenu>(lParam))) {
        const int position =
            common::GetPlatformId() == 1 ? HIWORD(wParam) : static_cast<int>(wParam);
        menu->Execute(position);
      }
      break;
    }
    default:
      break;
  }
  return CNativeTitledWindow::WindowProc(message, wParam, lParam);
}

}  // namespace Windows
}  // namespace gui
