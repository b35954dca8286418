/*
 * Keeps child controls in step with their parent: where they lie, whether they show, whether they
 * are enabled, and which tooltip they carry. A concrete control first makes its window with
 * CreateControlWindow, then calls Create, which needs a created parent and attaches the element to
 * that window. Bounds are held relative to the parent's client area; ReadWindowRect and
 * MoveNativeWindow translate them to and from window positions. A windowless control has no
 * handle, so its changes end in a repaint of its rectangle in the parent. Changes of place, size
 * or visibility can make the parent container arrange its children again.
 */
#include "gui/windows/native_control.h"

#include <commctrl.h>

#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

bool EnsureCommonControls() {
  // The lambda runs on the first call only, and its result is kept either way: a failed
  // registration is not tried again.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  return registered;
}

// The new window is only returned, not stored or attached; until Create has run, its messages do
// not reach the control.
HWND CreateControlWindow(const CNativeControl& control, const wchar_t* windowClass, DWORD style) {
  CNativeWindow* parent = dynamic_cast<CNativeWindow*>(control.GetParent());
  if (parent == nullptr || !parent->IsCreated() || parent->GetHandle() == nullptr) return nullptr;
  HINSTANCE instance = parent->GetInstanceHandle();
  if (instance == nullptr) return nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  control.GetBounds(x, y, width, height);
  return CreateWindowExW(0, windowClass, nullptr, style, x, y, width, height, parent->GetHandle(),
                         nullptr, instance, nullptr);
}

// ---- Native control ---------------------------------------------------------

CNativeControl::CNativeControl(int x, int y, int width, int height, int layoutMode, bool visible)
    : CControlImpl(layoutMode) {
  SetDesignBounds(Bounds{x, y, width, height});
  StoreInitialBounds(x, y, width, height, Unit::Pixels);
  // StoreInitialBounds keeps the visibility the element already has, so the stored rectangle is
  // read back and stored once more with the flag asked for.
  int bx = 0, by = 0, bw = 0, bh = 0;
  CWidgetImpl::GetBounds(bx, by, bw, bh);
  CWidgetImpl::StoreBounds(bx, by, bw, bh, visible);
}

CNativeControl::CNativeControl(const Bounds& bounds, int layoutMode, bool visible, Unit unit)
    : CControlImpl(layoutMode) {
  // ConvertToPixels changes its arguments in place, hence the copy. StoreInitialBounds below gets
  // the unconverted values because it converts them itself; passing the design rectangle with the
  // unit would convert twice.
  Bounds design = bounds;
  ConvertToPixels(design.x, design.y, unit);
  ConvertToPixels(design.width, design.height, unit);
  SetDesignBounds(design);
  StoreInitialBounds(bounds.x, bounds.y, bounds.width, bounds.height, unit);
  int bx = 0, by = 0, bw = 0, bh = 0;
  CWidgetImpl::GetBounds(bx, by, bw, bh);
  CWidgetImpl::StoreBounds(bx, by, bw, bh, visible);
}

CNativeControl::~CNativeControl() { SuppressEvents(); }

HWND CNativeControl::GetParentHandle() const {
  const CNativeWindow* parent = dynamic_cast<const CNativeWindow*>(GetParent());
  return parent != nullptr ? parent->GetHandle() : nullptr;
}

// Asks the parent, which may ask its own parent in turn, until a window answers with a handle of
// its own; null if none does.
HINSTANCE CNativeControl::GetInstanceHandle() {
  CNativeWindow* parent = dynamic_cast<CNativeWindow*>(GetParent());
  return parent != nullptr ? parent->GetInstanceHandle() : nullptr;
}

bool CNativeControl::Create() {
  if (IsCreated()) return true;
  CWidget* parent = GetParent();
  // A child cannot be created before its parent. Destroy also gets rid of a window the concrete
  // control has already made.
  if (parent == nullptr || !parent->IsCreated()) {
    Destroy();
    return false;
  }
  if (IsWindowless()) return CWidgetImpl::Create();
  // A tooltip text set before the window existed was only stored, so the tool is made now.
  if (GetHandle() != nullptr) UpdateTooltip();
  return CNativeWindow::Create();
}

