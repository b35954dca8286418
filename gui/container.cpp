/*
 * Repaints, arranges and manages trees of interface elements. A repaint cuts the requested area to
 * the element, paints the element, then passes the overlapping part on to each visible child in
 * the child's own coordinates. A container owns its children: adding, removing or deleting one
 * keeps the list, the parent link and the created state in step and then runs the layout. The
 * layout places children in list order along the edges of the remaining area, then hides or
 * shrinks some if they do not fit. Flags keep it from running inside itself or during destruction.
 */
#include "gui/container.h"

#include <algorithm>
#include <utility>

#include "gui/painter.h"
#include "gui/window.h"

namespace gui {

namespace {

// Edges are inclusive, so 0 to 9 and 9 to 20 share the one pixel 9. Without an overlap out keeps
// its old value.
bool Intersect(const Rect& a, const Rect& b, Rect& out) {
  Rect r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  r.right = std::min(a.right, b.right);
  r.bottom = std::min(a.bottom, b.bottom);
  if (r.left > r.right || r.top > r.bottom) return false;
  out = r;
  return true;
}

// A width or height of 0 gives a right or bottom edge one less than the left or top, which
// Intersect treats as empty.
Rect RectAt(int x, int y, int width, int height) {
  return Rect{x, y, x + width - 1, y + height - 1};
}

// Cuts the requested area (element coordinates, a negative size reaching to
// the edge) to the element; false when nothing of it is left.
bool ClipArea(int elementSize, int& start, int& length) {
  // With size 10, start 3 and length -1 the length becomes 10 and is later cut to 7; start -5 and
  // length 20 become start 0 and length 10.
  if (length < 0) length = elementSize;
  if (start >= elementSize) return false;
  if (start < 0) {
    length += start;
    start = 0;
  }
  length = std::min(length, elementSize - start);
  return length > 0;
}

// The painter of a repaint and the element rectangle E and area rectangle
// A in its coordinates.
struct RepaintArea {
  CPainter* painter = nullptr;
  Rect element;
  Rect area;
};

// True means that some area is left, not that there is a painter: out.painter may be null, and
// both callers test it.
bool PrepareRepaint(CWidget& widget, int x, int y, int width, int height, RepaintArea& out) {
  int bx = 0, by = 0, bw = 0, bh = 0;
  widget.GetBounds(bx, by, bw, bh);
  if (!ClipArea(bw, x, width) || !ClipArea(bh, y, height)) return false;
  int dx = 0, dy = 0;
  out.painter = widget.GetPainter(dx, dy);
  out.element = RectAt(dx, dy, bw, bh);
  out.area = RectAt(dx + x, dy + y, width, height);
  return true;
}

// Narrows the painter's clip to the element for one Paint; answers whether a
// clip was set before (and what it was).
bool ClipToElement(CPainter* painter, const Rect& element, Rect& saved) {
  const bool hadClip = painter->GetClip(saved);
  Rect clip = element;
  if (hadClip) Intersect(element, saved, clip);
  painter->SetClip(clip);
  return hadClip;
}

bool IsUnplacedMode(int mode) { return mode == NoLayout || mode == Centre || mode == Fill; }

}  // namespace

// ---- Repaint ----------------------------------------------------------------

bool CControlBase::Redraw(int x, int y, int width, int height, Rect* dirty) {
  if (!IsVisible(false) || IsUpdateLocked(false)) return false;
  RepaintArea repaint;
  if (!PrepareRepaint(*this, x, y, width, height, repaint) || repaint.painter == nullptr) {
    return false;
  }
  CPainter* painter = repaint.painter;
  if (!painter->Begin()) return false;
  Rect saved;
  const bool hadClip = ClipToElement(painter, repaint.element, saved);
  // The null last argument asks for real drawing; AutoWidth passes a rectangle there to have the
  // child measured instead.
  const bool painted = Paint(painter, &repaint.element, &repaint.area, nullptr);
  if (hadClip) painter->SetClip(saved);
  painter->End();
  if (painted && dirty != nullptr) *dirty = repaint.area;
  return painted;
}

// Unlike a plain control, a container without a usable painter does not give up: its own paint is
// skipped and the children still get their turn.
bool CContainerBase::Redraw(int x, int y, int width, int height, Rect* dirty) {
  if (!IsVisible(false)) return false;
  RepaintArea repaint;
  if (!PrepareRepaint(*this, x, y, width, height, repaint)) return false;
  // PrepareRepaint cut the area to the element; take it back into element
  // coordinates for the children.
  const int areaX = repaint.area.left - repaint.element.left;
  const int areaY = repaint.area.top - repaint.element.top;
  const Rect area = RectAt(areaX, areaY, repaint.area.right - repaint.area.left + 1,
                           repaint.area.bottom - repaint.area.top + 1);
  CPainter* painter = repaint.painter;
  bool result = false;
  Rect saved;
  bool hadClip = false;
  const bool began = painter != nullptr && painter->Begin();
  if (began) {
    hadClip = ClipToElement(painter, repaint.element, saved);
    const bool painted = Paint(painter, &repaint.element, &repaint.area, nullptr);
    // The container's paint is closed before the children start, because a child control opens its
    // own Begin and End pair. The narrowed clip stays set until the end of this method.
    painter->End();
    if (painted) {
      result = true;
      if (dirty != nullptr) *dirty = repaint.area;
    }
  }
  if (GetChildCount() > 0) {
    int cx = 0, cy = 0, cw = 0, ch = 0;
    // Without a client area the children are placed from the container's own corner.
    if (!GetClientArea(cx, cy, cw, ch)) cx = cy = 0;
    Rect clip;
    if (painter != nullptr && painter->GetClip(clip)) {
      // A clip that the container's own paint did not save is given back too.
      if (!began) {
        saved = clip;
        hadClip = true;
      }
      const int dx = repaint.element.left, dy = repaint.element.top;
      Rect narrowed;
      // Keeps the children from drawing over the part of the container outside its client area,
      // such as a border.
      if (Intersect(clip, RectAt(dx + cx, dy + cy, cw, ch), narrowed)) painter->SetClip(narrowed);
    }
    for (int i = 0; i < GetChildCount(); ++i) {
      CControlBase* child = GetChild(i);
      if (child == nullptr || !child->IsVisible(false)) continue;
      int childX = 0, childY = 0, childW = 0, childH = 0;
      child->GetBounds(childX, childY, childW, childH);
      if (childW <= 0 || childH <= 0) continue;
      const Rect place = RectAt(cx + childX, cy + childY, childW, childH);
      Rect overlap;
      if (!Intersect(place, area, overlap)) continue;
      Rect childDirty;
      // The overlap is handed on relative to the child: a child at 10 to 29 and an area from 15 to
      // 100 overlap in 15 to 29, so the child repaints from 5 with width 15.
      if (!child->Redraw(overlap.left - place.left, overlap.top - place.top,
                         overlap.right - overlap.left + 1, overlap.bottom - overlap.top + 1,
                         &childDirty)) {
        continue;
      }
      if (dirty != nullptr) {
        // Until something has been painted *dirty holds nothing usable, so the first rectangle
        // replaces it; later ones widen it to the box around them all.
        if (!result) {
          *dirty = childDirty;
        } else {
          dirty->left = std::min(dirty->left, childDirty.left);
          dirty->top = std::min(dirty->top, childDirty.top);
          dirty->right = std::max(dirty->right, childDirty.right);
          dirty->bottom = std::max(dirty->bottom, childDirty.bottom);
        }
      }
      result = true;
    }
  }
  // Given back only now, since the children had to draw under the narrowed clip.
  if (hadClip) painter->SetClip(saved);
  return result;
}

// Picks the container's repaint, so that the children are drawn as well.
bool CControlContainerBase::Redraw(int x, int y, int width, int height, Rect* dirty) {
  return CContainerBase::Redraw(x, y, width, height, dirty);
}

// ---- Interface helpers ------------------------------------------------------

void CContainerBase::RefreshChildren() {
  for (int i = 0; i < GetChildCount(); ++i) {
    CControlBase* child = GetChild(i);
    if (child != nullptr) child->Refresh();
  }
}

// Walks up from the parent to the nearest container whose font is not the default one; null means
// that there is none.
CFontBase* CControlBase::GetInheritedFont() {
  CWidget* ancestor = GetParent();
  if (ancestor == nullptr) return nullptr;
  const CWidget* top = GetTopLevelWindow();
  for (;;) {
    if (CContainerBase* container = dynamic_cast<CContainerBase*>(ancestor)) {
      CFontBase* font = container->GetFont();
      if (font != nullptr && !font->IsDefault()) return font;
    }
    // Tested after the font, so that the top-level window's own font still counts.
    if (ancestor == top) return nullptr;
    ancestor = ancestor->GetParent();
    if (ancestor == nullptr) return nullptr;
  }
}

// ---- Container --------------------------------------------------------------

CContainerImpl::~CContainerImpl() {
  // Must be set first: each RemoveChild below calls Arrange, which would otherwise lay out a
  // container that is being taken apart.
  destroying_ = true;
  for (CControlBase* child : children_) {
    if (child->IsCreated()) child->Destroy();
  }
  while (!children_.empty()) DeleteChild(children_.back());
}

bool CContainerImpl::AddChild(CControlBase* child) {
  if (child == nullptr) return false;
  CWidget* self = this;
  // Compared as CWidget pointers, the base that both types share. A container cannot be its own
  // child.
  if (static_cast<CWidget*>(child) == self) return false;
  CWidget* parent = child->GetParent();
  // Adding a child again does not enter it twice; it only makes sure that the child is created if
  // the container is. A child of another parent is refused and must be removed there first.
  if (parent == self) return IsCreated() ? child->Create() : true;
  if (parent != nullptr) return false;
  children_.push_back(child);
  // The parent has to be set before Create, because CControlImpl ignores SetParent once it is
  // created.
  child->SetParent(this);
  // If creation fails the child is taken out again but not deleted, so it stays the caller's;
  // after success this container deletes it.
  if (IsCreated() && !child->Create()) {
    RemoveChild(child);
    return false;
  }
  Arrange();
  return true;
}

bool CContainerImpl::RemoveChild(CControlBase* child) {
  auto found = std::find(children_.begin(), children_.end(), child);
  if (child == nullptr || found == children_.end()) return false;
  children_.erase(found);
  // Destroy comes before SetParent, which has no effect on a control that is still created. The
  // child itself is not deleted.
  child->Destroy();
  child->SetParent(nullptr);
  Arrange();
  return true;
}

bool CContainerImpl::DeleteChild(CControlBase* child) {
  // A pointer that is not in the list, or null, is left alone and not deleted.
  if (!RemoveChild(child)) return false;
  delete child;
  return true;
}

void CContainerImpl::DeleteAllChildren() {
  if (children_.empty()) return;
  std::vector<CControlBase*> doomed;
  // Emptying the list first means that code reached from Destroy finds no half-deleted children,
  // and the layout runs once at the end instead of once per child.
  doomed.swap(children_);
  for (CControlBase* child : doomed) {
    child->Destroy();
    child->SetParent(nullptr);
    delete child;
  }
  Arrange();
}

CControlBase* CContainerImpl::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

namespace {

bool Contains(const CWidget& element, int x, int y) {
  int bx = 0, by = 0, bw = 0, bh = 0;
  element.GetBounds(bx, by, bw, bh);
  // The right and bottom edges are outside: x 10 with width 5 covers 10 to 14.
  return x >= bx && y >= by && x < bx + bw && y < by + bh;
}

}  // namespace

CControlBase* CContainerImpl::ChildAt(int x, int y) const {
  // Searched from the back, because later children are painted over earlier ones. The point is in
  // the coordinates of the children's bounds, and the search does not go into the child found.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->IsVisible(false) && Contains(**it, x, y)) return *it;
  }
  return nullptr;
}

