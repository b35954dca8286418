#pragma once
// Controls inside a container: a child window (or, for a windowless control,
// a rectangle its parent draws) placed in the parent's client coordinates,
// taking part in the parent's layout, enabled or disabled, with an optional
// tooltip. A concrete control makes its own child window inside the parent's
// window and then calls Create here, which attaches it. A native control
// container is a control that is itself a container (a panel). GUI thread
// only.
#include <windows.h>

#include "gui/container.h"
#include "gui/windows/native_window.h"

namespace gui {
namespace Windows {

// Registers the common-control classes (the tooltip class among them) once
// per process; true when they are available.
bool EnsureCommonControls();

class CNativeControl;

// A concrete control's child window: of the class and style given, at the
// control's bounds inside its parent's window, with the parent's instance
// handle. Null when the parent is not a created native window with a window
// and an instance handle, or when the system makes no window.
HWND CreateControlWindow(const CNativeControl& control, const wchar_t* windowClass, DWORD style);

class CNativeControl : public CControlImpl, public virtual CNativeWindow {
 public:
  // The rectangle in pixels; it is also the design rectangle.
  CNativeControl(int x, int y, int width, int height, int layoutMode, bool visible);
  // The rectangle in the given unit; the design rectangle is it in pixels.
  CNativeControl(const Bounds& bounds, int layoutMode, bool visible, Unit unit);
  ~CNativeControl() override;

  bool Create() override;
  bool SyncFromNative(bool position, bool size, bool visibility) override;
  void OnMoved() override;
  void OnResized() override;
  bool IsWindowless() const override { return CControlImpl::IsWindowless(); }
  void Invalidate(int x, int y, int width, int height) override;
  bool SetBounds(int x, int y, int width, int height, Unit unit) override;
  void SetVisible(bool visible) override;
  CWidget* GetParent() const override { return CControlImpl::GetParent(); }
  void Refresh() override;
  void SetEnabled(bool enabled) override;
  void SetTooltip(const common::CWideString& text) override;
  HINSTANCE GetInstanceHandle() override;

  // Shows the tooltip text for the control's window (one tool per control;
  // an empty text removes it). Only controls with a window show one.
  void UpdateTooltip();
  HWND GetTooltipWindow() const { return tooltipWindow_; }
  // The window of the parent container, in which the control's window lives.
  HWND GetParentHandle() const;

 protected:
  bool ReadWindowRect(int& x, int& y, int& width, int& height) override;
  void MoveNativeWindow(int x, int y, int width, int height) override;

 private:
  // The parent's client-area origin inside its window.
  void ParentClientOrigin(int& x, int& y) const;

  HWND tooltipWindow_ = nullptr;  // destroyed by Windows with the control's window
  bool toolAdded_ = false;
};

class CNativeControlContainer : public CControlContainerImpl,
                                public CNativeContainer,
                                public CNativeControl {
 public:
  CNativeControlContainer(int x, int y, int width, int height, int layoutMode, bool visible);
  CNativeControlContainer(const Bounds& bounds, int layoutMode, bool visible, Unit unit);
  ~CNativeControlContainer() override;

  bool Create() override;
  void OnMoved() override;
  void OnResized() override;
  void Refresh() override;
  void SetEnabled(bool enabled) override;
  CWidget* FindElementAt(int& x, int& y) override { return CContainerImpl::FindElementAt(x, y); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return CNativeContainer::WindowProc(message, wParam, lParam);
  }
  gui::CPainter* GetPainter(int& dx, int& dy) override {
    return CNativeContainer::GetPainter(dx, dy);
  }
  bool GetClientArea(int& x, int& y, int& width, int& height) override {
    return CNativeContainer::GetClientArea(x, y, width, height);
  }
  void Destroy() override { CNativeContainer::Destroy(); }
  bool OnMouse(int x, int y, MouseEvent event) override {
    return CNativeContainer::OnMouse(x, y, event);
  }
};

}  // namespace Windows
}  // namespace gui
