/*
 * Implements the element's behaviour that needs no native window. Bounds changes run through
 * SetBounds, which converts units, applies the size limits and then reports moves and resizes;
 * SetPosition, SetSize, SetSizeLimits and Create all build on it, while StoreBounds writes the
 * fields directly. Questions about the painter, the top-level window and visibility climb the
 * parent chain. The event methods call their callback only while one is set and events are not
 * suppressed.
 */
#include "gui/widget.h"

#include <utility>

#include "gui/window.h"

namespace gui {

CWidget::~CWidget() = default;

CWidgetImpl::~CWidgetImpl() { SuppressEvents(); }

bool CWidgetImpl::Create() {
  created_ = true;
  // Copied first because reading the native window back may overwrite both fields; the stored
  // values are then applied again, this time with limits and events.
  const Bounds stored = bounds_;
  const bool visible = visible_;
  if (SyncFromNative(true, true, true)) {
    SetBounds(stored.x, stored.y, stored.width, stored.height, Unit::Pixels);
    SetVisible(visible);
  }
  return true;
}

void CWidgetImpl::Destroy() { created_ = false; }

bool CWidgetImpl::StoreBounds(int x, int y, int width, int height, bool visible) {
  const bool changed = x != bounds_.x || y != bounds_.y || width != bounds_.width ||
                       height != bounds_.height || visible != visible_;
  bounds_ = Bounds{x, y, width, height};
  visible_ = visible;
  return changed;
}

CPainter* CWidgetImpl::GetPainter(int& dx, int& dy) {
  CWidget* parent = GetParent();
  if (parent == nullptr) return nullptr;
  CPainter* painter = parent->GetPainter(dx, dy);
  // The parent has already added its own offset. A windowless element adds its position and the
  // origin of the parent's client area: offset 5, position 10 and origin 2 give 17.
  if (painter != nullptr && IsWindowless()) {
    dx += bounds_.x;
    dy += bounds_.y;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    if (parent->GetClientArea(cx, cy, cw, ch)) {
      dx += cx;
      dy += cy;
    }
  }
  return painter;
}

void CWidgetImpl::LockUpdates(bool lock) {
  if (lock) {
    ++updateLock_;
  } else if (updateLock_ != 0) {
    --updateLock_;
  }
}

bool CWidgetImpl::IsUpdateLocked(bool) const { return updateLock_ != 0; }

bool CWidgetImpl::GetPreferredBounds(int& x, int& y, int& width, int& height) const {
  if (hasPreferredBounds_ != 0) {
    x = preferredBounds_.x;
    y = preferredBounds_.y;
    width = preferredBounds_.width;
    height = preferredBounds_.height;
    return true;
  }
  // Without preferred bounds the caller still gets usable values, the current bounds, and false
  // tells the two cases apart.
  GetBounds(x, y, width, height);
  return false;
}

void CWidgetImpl::OnMoved() {
  if (moveCallback_ != nullptr && !eventsSuppressed_) moveCallback_(this);
}

void CWidgetImpl::OnResized() {
  if (resizeCallback_ != nullptr && !eventsSuppressed_) resizeCallback_(this);
}

bool CWidgetImpl::OnMouse(int x, int y, MouseEvent event) {
  if (mouseCallback_ == nullptr || eventsSuppressed_) return false;
  return mouseCallback_(this, x, y, event);
}

bool CWidgetImpl::OnKey(KeyCode key, bool pressed) {
  if (keyCallback_ == nullptr || eventsSuppressed_) return false;
  return keyCallback_(this, key, pressed);
}

void CWidgetImpl::GetBounds(int& x, int& y, int& width, int& height) const {
  x = bounds_.x;
  y = bounds_.y;
  width = bounds_.width;
  height = bounds_.height;
}

namespace {

// A new length within the limits; a maximum of 0 is no maximum.
int32_t Limit(int32_t length, int32_t minimum, int32_t maximum) {
  if (length < minimum) length = minimum;
  // Checked last, so the maximum wins if the two limits conflict.
  if (maximum >= 1 && length > maximum) length = maximum;
  return length;
}

}  // namespace

bool CWidgetImpl::SetBounds(int x, int y, int width, int height, Unit unit) {
  ConvertToPixels(x, y, unit);
  ConvertToPixels(width, height, unit);
  // Any call drops the preferred bounds, even one that changes nothing else.
  hasPreferredBounds_ = 0;
  bool moved = false;
  if (x != bounds_.x) {
    bounds_.x = x;
    moved = true;
  }
  if (y != bounds_.y) {
    bounds_.y = y;
    moved = true;
  }
  bool resized = false;
  // A width still negative after conversion keeps the current one; the height is treated the same
  // way.
  if (width >= 0) {
    width = Limit(width, minWidth_, maxWidth_);
    if (width != bounds_.width) {
      bounds_.width = width;
      resized = true;
    }
  }
  if (height >= 0) {
    height = Limit(height, minHeight_, maxHeight_);
    if (height != bounds_.height) {
      bounds_.height = height;
      resized = true;
    }
  }
  // Both events wait until all four values are stored, so a callback that reads the bounds sees
  // the final ones. A call that changes both parts reports the move first.
  if (moved) OnMoved();
  if (resized) OnResized();
  return moved || resized;
}

void CWidgetImpl::GetSizeLimits(int& minWidth, int& minHeight, int& maxWidth,
                                int& maxHeight) const {
  minWidth = minWidth_;
  minHeight = minHeight_;
  maxWidth = maxWidth_;
  maxHeight = maxHeight_;
}

bool CWidgetImpl::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  const bool valid = minWidth >= 0 && minHeight >= 0 && maxWidth >= 0 && maxHeight >= 0;
  // Negative limits make the answer false but are still applied, as 0.
  if (minWidth < 0) minWidth = 0;
  if (minHeight < 0) minHeight = 0;
  if (maxWidth < 0) maxWidth = 0;
  if (maxHeight < 0) maxHeight = 0;
  // Reversed limits are exchanged: minimum 200 and maximum 100 become 100 and 200. A maximum of 0
  // means no limit and is left out of this.
  if (maxWidth >= 1 && minWidth > maxWidth) std::swap(minWidth, maxWidth);
  if (maxHeight >= 1 && minHeight > maxHeight) std::swap(minHeight, maxHeight);
  minWidth_ = minWidth;
  minHeight_ = minHeight;
  maxWidth_ = maxWidth;
  maxHeight_ = maxHeight;
  int width = bounds_.width;
  if (minWidth >= 1 && width < minWidth) {
    width = minWidth;
  } else if (maxWidth >= 1 && width > maxWidth) {
    width = maxWidth;
  }
  int height = bounds_.height;
  if (minHeight >= 1 && height < minHeight) {
    height = minHeight;
  } else if (maxHeight >= 1 && height > maxHeight) {
    height = maxHeight;
  }
  // The new limits must be stored by now, because SetSize ends in SetBounds, which cuts the size
  // to them and reports the resize.
  if (width != bounds_.width || height != bounds_.height) SetSize(width, height);
  return valid;
}

