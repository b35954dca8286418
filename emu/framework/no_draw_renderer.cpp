/*
 * Tracks whether a frame needs presenting, without drawing one. EndFrame turns redraw requests and
 * changed lines into frameReady_, which PresentIfNeeded consumes; the device calls are stubs.
 */
#include "emu/framework/no_draw_renderer.h"

namespace emu {

void CNoDrawRenderer::Reset() {
  {
    common::CLockGuard frame(&frameLock_);
    common::CLockGuard device(&deviceLock_);
    // The frame becomes ready only if the colour really changes.
    if (borderColour_ != 0xFF000000u) {
      borderColour_ = 0xFF000000u;
      frameReady_.store(true);
    }
  }
  CRenderer::Reset();
}

void CNoDrawRenderer::EndFrame(bool, float aspect) {
  RendererFrameCallback callback;
  void* context;
  {
    common::CLockGuard device(&deviceLock_);
    // The exchange takes the request and clears it in one step, so one request causes one full
    // redraw.
    if (redrawRequested_.exchange(false)) {
      MarkAllLinesChanged();
      frameReady_.store(true);
    } else if (changedLines_ > 0) {
      frameReady_.store(true);
    }
    aspect_ = aspect;
    // Copied under the lock so that function and context belong together when called below.
    callback = frameCallback_;
    context = frameContext_;
  }
  // The emulation core's callback runs outside the renderer's own lock (the
  // core takes its lock before any renderer lock).
  if (callback != nullptr && callback(context)) {
    common::CLockGuard device(&deviceLock_);
    // The redraw marked here also covers a request made during the callback.
    redrawRequested_.store(false);
    MarkAllLinesChanged();
    frameReady_.store(true);
  }
}

bool CNoDrawRenderer::GetClientRect(int*, int*, int*, int*) { return false; }
bool CNoDrawRenderer::InitDevice() { return false; }
void CNoDrawRenderer::ReleaseDevice() {}
bool CNoDrawRenderer::Clear(uint32_t) { return false; }

bool CNoDrawRenderer::PresentIfNeeded(bool force) {
  common::CLockGuard device(&deviceLock_);
  // The counter starts at 1 and skips 0 when it wraps.
  if (++frameCounter_ == 0) ++frameCounter_;
  if (force) {
    // The forced present uses up the ready state; the request makes the next EndFrame set it
    // again.
    redrawRequested_.store(true);
    frameReady_.store(false);
    return true;
  }
  return frameReady_.exchange(false);
}

CRenderer* CNoDrawRenderer::Clone() const { return nullptr; }

const char* CNoDrawRenderer::GetName() const { return "No Draw"; }

}  // namespace emu
