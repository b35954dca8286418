#pragma once
// "Direct3D 9": the frame as a dynamic texture on a quad. The video writes
// into a pixel block of the renderer's own; every end of frame (emulation
// thread; the device is made multithreaded) copies the changed lines into
// the texture and draws the scene: the back buffer cleared to the border
// colour and the quad at the placement, point-sampled, so whole factors
// stay sharp. The GUI thread's present shows the client's part of the back
// buffer one to one, with vertical sync, drawing the scene again first when
// the placement changed. d3d9.dll and the newest D3DX library are loaded at
// run time from the system folder; without them the renderer is not
// available (the reason is reported once). No list offers it.
#include <d3d9.h>

#include <memory>

#include "emu/host/window_renderer.h"

namespace emu {

class CDirect3D9Renderer : public CWindowRenderer {
 public:
  CDirect3D9Renderer();
  ~CDirect3D9Renderer() override;

  void Reset() override;
  bool IsAvailable() override;
  void EndFrame(bool flag, float aspect) override;
  bool HasFrameSize(int width, int height) override;
  bool GetVSync(bool clear) override;
  bool InitDevice() override;
  void ReleaseDevice() override;
  bool Clear(uint32_t argb) override;
  CRenderer* Clone() const override;
  const char* GetName() const override;
  bool Present() override;
  bool UpdateGeometry(bool refreshClient, bool rebuildFrame) override;

 private:
  bool RebuildFrame(bool freeOnly);
  void FreeTextureResources();
  // Copies the changed lines into the texture (device lock held).
  void UploadChangedLines();
  // Clears the back buffer to the border colour and draws the quad at the
  // placement (device lock held).
  void DrawScene();

  bool loaded_ = false;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  UINT textureWidth_ = 0;
  UINT textureHeight_ = 0;
  UINT maxTextureWidth_ = 0;
  UINT maxTextureHeight_ = 0;
  UINT backWidth_ = 0;
  UINT backHeight_ = 0;
  bool deviceLost_ = false;
  uint32_t sceneBorder_ = 0xFF000000u;  // the border colour the scene was drawn with
  std::unique_ptr<uint32_t[]> pixels_;
};

}  // namespace emu