void CContainerImpl::SetInsets(const int insets[4]) {
  if (std::equal(insets, insets + 4, insets_)) return;
  std::copy(insets, insets + 4, insets_);
  Arrange();
}

void CContainerImpl::GetInsets(int insets[4]) const { std::copy(insets_, insets_ + 4, insets); }

void CContainerImpl::NotifyParent(int value) {
  // The value climbs from container to container and ends where a parent is not one, unless a
  // class on the way overrides this.
  if (CContainerBase* parent = dynamic_cast<CContainerBase*>(GetParent())) {
    parent->NotifyParent(value);
  }
}

// Takes the point in the parent's coordinates and leaves it relative to the element found. With
// the container at 10,10, its client area at 2,20 and a child at 5,5, the point 20,40 becomes
// 10,30, then 8,10 for the children and 3,5 in the child.
CWidget* CContainerImpl::FindElementAt(int& x, int& y) {
  if (!IsVisible(false) || !Contains(*this, x, y)) return nullptr;
  int bx = 0, by = 0, bw = 0, bh = 0;
  GetBounds(bx, by, bw, bh);
  x -= bx;
  y -= by;
  if (!children_.empty()) {
    int px = x, py = y;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    if (GetClientArea(cx, cy, cw, ch)) {
      px -= cx;
      py -= cy;
    }
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      if ((*it)->IsVisible(false) && Contains(**it, px, py)) {
        // Changed only on a hit, so that a miss returns this container with the point relative to
        // its own corner, not to its client area.
        x = px;
        y = py;
        return (*it)->FindElementAt(x, y);
      }
    }
  }
  return this;
}

