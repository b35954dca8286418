#pragma once
// "WinGDI": the frame in a 32-bit memory block, drawn into the window with
// StretchDIBits; the client area around the picture is painted in the
// border colour. The default screen renderer, the debugger console's
// renderer and the path the OpenGL renderer falls back to.
//
// The video writes the emulated screen (frame kind false) on the emulation
// thread while the GUI thread presents; so that a shown picture never mixes
// two frames, every end of frame that changed lines copies the frame (under
// the device lock) and the GUI thread draws the latest copy. The console
// frame (kind true) is drawn as it stands.
#include <memory>

#include "emu/host/window_renderer.h"

namespace emu {

class CGdiRenderer : public CWindowRenderer {
 public:
  // Larger frames are refused (the storage stays empty).
  static constexpr int kMaxSide = 16384;

  CGdiRenderer();
  ~CGdiRenderer() override;

  // Black border, no frame; a window or device that is gone is let go (the
  // GUI thread releases the device).
  void Reset() override;
  void EndFrame(bool flag, float aspect) override;
  bool InitDevice() override;
  void ReleaseDevice() override;
  bool Clear(uint32_t argb) override;
  CRenderer* Clone() const override;
  const char* GetName() const override;
  bool Present() override;
  bool UpdateGeometry(bool refreshClient, bool rebuildFrame) override;

 protected:
  // The device of the active path exists.
  virtual bool HasDevice() const { return dc_ != nullptr; }
  // Builds (or with freeOnly, frees) the frame storage of the requested
  // size: every pixel 0xFF000000. False when it cannot be had (0 x 0 then).
  bool RebuildFrame(bool freeOnly);
  // The pixels Present draws (under the device lock): the latest copy of the
  // emulated screen, or the console frame itself.
  const uint32_t* TakePresentPixels();
  // The frame-end rule of the window back-ends: they draw the whole frame,
  // so the line marks are consumed here.
  void ConsumeFrameEnd();

  HDC dc_ = nullptr;
  HWND dcWindow_ = nullptr;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[1];
  } bitmap_;

  std::unique_ptr<uint32_t[]> pixels_;
  std::unique_ptr<uint32_t[]> ready_;  // copied at the last end of frame
  std::unique_ptr<uint32_t[]> shown_;  // being drawn
  bool readyIsNew_ = false;
};

}  // namespace emu
