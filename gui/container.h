#pragma once
// The element tree: containers hold controls, a control sits inside one
// container, and a control container (a panel) is both. Containers own their
// children, place them with the layout engine (Arrange) inside their client
// area, hide children by priority when they do not fit, and repaint
// themselves and then their children through one painter. The native
// partners (gui/windows) complete these classes; everything runs on the GUI
// thread.
#include <cstdint>
#include <vector>

#include "common/string.h"
#include "gui/widget.h"

namespace gui {

class CControlBase;
class CFontBase;

// How a container places a child. X, Y are the top-left corner of the area
// still free, R, B its right and bottom edges (exclusive), RW, RH its size;
// w, h are the child's current size.
enum LayoutMode : int {
  NoLayout = 0,        // not moved
  DockLeft = 1,        // (X, Y, w, RH), takes width from the left
  DockRight = 2,       // (R - w, Y, w, RH), takes width from the right
  DockTop = 3,         // (X, Y, RW, h), takes height from the top
  DockBottom = 4,      // (X, B - h, RW, h), takes height from the bottom
  Centre = 5,          // centred in the whole client area, takes nothing
  Fill = 6,            // the free area, after all other children
  LeftCentred = 7,     // at the left, centred vertically; width from the left
  RightCentred = 8,    // at the right, centred vertically; width from the right
  TopCentred = 9,      // at the top, centred horizontally; height from the top
  BottomCentred = 10,  // at the bottom, centred horizontally; height from the bottom
  TopLeft = 11,        // the corners take width only
  TopRight = 12,
  BottomLeft = 13,
  BottomRight = 14,
  AutoWidthLeft = 15,  // (X, Y, its measured width, RH), width from the left
};

// For every mode but NoLayout, Centre and Fill the layout parameter is the
// child's hiding priority: 0 never hidden, 1 to 4 hidden in that order while
// the children do not fit. Such a child is shown again by every Arrange.
constexpr int kLayoutSides = 4;

class CContainerBase : public virtual CWidget {
 public:
  // Refresh of every child in index order.
  virtual void RefreshChildren();
  // Takes ownership of a child without a parent and creates it when the
  // container is created; false (nothing changed) for null, the container
  // itself or a child of another container.
  virtual bool AddChild(CControlBase* child) = 0;
  // Takes the child out (destroyed, parent cleared) without deleting it.
  virtual bool RemoveChild(CControlBase* child) = 0;
  virtual bool DeleteChild(CControlBase* child) = 0;
  virtual void DeleteAllChildren() = 0;
  virtual int GetChildCount() const = 0;
  // Callers keep the index below GetChildCount.
  virtual CControlBase* GetChild(int index) const = 0;
  virtual void Arrange() = 0;
  // The topmost visible child whose bounds hold the client point, or null.
  virtual CControlBase* ChildAt(int x, int y) const = 0;
  virtual CFontBase* GetFont() = 0;
  // Left, top, right, bottom; the native container shrinks its client area
  // by them.
  virtual void SetInsets(const int insets[4]) = 0;
  virtual void NotifyParent(int value) = 0;

  // The container repaint: the container, then every visible child that
  // overlaps the area.
  bool Redraw(int x, int y, int width, int height, Rect* dirty) override;
};

class CControlBase : public virtual CWidget {
 public:
  // Stored only while the control is not created.
  virtual void SetParent(CContainerBase* parent) = 0;
  virtual void Refresh() = 0;
  // Applies the current bounds again (limits, movement events).
  virtual void UpdateBounds(CContainerBase* container) = 0;
  // The nearest font of the containers up to the top-level window that is
  // not a default font, or null.
  virtual CFontBase* GetInheritedFont();
  virtual int GetLayoutMode() const = 0;
  virtual void SetLayoutMode(int mode) = 0;
  virtual int GetLayoutParameter() const = 0;
  virtual void SetLayoutParameter(int value) = 0;
  // With ancestors: every control between this one and the top-level
  // window must be enabled too.
  virtual bool IsEnabled(bool withAncestors) const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual common::CWideString& GetTooltip() = 0;
  virtual void SetTooltip(const common::CWideString& text) = 0;

  // The control repaint: clipped to the control, nothing while hidden or
  // while updates are locked.
  bool Redraw(int x, int y, int width, int height, Rect* dirty) override;

  // The rectangle the control was designed with, in pixels. For an
  // auto-width child the layout starts from its width and never goes below
  // its x.
  const Bounds& GetDesignBounds() const { return designBounds_; }

 protected:
  void SetDesignBounds(const Bounds& bounds) { designBounds_ = bounds; }

 private:
  Bounds designBounds_;
};

class CControlContainerBase : public virtual CControlBase, public virtual CContainerBase {
 public:
  bool Redraw(int x, int y, int width, int height, Rect* dirty) override;
};

class CContainerImpl : public virtual CContainerBase {
 public:
  CContainerImpl() = default;
  // Destroys the created children and deletes every child.
  ~CContainerImpl() override;

  bool AddChild(CControlBase* child) override;
  bool RemoveChild(CControlBase* child) override;
  bool DeleteChild(CControlBase* child) override;
  void DeleteAllChildren() override;
  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  CControlBase* GetChild(int index) const override;
  void Arrange() override;
  CControlBase* ChildAt(int x, int y) const override;
  void SetInsets(const int insets[4]) override;
  void NotifyParent(int value) override;

  CWidget* FindElementAt(int& x, int& y) override;

  void GetInsets(int insets[4]) const;

 private:
  struct Placement;

  void PlaceAll(Placement& run, int pass);
  void PlaceChild(Placement& run, CControlBase* child, int pass);
  int AutoWidth(Placement& run, CControlBase* child, int pass);
  bool HideSide(int side);

  std::vector<CControlBase*> children_;  // owned; layout and painting order
  bool arranging_ = false;
  bool destroying_ = false;
  int32_t insets_[4] = {0, 0, 0, 0};
};

class CControlImpl : public virtual CControlBase {
 public:
  explicit CControlImpl(int layoutMode = NoLayout) : layoutMode_(layoutMode) {}
  ~CControlImpl() override;

  void SetParent(CContainerBase* parent) override;
  void Refresh() override {}
  void UpdateBounds(CContainerBase* container) override;
  int GetLayoutMode() const override { return layoutMode_; }
  void SetLayoutMode(int mode) override;
  int GetLayoutParameter() const override { return layoutParameter_; }
  void SetLayoutParameter(int value) override;
  bool IsEnabled(bool withAncestors) const override;
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  common::CWideString& GetTooltip() override { return tooltip_; }
  void SetTooltip(const common::CWideString& text) override;

  CWidget* GetParent() const override;
  bool IsWindowless() const override { return windowless_; }
  CWidget* FindElementAt(int& x, int& y) override;

  CContainerBase* GetParentContainer() const { return parent_; }

 protected:
  void SetWindowless(bool windowless) { windowless_ = windowless; }

 private:
  CContainerBase* parent_ = nullptr;  // not owned
  int32_t layoutMode_;
  int32_t layoutParameter_ = 0;
  bool enabled_ = true;
  common::CWideString tooltip_;
  bool windowless_ = false;
};

// A control that is also a container; the native control container
// completes it.
class CControlContainerImpl : public virtual CControlContainerBase {
 public:
  ~CControlContainerImpl() override;
};

}  // namespace gui
