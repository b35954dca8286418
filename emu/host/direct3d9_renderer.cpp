#include "emu/host/direct3d9_renderer.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "emu/host/host_report.h"
#include "emu/host/placement.h"

namespace emu {

namespace {

using CreateFunction = IDirect3D9*(WINAPI*)(UINT);
using CreateTextureFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                               IDirect3DTexture9**);

// Shared by every instance: the libraries and one IDirect3D9 object.
struct D3DLibraries {
  std::mutex lock;
  HMODULE d3d9 = nullptr;
  HMODULE d3dx = nullptr;
  CreateTextureFunction createTexture = nullptr;
  IDirect3D9* d3d = nullptr;
};

D3DLibraries& Libraries() {
  static D3DLibraries libraries;
  return libraries;
}

// Only from the system folder: never a library of that name found elsewhere
// on the search path.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH + 32];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::swprintf(path + length, 32, L"\\%ls", name);
  return LoadLibraryW(path);
}

// Loads the libraries on first use; answers a reference to the object, or
// null with the reason.
IDirect3D9* AcquireDirect3D(const char** reason) {
  D3DLibraries& l = Libraries();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.d3d != nullptr) {
    l.d3d->AddRef();
    return l.d3d;
  }
  if (l.d3d9 == nullptr) l.d3d9 = LoadSystemLibrary(L"d3d9.dll");
  if (l.d3d9 == nullptr) {
    *reason = "d3d9.dll is missing";
    return nullptr;
  }
  if (l.d3dx == nullptr) {
    // The newest helper library first; an older one is not tried once one
    // loaded.
    for (int number = 43; number >= 18 && l.d3dx == nullptr; --number) {
      wchar_t name[32];
      std::swprintf(name, 32, L"d3dx9_%.2d.dll", number);
      l.d3dx = LoadSystemLibrary(name);
    }
  }
  if (l.d3dx == nullptr) {
    *reason = "no D3DX library (d3dx9_18.dll to d3dx9_43.dll)";
    return nullptr;
  }
  l.createTexture = reinterpret_cast<CreateTextureFunction>(
      reinterpret_cast<void*>(GetProcAddress(l.d3dx, "D3DXCreateTexture")));
  CreateFunction create =
      reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(l.d3d9, "Direct3DCreate9")));
  if (l.createTexture == nullptr || create == nullptr) {
    *reason = "D3DXCreateTexture or Direct3DCreate9 is missing";
    return nullptr;
  }
  l.d3d = create(31);
  if (l.d3d == nullptr) *reason = "Direct3DCreate9 failed";
  return l.d3d;
}

void ReleaseDirect3D() {
  D3DLibraries& l = Libraries();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.d3d != nullptr && l.d3d->Release() == 0) l.d3d = nullptr;
}

IDirect3D9* GetDirect3D() { return Libraries().d3d; }

UINT NextPowerOfTwo(UINT value) {
  UINT p = 1;
  while (p < value && p < 0x80000000u) p <<= 1;
  return p;
}

struct QuadVertex {
  float x, y, z, rhw, u, v;
};

constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

}  // namespace

CDirect3D9Renderer::CDirect3D9Renderer() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  const char* reason = "";
  loaded_ = AcquireDirect3D(&reason) != nullptr;
  if (!loaded_) host::ReportOnce("Direct3D 9 renderer: %s; not available", reason);
}

CDirect3D9Renderer::~CDirect3D9Renderer() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  closing_.store(true);
  CDirect3D9Renderer::ReleaseDevice();
  FreeData();
  if (loaded_) ReleaseDirect3D();
  loaded_ = false;
}

CRenderer* CDirect3D9Renderer::Clone() const { return new (std::nothrow) CDirect3D9Renderer(); }

const char* CDirect3D9Renderer::GetName() const { return "Direct3D 9"; }

bool CDirect3D9Renderer::IsAvailable() { return loaded_; }

bool CDirect3D9Renderer::GetVSync(bool) { return true; }

bool CDirect3D9Renderer::HasFrameSize(int width, int height) {
  common::CLockGuard device(&deviceLock_);
  return !deviceLost_ && CWindowRenderer::HasFrameSize(width, height);
}

RECT CDirect3D9Renderer::GetDestination() {
  common::CLockGuard device(&deviceLock_);
  return destination_;
}

