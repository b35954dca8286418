#pragma once
// Three controls the windows are built from: the panel, a container with a
// button-face background and an optional 3-D edge on any of its sides; the
// state image, which shows one image out of a list (a drive indicator); and
// the canvas, a drawing surface that hands every repaint to a callback,
// optionally through an off-screen bitmap. These are the interfaces and the
// generic state; the native partners (gui/windows) add the windows. GUI
// thread only.
#include <cstdint>
#include <vector>

#include "gui/container.h"
#include "gui/painter.h"

namespace common {
class CImage;
class CImage1Bit;
}  // namespace common

namespace gui {

// Edge styles of a panel. Any other non-zero style draws no edge but still
// takes the edge's room.
constexpr int kEdgeNone = 0;
constexpr int kEdgeRaised = 1;
constexpr int kEdgeSunken = 2;
constexpr int kEdgeEtched = 3;
constexpr int kEdgeBump = 4;
// The room an edge takes on each side that has one.
constexpr int kEdgeWidth = 2;

class CPanelBase : public virtual CControlContainerBase {
 public:
  virtual int GetEdgeStyle() const = 0;
  virtual void SetEdgeStyle(int style) = 0;
  virtual void SetBorders(bool left, bool top, bool right, bool bottom) = 0;
};

class CPanel : public virtual CPanelBase {
 public:
  explicit CPanel(int edgeStyle) : edgeStyle_(edgeStyle) {}
  ~CPanel() override;

  int GetEdgeStyle() const override { return edgeStyle_; }
  // Here they only store.
  void SetEdgeStyle(int style) override { edgeStyle_ = style; }
  void SetBorders(bool left, bool top, bool right, bool bottom) override;

  // Left, top, right, bottom.
  bool HasBorder(int side) const { return side >= 0 && side < 4 && borders_[side]; }
  // Takes the edge's room from a client area: kEdgeWidth pixels on every
  // side that has a border, when the style is not kEdgeNone. A length that
  // would fall below 0 becomes 0 and its position stays as it was.
  void InsetForEdge(int& x, int& y, int& width, int& height) const;

 private:
  int32_t edgeStyle_;
  bool borders_[4] = {true, true, true, true};
};

class CStateImageBase : public virtual CControlBase {
 public:
  // Deletes every image and mask, then repaints.
  virtual void DeleteAllImages() = 0;
  // The image at index (still owned by the control), or null.
  virtual common::CImage* GetImage(int index) = 0;
  // Replaces the image at an existing index and takes ownership of the new
  // one; false (the caller keeps it) for null, a bad index or while the
  // control is taken apart.
  virtual bool SetImage(common::CImage* image, int index) = 0;
  // Appends an image and takes ownership; its index, or -1 (the caller keeps it).
  virtual int AddImage(common::CImage* image) = 0;
  // Selects the image shown; true when the index is inside the list (any
  // index is stored; nothing is drawn for one outside).
  virtual bool SetCurrentIndex(int index) = 0;
};

// Where an image of the given size goes, centred in an inclusive rectangle:
// an odd pixel left over goes to the right and the bottom.
Rect CentreImage(const Rect& element, int width, int height);

class CStateImage : public virtual CStateImageBase {
 public:
  CStateImage() = default;
  // Deletes every image and mask.
  ~CStateImage() override;

  void DeleteAllImages() override;
  common::CImage* GetImage(int index) override;
  bool SetImage(common::CImage* image, int index) override;
  int AddImage(common::CImage* image) override;
  bool SetCurrentIndex(int index) override;
  // Shows the current image again; nothing here.
  virtual void Repaint();

  int GetCurrentIndex() const { return currentIndex_; }
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  // The mask beside the image at index, or null.
  common::CImage1Bit* GetMask(int index) const;
  // Whether images that enter the list get a mask from their key colour.
  bool& MakeMasks() { return makeMasks_; }

 protected:
  bool IsTakenApart() const { return destroying_; }
  // Appends an image without repainting (for constructors, which make no
  // virtual calls); false for null.
  bool StoreImage(common::CImage* image);

 private:
  common::CImage1Bit* MaskFor(common::CImage* image) const;

  std::vector<common::CImage*> images_;     // owned
  std::vector<common::CImage1Bit*> masks_;  // owned, null entries allowed
  bool destroying_ = false;
  int32_t currentIndex_ = 0;
  bool makeMasks_ = true;
};

// Called on every repaint of a canvas with the canvas and the painter
// bound to it.
using CanvasPaintCallback = void (*)(CWidget* canvas, CPainter* painter);

class CCanvasBase : public virtual CControlBase {
 public:
  // Set: the canvas paints into an off-screen bitmap first.
  virtual bool& DoubleBuffered() = 0;
};

class CCanvas : public virtual CCanvasBase {
 public:
  CCanvas() = default;
  // Stops the callback and deletes the painter.
  ~CCanvas() override;

  bool& DoubleBuffered() override { return doubleBuffered_; }
  // Calls PaintCallback with the painter; a dispatch while one runs does
  // nothing.
  virtual void OnPaint(CPainter* painter);

  CPainter* GetCanvasPainter() const { return painter_; }

  // Set by the owner.
  CanvasPaintCallback PaintCallback = nullptr;

 protected:
  // Takes ownership; the native partner gives the painter in its constructor.
  void SetCanvasPainter(CPainter* painter);
  bool IsTakenApart() const { return destroying_; }

 private:
  bool destroying_ = false;
  bool doubleBuffered_ = false;
  bool dispatching_ = false;
  CPainter* painter_ = nullptr;  // owned
};

}  // namespace gui
