#pragma once
// "Direct3D 9": the frame as a dynamic texture on a screen-aligned quad. It
// draws at the end of every frame on the emulation thread (the device is
// made multithreaded) and the GUI thread's present only shows the back
// buffer, with vertical sync. d3d9.dll and the newest D3DX library are
// loaded at run time from the system folder; without them the renderer is
// not available (the reason is reported once). No list offers it.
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
  void SetScaleMode(int mode) override;
  bool Present() override;
  bool UpdateGeometry(bool refreshClient, bool rebuildFrame) override;

  RECT GetDestination();

 private:
  bool RebuildFrame(bool freeOnly);
  void FreeTextureResources();
  bool LockTexture(DWORD flags);
  void PaintBorder(const RECT& client, const RECT& destination, uint32_t colour);

  bool loaded_ = false;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexBuffer9* vertices_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  D3DLOCKED_RECT locked_ = {0, nullptr};
  UINT maxTextureWidth_ = 0;
  UINT maxTextureHeight_ = 0;
  UINT backWidth_ = 0;
  UINT backHeight_ = 0;
  bool deviceLost_ = false;
  bool placementStale_ = true;
  RECT source_ = {0, 0, 0, 0};
  RECT destination_ = {0, 0, 0, 0};
  float placedAspect_ = 0.0f;
  std::unique_ptr<uint32_t[]> ownPixels_;  // the console frame's pixels
};

}  // namespace emu
