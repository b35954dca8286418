#pragma once
// The frame-buffer interface between the video device, which writes scan
// lines of 32-bit ARGB pixels into it on the emulation thread, and the screen
// back-ends, which present it on the GUI thread. The frame is the holder's
// width, height and row pointers.
//
// Locks: the frame lock guards the frame storage, the device lock the
// drawing device and the line state; when both are needed the frame lock is
// taken first. The base takes the device lock itself around the line state
// (the window renderers already hold it there; the locks are recursive), and
// the frame-ready and redraw flags are atomic, so the emulation thread's end
// of frame and the GUI thread's presentation never race on them.
#include <atomic>
#include <cstdint>

#include "common/image.h"
#include "common/lock.h"

namespace emu {

// Called by the window renderers when the frame size changed.
using RendererSizeCallback = void (*)(void* context);
// Called at every end of frame; true asks for a full redraw.
using RendererFrameCallback = bool (*)(void* context);

class CRenderer : public common::CImageHolder {
 public:
  // At most this many lines are tracked.
  static constexpr int kMaxLines = 2048;
  // Line flags.
  static constexpr uint8_t kLineCurrent = 0x01;  // drawn since it was last invalidated
  static constexpr uint8_t kLineChanged = 0x02;  // changed since last presented

  CRenderer();
  ~CRenderer() override;

  // Drops the frame.
  virtual void Reset();
  virtual bool IsAvailable();
  // End of one emulated frame with the aspect ratio for the presentation;
  // the flag is not used by the base.
  virtual void EndFrame(bool flag, float aspect) = 0;
  // Resets the line state; the window renderers store the size.
  virtual bool SetFrameSize(int width, int height, bool notify);
  virtual bool HasFrameSize(int width, int height);
  virtual bool ClientToFrame(int x, int y, double* frameX, double* frameY);
  // With clear the flag goes off and the answer is false.
  virtual bool GetVSync(bool clear);
  virtual void SetVSync(bool on);

  // The operations of the presenting side (CNoDrawRenderer gives their
  // behaviour without a window).
  virtual bool GetClientRect(int* x, int* y, int* width, int* height) = 0;
  virtual bool InitDevice() = 0;
  virtual void ReleaseDevice() = 0;
  virtual bool Clear(uint32_t argb) = 0;
  // window: pointer to the host's window handle; null detaches.
  virtual bool AttachWindow(void* window) = 0;
  // Called on the GUI thread for every display refresh; true: present now.
  virtual bool PresentIfNeeded(bool force) = 0;
  // A new renderer of the same kind (caller owns), or null.
  virtual CRenderer* Clone() const = 0;
  virtual const char* GetName() const = 0;
  virtual void RequestClear() = 0;
  // 1: integer scaling when the window is large enough, else aspect fit.
  virtual void SetScaleMode(int mode);

  // GetClientRect, then SetFrameSize(client size, true) when the frame size
  // differs; false when the rectangle is unknown or the size already fits.
  bool ResizeToClient();

  void SetSizeCallback(RendererSizeCallback callback, void* context);
  // Takes the size callback away when it was installed with this context
  // (a machine letting the renderer go); another owner's stays.
  void RemoveSizeCallback(void* context);
  void SetFrameCallback(RendererFrameCallback callback, void* context);

  // Lines of the current frame: min(height, 2048).
  int GetLineCount() const;
  // Sets bit 0x02 on every line of the frame (and the changed-line count).
  void MarkAllLinesChanged();
  // Marks one line changed (bit 0x02), keeping the count and the range.
  void MarkLineChanged(int line);

  // ---- The display device's line loop ---------------------------------------
  // Whether the device must draw the line now: a full redraw is running (the
  // redraw countdown is above 0) or the line is not current. Lines beyond
  // the tracked ones always need drawing.
  bool LineNeedsDrawing(int line);
  // The device has drawn the line (0 <= line < GetLineCount(); others are
  // not tracked): a running full redraw counts one line off; the line
  // becomes current and changed, and the changed range widens to it.
  void MarkLineDrawn(int line);
  // The line loop's steps for one line under one lock: with redraw, first
  // RequestFullRedraw; then whether the line needs drawing in a frame of
  // width pixels (false, nothing marked, when it does not or the frame has
  // another width); *stale gets the stale lines before the line is marked
  // drawn.
  bool TakeLineToDraw(int line, int width, bool redraw, int* stale);
  // A full redraw: the next GetHeight() drawn lines are drawn whatever their
  // state (palette, mode or scroll changes, writes to the picture memory).
  // Unlike RequestRedraw, which marks the whole frame changed at the next
  // end of frame, this makes the device draw the lines again.
  void RequestFullRedraw();
  uint8_t* GetLineFlags() { return lineFlags_; }
  // A full redraw at the next end of frame.
  void RequestRedraw() { redrawRequested_.store(true); }
  // Sets the border colour; a change marks the whole frame changed and ready.
  void SetBorderColour(uint32_t argb);
  uint32_t GetBorderColour();

  bool IsFrameReady() const { return frameReady_.load(); }
  bool IsRedrawRequested() const { return redrawRequested_.load(); }
  bool IsClosing() const { return closing_.load(); }
  int GetChangedLines();
  // Tracked lines that are not current (every line after a size change).
  int GetStaleLines();
  int GetFirstChangedLine();
  int GetLastChangedLine();
  int GetRedrawCountdown();
  void SetRedrawCountdown(int lines);
  float GetAspect();
  uint32_t GetFrameCounter();
  int GetScaleMode();

  common::CLock& GetFrameLock() { return frameLock_; }
  common::CLock& GetDeviceLock() { return deviceLock_; }

 protected:
  // Line state as after a size change; stale lines := staleLines.
  void ResetLineState(int staleLines);
  // MarkLineDrawn's work, with the device lock held and line tracked.
  void MarkDrawnLocked(int line);

  uint8_t lineFlags_[kMaxLines];
  std::atomic<bool> redrawRequested_{false};
  int32_t changedLines_ = 0;
  int32_t staleLines_ = 0;
  int32_t firstChangedLine_ = kMaxLines;
  int32_t lastChangedLine_ = -1;
  int32_t redrawCountdown_ = 0;
  std::atomic<bool> vsync_{false};
  uint32_t* framePixels_ = nullptr;  // a window renderer's pixel block
  int32_t rowStride_ = 0;
  uint32_t borderColour_ = 0xFF000000u;
  float aspect_ = 0.0f;
  std::atomic<bool> frameReady_{true};
  std::atomic<bool> closing_{false};
  common::CLock frameLock_;
  common::CLock deviceLock_;
  uint32_t frameCounter_ = 1;
  RendererSizeCallback sizeCallback_ = nullptr;
  void* sizeContext_ = nullptr;
  RendererFrameCallback frameCallback_ = nullptr;
  void* frameContext_ = nullptr;
  std::atomic<int32_t> scaleMode_{0};
};

}  // namespace emu
