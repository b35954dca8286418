#pragma once
// The renderers that show the emulated frame in a host window. The base owns
// the attachment to a window, the client rectangle, the frame-size change and
// the presentation protocol; a back-end supplies the drawing device, the
// frame storage, the placement and the drawing.
//
// Threads: the video writes pixels and calls SetFrameSize and EndFrame on the
// emulation thread; the core attaches the window and calls PresentIfNeeded
// on the GUI thread. Only the GUI thread creates, uses and releases a
// drawing device: Reset on the emulation thread at most marks the device for
// release, and the next attach or present on the GUI thread releases it.
//
// Locks: frame lock before device lock, everywhere. They guard the frame
// storage's existence, the window handle, the device and the placement.
#include <windows.h>

#include <cstdint>

#include "emu/framework/no_draw_renderer.h"

namespace emu {

class CWindowRenderer : public CNoDrawRenderer {
 public:
  CWindowRenderer();
  ~CWindowRenderer() override;

  // window: pointer to an HWND; null detaches. True when attached with a
  // device, or when the window is attached already.
  bool AttachWindow(void* window) override;
  // False for a negative size and while no window is attached (the video
  // asks again at its next frame). kind: true for the console frame.
  bool SetFrameSize(int width, int height, bool kind) override;
  // Draws the frame when a new one is ready or force is set; true when it drew.
  bool PresentIfNeeded(bool force) override;
  // The window's client rectangle as left, top, right, bottom, read now.
  bool GetClientRect(int* left, int* top, int* right, int* bottom) override;
  // Client coordinates to frame coordinates by the last placement's factors.
  bool ClientToFrame(int x, int y, double* frameX, double* frameY) override;
  void RequestClear() override;
  // A new mode redraws with a new placement at the next refresh.
  void SetScaleMode(int mode) override;

  // Draws the current frame (GUI thread, frame lock held).
  virtual bool Present() = 0;
  // Rebuilds the frame storage (rebuildFrame) and re-reads the client
  // rectangle (refreshClient), marking the placement stale on a change.
  virtual bool UpdateGeometry(bool refreshClient, bool rebuildFrame) = 0;

  HWND GetWindow();
  bool GetFrameKind() const { return frameKind_; }
  // Where the last placement put the frame (client coordinates).
  RECT GetDestination();

 protected:
  // A live window is attached.
  bool HasLiveWindow() const { return window_ != nullptr && IsWindow(window_) != FALSE; }
  // Reads the client rectangle into clientRect_; false when the window refuses.
  bool ReadClientRect(bool* changed);
  // ReadClientRect; a change makes the placement stale.
  bool RefreshClientRect();
  // The client rectangle, frame size, scale mode or aspect ratio changed
  // since the frame was last placed.
  bool NeedsPlacement() const { return placementStale_ || aspect_ != placedAspect_; }
  // Places the frame in the client rectangle: the destination and the
  // factors of ClientToFrame (device lock).
  void Place();
  // Drops the window (a back-end's Reset that finds it or its device gone):
  // the device is released by the GUI thread's next attach or present.
  void DetachForRelease();
  // Makes a block of GetWidth() x GetHeight() pixels the frame (row table,
  // pixel block and stride; rows top to bottom), every pixel opaque black.
  void UsePixelBlock(uint32_t* pixels);

  HWND window_ = nullptr;
  RECT clientRect_ = {0, 0, 0, 0};
  // The frame size of the last SetFrameSize, which the back-end builds.
  int32_t requestedWidth_ = 0;
  int32_t requestedHeight_ = 0;
  bool frameKind_ = false;
  bool clearRequest_ = false;
  double factorX_ = 1.0;
  double factorY_ = 1.0;
  bool placementStale_ = true;
  RECT destination_ = {0, 0, 0, 0};
  float placedAspect_ = 0.0f;
};

}  // namespace emu
