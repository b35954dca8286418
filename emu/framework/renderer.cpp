/*
 * Keeps track, scan line by scan line, of what the video device still has to draw and what has
 * changed since it was last presented. A size change makes the tracked lines stale; the device's
 * line loop then asks through LineNeedsDrawing or TakeLineToDraw, and MarkDrawnLocked records each
 * drawn line, keeping the flags, both counts, the changed range and the redraw countdown in step.
 * The device lock covers this state, and code that also needs the frame lock takes that one first.
 * The callbacks are only stored here, for derived renderers to use.
 */
#include "emu/framework/renderer.h"

#include <cstring>

namespace emu {

CRenderer::CRenderer() { ResetLineState(0); }

CRenderer::~CRenderer() {
  // Set before waiting for the locks, so that a thread still holding one of them can already see
  // through IsClosing that the renderer is going away.
  closing_.store(true);
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  changedLines_ = 0;
  staleLines_ = 0;
  redrawCountdown_ = 0;
}

void CRenderer::Reset() { FreeData(); }

bool CRenderer::IsAvailable() { return true; }

int CRenderer::GetLineCount() const {
  // At most 2048 lines are tracked: a taller frame keeps its first 2048.
  const int height = GetHeight();
  if (height <= 0) return 0;
  return height < kMaxLines ? height : kMaxLines;
}

void CRenderer::ResetLineState(int staleLines) {
  changedLines_ = 0;
  staleLines_ = staleLines;
  // This pair is the empty range: any tracked line is below kMaxLines and above -1, so the first
  // line marked becomes both ends at once.
  firstChangedLine_ = kMaxLines;
  lastChangedLine_ = -1;
  redrawCountdown_ = 0;
  std::memset(lineFlags_, 0, sizeof lineFlags_);
}

bool CRenderer::SetFrameSize(int, int, bool) {
  common::CLockGuard device(&deviceLock_);
  // The arguments are ignored here. The stale count comes from the height the holder has at this
  // moment, so for a 400-line frame it starts at 400, matching the cleared flags.
  ResetLineState(GetLineCount());
  return true;
}

bool CRenderer::HasFrameSize(int width, int height) {
  return width == GetWidth() && height == GetHeight();
}

bool CRenderer::ClientToFrame(int x, int y, double* frameX, double* frameY) {
  if (frameX != nullptr) *frameX = x;
  if (frameY != nullptr) *frameY = y;
  return true;
}

bool CRenderer::GetVSync(bool clear) {
  if (clear) {
    vsync_.store(false);
    return false;
  }
  return vsync_.load();
}

void CRenderer::SetVSync(bool on) { vsync_.store(on); }

void CRenderer::SetScaleMode(int mode) { scaleMode_.store(mode); }

int CRenderer::GetScaleMode() { return scaleMode_.load(); }

bool CRenderer::ResizeToClient() {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  if (!GetClientRect(&x, &y, &width, &height)) return false;
  if (HasFrameSize(width, height)) return false;
  return SetFrameSize(width, height, true);
}

void CRenderer::SetSizeCallback(RendererSizeCallback callback, void* context) {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  // Function and context change together under both locks, so a thread holding either one never
  // sees a new function with an old context.
  sizeCallback_ = callback;
  sizeContext_ = context;
}

void CRenderer::RemoveSizeCallback(void* context) {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (sizeContext_ != context) return;
  sizeCallback_ = nullptr;
  sizeContext_ = nullptr;
}

void CRenderer::SetFrameCallback(RendererFrameCallback callback, void* context) {
  common::CLockGuard device(&deviceLock_);
  frameCallback_ = callback;
  frameContext_ = context;
}

void CRenderer::MarkAllLinesChanged() {
  common::CLockGuard device(&deviceLock_);
  const int lines = GetLineCount();
  if (changedLines_ == lines) return;
  changedLines_ = lines;
  for (int i = 0; i < lines; ++i) lineFlags_[i] |= kLineChanged;
}

void CRenderer::MarkLineChanged(int line) {
  if (line < 0 || line >= GetLineCount()) return;
  common::CLockGuard device(&deviceLock_);
  // The count goes up only when the bit goes on, so marking the same line twice counts it once.
  if ((lineFlags_[line] & kLineChanged) == 0) {
    lineFlags_[line] |= kLineChanged;
    ++changedLines_;
  }
  if (line < firstChangedLine_) firstChangedLine_ = line;
  if (line > lastChangedLine_) lastChangedLine_ = line;
}

bool CRenderer::LineNeedsDrawing(int line) {
  if (line < 0 || line >= GetLineCount()) return true;
  common::CLockGuard device(&deviceLock_);
  return redrawCountdown_ > 0 || (lineFlags_[line] & kLineCurrent) == 0;
}

bool CRenderer::TakeLineToDraw(int line, int width, bool redraw, int* stale) {
  common::CLockGuard device(&deviceLock_);
  // The countdown is set before the width is checked, so a request for a full redraw stays in
  // force even when this call returns false.
  if (redraw) redrawCountdown_ = GetHeight();
  const bool tracked = line >= 0 && line < GetLineCount();
  if (tracked && redrawCountdown_ <= 0 && (lineFlags_[line] & kLineCurrent) != 0) return false;
  if (GetWidth() != width) return false;
  *stale = staleLines_;
  // The stale count was handed out before this step, so drawing the last stale line reports 1, not
  // 0.
  if (tracked) MarkDrawnLocked(line);
  return true;
}

void CRenderer::MarkLineDrawn(int line) {
  if (line < 0 || line >= GetLineCount()) return;
  common::CLockGuard device(&deviceLock_);
  MarkDrawnLocked(line);
}

void CRenderer::MarkDrawnLocked(int line) {
  uint8_t& flags = lineFlags_[line];
  // The countdown counts drawings, not distinct lines: a line drawn twice during a full redraw
  // takes two off it.
  if (redrawCountdown_ > 0) {
    --redrawCountdown_;
    // Drawn again during a full redraw: it goes stale first, so that it is
    // counted once as it becomes current again below.
    if (flags & kLineCurrent) {
      flags &= static_cast<uint8_t>(~kLineCurrent);
      ++staleLines_;
    }
  }
  if ((flags & kLineChanged) == 0) {
    flags |= kLineChanged;
    ++changedLines_;
  }
  // Only a line that was stale leaves the stale count.
  if ((flags & kLineCurrent) == 0) {
    flags |= kLineCurrent;
    if (staleLines_ > 0) --staleLines_;
  }
  if (line < firstChangedLine_) firstChangedLine_ = line;
  if (line > lastChangedLine_) lastChangedLine_ = line;
}

void CRenderer::RequestFullRedraw() {
  common::CLockGuard device(&deviceLock_);
  redrawCountdown_ = GetHeight();
}

void CRenderer::SetBorderColour(uint32_t argb) {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (borderColour_ == argb) return;
  borderColour_ = argb;
  // This takes the device lock a second time on the same thread, which works only because the
  // locks are recursive.
  MarkAllLinesChanged();
  frameReady_.store(true);
}

uint32_t CRenderer::GetBorderColour() {
  common::CLockGuard device(&deviceLock_);
  return borderColour_;
}

int CRenderer::GetChangedLines() {
  common::CLockGuard device(&deviceLock_);
  return changedLines_;
}

int CRenderer::GetStaleLines() {
  common::CLockGuard device(&deviceLock_);
  return staleLines_;
}

int CRenderer::GetFirstChangedLine() {
  common::CLockGuard device(&deviceLock_);
  return firstChangedLine_;
}

int CRenderer::GetLastChangedLine() {
  common::CLockGuard device(&deviceLock_);
  return lastChangedLine_;
}

int CRenderer::GetRedrawCountdown() {
  common::CLockGuard device(&deviceLock_);
  return redrawCountdown_;
}

void CRenderer::SetRedrawCountdown(int lines) {
  common::CLockGuard device(&deviceLock_);
  redrawCountdown_ = lines;
}

float CRenderer::GetAspect() {
  common::CLockGuard device(&deviceLock_);
  return aspect_;
}

uint32_t CRenderer::GetFrameCounter() {
  common::CLockGuard device(&deviceLock_);
  return frameCounter_;
}

}  // namespace emu
