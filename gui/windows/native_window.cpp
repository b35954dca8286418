/*
 * Ties toolkit elements to Win32 windows and turns window messages into element events. Create
 * stores the element in the window's user data and puts StaticWindowProc in place; from then on
 * each message is looked up through FromHandle, handled by WindowProc and, where not consumed,
 * passed to the window's earlier procedure. Stored bounds and the real window are kept equal in
 * both directions by SetBounds and SyncFromNative. Containers add child creation, layout, and
 * mouse and cursor handling for children without a window. Teardown usually runs through
 * WM_DESTROY, which re-enters Destroy to detach the element. The set of attached elements has no
 * lock, so all of this belongs on one thread.
 */
#include "gui/windows/native_window.h"

#include <algorithm>
#include <unordered_set>

#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

// The elements attached to a window. A window's user data is only taken for
// an element once the element is known to be alive: a foreign window's user
// data (or a stale one) is never followed.
std::unordered_set<const CNativeWindow*>& LiveElements() {
  // Never destroyed: an element that outlives the others at exit still
  // takes itself out of it.
  static auto* elements = new std::unordered_set<const CNativeWindow*>();
  return *elements;
}

// Puts the callbacks back however the generic call ends. The handlers are
// reached without virtual calls: SetBounds also runs while an element is
// being constructed.
struct CallbackRestore {
  CWidgetImpl& element;
  // Copies of the callbacks, taken when the struct is built and thus before the caller clears the
  // originals.
  MoveCallback move;
  ResizeCallback resize;
  ~CallbackRestore() {
    element.CWidgetImpl::MoveHandler() = move;
    element.CWidgetImpl::ResizeHandler() = resize;
  }
};

// The key codes of the two sides of a modifier key.
struct ModifierSides {
  int left;
  int right;
};

// On false, sides is left unset and must not be read.
bool ModifierKey(int virtualKey, ModifierSides& sides) {
  switch (virtualKey) {
    case VK_SHIFT: sides = {VK_LSHIFT, VK_RSHIFT}; return true;
    case VK_CONTROL: sides = {VK_LCONTROL, VK_RCONTROL}; return true;
    case VK_MENU: sides = {VK_LMENU, VK_RMENU}; return true;
    default: return false;
  }
}

// The class cursor of a window: a real cursor or none.
HCURSOR ClassCursor(HWND window) {
  return reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
}

void CursorCallback(void* userData, CCursor* cursor, int phase) {
  // The void pointer must have been made from a CNativeWindow pointer, as EnsureCursor does; a
  // pointer to another base or derived class may have a different address.
  CNativeWindow::ApplyCursor(static_cast<CNativeWindow*>(userData), cursor, phase);
}

}  // namespace

// ---- Native window ----------------------------------------------------------

CNativeWindow::~CNativeWindow() {
  SuppressEvents();
  // The window is not destroyed here, only given back its own procedure. The cursor goes last,
  // when handle_ is already null, so a cursor callback at that point finds no window and returns.
  Detach();
  LiveElements().erase(this);
  delete cursor_;
}

CNativeWindow* CNativeWindow::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  const auto* element = reinterpret_cast<const CNativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Looks up the bare address without following it. Only an element found in the set is read
  // below.
  if (element == nullptr || LiveElements().count(element) == 0) return nullptr;
  // User data can name a live element that is now attached to another window; such a match does
  // not count.
  if (element->handle_ != window) return nullptr;
  return const_cast<CNativeWindow*>(element);
}

LRESULT CALLBACK CNativeWindow::StaticWindowProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  try {
    if (CNativeWindow* element = FromHandle(window)) {
      return element->WindowProc(message, wParam, lParam);
    }
    // Windows of this procedure's own class come here too before Create has run and after Detach,
    // when no element answers for them.
    return CallWindowProcW(DefWindowProcW, window, message, wParam, lParam);
  } catch (...) {
    // Nothing unwinds through the system's frames. A paint that failed
    // still counts as done, or Windows would ask again at once.
    if (message == WM_PAINT) ValidateRect(window, nullptr);
    return 0;
  }
}

// Hands a message to the procedure that was there before. A handler may have detached the element
// in the meantime; then there is nobody to pass to and the answer is 0.
LRESULT CNativeWindow::PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
  if (previousProc_ == nullptr || handle_ == nullptr) return 0;
  return CallWindowProcW(previousProc_, handle_, message, wParam, lParam);
}

