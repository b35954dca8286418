/*
 * Adds a pixel buffer to the base renderer's frame state. SetFrameSize allocates it and points the
 * row table into it, and EndFrame copies it to last_, which GetLastFrame hands out. Where both
 * locks are needed, the frame lock is taken before the device lock.
 */
#include "emu/framework/memory_renderer.h"

#include <new>
#include <utility>

namespace emu {

CMemoryRenderer::CMemoryRenderer() = default;

CMemoryRenderer::~CMemoryRenderer() = default;

bool CMemoryRenderer::SetFrameSize(int width, int height, bool notify) {
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) return false;
  {
    common::CLockGuard frame(&frameLock_);
    common::CLockGuard device(&deviceLock_);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]);
    // The new buffer stays local until the rows exist, so a failure here frees it and leaves
    // pixels_ alone.
    if (!pixels || !CreateRows(width, height)) return false;
    for (size_t i = 0; i < count; ++i) pixels[i] = borderColour_;
    pixels_ = std::move(pixels);
    pixelCount_ = count;
    uint32_t** rows = GetRowTable();
    // Row y starts y * width pixels in: at width 320, row 2 starts at pixel 640.
    for (int y = 0; y < height; ++y) rows[y] = pixels_.get() + static_cast<size_t>(y) * width;
  }
  return CNoDrawRenderer::SetFrameSize(width, height, notify);
}

void CMemoryRenderer::EndFrame(bool flag, float aspect) {
  // Called before locking, because the base takes the device lock itself and runs the frame
  // callback without it.
  CNoDrawRenderer::EndFrame(flag, aspect);
  common::CLockGuard device(&deviceLock_);
  last_.width = GetWidth();
  last_.height = GetHeight();
  last_.pixels.assign(pixels_.get(), pixels_.get() + pixelCount_);
  hasLast_ = true;
  // Counted after the copy and under the lock: a thread that sees the new count gets this frame or
  // a later one from GetLastFrame.
  frameEnds_.fetch_add(1);
}

void CMemoryRenderer::FreeData() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  CNoDrawRenderer::FreeData();
  pixels_.reset();
  // With a count of 0, a later EndFrame copies an empty range instead of reading through the null
  // buffer.
  pixelCount_ = 0;
}

bool CMemoryRenderer::Clear(uint32_t argb) {
  common::CLockGuard device(&deviceLock_);
  if (!pixels_) return false;
  for (size_t i = 0; i < pixelCount_; ++i) pixels_[i] = argb;
  return true;
}

bool CMemoryRenderer::AttachWindow(void*) { return false; }

void CMemoryRenderer::RequestClear() {}

CRenderer* CMemoryRenderer::Clone() const { return new (std::nothrow) CMemoryRenderer(); }

const char* CMemoryRenderer::GetName() const { return "Memory"; }

bool CMemoryRenderer::GetLastFrame(CFrameCopy* copy) {
  common::CLockGuard device(&deviceLock_);
  if (!hasLast_) {
    *copy = CFrameCopy();
    return false;
  }
  *copy = last_;
  return true;
}

}  // namespace emu