bool CNativeControl::SyncFromNative(bool position, bool size, bool visibility) {
  HWND handle = GetHandle();
  // The position and size flags only decide whether anything is done; they never cause the
  // window's rectangle to be read.
  if (IsWindowless() || handle == nullptr || !IsWindow(handle) ||
      (!position && !size && !visibility)) {
    return false;
  }
  // The element's bounds lead; the window follows them.
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  // Reads the window's own style bit. IsWindowVisible would also report false for a shown control
  // whose parent is hidden.
  const bool visible = visibility ? (GetWindowLongW(handle, GWL_STYLE) & WS_VISIBLE) != 0
                                  : IsVisible(false);
  return StoreBounds(x, y, width, height, visible);
}

void CNativeControl::ParentClientOrigin(int& x, int& y) const {
  x = y = 0;
  CWidget* parent = GetParent();
  int width = 0, height = 0;
  if (parent == nullptr || !parent->GetClientArea(x, y, width, height)) x = y = 0;
}

bool CNativeControl::ReadWindowRect(int& x, int& y, int& width, int& height) {
  HWND handle = GetHandle();
  HWND parentHandle = GetParentHandle();
  RECT rect;
  if (handle == nullptr || !GetWindowRect(handle, &rect)) return false;
  // From screen to parent client coordinates, then relative to the client area. With the parent's
  // client corner at screen (100, 100), a client-area origin of (5, 5) and the window at screen
  // (125, 135), the corner becomes (25, 35) and the result (20, 30). MoveNativeWindow must stay
  // the exact inverse, or SetBounds would see a difference after every move.
  POINT corner = {rect.left, rect.top};
  if (parentHandle != nullptr && !ScreenToClient(parentHandle, &corner)) return false;
  int ox = 0, oy = 0;
  ParentClientOrigin(ox, oy);
  x = corner.x - ox;
  y = corner.y - oy;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  return true;
}

void CNativeControl::MoveNativeWindow(int x, int y, int width, int height) {
  int ox = 0, oy = 0;
  ParentClientOrigin(ox, oy);
  MoveWindow(GetHandle(), x + ox, y + oy, width, height, TRUE);
}

bool CNativeControl::SetBounds(int x, int y, int width, int height, Unit unit) {
  int oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
  GetBounds(oldX, oldY, oldWidth, oldHeight);
  CNativeWindow::SetBounds(x, y, width, height, unit);
  int newX = 0, newY = 0, newWidth = 0, newHeight = 0;
  GetBounds(newX, newY, newWidth, newHeight);
  // Compares stored bounds before and after rather than the arguments, which may be in another
  // unit.
  const bool changed = newX != oldX || newY != oldY || newWidth != oldWidth || newHeight != oldHeight;
  if (changed && IsWindowless()) Invalidate(0, 0, -1, -1);
  return true;
}

void CNativeControl::OnMoved() {
  CWidgetImpl::OnMoved();
  // Arranging may set this control's bounds again; that settles because SetBounds reports a move
  // only when the position differs.
  if (GetParentContainer() != nullptr && GetLayoutMode() != NoLayout) {
    GetParentContainer()->Arrange();
  }
}

void CNativeControl::OnResized() {
  CWidgetImpl::OnResized();
  if (GetParentContainer() != nullptr && GetLayoutMode() != NoLayout) {
    GetParentContainer()->Arrange();
  }
}

void CNativeControl::SetVisible(bool visible) {
  if (IsVisible(false) == visible) return;
  CNativeWindow::SetVisible(visible);
  // A control that appears or goes changes the room its siblings have, so the layout is done
  // again.
  if (GetParentContainer() != nullptr && GetLayoutMode() != NoLayout) {
    GetParentContainer()->Arrange();
  }
  if (IsWindowless() && GetLayoutParameter() == 0) Invalidate(0, 0, -1, -1);
}

void CNativeControl::Invalidate(int x, int y, int width, int height) {
  if (IsWindowless()) {
    CWidget* parent = GetParent();
    if (parent == nullptr) return;
    int bx = 0, by = 0, bw = 0, bh = 0;
    GetBounds(bx, by, bw, bh);
    // The whole rectangle is repainted whatever part was asked for, in the parent's coordinates; a
    // windowless parent hands the request further up.
    parent->Invalidate(bx, by, bw, bh);
    return;
  }
  CNativeWindow::Invalidate(x, y, width, height);
}

