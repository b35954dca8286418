/*
 * Holds the state behind three controls: the sides on which a panel gives up room for its edge, an
 * owned list of images with a mask slot beside each, and a paint callback guarded against
 * re-entry. Changes to the image list end in the virtual Repaint when the image at the current
 * index may be affected. On destruction the image list and the canvas each raise a flag first,
 * after which image lookups fail and the callback is not called.
 */
#include "gui/panel.h"

#include "common/image.h"

namespace gui {

// ---- Panel ------------------------------------------------------------------

CPanel::~CPanel() = default;

void CPanel::SetBorders(bool left, bool top, bool right, bool bottom) {
  borders_[0] = left;
  borders_[1] = top;
  borders_[2] = right;
  borders_[3] = bottom;
}

void CPanel::InsetForEdge(int& x, int& y, int& width, int& height) const {
  if (edgeStyle_ == kEdgeNone) return;
  const int oldX = x, oldY = y;
  if (borders_[0]) {
    x += kEdgeWidth;
    width -= kEdgeWidth;
  }
  if (borders_[2]) width -= kEdgeWidth;
  if (borders_[1]) {
    y += kEdgeWidth;
    height -= kEdgeWidth;
  }
  if (borders_[3]) height -= kEdgeWidth;
  // With left and right borders, x 10 and width 3 have become 12 and -1 here; the width is set to
  // 0 and x returns to 10.
  if (width < 0) {
    width = 0;
    x = oldX;
  }
  if (height < 0) {
    height = 0;
    y = oldY;
  }
}

// ---- State image ------------------------------------------------------------

Rect CentreImage(const Rect& element, int width, int height) {
  // Both edges are inclusive, hence the + 1: for edges 0 and 9 and width 5, (9 - 0 - 5 + 1) / 2
  // gives 2, and the image covers 2 to 6.
  const int x = element.left + (element.right - element.left - width + 1) / 2;
  const int y = element.top + (element.bottom - element.top - height + 1) / 2;
  return Rect{x, y, x + width - 1, y + height - 1};
}

CStateImage::~CStateImage() {
  destroying_ = true;
  for (common::CImage* image : images_) delete image;
  for (common::CImage1Bit* mask : masks_) delete mask;
  images_.clear();
  masks_.clear();
}

common::CImage1Bit* CStateImage::MaskFor(common::CImage* image) const {
  return makeMasks_ ? image->CreateMask(nullptr) : nullptr;
}

void CStateImage::DeleteAllImages() {
  for (common::CImage* image : images_) delete image;
  for (common::CImage1Bit* mask : masks_) delete mask;
  images_.clear();
  masks_.clear();
  Repaint();
}

common::CImage* CStateImage::GetImage(int index) {
  if (destroying_ || index < 0 || index >= GetImageCount()) return nullptr;
  return images_[static_cast<size_t>(index)];
}

common::CImage1Bit* CStateImage::GetMask(int index) const {
  if (destroying_ || index < 0 || index >= static_cast<int>(masks_.size())) return nullptr;
  return masks_[static_cast<size_t>(index)];
}

bool CStateImage::StoreImage(common::CImage* image) {
  if (destroying_ || image == nullptr) return false;
  common::CImage1Bit* mask = MaskFor(image);
  images_.push_back(image);
  // A null mask is stored too, so that one index fits both lists.
  masks_.push_back(mask);
  return true;
}

int CStateImage::AddImage(common::CImage* image) {
  if (!StoreImage(image)) return -1;
  const int index = GetImageCount() - 1;
  // The current index may be set before its image exists, so an append can make it visible.
  if (index == currentIndex_) Repaint();
  return index;
}

bool CStateImage::SetImage(common::CImage* image, int index) {
  if (destroying_ || image == nullptr || index < 0 || index >= GetImageCount()) return false;
  const size_t slot = static_cast<size_t>(index);
  common::CImage* oldImage = images_[slot];
  common::CImage1Bit* oldMask = masks_[slot];
  images_[slot] = image;
  masks_[slot] = MaskFor(image);
  // Passing the image already in the slot only rebuilds its mask; deleting it would leave the slot
  // dangling.
  if (oldImage != image) delete oldImage;
  delete oldMask;
  if (index == currentIndex_) Repaint();
  return true;
}

bool CStateImage::SetCurrentIndex(int index) {
  if (index != currentIndex_) {
    currentIndex_ = index;
    Repaint();
  }
  return index >= 0 && index < GetImageCount();
}

void CStateImage::Repaint() {}

// ---- Canvas -----------------------------------------------------------------

CCanvas::~CCanvas() {
  destroying_ = true;
  delete painter_;
  painter_ = nullptr;
}

void CCanvas::SetCanvasPainter(CPainter* painter) {
  if (painter == painter_) return;
  delete painter_;
  painter_ = painter;
}

void CCanvas::OnPaint(CPainter* painter) {
  if (dispatching_) return;
  dispatching_ = true;
  if (PaintCallback != nullptr && !destroying_) {
    try {
      PaintCallback(this, painter);
    } catch (...) {
      // Without this reset an exception from the callback would block every later repaint.
      dispatching_ = false;
      throw;
    }
  }
  dispatching_ = false;
}

}  // namespace gui
