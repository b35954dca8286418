/*
 * Shows the frame in a window through GDI, stretching it to the placement and filling the rest
 * with the border colour. Depending on frameKind_, Present draws straight from the block being
 * written, or from a copy. In the second case EndFrame copies the finished frame into ready_, and
 * Present swaps that with shown_ under the device lock, so drawing can go on after the lock is
 * released.
 */
#include "emu/host/gdi_renderer.h"

#include <cstring>
#include <new>

namespace emu {

namespace {

COLORREF ToColorRef(uint32_t argb) {
  // A COLORREF holds red in its lowest byte, the reverse of the ARGB order, and has no alpha:
  // 0xFFFF6464 becomes 0x006464FF.
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void FillSolid(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  if (right <= left || bottom <= top) return;
  RECT rect = {left, top, right, bottom};
  FillRect(dc, &rect, brush);
}

}  // namespace

// Width and height stay zero until UpdateGeometry fills them in. At 32 bits a pixel the rows need
// no padding, so GDI's row layout equals that of the pixel block.
CGdiRenderer::CGdiRenderer() {
  std::memset(&bitmap_, 0, sizeof bitmap_);
  bitmap_.header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap_.header.biPlanes = 1;
  bitmap_.header.biBitCount = 32;
  bitmap_.header.biCompression = BI_RGB;
}

CGdiRenderer::~CGdiRenderer() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  closing_.store(true);
  CGdiRenderer::ReleaseDevice();
  RebuildFrame(true);
}

CRenderer* CGdiRenderer::Clone() const { return new (std::nothrow) CGdiRenderer(); }

const char* CGdiRenderer::GetName() const { return "WinGDI"; }

bool CGdiRenderer::InitDevice() {
  dc_ = GetDC(window_);
  if (dc_ == nullptr) return false;
  // The context must be given back with the window it came from, and window_ may name another one
  // by then.
  dcWindow_ = window_;
  SetStretchBltMode(dc_, COLORONCOLOR);
  return true;
}

void CGdiRenderer::ReleaseDevice() {
  if (dc_ == nullptr) return;
  ReleaseDC(dcWindow_, dc_);
  dc_ = nullptr;
  dcWindow_ = nullptr;
}

bool CGdiRenderer::Clear(uint32_t argb) {
  if (dc_ == nullptr) return false;
  HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
  if (brush == nullptr) return false;
  RECT rect;
  {
    // The lock covers only the copy of the rectangle; the filling itself is done without it.
    common::CLockGuard device(&deviceLock_);
    rect = clientRect_;
  }
  FillRect(dc_, &rect, brush);
  DeleteObject(brush);
  return true;
}

bool CGdiRenderer::RebuildFrame(bool freeOnly) {
  rowStride_ = 0;
  framePixels_ = nullptr;
  pixels_.reset();
  ready_.reset();
  shown_.reset();
  readyIsNew_ = false;
  CImageHolder::FreeData();
  const int32_t width = requestedWidth_;
  const int32_t height = requestedHeight_;
  if (freeOnly || width <= 0 || height <= 0) {
    requestedWidth_ = 0;
    requestedHeight_ = 0;
    return true;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Sides above the limit allocate nothing, so they end in the same failure branch as a lack of
  // memory. The two extra copies are needed only when frameKind_ is false.
  if (width <= kMaxSide && height <= kMaxSide) {
    pixels_.reset(new (std::nothrow) uint32_t[count]);
    if (!frameKind_ && pixels_) {
      ready_.reset(new (std::nothrow) uint32_t[count]);
      shown_.reset(new (std::nothrow) uint32_t[count]);
    }
  }
  const bool copies = frameKind_ || (ready_ && shown_);
  if (!pixels_ || !copies || !CreateRows(width, height)) {
    RebuildFrame(true);
    return false;
  }
  UsePixelBlock(pixels_.get());
  if (!frameKind_) {
    // Both copies start as the same picture as the frame, so a Present before the first finished
    // frame has defined pixels to draw.
    std::memcpy(ready_.get(), pixels_.get(), count * 4);
    std::memcpy(shown_.get(), pixels_.get(), count * 4);
  }
  return true;
}

bool CGdiRenderer::UpdateGeometry(bool refreshClient, bool rebuildFrame) {
  bool ok = true;
  if (rebuildFrame) {
    ok = RebuildFrame(false);
    // StretchDIBits reads the pixels by this header, so it has to follow each change of the
    // frame's size. The positive height declares a bottom-up bitmap, which the drawing in Present
    // relies on.
    bitmap_.header.biWidth = GetWidth();
    bitmap_.header.biHeight = GetHeight();
    placementStale_ = true;
  }
  if (refreshClient && !RefreshClientRect()) return false;
  return ok;
}

// Call with the device lock held. Only the pointers are swapped, and without a new frame the last
// one is answered again. The end of frame writes to ready_ and never to shown_, so the answered
// block is not overwritten while it is drawn.
const uint32_t* CGdiRenderer::TakePresentPixels() {
  if (frameKind_) return pixels_.get();
  if (readyIsNew_) {
    ready_.swap(shown_);
    readyIsNew_ = false;
  }
  return shown_.get();
}

void CGdiRenderer::ConsumeFrameEnd() {
  common::CLockGuard device(&deviceLock_);
  // With no changed line there is no new copy, and Present goes on showing the previous one.
  if (closing_.load() || changedLines_ == 0) return;
  changedLines_ = 0;
  const int lines = GetLineCount();
  for (int i = 0; i < lines; ++i) lineFlags_[i] &= static_cast<uint8_t>(~kLineChanged);
  if (!frameKind_ && ready_ && pixels_) {
    // The whole frame is copied, not only its changed lines: after a swap ready_ holds an older
    // frame, which may differ in lines that did not change this time.
    std::memcpy(ready_.get(), pixels_.get(),
                static_cast<size_t>(GetWidth()) * static_cast<size_t>(GetHeight()) * 4);
    readyIsNew_ = true;
  }
}

void CGdiRenderer::EndFrame(bool flag, float aspect) {
  if (closing_.load()) return;
  // The base's end of frame takes the device lock itself and calls the frame
  // callback outside it (the core's lock comes before any renderer lock).
  CNoDrawRenderer::EndFrame(flag, aspect);
  ConsumeFrameEnd();
}

bool CGdiRenderer::Present() {
  if (dc_ == nullptr) return false;
  if (GetWidth() == 0 || GetHeight() == 0) {
    Clear(GetBorderColour());
    return true;
  }
  RECT client;
  RECT dest;
  uint32_t border;
  const uint32_t* pixels;
  {
    common::CLockGuard device(&deviceLock_);
    if (NeedsPlacement()) Place();
    client = clientRect_;
    dest = destination_;
    border = borderColour_;
    pixels = TakePresentPixels();
  }
  // Bands are painted only where the placement leaves client area uncovered. For a client of 800
  // by 600 and a picture from 80, 60 to 720, 540, the side bands are 80 wide and the others 60
  // high; they overlap in the corners. FillSolid skips a band without area.
  if (dest.left > client.left || dest.top > client.top || dest.right < client.right ||
      dest.bottom < client.bottom) {
    HBRUSH brush = CreateSolidBrush(ToColorRef(border));
    if (brush != nullptr) {
      FillSolid(dc_, client.left, client.top, dest.left, client.bottom, brush);
      FillSolid(dc_, client.left, client.top, client.right, dest.top, brush);
      FillSolid(dc_, dest.right, client.top, client.right, client.bottom, brush);
      FillSolid(dc_, client.left, dest.bottom, client.right, client.bottom, brush);
      DeleteObject(brush);
    }
  }
  // A bottom-up bitmap drawn upwards from the last destination row puts
  // frame row 0 at the top.
  StretchDIBits(dc_, dest.left, dest.bottom - 1, dest.right - dest.left, -(dest.bottom - dest.top), 0, 0,
                GetWidth(), GetHeight(), pixels, reinterpret_cast<const BITMAPINFO*>(&bitmap_),
                DIB_RGB_COLORS, SRCCOPY);
  return true;
}

void CGdiRenderer::Reset() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (closing_.load()) return;
  CNoDrawRenderer::Reset();
  if (!HasLiveWindow() || !HasDevice()) DetachForRelease();
  // The frame is freed whether or not the window is alive, and the requested size is zeroed with
  // it.
  RebuildFrame(true);
}

}  // namespace emu
