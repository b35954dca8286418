/*
 * Creates three kinds of child control on the "STATIC" window class and paints them. Creation
 * follows one path: make the window, hand its handle over, then let the base class attach it. The
 * panel and the state image draw when their Paint is called with a painter, while the canvas takes
 * WM_PAINT itself, binds its painter to the window or to an off-screen bitmap, and runs its
 * callback between Begin and End. The canvas keeps that bitmap from one paint to the next and
 * replaces it when its size changes. Flags held during a paint turn away a nested one.
 */
#include "gui/windows/panel.h"

#include "common/image.h"
#include "gui/windows/gdi_painter.h"
#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

// The window of all three: drawn by the toolkit, shown by the element.
constexpr DWORD kStaticStyle = WS_CHILD | WS_CLIPSIBLINGS | SS_NOTIFY | SS_OWNERDRAW;

// A style outside the four gives 0, which Paint takes to mean that no edge is drawn.
UINT EdgeOfStyle(int style) {
  switch (style) {
    case kEdgeRaised: return EDGE_RAISED;
    case kEdgeSunken: return EDGE_SUNKEN;
    case kEdgeEtched: return EDGE_ETCHED;
    case kEdgeBump: return EDGE_BUMP;
    default: return 0;
  }
}

}  // namespace

// ---- Panel ------------------------------------------------------------------

CPanel::CPanel(int x, int y, int width, int height, int layoutMode, int edgeStyle, bool visible)
    : gui::CPanel(edgeStyle), CNativeControlContainer(x, y, width, height, layoutMode, visible) {}

CPanel::CPanel(const Bounds& bounds, int layoutMode, int edgeStyle, bool visible, Unit unit)
    : gui::CPanel(edgeStyle), CNativeControlContainer(bounds, layoutMode, visible, unit) {}

// The flag goes up before anything else is taken down, so a paint that still arrives during the
// teardown is refused by Paint.
CPanel::~CPanel() {
  destroying_ = true;
  SuppressEvents();
}

// The handle has to be set before the base Create runs, because that is what attaches the element
// to its window. A second call finds the window there and changes nothing.
bool CPanel::Create() {
  if (IsCreated()) return true;
  HWND window = CreateControlWindow(*this, L"STATIC", kStaticStyle);
  if (window == nullptr) return false;
  SetHandle(window);
  return CNativeControlContainer::Create();
}

bool CPanel::Paint(gui::CPainter* painter, const Rect* element, const Rect* area,
                   Rect* measure) {
  // A measuring call is answered with false, as is a paint that arrives while another is running
  // or during destruction.
  if (measure != nullptr || painting_ || destroying_ || element == nullptr) return false;
  CFlagScope painting(painting_);
  // The edge and the fill are plain GDI calls, so a painter that is not the GDI one, or that has
  // no device context, cannot be used here.
  CPainter* gdi = dynamic_cast<CPainter*>(painter);
  HDC dc = gdi != nullptr ? gdi->GetDeviceContext() : nullptr;
  if (dc == nullptr) return false;
  Rect clip = area != nullptr ? *area : *element;
  painter->GetClip(clip);
  // The element's rectangles include their right and bottom pixels, while GDI leaves those out,
  // hence the + 1. An element from 0 to 99 becomes 0 to 100 for GDI and is still 100 pixels wide.
  HRGN region = CreateRectRgn(clip.left, clip.top, clip.right + 1, clip.bottom + 1);
  SelectClipRgn(dc, region);
  RECT whole = {element->left, element->top, element->right + 1, element->bottom + 1};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  HGDIOBJ previous = SelectObject(dc, face);
  ::FillRect(dc, &whole, face);
  if (previous != nullptr) SelectObject(dc, previous);
  const UINT edge = EdgeOfStyle(GetEdgeStyle());
  if (edge != 0) {
    // DrawEdge draws just the sides named in the flags: with borders 0 and 1 set, the left and top
    // sides get the edge and the other two stay plain face.
    UINT sides = 0;
    if (HasBorder(0)) sides |= BF_LEFT;
    if (HasBorder(1)) sides |= BF_TOP;
    if (HasBorder(2)) sides |= BF_RIGHT;
    if (HasBorder(3)) sides |= BF_BOTTOM;
    DrawEdge(dc, &whole, edge, sides);
  }
  // The device context belongs to the painter and outlives this call, so the clip set above must
  // not stay behind in it.
  SelectClipRgn(dc, nullptr);
  if (region != nullptr) DeleteObject(region);
  return true;
}

