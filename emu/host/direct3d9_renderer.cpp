/*
 * Draws the emulated frame with one Direct3D device per renderer, while the loaded libraries and
 * the IDirect3D9 object are shared by the instances and counted by reference. UpdateGeometry
 * builds the pixel block and a texture of matching size, EndFrame moves changed lines from one to
 * the other and draws, and Present shows the result. Where both locks are needed, the frame lock
 * is taken before the device lock. A lost device is only noted in Present; the recovery happens in
 * the next UpdateGeometry that rebuilds the frame.
 */
#include "emu/host/direct3d9_renderer.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "emu/host/host_report.h"

namespace emu {

namespace {

using CreateFunction = IDirect3D9*(WINAPI*)(UINT);
using CreateTextureFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                               IDirect3DTexture9**);

// Shared by every instance: the libraries and one IDirect3D9 object.
struct D3DLibraries {
  // Held while the libraries are loaded and while the object is acquired or released, so two
  // renderers constructed at once cannot both create it.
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
  // The folder takes fewer than MAX_PATH characters, which leaves at least 32 for the backslash,
  // the name and the terminator. A name such as d3dx9_43.dll needs 14 of them.
  wchar_t path[MAX_PATH + 32];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::swprintf(path + length, 32, L"\\%ls", name);
  return LoadLibraryW(path);
}

// Loads the libraries on first use; answers a reference to the object, or
// null with the reason.
IDirect3D9* AcquireDirect3D(const char** reason) {
  // A non-null answer carries one reference that the caller gives back through ReleaseDirect3D.
  // The creating call hands out the reference that creation itself gives, so only later calls need
  // AddRef.
  D3DLibraries& l = Libraries();
  std::lock_guard<std::mutex> guard(l.lock);
  if (l.d3d != nullptr) {
    l.d3d->AddRef();
    return l.d3d;
  }
  // Module handles stay in the shared structure even if a later step fails, so another attempt
  // goes on with what is loaded already. They are not unloaded when the last renderer goes.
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
  // Release answers the remaining count. At zero the object is gone, and clearing the pointer
  // makes the next AcquireDirect3D create a new one instead of adding a reference to freed memory.
  if (l.d3d != nullptr && l.d3d->Release() == 0) l.d3d = nullptr;
}

// Adds no reference and takes no lock. The pointer stays valid for a caller whose own renderer
// still holds the reference from its constructor, which is what loaded_ records.
IDirect3D9* GetDirect3D() { return Libraries().d3d; }

// Answers the smallest power of two not below the value: 240 gives 256, 512 stays 512 and 0 gives
// 1. The upper bound stops the loop at the top bit, where one more shift would give 0 and never
// end.
UINT NextPowerOfTwo(UINT value) {
  UINT p = 1;
  while (p < value && p < 0x80000000u) p <<= 1;
  return p;
}

// The member order must match kVertexFormat: a transformed position of four floats, then one pair
// of texture coordinates. The size of the structure is also the stride given to DrawPrimitiveUP.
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
  // Set before anything is freed, so that an EndFrame which sees it returns without touching the
  // device or the frame.
  closing_.store(true);
  // The device goes before the reference to the IDirect3D9 object it was created from. The
  // explicit class name makes plain that no override of a derived class can run during
  // destruction.
  CDirect3D9Renderer::ReleaseDevice();
  FreeData();
  if (loaded_) ReleaseDirect3D();
  loaded_ = false;
}

CRenderer* CDirect3D9Renderer::Clone() const { return new (std::nothrow) CDirect3D9Renderer(); }

const char* CDirect3D9Renderer::GetName() const { return "Direct3D 9"; }

bool CDirect3D9Renderer::IsAvailable() { return loaded_; }

// InitDevice asks for a presentation interval of one in each case, so the answer does not depend
// on the argument.
bool CDirect3D9Renderer::GetVSync(bool) { return true; }