// ---- Layout -----------------------------------------------------------------

struct CContainerImpl::Placement {
  // The whole client size and the free area of the current run.
  int W = 0, H = 0;
  // X, Y are the near edges of the free area, R, B the far ones, one past the last pixel. RW and
  // RH stop at 0, but X may pass R, and that excess is what shows that the children do not fit.
  int X = 0, Y = 0, R = 0, B = 0, RW = 0, RH = 0;
  // The children the call looks at (read once) and the visible fill
  // children of the current run.
  int count = 0;
  std::vector<CControlBase*> fills;
  CPainter* painter = nullptr;
  // Indexed by side number from 1; entry 0 stays unused.
  bool sides[kLayoutSides + 1] = {false, false, false, false, false};
  bool measured = false;
  // Runs that win back width from auto-width children: the width still to
  // win back.
  bool tooWide = false;
  int toWinBack = 0;

  // Children that use up the space exactly leave X equal to R, which still fits.
  bool Fits() const { return X <= R && Y <= B; }
  void TakeLeft(int width) {
    X += width;
    RW = std::max(RW - width, 0);
  }
  void TakeRight(int width) {
    R -= width;
    RW = std::max(RW - width, 0);
  }
  void TakeTop(int height) {
    Y += height;
    RH = std::max(RH - height, 0);
  }
  void TakeBottom(int height) {
    B -= height;
    RH = std::max(RH - height, 0);
  }
};