bool CWidgetImpl::IsVisible(bool withAncestors) const {
  if (!visible_) return false;
  if (!withAncestors) return true;
  CWidget* parent = GetParent();
  if (parent == nullptr) return true;
  // The walk stops at the top-level window; asking for it does not change
  // the element.
  CWindowBase* window = const_cast<CWidgetImpl*>(this)->GetTopLevelWindow();
  const CWidget* top = window;
  while (parent != nullptr) {
    // Each ancestor is asked only about its own flag, since this loop does the climbing.
    if (!parent->IsVisible(false)) return false;
    if (parent == top) return true;
    parent = parent->GetParent();
  }
  return true;
}

CWindowBase* CWidgetImpl::GetTopLevelWindow() {
  CWidget* parent = GetParent();
  // Each parent passes the question on; an element without a parent answers null here.
  return parent != nullptr ? parent->GetTopLevelWindow() : nullptr;
}

CFrameWindowBase* CWidgetImpl::GetFrameWindow() {
  CWindowBase* top = GetTopLevelWindow();
  return top != nullptr ? top->GetFrameWindow() : nullptr;
}

void CWidgetImpl::InvalidateAll() { Invalidate(0, 0, -1, -1); }

void CWidgetImpl::SetColour(const Colour& colour) {
  // Two default colours count as equal whatever their argb, so switching between them neither
  // stores nor repaints.
  if (!ColoursDiffer(colour, colour_)) return;
  colour_ = colour;
  InvalidateAll();
}

bool CWidgetImpl::GetColour(Colour& colour) const {
  // The caller's colour is left untouched when the default applies.
  if (colour_.useDefault) return false;
  colour.useDefault = false;
  colour.argb = colour_.argb;
  return true;
}

bool CWidgetImpl::SetPosition(int x, int y) {
  const Bounds before = bounds_;
  if (!SetBounds(x, y, before.width, before.height, Unit::Pixels)) return false;
  // SetBounds also answers true when only the size changed, for instance when stored bounds
  // outside the limits are corrected, so the position is compared separately.
  return bounds_.x != before.x || bounds_.y != before.y;
}

bool CWidgetImpl::SetSize(int width, int height) {
  const Bounds before = bounds_;
  if (!SetBounds(before.x, before.y, width, height, Unit::Pixels)) return false;
  // The limited size counts, not the requested one: with a minimum of 80 and a width already 80,
  // asking for 50 at an unchanged height gives false.
  return bounds_.width != before.width || bounds_.height != before.height;
}

}  // namespace gui
