#pragma once
// "OpenGL": the frame drawn with glDrawPixels on a double-buffered WGL
// context, scaled with glPixelZoom. It runs only with a swap interval of 0:
// when the driver keeps vertical sync on, or any part of the OpenGL set-up
// fails, it draws through its GDI base until the device is released (the
// next attach tries OpenGL again). The reason is reported once.
#include <GL/gl.h>

#include "emu/host/gdi_renderer.h"

namespace emu {

class COpenGLRenderer : public CGdiRenderer {
 public:
  COpenGLRenderer();
  ~COpenGLRenderer() override;

  bool InitDevice() override;
  void ReleaseDevice() override;
  bool Clear(uint32_t argb) override;
  CRenderer* Clone() const override;
  const char* GetName() const override;
  bool Present() override;
  bool UpdateGeometry(bool refreshClient, bool rebuildFrame) override;

  // Drawing through GDI since the last attach.
  bool IsGdiFallback();
  // Why the last OpenGL set-up failed; empty when it did not.
  const char* GetFallbackReason();

 protected:
  bool HasDevice() const override;

 private:
  using SwapIntervalSetter = BOOL(WINAPI*)(int);
  using SwapIntervalGetter = int(WINAPI*)();

  // Creates the context; null on success, else the reason.
  const char* InitGl();
  void ReleaseGl();
  void ComputeGlScaling();

  HDC glDc_ = nullptr;
  HWND glWindow_ = nullptr;
  HGLRC glContext_ = nullptr;
  bool gdiFallback_ = false;
  SwapIntervalSetter setSwapInterval_ = nullptr;
  SwapIntervalGetter getSwapInterval_ = nullptr;
  const char* fallbackReason_ = "";
};

}  // namespace emu
