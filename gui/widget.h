#pragma once
// The element: every window, dialog and control of the toolkit implements the
// root interface CWidget. CWidget is a virtual base of every toolkit class, so
// one element has exactly one CWidget part whatever interfaces it also
// implements. CWidgetImpl is the platform-independent element: bounds, size
// limits, visibility, the created flag, the update lock, colour, two user
// values and four event callbacks; the native partners fill in what needs a
// real window. Positions and sizes leave an element in pixels. Everything here
// runs on the GUI thread.
#include <cstdint>

#include "gui/keys/key_codes.h"
#include "gui/types.h"

namespace gui {

class CCursor;
class CFrameWindowBase;
class CPainter;
class CWidget;
class CWindowBase;

// Callbacks; the first argument is the element's CWidget part.
using MoveCallback = void (*)(CWidget* element);
using ResizeCallback = void (*)(CWidget* element);
// Answers whether the key was handled.
using KeyCallback = bool (*)(CWidget* element, KeyCode key, bool pressed);
// Coordinates are the element's own; answers whether the event was handled.
using MouseCallback = bool (*)(CWidget* element, int x, int y, MouseEvent event);

class CWidget {
 public:
  // Makes the element live (after the native partner made or adopted its
  // window) and applies the stored bounds and visibility.
  virtual bool Create() = 0;
  // Back to the state before Create; another Create may follow.
  virtual void Destroy() = 0;
  // Repaints the area (own coordinates; a negative width or height reaches
  // to the edge); dirty, when given, receives the painted rectangle in
  // painter coordinates.
  virtual bool Redraw(int x, int y, int width, int height, Rect* dirty) = 0;
  // Stores the values as they are: no units, no limits, no events. True when
  // any of them differed.
  virtual bool StoreBounds(int x, int y, int width, int height, bool visible) = 0;
  // Reads the native window back into the bounds and visibility.
  virtual bool SyncFromNative(bool position, bool size, bool visibility) = 0;
  // The painter that draws the element; dx and dy (0 on entry) receive the
  // offset of the element's top-left corner in painter coordinates.
  virtual CPainter* GetPainter(int& dx, int& dy) = 0;
  // Nested: two locks need two unlocks.
  virtual void LockUpdates(bool lock) = 0;
  virtual bool IsUpdateLocked(bool flag) const = 0;
  virtual bool GetPreferredBounds(int& x, int& y, int& width, int& height) const = 0;
  virtual void OnMoved() = 0;
  virtual void OnResized() = 0;
  // Draws the element: element is its whole rectangle and area the part to
  // draw, in painter coordinates. With measure set nothing is drawn: an
  // element that can measure itself stores its minimum width in
  // measure->left and its preferred width in measure->right and answers true.
  virtual bool Paint(CPainter* painter, const Rect* element, const Rect* area, Rect* measure) = 0;
  virtual bool OnMouse(int x, int y, MouseEvent event) = 0;
  virtual ~CWidget();
  virtual bool IsCreated() const = 0;
  // True for an element without a native window of its own, drawn into its
  // parent's window.
  virtual bool IsWindowless() const = 0;
  virtual bool IsDialog() const = 0;
  virtual void Invalidate(int x, int y, int width, int height) = 0;
  virtual bool Close() = 0;
  virtual bool OnKey(KeyCode key, bool pressed) = 0;
  virtual void GetBounds(int& x, int& y, int& width, int& height) const = 0;
  // The rectangle inside the element in which children are placed, in the
  // element's own coordinates.
  virtual bool GetClientArea(int& x, int& y, int& width, int& height) = 0;
  virtual bool SetBounds(int x, int y, int width, int height, Unit unit) = 0;
  virtual void GetSizeLimits(int& minWidth, int& minHeight, int& maxWidth,
                             int& maxHeight) const = 0;
  virtual bool SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) = 0;
  virtual bool IsVisible(bool withAncestors) const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual CWidget* GetParent() const = 0;
  virtual CWindowBase* GetTopLevelWindow() = 0;
  virtual CFrameWindowBase* GetFrameWindow() = 0;
  // x and y in the parent's client coordinates; on a hit they become the
  // found element's own.
  virtual CWidget* FindElementAt(int& x, int& y) = 0;
  virtual void InvalidateAll() = 0;
  virtual int32_t& UserValue() = 0;
  virtual void*& UserData() = 0;
  // The element's cursor, made on first use.
  virtual CCursor* EnsureCursor() = 0;
  virtual void SetColour(const Colour& colour) = 0;
  virtual bool GetColour(Colour& colour) const = 0;
  virtual void SetEraseBackground(bool erase) = 0;
  virtual MoveCallback& MoveHandler() = 0;
  virtual ResizeCallback& ResizeHandler() = 0;
  virtual KeyCallback& KeyHandler() = 0;
  virtual MouseCallback& MouseHandler() = 0;