bool CDirect3D9Renderer::InitDevice() {
  if (!loaded_ || window_ == nullptr) return false;
  IDirect3D9* d3d = GetDirect3D();
  D3DCAPS9 caps;
  D3DDISPLAYMODE mode;
  HRESULT result = d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  if (SUCCEEDED(result)) result = d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  if (FAILED(result)) {
    host::ReportOnce("Direct3D 9 renderer: no display adapter (error 0x%08lX)", static_cast<unsigned long>(result));
    return false;
  }
  maxTextureWidth_ = caps.MaxTextureWidth;
  maxTextureHeight_ = caps.MaxTextureHeight;
  backWidth_ = NextPowerOfTwo(static_cast<UINT>(GetSystemMetrics(SM_CXMAXIMIZED)));
  backHeight_ = NextPowerOfTwo(static_cast<UINT>(GetSystemMetrics(SM_CYMAXIMIZED)));
  if (backWidth_ > maxTextureWidth_) backWidth_ = maxTextureWidth_;
  if (backHeight_ > maxTextureHeight_) backHeight_ = maxTextureHeight_;
  D3DPRESENT_PARAMETERS params = {};
  params.BackBufferWidth = backWidth_;
  params.BackBufferHeight = backHeight_;
  params.BackBufferFormat = mode.Format;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_COPY;
  params.hDeviceWindow = window_;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = FALSE;
  params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  if (device_ == nullptr) {
    const DWORD processing = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0
                                 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    result = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               processing | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE, &params, &device_);
    if (FAILED(result)) device_ = nullptr;
  } else {
    FreeTextureResources();
    result = device_->Reset(&params);
  }
  if (FAILED(result)) {
    host::ReportOnce("Direct3D 9 renderer: no device (error 0x%08lX)", static_cast<unsigned long>(result));
    return false;
  }
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF000000u);
  device_->SetFVF(kVertexFormat);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  D3DMATRIX identity = {};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_PROJECTION, &identity);
  Clear(borderColour_);
  placementStale_ = true;
  clearRequest_ = true;
  return true;
}

void CDirect3D9Renderer::FreeTextureResources() {
  if (texture_ != nullptr) {
    if (locked_.pBits != nullptr) texture_->UnlockRect(0);
    texture_->Release();
    texture_ = nullptr;
  }
  locked_ = D3DLOCKED_RECT{0, nullptr};
  if (vertices_ != nullptr) {
    vertices_->Release();
    vertices_ = nullptr;
  }
}

void CDirect3D9Renderer::ReleaseDevice() {
  FreeTextureResources();
  if (device_ != nullptr) {
    device_->Release();
    device_ = nullptr;
  }
}

bool CDirect3D9Renderer::LockTexture(DWORD flags) {
  if (FAILED(texture_->LockRect(0, &locked_, nullptr, flags))) {
    locked_ = D3DLOCKED_RECT{0, nullptr};
    return false;
  }
  if (!frameKind_) {
    // The video writes straight into the texture.
    uint32_t** rows = GetRowTable();
    uint8_t* bits = static_cast<uint8_t*>(locked_.pBits);
    for (int y = 0; y < GetHeight(); ++y) rows[y] = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * locked_.Pitch);
    framePixels_ = rows[0];
    rowStride_ = locked_.Pitch;
  }
  return true;
}