// The first pass takes the larger of the design width and the measured right value. Shrinking
// passes take the measured right value in pass 2 and the left value in passes 4 and 5; otherwise
// the current width stays.
int CContainerImpl::AutoWidth(Placement& run, CControlBase* child, int pass) {
  int x = 0, y = 0, width = 0, height = 0;
  child->GetBounds(x, y, width, height);
  auto measure = [&](Rect& record) {
    if (run.painter == nullptr) return false;
    const Rect zero;
    record = Rect();
    if (!child->Paint(run.painter, &zero, &zero, &record)) return false;
    run.measured = true;
    return true;
  };
  Rect record;
  if (pass == -1) {
    int candidate = child->GetDesignBounds().width;
    if (measure(record)) candidate = std::max(candidate, record.right);
    return candidate;
  }
  if (run.tooWide && run.toWinBack > 0 && measure(record)) {
    return pass == 2 ? record.right : record.left;
  }
  return width;
}

void CContainerImpl::PlaceChild(Placement& run, CControlBase* child, int pass) {
  int x = 0, y = 0, w = 0, h = 0;
  child->GetBounds(x, y, w, h);
  const int mode = child->GetLayoutMode();
  auto place = [&](int px, int py, int pw, int ph) {
    child->SetBounds(px, py, pw, ph, Unit::Pixels);
    // Read back because the child may settle on another size than asked for; the space taken off
    // below must be the real one.
    child->GetBounds(x, y, w, h);
  };
  switch (mode) {
    case NoLayout:
      // Needs no later pass, since it does not depend on the space that is left; the same holds
      // for Centre.
      if (pass == -1) child->UpdateBounds(this);
      break;
    case DockLeft:
      place(run.X, run.Y, w, run.RH);
      run.TakeLeft(w);
      break;
    case DockRight:
      place(run.R - w, run.Y, w, run.RH);
      run.TakeRight(w);
      break;
    // List order decides who gets the corners: in 200 x 100 a top child 20 high takes the full
    // width, and a left child after it starts at y 20 and is 80 high.
    case DockTop:
      place(run.X, run.Y, run.RW, h);
      run.TakeTop(h);
      break;
    case DockBottom:
      place(run.X, run.B - h, run.RW, h);
      run.TakeBottom(h);
      break;
    case Centre:
      if (pass == -1) place((run.W - w) / 2, (run.H - h) / 2, w, h);
      break;
    case Fill:
      // Placed by PlaceAll once the other children have taken their space.
      run.fills.push_back(child);
      break;
    case LeftCentred:
      place(run.X, run.Y + (run.RH - h) / 2, w, h);
      run.TakeLeft(w);
      break;
    case RightCentred:
      place(run.R - w, run.Y + (run.RH - h) / 2, w, h);
      run.TakeRight(w);
      break;
    case TopCentred:
      place(run.X + (run.RW - w) / 2, run.Y, w, h);
      run.TakeTop(h);
      break;
    case BottomCentred:
      place(run.X + (run.RW - w) / 2, run.B - h, w, h);
      run.TakeBottom(h);
      break;
    // The corner modes take width but no height from the free area, so such children line up in a
    // row.
    case TopLeft:
      place(run.X, run.Y, w, h);
      run.TakeLeft(w);
      break;
    case TopRight:
      place(run.R - w, run.Y, w, h);
      run.TakeRight(w);
      break;
    case BottomLeft:
      place(run.X, run.B - h, w, h);
      run.TakeLeft(w);
      break;
    case BottomRight:
      place(run.R - w, run.B - h, w, h);
      run.TakeRight(w);
      break;
    case AutoWidthLeft: {
      const int before = w;
      const int candidate = AutoWidth(run, child, pass);
      // The x of the design bounds serves here as the smallest width of an auto-width child.
      place(run.X, run.Y, std::max(candidate, child->GetDesignBounds().x), run.RH);
      // A child going from 120 to 90 lowers an excess of 50 to 20, so the next one shrinks too; at
      // 0 or below the rest keep their width.
      if (run.tooWide && run.toWinBack > 0) run.toWinBack += w - before;
      run.TakeLeft(w);
      break;
    }
    default:  // not placed
      break;
  }
}