bool CPanel::GetClientArea(int& x, int& y, int& width, int& height) {
  if (!CNativeControlContainer::GetClientArea(x, y, width, height)) return false;
  InsetForEdge(x, y, width, height);
  return true;
}

// The base class stores the new style first, because the layout that follows depends on the client
// area, which is reduced by the edge. An unchanged style costs neither a layout nor a repaint.
void CPanel::SetEdgeStyle(int style) {
  if (style == GetEdgeStyle()) return;
  gui::CPanel::SetEdgeStyle(style);
  Arrange();
  Invalidate(0, 0, -1, -1);
}

void CPanel::SetBorders(bool left, bool top, bool right, bool bottom) {
  if (left == HasBorder(0) && top == HasBorder(1) && right == HasBorder(2) &&
      bottom == HasBorder(3)) {
    return;
  }
  gui::CPanel::SetBorders(left, top, right, bottom);
  Arrange();
  Invalidate(0, 0, -1, -1);
}

// A nonzero answer to WM_ERASEBKGND tells Windows that the background is dealt with, which avoids
// a flash before the paint.
LRESULT CPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The paint covers the whole panel.
  if (message == WM_ERASEBKGND) return -1;
  return CNativeControlContainer::WindowProc(message, wParam, lParam);
}

// ---- State image ------------------------------------------------------------

CStateImage::CStateImage(const Bounds& bounds, common::CImage* firstImage, int layoutMode,
                         bool visible, Unit unit)
    : CNativeControl(bounds, layoutMode, visible, unit) {
  if (firstImage != nullptr) StoreImage(firstImage);
}

CStateImage::~CStateImage() {
  destroying_ = true;
  SuppressEvents();
}

bool CStateImage::Create() {
  if (IsCreated()) return true;
  HWND window = CreateControlWindow(*this, L"STATIC", kStaticStyle);
  if (window == nullptr) return false;
  SetHandle(window);
  return CNativeControl::Create();
}

bool CStateImage::Paint(gui::CPainter* painter, const Rect* element, const Rect*, Rect* measure) {
  if (measure != nullptr || destroying_ || painting_ || painter == nullptr || element == nullptr) {
    return false;
  }
  // The index is read once, so that the image and its mask belong to the same entry.
  const int index = GetCurrentIndex();
  common::CImage* image = GetImage(index);
  if (image == nullptr) return false;
  CFlagScope painting(painting_);
  const Rect place = CentreImage(*element, image->GetWidth(), image->GetHeight());
  // Only the image's own rectangle is filled.
  Colour face;
  face.useDefault = false;
  face.argb = FromColorRef(GetSysColor(COLOR_BTNFACE));
  // The face colour goes down first because the masked parts of the image let it show through;
  // without it they would show whatever was there before.
  painter->GetBrush()->SetSolidColour(face);
  painter->FillRect(place.left, place.top, place.right, place.bottom);
  painter->DrawImage(image, nullptr, &place, GetMask(index));
  return true;
}

// ---- Canvas -----------------------------------------------------------------

CCanvas::CCanvas(int x, int y, int width, int height, int layoutMode, bool visible)
    : CNativeControl(x, y, width, height, layoutMode, visible) {
  // The painter has no window yet. OnPaintMessage binds it anew at each paint, unless it is
  // already drawing.
  SetCanvasPainter(new CWindowDCPainter());
}

// Frees the bitmap here too, for a canvas that goes away without Destroy. After Destroy this finds
// null handles and does nothing.
CCanvas::~CCanvas() {
  SuppressEvents();
  FreeBitmap();
}

bool CCanvas::Create() {
  if (IsCreated()) return true;
  HWND window = CreateControlWindow(*this, L"STATIC", kStaticStyle);
  if (window == nullptr) return false;
  SetHandle(window);
  return CNativeControl::Create();
}

void CCanvas::Destroy() {
  FreeBitmap();
  CNativeControl::Destroy();
}