 protected:
  CWidget() = default;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;
};

class CWidgetImpl : public virtual CWidget {
 public:
  CWidgetImpl() = default;
  ~CWidgetImpl() override;

  bool Create() override;
  void Destroy() override;
  bool StoreBounds(int x, int y, int width, int height, bool visible) override;
  CPainter* GetPainter(int& dx, int& dy) override;
  void LockUpdates(bool lock) override;
  bool IsUpdateLocked(bool flag) const override;
  bool GetPreferredBounds(int& x, int& y, int& width, int& height) const override;
  void OnMoved() override;
  void OnResized() override;
  bool OnMouse(int x, int y, MouseEvent event) override;
  bool IsCreated() const override { return created_; }
  bool IsDialog() const override { return false; }
  bool OnKey(KeyCode key, bool pressed) override;
  void GetBounds(int& x, int& y, int& width, int& height) const override;
  bool SetBounds(int x, int y, int width, int height, Unit unit) override;
  void GetSizeLimits(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const override;
  bool SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) override;
  bool IsVisible(bool withAncestors) const override;
  void SetVisible(bool visible) override { visible_ = visible; }
  CWidget* GetParent() const override { return nullptr; }
  CWindowBase* GetTopLevelWindow() override;
  CFrameWindowBase* GetFrameWindow() override;
  void InvalidateAll() override;
  int32_t& UserValue() override { return userValue_; }
  void*& UserData() override { return userData_; }
  void SetColour(const Colour& colour) override;
  bool GetColour(Colour& colour) const override;
  void SetEraseBackground(bool erase) override { eraseBackground_ = erase; }
  MoveCallback& MoveHandler() override { return moveCallback_; }
  ResizeCallback& ResizeHandler() override { return resizeCallback_; }
  KeyCallback& KeyHandler() override { return keyCallback_; }
  MouseCallback& MouseHandler() override { return mouseCallback_; }

  // SetBounds with the current size (position) or position (size), in
  // pixels; true when that part changed.
  bool SetPosition(int x, int y);
  bool SetSize(int width, int height);
  bool GetEraseBackground() const { return eraseBackground_; }

 protected:
  // Stops every callback; the destructors of the most derived classes call
  // it first, so that nothing is reported while the element is taken apart.
  void SuppressEvents() { eventsSuppressed_ = true; }
  bool AreEventsSuppressed() const { return eventsSuppressed_; }

 private:
  int32_t userValue_ = 0;
  void* userData_ = nullptr;
  bool created_ = false;
  Bounds bounds_;
  Bounds preferredBounds_;
  int32_t hasPreferredBounds_ = 0;
  int32_t minWidth_ = 0;
  int32_t minHeight_ = 0;
  int32_t maxWidth_ = 0;  // 0: no maximum
  int32_t maxHeight_ = 0;
  bool visible_ = false;
  int32_t updateLock_ = 0;
  Colour colour_;
  bool eraseBackground_ = true;
  bool eventsSuppressed_ = false;
  MoveCallback moveCallback_ = nullptr;
  ResizeCallback resizeCallback_ = nullptr;
  KeyCallback keyCallback_ = nullptr;
  MouseCallback mouseCallback_ = nullptr;
};

}  // namespace gui