bool CDirect3D9Renderer::RebuildFrame(bool freeOnly) {
  FreeTextureResources();
  ownPixels_.reset();
  framePixels_ = nullptr;
  rowStride_ = 0;
  CImageHolder::FreeData();
  const int32_t width = requestedWidth_;
  const int32_t height = requestedHeight_;
  if (freeOnly || width <= 0 || height <= 0) {
    requestedWidth_ = 0;
    requestedHeight_ = 0;
    return true;
  }
  const UINT tw = NextPowerOfTwo(static_cast<UINT>(width));
  const UINT th = NextPowerOfTwo(static_cast<UINT>(height));
  bool ok = device_ != nullptr && tw <= maxTextureWidth_ && th <= maxTextureHeight_ &&
            Libraries().createTexture != nullptr && CreateRows(width, height);
  if (ok) {
    ok = SUCCEEDED(Libraries().createTexture(device_, tw, th, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8,
                                             D3DPOOL_DEFAULT, &texture_));
    if (!ok) texture_ = nullptr;
  }
  if (ok && frameKind_) {
    ownPixels_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]);
    ok = ownPixels_ != nullptr;
    if (ok) {
      uint32_t** rows = GetRowTable();
      for (int32_t y = 0; y < height; ++y) rows[y] = ownPixels_.get() + static_cast<size_t>(y) * width;
      framePixels_ = ownPixels_.get();
      rowStride_ = width * 4;
    }
  }
  ok = ok && LockTexture(D3DLOCK_DISCARD);
  if (ok) {
    // The whole texture starts black, the frame's own pixels too.
    uint8_t* bits = static_cast<uint8_t*>(locked_.pBits);
    for (UINT y = 0; y < th; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * locked_.Pitch);
      for (UINT x = 0; x < tw; ++x) row[x] = 0xFF000000u;
    }
    if (ownPixels_) {
      for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) ownPixels_[i] = 0xFF000000u;
    }
    ok = SUCCEEDED(device_->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kVertexFormat,
                                               D3DPOOL_DEFAULT, &vertices_, nullptr));
    if (!ok) vertices_ = nullptr;
  }
  void* data = nullptr;
  if (ok && SUCCEEDED(vertices_->Lock(0, 0, &data, 0))) {
    // The quad covers the texture, centred in the back buffer; the half-pixel
    // shift maps texels onto pixels.
    const int32_t ox = (static_cast<int32_t>(backWidth_) - static_cast<int32_t>(tw)) / 2;
    const int32_t oy = (static_cast<int32_t>(backHeight_) - static_cast<int32_t>(th)) / 2;
    const float x0 = static_cast<float>(ox) - 0.5f;
    const float y0 = static_cast<float>(oy) - 0.5f;
    const float x1 = x0 + static_cast<float>(tw);
    const float y1 = y0 + static_cast<float>(th);
    const QuadVertex quad[4] = {
        {x0, y0, 0.0f, 1.0f, 0.0f, 0.0f},
        {x1, y0, 0.0f, 1.0f, 1.0f, 0.0f},
        {x1, y1, 0.0f, 1.0f, 1.0f, 1.0f},
        {x0, y1, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    std::memcpy(data, quad, sizeof quad);
    vertices_->Unlock();
    source_ = RECT{ox, oy, ox + width, oy + height};
  } else {
    ok = false;
  }
  if (!ok) {
    RebuildFrame(true);
    return false;
  }
  return true;
}

bool CDirect3D9Renderer::UpdateGeometry(bool refreshClient, bool rebuildFrame) {
  bool ok = true;
  if (rebuildFrame) {
    if (deviceLost_) {
      // The frame's pixels survive the device's reset.
      std::vector<uint32_t> saved;
      const int32_t w = GetWidth();
      const int32_t h = GetHeight();
      if (w > 0 && h > 0 && locked_.pBits != nullptr) {
        saved.resize(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y) std::memcpy(&saved[static_cast<size_t>(y) * w], GetRow(y), w * 4u);
      }
      deviceLost_ = false;
      if (!InitDevice()) {
        ReleaseDevice();
        DetachForRelease();
        return false;
      }
      ok = RebuildFrame(false);
      if (ok && !saved.empty() && GetWidth() == w && GetHeight() == h) {
        for (int32_t y = 0; y < h; ++y) std::memcpy(GetRow(y), &saved[static_cast<size_t>(y) * w], w * 4u);
      }
    } else {
      ok = RebuildFrame(false);
    }
    placementStale_ = true;
  }
  if (refreshClient) {
    bool changed = false;
    if (!ReadClientRect(&changed)) return false;
    if (changed) placementStale_ = true;
  }
  return ok;
}

void CDirect3D9Renderer::EndFrame(bool flag, float aspect) {
  if (closing_.load()) return;
  CNoDrawRenderer::EndFrame(flag, aspect);
  common::CLockGuard device(&deviceLock_);
  if (closing_.load()) return;
  const int lines = GetLineCount();
  // Drawn whenever lines changed: the frame-ready flag belongs to the GUI
  // thread's present, which may have taken it already.
  if (texture_ != nullptr && device_ != nullptr && locked_.pBits != nullptr && changedLines_ > 0) {
    if (ownPixels_) {
      uint8_t* bits = static_cast<uint8_t*>(locked_.pBits);
      const size_t rowBytes = static_cast<size_t>(GetWidth()) * 4;
      for (int y = 0; y < lines; ++y) {
        if ((lineFlags_[y] & kLineChanged) == 0) continue;
        int end = y;
        while (end + 1 < lines && (lineFlags_[end + 1] & kLineChanged) != 0) ++end;
        if (static_cast<size_t>(locked_.Pitch) == rowBytes) {
          std::memcpy(bits + static_cast<size_t>(y) * locked_.Pitch, GetRow(y), rowBytes * (end - y + 1));
        } else {
          for (int k = y; k <= end; ++k) std::memcpy(bits + static_cast<size_t>(k) * locked_.Pitch, GetRow(k), rowBytes);
        }
        for (int k = y; k <= end; ++k) lineFlags_[k] &= static_cast<uint8_t>(~kLineChanged);
        y = end;
      }
    }
    texture_->UnlockRect(0);
    locked_ = D3DLOCKED_RECT{0, nullptr};
    if (clearRequest_) {
      clearRequest_ = false;
      Clear(borderColour_);
    }
    if (SUCCEEDED(device_->BeginScene())) {
      device_->SetTexture(0, texture_);
      device_->SetStreamSource(0, vertices_, 0, sizeof(QuadVertex));
      device_->SetFVF(kVertexFormat);
      device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
      device_->EndScene();
    } else {
      Clear(borderColour_);
    }
    if (!LockTexture(0)) UpdateGeometry(false, true);
  }
  changedLines_ = 0;
  for (int i = 0; i < lines; ++i) lineFlags_[i] &= static_cast<uint8_t>(~kLineChanged);
}

void CDirect3D9Renderer::PaintBorder(const RECT& client, const RECT& dest, uint32_t colour) {
  if (dest.left <= client.left && dest.top <= client.top && dest.right >= client.right &&
      dest.bottom >= client.bottom) {
    return;
  }
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  if (brush != nullptr) {
    const RECT bands[4] = {{client.left, client.top, dest.left, client.bottom},
                           {client.left, client.top, client.right, dest.top},
                           {dest.right, client.top, client.right, client.bottom},
                           {client.left, dest.bottom, client.right, client.bottom}};
    for (const RECT& band : bands) {
      if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, brush);
    }
    DeleteObject(brush);
  }
  ReleaseDC(window_, dc);
}