void CContainerImpl::PlaceAll(Placement& run, int pass) {
  // Must be read before the edges are reset: it is the excess of the previous run, such as 50 for
  // X 250 and R 200.
  run.toWinBack = run.tooWide ? run.X - run.R : 0;
  run.X = 0;
  run.Y = 0;
  run.R = run.W;
  run.B = run.H;
  run.RW = run.W;
  run.RH = run.H;
  run.fills.clear();
  // Both limits count: children added meanwhile wait for another layout, and the index stays valid
  // if some are removed.
  for (int i = 0; i < std::min(run.count, GetChildCount()); ++i) {
    CControlBase* child = children_[static_cast<size_t>(i)];
    if (child == nullptr) continue;
    if (pass == -1) {
      const int side = child->GetLayoutParameter();
      if (side != 0 && !IsUnplacedMode(child->GetLayoutMode())) {
        // A child with a side may have been hidden by an earlier layout; it is shown again so that
        // it returns when there is room. Its visibility thus belongs to the layout, not to the
        // caller.
        child->SetVisible(true);
        if (side >= 1 && side <= kLayoutSides) run.sides[side] = true;
      }
    }
    if (!child->IsVisible(false)) continue;
    PlaceChild(run, child, pass);
  }
  // Fill children share the area that is left. Hidden ones take no part.
  for (CControlBase* fill : run.fills) {
    fill->SetBounds(run.X, run.Y, run.RW, run.RH, Unit::Pixels);
    int x = 0, y = 0, w = 0, h = 0;
    fill->GetBounds(x, y, w, h);
    // A single fill child that takes exactly the rest leaves R at X and B at Y, which fits; one
    // that settles on more makes the run too large.
    run.R -= w;
    run.B -= h;
  }
}

// The answer tells Arrange whether anything changed, so that it places the children again only
// then.
bool CContainerImpl::HideSide(int side) {
  bool hidden = false;
  for (CControlBase* child : children_) {
    if (child->GetLayoutParameter() == side && !IsUnplacedMode(child->GetLayoutMode()) &&
        child->IsVisible(false)) {
      child->SetVisible(false);
      hidden = true;
    }
  }
  return hidden;
}