// The order matters to GDI: a bitmap cannot be deleted while it is selected, so the device context
// first gets its original one back. The handles end as null, which makes a repeated call harmless.
void CCanvas::FreeBitmap() {
  if (memoryDc_ != nullptr && replaced_ != nullptr) SelectObject(memoryDc_, replaced_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (memoryDc_ != nullptr) DeleteDC(memoryDc_);
  replaced_ = nullptr;
  bitmap_ = nullptr;
  memoryDc_ = nullptr;
}

// While the size stays the same, the bitmap and its device context are reused. If a 200 by 100
// canvas grows to 300 by 100, the width differs, so the old bitmap is deselected and deleted and a
// 300 by 100 one is made below. A failure leaves both handles null, and the next paint starts
// afresh.
bool CCanvas::PrepareBitmap(HDC paintDc) {
  if (memoryDc_ == nullptr) {
    memoryDc_ = CreateCompatibleDC(paintDc);
    if (memoryDc_ == nullptr) return false;
  }
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  if (bitmap_ != nullptr && (width != bitmapWidth_ || height != bitmapHeight_)) {
    // A new size: the old bitmap goes and one of the new size follows.
    bitmapWidth_ = width;
    bitmapHeight_ = height;
    // SelectObject returns the object it replaces, which should be our bitmap.
    if (SelectObject(memoryDc_, replaced_) != bitmap_) {
      // The device context no longer held the bitmap: both go, and this
      // paint goes straight to the window.
      DeleteObject(bitmap_);
      DeleteDC(memoryDc_);
      bitmap_ = nullptr;
      memoryDc_ = nullptr;
      replaced_ = nullptr;
      return false;
    }
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
    replaced_ = nullptr;
  }
  if (bitmap_ == nullptr) {
    bitmapWidth_ = width;
    bitmapHeight_ = height;
    // Made from the window's device context, not the memory one: a new memory device context holds
    // a monochrome bitmap, and one compatible with it would be monochrome too.
    bitmap_ = CreateCompatibleBitmap(paintDc, width, height);
    if (bitmap_ == nullptr) {
      DeleteDC(memoryDc_);
      memoryDc_ = nullptr;
      return false;
    }
    replaced_ = SelectObject(memoryDc_, bitmap_);
    if (replaced_ == nullptr) {
      DeleteObject(bitmap_);
      DeleteDC(memoryDc_);
      bitmap_ = nullptr;
      memoryDc_ = nullptr;
      return false;
    }
  }
  return true;
}

void CCanvas::OnPaintMessage(HDC paintDc) {
  HDC target = paintDc;
  if (DoubleBuffered()) {
    if (PrepareBitmap(paintDc)) target = memoryDc_;
  } else {
    // Once double buffering is switched off, the next paint releases the bitmap.
    FreeBitmap();
  }
  gui::CPainter* painter = GetCanvasPainter();
  if (painter == nullptr) return;
  if (CPainter* gdi = dynamic_cast<CPainter*>(painter)) {
    if (!gdi->IsDrawing()) {
      gdi->SetWindow(GetHandle());
      gdi->SetDeviceContext(target);
    }
  }
  painter->Begin();
  try {
    OnPaint(painter);
  } catch (...) {
    painter->End();
    throw;
  }
  painter->End();
  // Checked after the callback: if that led to FreeBitmap, memoryDc_ is null by now and nothing is
  // copied.
  if (target == memoryDc_ && memoryDc_ != nullptr) {
    BitBlt(paintDc, 0, 0, bitmapWidth_, bitmapHeight_, memoryDc_, 0, 0, SRCCOPY);
  }
}

LRESULT CCanvas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // A paint that the callback brought about waits for the next one.
      if (inPaint_) return 0;
      // Locked: the native window counts the paint as done and makes it up
      // once the last lock goes (answering 0 alone would have Windows ask
      // again and again).
      if (IsUpdateLocked(true)) return CNativeControl::WindowProc(message, wParam, lParam);
      // The handle is kept in a local so that EndPaint gets the same window as BeginPaint,
      // whatever the callback does to the element.
      HWND window = GetHandle();
      PAINTSTRUCT paint;
      inPaint_ = true;
      HDC dc = BeginPaint(window, &paint);
      if (dc == nullptr) {
        inPaint_ = false;
        return CNativeControl::WindowProc(message, wParam, lParam);
      }
      try {
        OnPaintMessage(dc);
      } catch (...) {
        // BeginPaint must be matched by EndPaint even when the callback throws, and a flag left
        // set would block every later paint.
        EndPaint(window, &paint);
        inPaint_ = false;
        throw;
      }
      EndPaint(window, &paint);
      inPaint_ = false;
      return 0;
    }
    case WM_ERASEBKGND:
      // Nothing is erased, so pixels that the callback leaves alone keep their earlier content.
      return -1;
    default:
      return CNativeControl::WindowProc(message, wParam, lParam);
  }
}

}  // namespace Windows
}  // namespace gui