bool CDirect3D9Renderer::HasFrameSize(int width, int height) {
  common::CLockGuard device(&deviceLock_);
  // While the device is lost no size counts as present, even the current one. The flag falls again
  // in UpdateGeometry when a rebuild is asked for.
  return !deviceLost_ && CWindowRenderer::HasFrameSize(width, height);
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
  // The back buffer is sized for a maximized window and rounded up, so ordinary resizing needs no
  // device reset. A maximized width of 1936 gives 2048, unless the adapter's texture limit is
  // lower.
  backWidth_ = NextPowerOfTwo(static_cast<UINT>(GetSystemMetrics(SM_CXMAXIMIZED)));
  backHeight_ = NextPowerOfTwo(static_cast<UINT>(GetSystemMetrics(SM_CYMAXIMIZED)));
  if (backWidth_ > maxTextureWidth_) backWidth_ = maxTextureWidth_;
  if (backHeight_ > maxTextureHeight_) backHeight_ = maxTextureHeight_;
  D3DPRESENT_PARAMETERS params = {};
  params.BackBufferWidth = backWidth_;
  params.BackBufferHeight = backHeight_;
  params.BackBufferFormat = mode.Format;
  params.BackBufferCount = 1;
  // The copy effect allows Present to name a source and a destination rectangle, which other
  // effects refuse, and it requires exactly one back buffer. It also leaves the back buffer
  // intact, so Present can show the same scene again without drawing it.
  params.SwapEffect = D3DSWAPEFFECT_COPY;
  params.hDeviceWindow = window_;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = FALSE;
  params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  // The first call creates the device and later calls reset the existing one. The texture lives in
  // the default pool and must be released first, because Direct3D 9 refuses a reset while such a
  // resource exists.
  if (device_ == nullptr) {
    const DWORD processing = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0
                                 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // The multithreaded flag is needed because the emulation thread and the GUI thread both call
    // the device. Preserving the FPU state keeps Direct3D from lowering the calling thread's
    // floating-point precision, which would affect calculations elsewhere on that thread.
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
  // A reset puts the device's states back to their defaults, so all of them are set here after
  // creation and reset alike. Border addressing makes samples outside the texture black instead of
  // repeating the picture.
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF000000u);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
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
  // These two flags make the next Present work out the placement and draw the scene, as the new
  // back buffer holds only the border colour.
  placementStale_ = true;
  clearRequest_ = true;
  return true;
}

void CDirect3D9Renderer::FreeTextureResources() {
  if (texture_ != nullptr) {
    texture_->Release();
    texture_ = nullptr;
  }
  textureWidth_ = 0;
  textureHeight_ = 0;
}

void CDirect3D9Renderer::ReleaseDevice() {
  FreeTextureResources();
  if (device_ != nullptr) {
    device_->Release();
    device_ = nullptr;
  }
}

// Frees the old frame first and then builds one of the requested size. With freeOnly, or without a
// positive size, it stops after freeing, zeroes the request and counts as successful.
bool CDirect3D9Renderer::RebuildFrame(bool freeOnly) {
  FreeTextureResources();
  pixels_.reset();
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
  // Each side is rounded up on its own: a 320 by 240 frame gets a 512 by 256 texture, of which
  // only the upper left part is shown. The adapter's limits are therefore tested against the
  // rounded sides.
  const UINT tw = NextPowerOfTwo(static_cast<UINT>(width));
  const UINT th = NextPowerOfTwo(static_cast<UINT>(height));
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  bool ok = device_ != nullptr && tw <= maxTextureWidth_ && th <= maxTextureHeight_ &&
            Libraries().createTexture != nullptr;
  if (ok) {
    pixels_.reset(new (std::nothrow) uint32_t[count]);
    ok = pixels_ != nullptr && CreateRows(width, height);
  }
  if (ok) {
    ok = SUCCEEDED(Libraries().createTexture(device_, tw, th, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8,
                                             D3DPOOL_DEFAULT, &texture_));
    if (!ok) texture_ = nullptr;
  }
  D3DLOCKED_RECT locked;
  if (ok && SUCCEEDED(texture_->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
    // The whole texture starts black, as the frame does.
    for (UINT y = 0; y < th; ++y) {
      // Rows are found by the pitch in bytes, since the driver may place them further apart than
      // the texture's width needs.
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                  static_cast<size_t>(y) * locked.Pitch);
      for (UINT x = 0; x < tw; ++x) row[x] = 0xFF000000u;
    }
    texture_->UnlockRect(0);
  } else {
    ok = false;
  }
  if (!ok) {
    // Drops whatever was built so far. The nested call takes the freeOnly branch and returns
    // there, so the recursion is one level deep.
    RebuildFrame(true);
    return false;
  }
  textureWidth_ = tw;
  textureHeight_ = th;
  // Done last, after pixels, rows and texture all exist, so a failed build never hands out a block
  // about to be freed.
  UsePixelBlock(pixels_.get());
  return true;
}