void CContainerImpl::Arrange() {
  // Placing or showing a child can lead back here; without the flag the layout would start again
  // inside itself.
  if (destroying_ || arranging_) return;
  arranging_ = true;
  int cx = 0, cy = 0, cw = 0, ch = 0;
  if (!GetClientArea(cx, cy, cw, ch)) {
    // Cleared on this way out too, or no later layout would run.
    arranging_ = false;
    return;
  }
  Placement run;
  run.W = cw;
  run.H = ch;
  run.count = GetChildCount();
  int dx = 0, dy = 0;
  run.painter = GetPainter(dx, dy);
  // Keeps the positions of the passes in between from being drawn; every lock needs its matching
  // release at the end.
  LockUpdates(true);
  for (int i = 0; i < run.count; ++i) children_[static_cast<size_t>(i)]->LockUpdates(true);

  // Pass -1 places everything; the later passes hide children by priority
  // (sides 1 to 4 in passes 0, 3, 6 and 7) and shrink the auto-width
  // children (passes 2, 4 and 5) until the children fit.
  PlaceAll(run, -1);
  // In a width of 100, a left child of 80 and a right one of 30 with side 1 give X 80 and R 70.
  // Pass 0 hides the right one, R returns to 100 and the loop ends.
  for (int pass = 0; pass <= 7 && !run.Fits(); ++pass) {
    int side = 0;
    switch (pass) {
      case 0: side = 1; break;
      case 3: side = 2; break;
      case 6: side = 3; break;
      case 7: side = 4; break;
      default: break;
    }
    if (side != 0) {
      if (run.sides[side] && HideSide(side)) {
        run.tooWide = false;
        PlaceAll(run, pass);
      }
      continue;
    }
    if (pass == 1) continue;
    // Shrinking wins back width only, so it is passed over when just the height is short or no
    // child could be measured.
    if (run.X > run.R && run.measured) {
      run.tooWide = true;
      PlaceAll(run, pass);
      run.tooWide = false;
      if (run.Fits()) break;
    }
    // With no child on side 3 or 4 there is nothing left to hide, so the layout stays too large.
    if (pass >= 4 && !run.sides[3] && !run.sides[4]) break;
  }

  for (int i = 0; i < std::min(run.count, GetChildCount()); ++i) {
    children_[static_cast<size_t>(i)]->LockUpdates(false);
  }
  LockUpdates(false);
  arranging_ = false;
}

// ---- Control ----------------------------------------------------------------

CControlImpl::~CControlImpl() = default;

void CControlImpl::SetParent(CContainerBase* parent) {
  // Ignored while the control exists on screen; Destroy it first to move it to another parent.
  if (!IsCreated()) parent_ = parent;
}

void CControlImpl::UpdateBounds(CContainerBase*) {
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  SetBounds(x, y, width, height, Unit::Pixels);
}

void CControlImpl::SetLayoutMode(int mode) {
  if (mode == layoutMode_) return;
  layoutMode_ = mode;
  // Keeps the rule that an unplaced mode has parameter 0. SetLayoutParameter refuses other values
  // in such a mode, so set the mode first and the parameter after it.
  if (layoutParameter_ != 0 && IsUnplacedMode(mode)) layoutParameter_ = 0;
  if (parent_ != nullptr) parent_->Arrange();
}

void CControlImpl::SetLayoutParameter(int value) {
  if (value == layoutParameter_ || (value != 0 && IsUnplacedMode(layoutMode_))) return;
  layoutParameter_ = value;
  if (parent_ != nullptr) parent_->Arrange();
}

bool CControlImpl::IsEnabled(bool withAncestors) const {
  if (!enabled_) return false;
  if (!withAncestors) return true;
  const CWidget* top = const_cast<CControlImpl*>(this)->GetTopLevelWindow();
  // Stops before the top-level window, whose own state therefore does not count here.
  for (CWidget* ancestor = GetParent(); ancestor != nullptr && ancestor != top;
       ancestor = ancestor->GetParent()) {
    // Only controls have an enabled state; other ancestors are passed over.
    const CControlBase* control = dynamic_cast<const CControlBase*>(ancestor);
    if (control != nullptr && !control->IsEnabled(false)) return false;
  }
  return true;
}

void CControlImpl::SetTooltip(const common::CWideString& text) { tooltip_.AssignWideString(text); }

CWidget* CControlImpl::GetParent() const { return parent_; }

CWidget* CControlImpl::FindElementAt(int& x, int& y) {
  // Same contract as the container's version, but the search ends here: the point becomes relative
  // to this control.
  if (!IsVisible(false) || !Contains(*this, x, y)) return nullptr;
  int bx = 0, by = 0, bw = 0, bh = 0;
  GetBounds(bx, by, bw, bh);
  x -= bx;
  y -= by;
  return this;
}

CControlContainerImpl::~CControlContainerImpl() = default;

}  // namespace gui