bool CNativeWindow::Create() {
  if (IsCreated()) return true;
  if (handle_ == nullptr) {
    Destroy();
    return false;
  }
  // Entered before the user data is set, so that a message arriving in between never finds an
  // address the set does not know.
  LiveElements().insert(this);
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Reading back is the plain test: SetWindowLongPtrW returns the previous value, and 0 may mean
  // either a failure or that nothing was stored before.
  if (GetWindowLongPtrW(handle_, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(this)) {
    LiveElements().erase(this);
    Destroy();
    return false;
  }
  if (previousProc_ == nullptr) {
    const auto own = reinterpret_cast<LONG_PTR>(&CNativeWindow::StaticWindowProc);
    // A window whose class already uses StaticWindowProc is not subclassed. Taking that procedure
    // as the previous one would make PassOn call itself without end.
    if (GetWindowLongPtrW(handle_, GWLP_WNDPROC) == own) {
      previousProc_ = DefWindowProcW;
      subclassed_ = false;
    } else {
      previousProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(handle_, GWLP_WNDPROC, own));
      subclassed_ = previousProc_ != nullptr;
      if (!subclassed_) {
        // The window keeps its own procedure: no message would reach us.
        Destroy();
        return false;
      }
    }
  }
  return CWidgetImpl::Create();
}