bool CDirect3D9Renderer::UpdateGeometry(bool refreshClient, bool rebuildFrame) {
  bool ok = true;
  if (rebuildFrame) {
    if (deviceLost_) {
      // The frame's pixels survive the device's reset.
      std::vector<uint32_t> saved;
      // Size and pixels are saved before InitDevice and RebuildFrame, since the latter frees the
      // block. They are copied back only if the new frame has the same size, because otherwise the
      // rows would not line up.
      const int32_t w = GetWidth();
      const int32_t h = GetHeight();
      if (pixels_) saved.assign(pixels_.get(), pixels_.get() + static_cast<size_t>(w) * h);
      deviceLost_ = false;
      if (!InitDevice()) {
        ReleaseDevice();
        DetachForRelease();
        return false;
      }
      ok = RebuildFrame(false);
      if (ok && !saved.empty() && GetWidth() == w && GetHeight() == h) {
        std::memcpy(pixels_.get(), saved.data(), saved.size() * 4);
        // The new texture holds only black, so the restored lines have to be uploaded again even
        // though their pixels did not change.
        MarkAllLinesChanged();
      }
    } else {
      ok = RebuildFrame(false);
    }
    placementStale_ = true;
  }
  if (refreshClient && !RefreshClientRect()) return false;
  return ok;
}

void CDirect3D9Renderer::UploadChangedLines() {
  const int lines = GetLineCount();
  D3DLOCKED_RECT locked;
  // Locked without the discard flag, because lines that are skipped below must keep their earlier
  // content in the texture.
  if (texture_ == nullptr || FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return;
  uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
  const size_t rowBytes = static_cast<size_t>(GetWidth()) * 4;
  for (int y = 0; y < lines; ++y) {
    if ((lineFlags_[y] & kLineChanged) == 0) continue;
    int end = y;
    while (end + 1 < lines && (lineFlags_[end + 1] & kLineChanged) != 0) ++end;
    // Runs of changed lines go in one copy where the rows line up.
    if (static_cast<size_t>(locked.Pitch) == rowBytes) {
      std::memcpy(bits + static_cast<size_t>(y) * locked.Pitch, GetRow(y), rowBytes * (end - y + 1));
    } else {
      for (int k = y; k <= end; ++k) std::memcpy(bits + static_cast<size_t>(k) * locked.Pitch, GetRow(k), rowBytes);
    }
    y = end;
  }
  texture_->UnlockRect(0);
}

void CDirect3D9Renderer::DrawScene() {
  if (device_ == nullptr) return;
  if (NeedsPlacement()) Place();
  Clear(borderColour_);
  // Remembered so that Present can tell when the border colour has changed since this scene and
  // draw it again.
  sceneBorder_ = borderColour_;
  if (texture_ == nullptr || GetWidth() == 0 || GetHeight() == 0) return;
  if (FAILED(device_->BeginScene())) return;
  // Pixel centres sit half a pixel inside the destination's edges.
  const float x0 = static_cast<float>(destination_.left) - 0.5f;
  const float y0 = static_cast<float>(destination_.top) - 0.5f;
  const float x1 = static_cast<float>(destination_.right) - 0.5f;
  const float y1 = static_cast<float>(destination_.bottom) - 0.5f;
  // The quad must stop where the frame ends inside the larger texture. For 320 by 240 in 512 by
  // 256, u is 0.625 and v is 0.9375.
  const float u = static_cast<float>(GetWidth()) / static_cast<float>(textureWidth_);
  const float v = static_cast<float>(GetHeight()) / static_cast<float>(textureHeight_);
  const QuadVertex quad[4] = {
      {x0, y0, 0.0f, 1.0f, 0.0f, 0.0f},
      {x1, y0, 0.0f, 1.0f, u, 0.0f},
      {x1, y1, 0.0f, 1.0f, u, v},
      {x0, y1, 0.0f, 1.0f, 0.0f, v},
  };
  device_->SetTexture(0, texture_);
  device_->SetFVF(kVertexFormat);
  // The fan shares the first corner: corners 0, 1, 2 and then 0, 2, 3 make the rectangle.
  device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(QuadVertex));
  // A bound texture is kept alive by the device. Unbinding it lets the Release in
  // FreeTextureResources really free it, which a later device reset depends on.
  device_->SetTexture(0, nullptr);
  device_->EndScene();
}

