#pragma once
// The Win32 side of the element tree. A native window is an element that
// owns (or has adopted) one window handle: it keeps its address in the
// window's user data, subclasses the window so that every message reaches
// its WindowProc, and turns messages into element events. A native container
// holds child controls and has a font and a painter bound to its window; a
// native titled window adds the caption text and the menu bar. GUI thread
// only.
#include <windows.h>

#include "gui/container.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/windows/gdi_painter.h"

namespace gui {
namespace Windows {

class CNativeWindow : public virtual CWidgetImpl {
 public:
  CNativeWindow() = default;
  // Stops the callbacks and lets go of the window (its user data and the
  // subclass) without destroying it.
  ~CNativeWindow() override;

  // One message of the window.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A WM_NOTIFY that this window sent to its parent; true: handled, with
  // *result as the answer.
  virtual bool OnNotify(NMHDR* header, LRESULT* result);
  virtual HINSTANCE GetInstanceHandle();
  // Role 0 button text, 1 grey text, 2 button highlight, 3 button shadow,
  // from the frame window; opaque black without one.
  virtual Colour GetSystemColour(int role);
  // x, y: the mouse in client coordinates; they become its offset from the
  // window's centre, and the cursor is put back on the centre.
  virtual bool CenterCursor(int& x, int& y);

  bool Create() override;
  void Destroy() override;
  bool SyncFromNative(bool position, bool size, bool visibility) override;
  gui::CPainter* GetPainter(int& dx, int& dy) override;
  // The window draws itself.
  bool Paint(gui::CPainter*, const Rect*, const Rect*, Rect*) override { return true; }
  bool IsWindowless() const override { return false; }
  void Invalidate(int x, int y, int width, int height) override;
  bool Close() override;
  bool GetClientArea(int& x, int& y, int& width, int& height) override;
  bool SetBounds(int x, int y, int width, int height, Unit unit) override;
  void SetVisible(bool visible) override;
  gui::CCursor* EnsureCursor() override;
  // A paint that arrived while updates were locked is made up for once the
  // last lock goes.
  void LockUpdates(bool lock) override;

  HWND GetHandle() const { return handle_; }
  CCursor* GetCursorObject() const { return cursor_; }

  // The toolkit's one window procedure.
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam);
  // The element attached to a window, or null.
  static CNativeWindow* FromHandle(HWND window);
  // The cursor object's change callback: shows the cursor while the mouse
  // is over the element.
  static void ApplyCursor(CNativeWindow* window, CCursor* cursor, int phase);

 protected:
  // Derived classes create (or adopt) the window and hand it over before
  // Create attaches it.
  void SetHandle(HWND window) { handle_ = window; }
  // The previous window procedure's answer (0 without one).
  LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's rectangle in the element's coordinates: the screen for a
  // top-level window (controls answer their parent's client coordinates).
  virtual bool ReadWindowRect(int& x, int& y, int& width, int& height);
  // Moves the window to bounds given in the element's coordinates.
  virtual void MoveNativeWindow(int x, int y, int width, int height);
  // Clears the user data, gives the window its own procedure back and
  // forgets the handle; the window itself stays.
  void Detach();
  // The procedure that gets what WindowProc leaves unhandled. Given before
  // Create, it keeps Create from subclassing the window: a window whose
  // messages already reach the element (a dialog through its dialog
  // procedure) keeps its own procedure.
  void SetPreviousProcedure(WNDPROC procedure) {
    previousProc_ = procedure;
    subclassed_ = false;
  }
  // True while the window's WM_DESTROY is being handled.
  bool IsDestroyedBySystem() const { return destroyedBySystem_; }
  // Set while the element itself moves its window, so that the resulting
  // WM_MOVE and WM_SIZE are not fed back.
  bool& OwnMoveFlag() { return inOwnMove_; }
  // SetBounds' generic half: the limits applied and the bounds stored
  // without calling the move and resize callbacks; answers whether the
  // bounds changed.
  bool StoreBoundsQuietly(int x, int y, int width, int height);
  // The bounds a constructor is given: converted to pixels and stored, with
  // no virtual call (the element is not complete yet, has no window, no
  // limits and no callbacks).
  void StoreInitialBounds(int x, int y, int width, int height, Unit unit);

 private:
  bool HandleKey(WPARAM wParam, LPARAM lParam, bool pressed);
  LRESULT HandleMouse(MouseEvent event, UINT message, WPARAM wParam, LPARAM lParam);

  CCursor* cursor_ = nullptr;  // owned
  HWND handle_ = nullptr;
  WNDPROC previousProc_ = nullptr;
  bool subclassed_ = false;  // previousProc_ is the window's own procedure
  bool destroyedBySystem_ = false;
  bool inOwnMove_ = false;
  bool paintDeferred_ = false;
};

class CNativeContainer : public CContainerImpl, public virtual CNativeWindow {
 public:
  CNativeContainer() = default;
  ~CNativeContainer() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool Create() override;
  void Destroy() override;
  gui::CPainter* GetPainter(int& dx, int& dy) override;
  // The native client area less the insets.
  bool GetClientArea(int& x, int& y, int& width, int& height) override;
  void OnMoved() override;
  void OnResized() override;
  bool OnMouse(int x, int y, MouseEvent event) override;
  gui::CFontBase* GetFont() override { return &font_; }

  CPainter& OwnPainter() { return painter_; }

 protected:
  // Binds the painter to the window unless it is drawing.
  void BindPainter();
  // The second half of Create, once the window is attached: the painter
  // bound, every child created (a failure destroys the container), the
  // bounds read back and the children laid out.
  bool CreateChildren();

 private:
  CFont font_;
  CPainter painter_;
};

class CNativeTitledWindow : public CTitledWindowImpl, public CNativeContainer {
 public:
  CNativeTitledWindow() = default;
  ~CNativeTitledWindow() override;

  bool Create() override;
  void SetTitle(const common::CWideString& text) override;
  CWindowBase* GetTopLevelWindow() override { return CTitledWindowImpl::GetTopLevelWindow(); }
  CFrameWindowBase* GetFrameWindow() override { return CTitledWindowImpl::GetFrameWindow(); }
};

}  // namespace Windows
}  // namespace gui