void CNativeControl::Refresh() { Invalidate(0, 0, -1, -1); }

void CNativeControl::SetEnabled(bool enabled) {
  if (IsEnabled(false) == enabled) return;
  CControlImpl::SetEnabled(enabled);
  if (!IsCreated()) return;
  if (IsWindowless()) {
    // No window exists that Windows could redraw in its disabled look, so the parent repaints the
    // area.
    Invalidate(0, 0, -1, -1);
  } else if (GetHandle() != nullptr) {
    EnableWindow(GetHandle(), enabled ? TRUE : FALSE);
  }
}

void CNativeControl::SetTooltip(const common::CWideString& text) {
  if (GetTooltip().CompareWideString(text) == 0) return;
  CControlImpl::SetTooltip(text);
  UpdateTooltip();
}

// Brings the tooltip in line with the stored text. The tooltip window is made at the first
// non-empty text and kept when the text becomes empty; toolAdded_ tells whether it currently holds
// a tool.
void CNativeControl::UpdateTooltip() {
  HWND handle = GetHandle();
  if (handle == nullptr) return;
  const common::CWideString& text = GetTooltip();
  const bool empty = text.IsEmpty();
  if (empty && tooltipWindow_ == nullptr) return;
  if (!empty && tooltipWindow_ == nullptr) {
    // The tooltip class belongs to the common controls.
    EnsureCommonControls();
    tooltipWindow_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle, nullptr,
                                     GetInstanceHandle(), nullptr);
    if (tooltipWindow_ == nullptr) return;
    // Keeps the tip above other windows without taking the activation from the one in use.
    SetWindowPos(tooltipWindow_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  TTTOOLINFOW tool;
  ZeroMemory(&tool, sizeof tool);
  // The size every common-controls version takes.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // With these flags uId is a window handle, and the tooltip watches that window's mouse messages
  // itself, so none need relaying. Update and delete find the tool by hwnd and uId, which must
  // therefore be the same in each call.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = nullptr;
  tool.uId = reinterpret_cast<UINT_PTR>(handle);
  tool.lpszText = const_cast<wchar_t*>(WideText(text));
  if (empty) {
    if (toolAdded_) SendMessageW(tooltipWindow_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    toolAdded_ = false;
  } else if (toolAdded_) {
    // One tool per control: a new text replaces the old one.
    SendMessageW(tooltipWindow_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    // If adding fails the flag stays false, and the next update tries to add again instead of
    // updating a tool that is not there.
    toolAdded_ =
        SendMessageW(tooltipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
  }
}

// ---- Native control container -----------------------------------------------

CNativeControlContainer::CNativeControlContainer(int x, int y, int width, int height,
                                                 int layoutMode, bool visible)
    : CNativeControl(x, y, width, height, layoutMode, visible) {}

CNativeControlContainer::CNativeControlContainer(const Bounds& bounds, int layoutMode,
                                                 bool visible, Unit unit)
    : CNativeControl(bounds, layoutMode, visible, unit) {}

CNativeControlContainer::~CNativeControlContainer() { SuppressEvents(); }

bool CNativeControlContainer::Create() {
  if (IsCreated()) return true;
  // Attached as a control first; then the container part follows.
  if (!CNativeControl::Create()) return false;
  // Children require a created parent, so this can only follow the attachment above. A child that
  // fails takes the whole container down again.
  return CreateChildren();
}

// Both bases have a version; the container's is chosen, which arranges this element's own
// children.
void CNativeControlContainer::OnMoved() { CNativeContainer::OnMoved(); }

void CNativeControlContainer::OnResized() { CNativeContainer::OnResized(); }

void CNativeControlContainer::Refresh() { RefreshChildren(); }

void CNativeControlContainer::SetEnabled(bool enabled) {
  // The base makes the same check, but without this one the children would be refreshed even when
  // nothing changed.
  if (IsEnabled(false) == enabled) return;
  CNativeControl::SetEnabled(enabled);
  RefreshChildren();
}

}  // namespace Windows
}  // namespace gui