bool CDirect3D9Renderer::Present() {
  RECT client;
  RECT dest;
  RECT source;
  uint32_t border;
  {
    common::CLockGuard device(&deviceLock_);
    if (device_ == nullptr) return false;
    if (placementStale_ || aspect_ != placedAspect_) {
      const CPlacement p = ComputePlacement(GetWidth(), GetHeight(), clientRect_.left, clientRect_.top,
                                            clientRect_.right, clientRect_.bottom, aspect_, GetScaleMode());
      destination_ = RECT{p.left, p.top, p.right, p.bottom};
      factorX_ = p.factorX;
      factorY_ = p.factorY;
      placedAspect_ = aspect_;
      placementStale_ = false;
    }
    client = clientRect_;
    dest = destination_;
    source = source_;
    border = borderColour_;
  }
  if (GetWidth() == 0 || GetHeight() == 0) {
    // No frame: the whole client area is border.
    dest = RECT{client.left, client.top, client.left, client.top};
    PaintBorder(client, dest, border);
    return true;
  }
  // The back buffer holds only the frame; the bands around it are painted
  // straight into the window.
  PaintBorder(client, dest, border);
  if (device_->Present(&source, &dest, nullptr, nullptr) == D3DERR_DEVICELOST) {
    common::CLockGuard device(&deviceLock_);
    deviceLost_ = true;
  }
  return true;
}

bool CDirect3D9Renderer::Clear(uint32_t argb) {
  if (device_ == nullptr) return false;
  return SUCCEEDED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, argb | 0xFF000000u, 1.0f, 0));
}

void CDirect3D9Renderer::SetScaleMode(int mode) {
  common::CLockGuard device(&deviceLock_);
  if (mode != GetScaleMode()) {
    frameReady_.store(true);
    placementStale_ = true;
  }
  CNoDrawRenderer::SetScaleMode(mode);
}

void CDirect3D9Renderer::Reset() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (closing_.load()) return;
  CNoDrawRenderer::Reset();
  if (!HasLiveWindow() || device_ == nullptr) DetachForRelease();
  RebuildFrame(true);
}

}  // namespace emu