void CDirect3D9Renderer::EndFrame(bool flag, float aspect) {
  if (closing_.load()) return;
  // Runs before the device lock is taken, since the base class locks for itself and calls the
  // frame callback outside that lock. The closing flag is tested again afterwards because it may
  // be set in between.
  CNoDrawRenderer::EndFrame(flag, aspect);
  common::CLockGuard device(&deviceLock_);
  if (closing_.load()) return;
  // Drawn whenever lines changed: the frame-ready flag belongs to the GUI
  // thread's present, which may have taken it already.
  if (device_ != nullptr && changedLines_ > 0) {
    UploadChangedLines();
    clearRequest_ = false;
    DrawScene();
  }
  changedLines_ = 0;
  const int lines = GetLineCount();
  // Clears only the changed bit and leaves a line's other flags alone. This happens without a
  // device too, so old marks do not pile up.
  for (int i = 0; i < lines; ++i) lineFlags_[i] &= static_cast<uint8_t>(~kLineChanged);
}

bool CDirect3D9Renderer::Present() {
  RECT client;
  {
    common::CLockGuard device(&deviceLock_);
    if (device_ == nullptr) return false;
    // A new placement, a border change or a cleared window: the scene is
    // drawn again from the texture, which holds the last frame.
    if (NeedsPlacement() || clearRequest_ || borderColour_ != sceneBorder_ ||
        GetWidth() == 0) {
      clearRequest_ = false;
      DrawScene();
    }
    client = clientRect_;
  }
  // One rectangle serves as source and destination, so nothing is scaled. A client area wider than
  // the back buffer is cut: at 2200 against 2048 only the first 2048 columns are presented. An
  // empty area counts as success without presenting.
  RECT source = client;
  if (source.right > static_cast<LONG>(backWidth_)) source.right = static_cast<LONG>(backWidth_);
  if (source.bottom > static_cast<LONG>(backHeight_)) source.bottom = static_cast<LONG>(backHeight_);
  if (source.right <= source.left || source.bottom <= source.top) return true;
  if (device_->Present(&source, &source, nullptr, nullptr) == D3DERR_DEVICELOST) {
    common::CLockGuard device(&deviceLock_);
    deviceLost_ = true;
  }
  return true;
}

bool CDirect3D9Renderer::Clear(uint32_t argb) {
  if (device_ == nullptr) return false;
  // Alpha is forced to opaque whatever the caller passes. Only the back buffer is filled, so the
  // window shows the colour after the next Present.
  return SUCCEEDED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, argb | 0xFF000000u, 1.0f, 0));
}

void CDirect3D9Renderer::Reset() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  if (closing_.load()) return;
  CNoDrawRenderer::Reset();
  if (!HasLiveWindow() || device_ == nullptr) DetachForRelease();
  // Also zeroes the requested size, so a later rebuild produces a frame only after a new size has
  // been requested.
  RebuildFrame(true);
}

}  // namespace emu