// Undoes what Create did to the window, and only where it is still in place. User data or a
// procedure that someone else has set since is left alone. Calling it again does nothing more.
void CNativeWindow::Detach() {
  if (handle_ != nullptr) {
    if (IsWindow(handle_)) {
      if (GetWindowLongPtrW(handle_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      }
      const auto own = reinterpret_cast<LONG_PTR>(&CNativeWindow::StaticWindowProc);
      if (subclassed_ && GetWindowLongPtrW(handle_, GWLP_WNDPROC) == own) {
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
      }
    }
    handle_ = nullptr;
  }
  previousProc_ = nullptr;
  subclassed_ = false;
  paintDeferred_ = false;
}

// Runs in two passes. The first only asks Windows to destroy the window; WM_DESTROY then sets
// destroyedBySystem_ and calls Destroy again, and that inner pass does the clean-up. When
// DestroyWindow returns, handle_ is normally null already and nothing is left to do.
void CNativeWindow::Destroy() {
  if (handle_ != nullptr && !destroyedBySystem_) {
    // A copy, because handle_ is cleared during DestroyWindow and is compared afterwards.
    HWND window = handle_;
    // WM_DESTROY comes back here and detaches the element.
    DestroyWindow(window);
    if (handle_ == window) {
      // The window did not report its end (it belongs to another thread or
      // is gone already): let go of it all the same.
      destroyedBySystem_ = true;
      Destroy();
    }
    return;
  }
  Detach();
  LiveElements().erase(this);
  delete cursor_;
  cursor_ = nullptr;
  // Reset so that the element can be given a new window later and be destroyed in the normal way
  // again.
  destroyedBySystem_ = false;
  CWidgetImpl::Destroy();
}

// Sends the request and waits for it to be handled. True means the window was asked, not that it
// is gone: a handler may refuse to close.
bool CNativeWindow::Close() {
  if (handle_ == nullptr) return false;
  SendMessageW(handle_, WM_CLOSE, 0, 0);
  return true;
}

void CNativeWindow::Invalidate(int, int, int, int) {
  if (handle_ != nullptr) {
    // The rectangle is ignored and the whole window with its children is marked. RDW_UPDATENOW
    // paints before the call returns, so this can re-enter WM_PAINT.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void CNativeWindow::LockUpdates(bool lock) {
  CWidgetImpl::LockUpdates(lock);
  // While another lock still holds, paintDeferred_ stays set and the repaint waits for the last
  // unlock. One repaint makes up for any number of paints skipped.
  if (!lock && paintDeferred_ && !IsUpdateLocked(true)) {
    paintDeferred_ = false;
    if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
  }
}

void CNativeWindow::SetVisible(bool visible) {
  if (IsVisible(false) == visible) return;
  CWidgetImpl::SetVisible(visible);
  // Without a window only the stored flag changes.
  if (!IsCreated() || handle_ == nullptr) return;
  if (visible) {
    ShowWindow(handle_, SW_SHOW);
    // Paints at once instead of when the message queue runs empty.
    UpdateWindow(handle_);
  } else {
    ShowWindow(handle_, SW_HIDE);
  }
}

bool CNativeWindow::GetClientArea(int& x, int& y, int& width, int& height) {
  if (handle_ != nullptr) {
    RECT client;
    if (!GetClientRect(handle_, &client)) return false;
    x = client.left;
    y = client.top;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
  }
  if (IsWindowless()) {
    // A windowless element measures in its own coordinates: the size is that of its bounds and the
    // origin is 0.
    GetBounds(x, y, width, height);
    x = y = 0;
    return true;
  }
  return false;
}

// Screen coordinates here. Whoever overrides this must override MoveNativeWindow with the same
// coordinates, since SetBounds compares what one reads with what it gives the other. The outputs
// are written only on success.
bool CNativeWindow::ReadWindowRect(int& x, int& y, int& width, int& height) {
  RECT rect;
  if (handle_ == nullptr || !GetWindowRect(handle_, &rect)) return false;
  x = rect.left;
  y = rect.top;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  return true;
}

void CNativeWindow::MoveNativeWindow(int x, int y, int width, int height) {
  MoveWindow(handle_, x, y, width, height, TRUE);
}

bool CNativeWindow::SyncFromNative(bool position, bool size, bool visibility) {
  if (handle_ == nullptr || !IsWindow(handle_) || (!position && !size && !visibility)) {
    return false;
  }
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  bool visible = IsVisible(false);
  if (visibility) visible = (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
  // Here the window leads and the stored bounds follow. If the rectangle cannot be read, the
  // values from GetBounds remain and are stored unchanged.
  if (position || size) ReadWindowRect(x, y, width, height);
  return StoreBounds(x, y, width, height, visible);
}

// Stores bounds with both callbacks switched off. SetBounds needs this because the window has not
// moved yet; it reports the change itself once the final rectangle is known.
bool CNativeWindow::StoreBoundsQuietly(int x, int y, int width, int height) {
  CallbackRestore restore{*this, CWidgetImpl::MoveHandler(), CWidgetImpl::ResizeHandler()};
  CWidgetImpl::MoveHandler() = nullptr;
  CWidgetImpl::ResizeHandler() = nullptr;
  return CWidgetImpl::SetBounds(x, y, width, height, Unit::Pixels);
}

void CNativeWindow::StoreInitialBounds(int x, int y, int width, int height, Unit unit) {
  ConvertToPixels(x, y, unit);
  ConvertToPixels(width, height, unit);
  // A negative size is stored as 0. No window is moved and neither OnMoved nor OnResized is
  // called, so constructors can use it.
  CWidgetImpl::StoreBounds(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height,
                           CWidgetImpl::IsVisible(false));
}

// Stores the new bounds, moves the window to them, then takes over what the window really became
// and reports the difference from the old bounds. If 50 pixels of width are asked for and Windows
// holds a framed window at 120, then 50 is stored first, 120 is read back, and OnResized runs only
// if the old width was not 120.
bool CNativeWindow::SetBounds(int x, int y, int width, int height, Unit unit) {
  ConvertToPixels(x, y, unit);
  ConvertToPixels(width, height, unit);
  int oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
  GetBounds(oldX, oldY, oldWidth, oldHeight);
  StoreBoundsQuietly(x, y, width, height);
  int newX = 0, newY = 0, newWidth = 0, newHeight = 0;
  GetBounds(newX, newY, newWidth, newHeight);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  // Moves only on a difference. When the call comes from WM_MOVE or WM_SIZE the window is already
  // there, which ends the circle between window and element.
  if (handle_ != nullptr && ReadWindowRect(wx, wy, ww, wh) &&
      (wx != newX || wy != newY || ww != newWidth || wh != newHeight)) {
    {
      // MoveWindow sends WM_MOVE and WM_SIZE before it returns. The flag keeps WindowProc from
      // starting a second SetBounds inside this one.
      CFlagScope own(inOwnMove_);
      MoveNativeWindow(newX, newY, newWidth, newHeight);
    }
    SyncFromNative(true, true, false);
    GetBounds(newX, newY, newWidth, newHeight);
  }
  if (newX != oldX || newY != oldY) OnMoved();
  if (newWidth != oldWidth || newHeight != oldHeight) OnResized();
  return true;
}

gui::CPainter* CNativeWindow::GetPainter(int& dx, int& dy) {
  gui::CPainter* painter = CWidgetImpl::GetPainter(dx, dy);
  // A painter in the middle of drawing keeps its window; switching it now would break off the
  // drawing. An element without a window leaves the painter as it got it.
  if (painter != nullptr && handle_ != nullptr && !painter->IsDrawing()) {
    if (CPainter* gdi = dynamic_cast<CPainter*>(painter)) gdi->SetWindow(handle_);
  }
  return painter;
}

gui::CCursor* CNativeWindow::EnsureCursor() {
  // Made on first use and owned by this element, which deletes it in Destroy or in the destructor.
  if (cursor_ == nullptr) cursor_ = new CCursor(&CursorCallback, this);
  return cursor_;
}

void CNativeWindow::ApplyCursor(CNativeWindow* window, CCursor* cursor, int phase) {
  if (window == nullptr || cursor == nullptr) return;
  HWND handle = window->handle_;
  if (handle == nullptr || IsIconic(handle)) return;
  POINT mouse;
  RECT client;
  if (!GetCursorPos(&mouse) || !ScreenToClient(handle, &mouse) || !GetClientRect(handle, &client)) {
    return;
  }
  // Outside the client area the pointer is not this window's to change. The right and bottom edges
  // are exclusive: a client width of 100 covers 0 to 99.
  if (mouse.x < client.left || mouse.x >= client.right || mouse.y < client.top ||
      mouse.y >= client.bottom) {
    return;
  }
  // Before the old handle goes, and whenever no cursor of its own is left,
  // the window's class cursor shows.
  HCURSOR shown = phase == 0 ? cursor->GetHandle() : nullptr;
  SetCursor(shown != nullptr ? shown : ClassCursor(handle));
}

// Takes a mouse position in client coordinates, turns it into the distance from the window's
// centre and puts the pointer back there. With the window spanning 100 to 500 across on screen and
// its client area starting at 108, the centre is 300, or 192 in client terms; an x of 200 comes
// back as 8.
bool CNativeWindow::CenterCursor(int& x, int& y) {
  RECT rect;
  if (handle_ == nullptr || !GetWindowRect(handle_, &rect)) return false;
  POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  POINT client = centre;
  if (!ScreenToClient(handle_, &client)) return false;
  x -= client.x;
  y -= client.y;
  // Already centred: moving the pointer again could bring another mouse message, and a caller that
  // centres on each one would never come to rest.
  if (x == 0 && y == 0) return true;
  return SetCursorPos(centre.x, centre.y) != FALSE;
}

bool CNativeWindow::OnNotify(NMHDR*, LRESULT*) { return false; }

HINSTANCE CNativeWindow::GetInstanceHandle() { return nullptr; }

Colour CNativeWindow::GetSystemColour(int role) {
  if (CNativeWindow* frame = dynamic_cast<CNativeWindow*>(GetFrameWindow())) {
    // The frame may be this very element; asking it again would recurse without end. With no other
    // frame to ask, the answer is opaque black.
    if (frame != this) return frame->GetSystemColour(role);
  }
  Colour black;
  black.useDefault = false;
  black.argb = 0xFF000000u;
  return black;
}

bool CNativeWindow::HandleKey(WPARAM wParam, LPARAM lParam, bool pressed) {
  const int virtualKey = LOWORD(wParam);
  bool handled = false;
  ModifierSides sides;
  if (!ModifierKey(virtualKey, sides)) {
    // Moves the extended-key bit from bit 24 of lParam to bit 16, next to the virtual key:
    // 0x014D0001 shifted right by 8 is 0x14D00, and the mask leaves 0x10000. This tells the arrow
    // keys from those on the number pad.
    const int code = VirtualKeyToKeyCode(virtualKey | static_cast<int>((lParam >> 8) & 0x10000));
    if (code > 0) handled = OnKey(static_cast<KeyCode>(code), pressed);
    return handled;
  }
  // Windows names one key for both sides; the key state of this message
  // tells which side went down or up. It is the state as of the message,
  // not of the moment it is handled, so a quick tap reports both edges.
  const bool leftDown = GetKeyState(sides.left) < 0;
  const bool rightDown = GetKeyState(sides.right) < 0;
  // A side counts when its state agrees with the message. If Shift is pressed and only the left
  // one is down, left qualifies and right does not, so a single left press is delivered.
  const bool leftQualifies = pressed ? leftDown : !leftDown;
  const bool rightQualifies = pressed ? rightDown : !rightDown;
  const int leftCode = leftQualifies ? VirtualKeyToKeyCode(virtualKey) : -1;
  const int rightCode = VirtualKeyToKeyCode(kExtendedKeyFlag | virtualKey);
  if (rightQualifies && rightCode > 0) {
    // Only real codes are delivered: a side that did not change is left out.
    bool leftHandled = true;
    if (leftCode > 0) leftHandled = OnKey(static_cast<KeyCode>(leftCode), pressed);
    const bool rightHandled = OnKey(static_cast<KeyCode>(rightCode), pressed);
    // With both sides delivered, the message counts as handled only if both were; otherwise the
    // earlier procedure still gets it. A left side without a code does not stand in the way, as
    // its flag starts out true.
    handled = leftHandled && rightHandled;
  } else if (leftCode > 0) {
    handled = OnKey(static_cast<KeyCode>(leftCode), pressed);
  }
  return handled;
}

LRESULT CNativeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      // The window's own procedure sees its end too, then the element lets go.
      PassOn(message, wParam, lParam);
      // Set before Destroy, so that it cleans up instead of calling DestroyWindow again. PassOn
      // had to come first, because Destroy forgets the previous procedure.
      destroyedBySystem_ = true;
      Destroy();
      return 0;
    }
    case WM_MOVE:
    case WM_SIZE: {
      int x = 0, y = 0, width = 0, height = 0;
      // Reads the window rectangle rather than lParam, which describes the client area without
      // frame and title.
      if (!inOwnMove_ && ReadWindowRect(x, y, width, height)) {
        SetBounds(x, y, width, height, Unit::Pixels);
      }
      return PassOn(message, wParam, lParam);
    }
    case WM_PAINT: {
      if (IsUpdateLocked(true)) {
        // Nothing is drawn while locked; the paint counts as done and is
        // made up for when the lock goes (Windows would ask again at once).
        ValidateRect(handle_, nullptr);
        paintDeferred_ = true;
        return 0;
      }
      // The earlier procedure paints first and also validates the window; the element then draws
      // on top of its result.
      const LRESULT result = PassOn(message, wParam, lParam);
      Redraw(0, 0, -1, -1, nullptr);
      return result;
    }
    case WM_SETCURSOR: {
      // Only inside the client area: over the borders Windows must still show its sizing cursors.
      // TRUE ends the search for a cursor.
      if (LOWORD(lParam) == HTCLIENT && cursor_ != nullptr && cursor_->GetHandle() != nullptr &&
          handle_ != nullptr && !IsIconic(handle_)) {
        SetCursor(cursor_->GetHandle());
        return TRUE;
      }
      return PassOn(message, wParam, lParam);
    }
    case WM_GETMINMAXINFO: {
      if (lParam == 0) return PassOn(message, wParam, lParam);
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
      GetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
      // A minimum of 0 or less means none is set. A larger one replaces the value Windows
      // proposes: with 300 against a proposed 136, 300 holds.
      if (minWidth > 0 && minWidth > info->ptMinTrackSize.x) info->ptMinTrackSize.x = minWidth;
      if (minHeight > 0 && minHeight > info->ptMinTrackSize.y) info->ptMinTrackSize.y = minHeight;
      if (maxWidth > 0 && maxWidth > info->ptMaxTrackSize.x) info->ptMaxTrackSize.x = maxWidth;
      if (maxHeight > 0 && maxHeight > info->ptMaxTrackSize.y) info->ptMaxTrackSize.y = maxHeight;
      return 0;
    }
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      if (header != nullptr && header->hwndFrom != nullptr) {
        // Common controls notify their parent, but the element of the control knows what to do
        // with it, so it is asked first. If the sender has no element or declines, the message
        // goes on as usual.
        if (CNativeWindow* sender = FromHandle(header->hwndFrom)) {
          LRESULT result = 0;
          if (sender->OnNotify(header, &result)) return result;
        }
      }
      return PassOn(message, wParam, lParam);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A handled key is not passed on. For system keys this also switches off what Windows does
      // with them by default, such as Alt+F4.
      return HandleKey(wParam, lParam, true) ? 0 : PassOn(message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return HandleKey(wParam, lParam, false) ? 0 : PassOn(message, wParam, lParam);
    case WM_MOUSEMOVE: return HandleMouse(MouseEvent::Move, message, wParam, lParam);
    case WM_LBUTTONDOWN: return HandleMouse(MouseEvent::LeftDown, message, wParam, lParam);
    case WM_LBUTTONUP: return HandleMouse(MouseEvent::LeftUp, message, wParam, lParam);
    case WM_LBUTTONDBLCLK: return HandleMouse(MouseEvent::LeftDoubleClick, message, wParam, lParam);
    case WM_RBUTTONDOWN: return HandleMouse(MouseEvent::RightDown, message, wParam, lParam);
    case WM_RBUTTONUP: return HandleMouse(MouseEvent::RightUp, message, wParam, lParam);
    case WM_RBUTTONDBLCLK:
      return HandleMouse(MouseEvent::RightDoubleClick, message, wParam, lParam);
    case WM_MBUTTONDOWN: return HandleMouse(MouseEvent::MiddleDown, message, wParam, lParam);
    case WM_MBUTTONUP: return HandleMouse(MouseEvent::MiddleUp, message, wParam, lParam);
    case WM_MBUTTONDBLCLK:
      return HandleMouse(MouseEvent::MiddleDoubleClick, message, wParam, lParam);
    default:
      return PassOn(message, wParam, lParam);
  }
}

LRESULT CNativeWindow::HandleMouse(MouseEvent event, UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are signed 16-bit values. With the mouse captured they can lie left of or
  // above the window: 0xFFFB must become -5, not 65531.
  const int x = static_cast<int16_t>(LOWORD(lParam));
  const int y = static_cast<int16_t>(HIWORD(lParam));
  if (OnMouse(x, y, event)) return 0;
  return PassOn(message, wParam, lParam);
}

// ---- Native container -------------------------------------------------------

CNativeContainer::~CNativeContainer() {
  SuppressEvents();
  // The children go after this part; the window must not reach a
  // container that is half taken apart.
  Detach();
}

void CNativeContainer::BindPainter() {
  if (!painter_.IsDrawing()) painter_.SetWindow(GetHandle());
}

// A container draws with its own painter, whose origin is the window's client corner, so both
// offsets are 0. Without a window there is no painter.
gui::CPainter* CNativeContainer::GetPainter(int& dx, int& dy) {
  if (GetHandle() == nullptr) return nullptr;
  BindPainter();
  dx = 0;
  dy = 0;
  return &painter_;
}

bool CNativeContainer::GetClientArea(int& x, int& y, int& width, int& height) {
  if (!CNativeWindow::GetClientArea(x, y, width, height)) return false;
  int insets[4];
  GetInsets(insets);
  x += insets[0];
  y += insets[1];
  // The insets run left, top, right, bottom. A client area of 200 by 100 with insets 5, 10, 5, 10
  // gives 190 by 80 at (5, 10); one only 8 wide gives 0, not -2.
  width = std::max(width - insets[0] - insets[2], 0);
  height = std::max(height - insets[1] - insets[3], 0);
  return true;
}

bool CNativeContainer::Create() {
  if (IsCreated()) return true;
  if (!CNativeWindow::Create()) return false;
  return CreateChildren();
}

bool CNativeContainer::CreateChildren() {
  BindPainter();
  // The count is read again after each child: creating one may add others.
  for (int i = 0; i < GetChildCount(); ++i) {
    CControlBase* child = GetChild(i);
    // Children created earlier are skipped. One failure undoes the whole container, including the
    // children already made.
    if (child != nullptr && !child->IsCreated() && !child->Create()) {
      Destroy();
      return false;
    }
  }
  // The layout works from the stored bounds, so these take over the real state of the window
  // before the children are arranged.
  SyncFromNative(true, true, true);
  Arrange();
  return true;
}

// Children go first, while their parent window still exists. The loop runs again when WM_DESTROY
// re-enters Destroy, and then passes over those no longer created.
void CNativeContainer::Destroy() {
  for (int i = 0; i < GetChildCount(); ++i) {
    CControlBase* child = GetChild(i);
    if (child != nullptr && child->IsCreated()) child->Destroy();
  }
  CNativeWindow::Destroy();
}

void CNativeContainer::OnMoved() {
  // The children are in place before the event goes out, so a handler sees the finished layout.
  Arrange();
  CWidgetImpl::OnMoved();
}

void CNativeContainer::OnResized() {
  Arrange();
  CWidgetImpl::OnResized();
}

bool CNativeContainer::OnMouse(int x, int y, MouseEvent event) {
  int cx = 0, cy = 0, cw = 0, ch = 0;
  if (!GetClientArea(cx, cy, cw, ch)) cx = cy = 0;
  CControlBase* child = ChildAt(x - cx, y - cy);
  // A child with a window gets its mouse messages from Windows directly; only a windowless one
  // depends on this forwarding.
  if (child != nullptr && child->IsWindowless()) {
    CNativeWindow* native = dynamic_cast<CNativeWindow*>(child);
    if (native == nullptr) return true;
    int bx = 0, by = 0, bw = 0, bh = 0;
    child->GetBounds(bx, by, bw, bh);
    // From the container's window to the child's own coordinates. With x = 50, a client-area
    // origin of 5, the child at 20 and an inner origin of 3, the child receives 50 - 5 - 20 - 3 =
    // 22.
    int childX = x - cx - bx, childY = y - cy - by;
    int ix = 0, iy = 0, iw = 0, ih = 0;
    if (child->GetClientArea(ix, iy, iw, ih)) {
      childX -= ix;
      childY -= iy;
    }
    return child->OnMouse(childX, childY, event);
  }
  return CWidgetImpl::OnMouse(x, y, event);
}

LRESULT CNativeContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND handle = GetHandle();
  if (message == WM_SETCURSOR && handle != nullptr && !IsIconic(handle) &&
      LOWORD(lParam) == HTCLIENT) {
    POINT mouse;
    CControlBase* child = nullptr;
    if (GetCursorPos(&mouse) && ScreenToClient(handle, &mouse)) {
      int cx = 0, cy = 0, cw = 0, ch = 0;
      if (!GetClientArea(cx, cy, cw, ch)) cx = cy = 0;
      child = ChildAt(mouse.x - cx, mouse.y - cy);
      // Windows sends no WM_SETCURSOR for a child without a window, so its cursor is chosen here,
      // ahead of the container's own.
      if (child != nullptr && child->IsWindowless()) {
        CCursor* cursor = dynamic_cast<CCursor*>(child->EnsureCursor());
        if (cursor == nullptr || cursor->GetKind() == kCursorOwn) {
          return CNativeWindow::WindowProc(message, wParam, lParam);
        }
        SetCursor(cursor->GetHandle());
        return TRUE;
      }
    }
    if (GetCursorObject() != nullptr && GetCursorObject()->GetHandle() != nullptr) {
      SetCursor(GetCursorObject()->GetHandle());
      return TRUE;
    }
    return CNativeWindow::WindowProc(message, wParam, lParam);
  }
  if (message == WM_DRAWITEM && lParam != 0) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // For a menu item, hwndItem holds a menu handle rather than a window, so menus take the
    // general path below.
    if (item->CtlType != ODT_MENU) {
      // Owner-drawn controls draw in their own window procedure.
      for (int i = 0; i < GetChildCount(); ++i) {
        CNativeWindow* child = dynamic_cast<CNativeWindow*>(GetChild(i));
        if (child != nullptr && child->GetHandle() != nullptr && child->GetHandle() == item->hwndItem) {
          // Windows sends this message to the parent; it is sent on unchanged to the child whose
          // window it names.
          SendMessageW(child->GetHandle(), WM_DRAWITEM, wParam, lParam);
        }
      }
      return TRUE;
    }
  }
  return CNativeWindow::WindowProc(message, wParam, lParam);
}

// ---- Native titled window ---------------------------------------------------

CNativeTitledWindow::~CNativeTitledWindow() { SuppressEvents(); }

bool CNativeTitledWindow::Create() {
  if (!CNativeContainer::Create()) return false;
  // A title set before the window existed was only stored and is applied now. An empty one leaves
  // the text the window was made with.
  if (GetHandle() != nullptr && !TitleText().IsEmpty()) {
    SetWindowTextW(GetHandle(), WideText(TitleText()));
  }
  return true;
}

void CNativeTitledWindow::SetTitle(const common::CWideString& text) {
  // An unchanged title stops here, which spares the window a needless redraw of its caption.
  if (TitleText().CompareWideString(text) == 0) return;
  CTitledWindowImpl::SetTitle(text);
  if (GetHandle() != nullptr) SetWindowTextW(GetHandle(), WideText(TitleText()));
}

}  // namespace Windows
}  // namespace gui
