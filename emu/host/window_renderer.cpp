/*
 * Ties a renderer to a window and keeps its device, client rectangle and placement in step.
 * AttachWindow sets the device up, SetFrameSize rebuilds the frame storage, and PresentIfNeeded
 * refreshes the geometry before Present draws. SetScaleMode and RequestClear only set flags for a
 * later present. Where both locks are needed, the frame lock is taken before the device lock.
 */
#include "emu/host/window_renderer.h"

#include "emu/host/placement.h"

namespace emu {

CWindowRenderer::CWindowRenderer() = default;

CWindowRenderer::~CWindowRenderer() = default;

HWND CWindowRenderer::GetWindow() {
  common::CLockGuard device(&deviceLock_);
  return window_;
}

bool CWindowRenderer::AttachWindow(void* window) {
  HWND* handle = static_cast<HWND*>(window);
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (handle != nullptr && *handle == window_ && window_ != nullptr) return true;
  if (closing_.load()) return false;
  factorX_ = 1.0;
  factorY_ = 1.0;
  // The device of a window that went (or that a reset let go) is released
  // here, on the thread that made it.
  ReleaseDevice();
  window_ = nullptr;
  // With an empty rectangle stored, the first refresh of a client that is not empty sees a change
  // and marks the placement stale.
  clientRect_ = RECT{0, 0, 0, 0};
  if (handle == nullptr) return true;
  RECT rect;
  if (*handle == nullptr || IsWindow(*handle) == FALSE || ::GetClientRect(*handle, &rect) == FALSE) {
    return false;
  }
  // Set before InitDevice, which needs the handle to get a device context.
  window_ = *handle;
  const bool ok = InitDevice() && UpdateGeometry(true, false);
  clearRequest_ = true;
  return ok;
}

bool CWindowRenderer::SetFrameSize(int width, int height, bool kind) {
  if (HasFrameSize(width, height) && kind == frameKind_) return true;
  if (width < 0 || height < 0) return false;
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (window_ == nullptr || closing_.load()) return false;
  frameReady_.store(true);
  // Stored as a request first, so that UpdateGeometry can build the storage before the base class
  // is given the new size.
  requestedWidth_ = width;
  requestedHeight_ = height;
  frameKind_ = kind;
  bool ok = UpdateGeometry(false, true);
  if (!CNoDrawRenderer::SetFrameSize(width, height, kind)) ok = false;
  // Runs with both locks held, so the receiver must not wait for a thread that needs either.
  if (sizeCallback_ != nullptr && sizeContext_ != nullptr) sizeCallback_(sizeContext_);
  return ok;
}

bool CWindowRenderer::PresentIfNeeded(bool force) {
  common::CLockGuard frame(&frameLock_);
  if (closing_.load()) return false;
  {
    common::CLockGuard device(&deviceLock_);
    if (!CNoDrawRenderer::PresentIfNeeded(force)) return false;
    if (!HasLiveWindow()) {
      // Gone (or let go by a reset): released here, on the GUI thread.
      ReleaseDevice();
      window_ = nullptr;
      return false;
    }
    if (!UpdateGeometry(true, false)) {
      frameReady_.store(true);
      return false;
    }
  }
  const bool drawn = Present();
  // Marks the frame as still due, so that a failed draw is tried again at a later call.
  if (!drawn) frameReady_.store(true);
  return drawn;
}

bool CWindowRenderer::GetClientRect(int* left, int* top, int* right, int* bottom) {
  common::CLockGuard device(&deviceLock_);
  RECT rect;
  if (window_ == nullptr || ::GetClientRect(window_, &rect) == FALSE) return false;
  if (left != nullptr) *left = rect.left;
  if (top != nullptr) *top = rect.top;
  if (right != nullptr) *right = rect.right;
  if (bottom != nullptr) *bottom = rect.bottom;
  return true;
}

// Only scales, without subtracting the destination's offset, which suits movements: at factor 0.5,
// a frame shown doubled, 30 client pixels give 15 frame pixels.
bool CWindowRenderer::ClientToFrame(int x, int y, double* frameX, double* frameY) {
  common::CLockGuard device(&deviceLock_);
  if (frameX != nullptr) *frameX = x * factorX_;
  if (frameY != nullptr) *frameY = y * factorY_;
  return true;
}

void CWindowRenderer::RequestClear() {
  common::CLockGuard device(&deviceLock_);
  clearRequest_ = true;
}

// A client rectangle's left and top are always 0, so comparing right and bottom is enough.
bool CWindowRenderer::ReadClientRect(bool* changed) {
  RECT rect;
  if (window_ == nullptr || ::GetClientRect(window_, &rect) == FALSE) return false;
  *changed = rect.right != clientRect_.right || rect.bottom != clientRect_.bottom;
  if (*changed) clientRect_ = rect;
  return true;
}

bool CWindowRenderer::RefreshClientRect() {
  bool changed = false;
  if (!ReadClientRect(&changed)) return false;
  if (changed) placementStale_ = true;
  return true;
}

void CWindowRenderer::Place() {
  common::CLockGuard device(&deviceLock_);
  const CPlacement p = ComputePlacement(GetWidth(), GetHeight(), clientRect_.left, clientRect_.top,
                                        clientRect_.right, clientRect_.bottom, aspect_, GetScaleMode());
  destination_ = RECT{p.left, p.top, p.right, p.bottom};
  factorX_ = p.factorX;
  factorY_ = p.factorY;
  placedAspect_ = aspect_;
  placementStale_ = false;
}

void CWindowRenderer::SetScaleMode(int mode) {
  common::CLockGuard device(&deviceLock_);
  // Compared before the base class is given the new mode; frameReady_ makes the picture due again
  // without a new frame.
  if (mode != GetScaleMode()) {
    frameReady_.store(true);
    placementStale_ = true;
  }
  CNoDrawRenderer::SetScaleMode(mode);
}

RECT CWindowRenderer::GetDestination() {
  common::CLockGuard device(&deviceLock_);
  return destination_;
}

// Forgets the handle only; the device stays until AttachWindow or PresentIfNeeded releases it.
void CWindowRenderer::DetachForRelease() { window_ = nullptr; }

// GetWidth and GetHeight must already give the new size, and the block must hold that many pixels.
// For 512 x 256, rowStride_ is 2048 bytes and rows[1] starts 512 pixels in.
void CWindowRenderer::UsePixelBlock(uint32_t* pixels) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u;
  framePixels_ = pixels;
  rowStride_ = width * 4;
  uint32_t** rows = GetRowTable();
  for (int32_t y = 0; y < height; ++y) rows[y] = pixels + static_cast<size_t>(y) * width;
}

}  // namespace emu
