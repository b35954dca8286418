/*
 * Draws the frame with OpenGL, or hands the work to the GDI base class once the set-up has failed.
 * InitDevice runs InitGl and chooses the path; from then on gdiFallback_ steers Present, Clear,
 * UpdateGeometry and HasDevice until ReleaseDevice resets it. UpdateGeometry issues no GL calls:
 * it marks the placement stale and requests a clear, and Present acts on both, with the context
 * current, before it draws. Nested calls take the device lock again, so it must be re-entrant.
 */
#include "emu/host/opengl_renderer.h"

#include <cstring>
#include <new>

#include "emu/host/host_report.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace emu {

namespace {

// Matches whole space-separated names only: looking for "GL_EXT_bgra" in "GL_EXT_bgra_x
// GL_EXT_bgra" skips the first hit, which is followed by '_', and accepts the second.
bool HasExtension(const char* list, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == '\0' || p[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

COpenGLRenderer::COpenGLRenderer() = default;

// Takes the frame lock before the device lock, as the window code does; the opposite order could
// deadlock.
COpenGLRenderer::~COpenGLRenderer() {
  common::CLockGuard frame(&frameLock_);
  common::CLockGuard device(&deviceLock_);
  closing_.store(true);
  ReleaseGl();
  RebuildFrame(true);
}

CRenderer* COpenGLRenderer::Clone() const { return new (std::nothrow) COpenGLRenderer(); }

const char* COpenGLRenderer::GetName() const { return "OpenGL"; }

bool COpenGLRenderer::HasDevice() const { return gdiFallback_ ? dc_ != nullptr : glDc_ != nullptr; }

bool COpenGLRenderer::IsGdiFallback() {
  common::CLockGuard device(&deviceLock_);
  return gdiFallback_;
}

const char* COpenGLRenderer::GetFallbackReason() {
  common::CLockGuard device(&deviceLock_);
  return fallbackReason_;
}

// On failure, whatever was made so far stays in the members; InitDevice then calls ReleaseGl to
// undo it.
const char* COpenGLRenderer::InitGl() {
  glDc_ = GetDC(window_);
  if (glDc_ == nullptr) return "the window has no device context";
  glWindow_ = window_;
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  const int format = ChoosePixelFormat(glDc_, &pfd);
  if (format == 0) return "no pixel format for OpenGL";
  // A window keeps the pixel format it was given first: an attach after a
  // release finds it set already.
  if (GetPixelFormat(glDc_) != format && SetPixelFormat(glDc_, format, &pfd) == FALSE) {
    return "the pixel format cannot be set";
  }
  glContext_ = wglCreateContext(glDc_);
  if (glContext_ == nullptr) return "no OpenGL context";
  if (wglMakeCurrent(glDc_, glContext_) == FALSE) return "the OpenGL context cannot be made current";
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  if (maxTexture < 2048) return "the OpenGL driver's largest texture is below 2048";
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr) return "the OpenGL driver lists no extensions";
  if (!HasExtension(extensions, "GL_ARB_texture_non_power_of_two")) {
    return "the OpenGL driver lacks GL_ARB_texture_non_power_of_two";
  }
  if (!HasExtension(extensions, "GL_EXT_bgra")) return "the OpenGL driver lacks GL_EXT_bgra";
  if (setSwapInterval_ == nullptr && HasExtension(extensions, "WGL_EXT_swap_control")) {
    setSwapInterval_ = reinterpret_cast<SwapIntervalSetter>(
        reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  }
  if (setSwapInterval_ != nullptr) {
    setSwapInterval_(0);
    if (getSwapInterval_ == nullptr) {
      getSwapInterval_ = reinterpret_cast<SwapIntervalGetter>(
          reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    }
  }
  // Vertical sync counts as on unless the driver confirms an interval of 0.
  SetVSync(getSwapInterval_ == nullptr || getSwapInterval_() != 0);
  if (GetVSync(false)) return "the OpenGL driver keeps vertical sync on";
  return nullptr;
}

bool COpenGLRenderer::InitDevice() {
  if (gdiFallback_) return CGdiRenderer::InitDevice();
  const char* reason = InitGl();
  if (reason == nullptr) {
    fallbackReason_ = "";
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The new context has no placement yet.
    placementStale_ = true;
    InvalidateRect(window_, nullptr, FALSE);
    clearRequest_ = true;
    return true;
  }
  fallbackReason_ = reason;
  ReleaseGl();
  const bool ok = CGdiRenderer::InitDevice();
  // Set only when GDI did start; if neither path works the flag stays false and the next
  // InitDevice tries OpenGL again.
  if (ok) gdiFallback_ = true;
  host::ReportOnce("OpenGL renderer: %s; drawing through GDI", reason);
  return ok;
}

void COpenGLRenderer::ReleaseGl() {
  if (glContext_ != nullptr) {
    // Unbound first if it is current here. A context that is current on another thread cannot be
    // deleted, so the release belongs on the presenting thread.
    if (wglGetCurrentContext() == glContext_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glContext_);
    glContext_ = nullptr;
  }
  if (glDc_ != nullptr) {
    ReleaseDC(glWindow_, glDc_);
    glDc_ = nullptr;
    glWindow_ = nullptr;
  }
  // Entry points from wglGetProcAddress belong to the context they were looked up in, so the next
  // context looks them up again.
  setSwapInterval_ = nullptr;
  getSwapInterval_ = nullptr;
}

void COpenGLRenderer::ReleaseDevice() {
  ReleaseGl();
  if (gdiFallback_) {
    CGdiRenderer::ReleaseDevice();
    gdiFallback_ = false;
  }
}

bool COpenGLRenderer::UpdateGeometry(bool refreshClient, bool rebuildFrame) {
  if (gdiFallback_) return CGdiRenderer::UpdateGeometry(refreshClient, rebuildFrame);
  bool ok = true;
  if (rebuildFrame) {
    placementStale_ = true;
    ok = RebuildFrame(false);
  }
  if (refreshClient) {
    // Every present clears first, so nothing stale stays in the border.
    clearRequest_ = true;
    if (!RefreshClientRect()) ok = false;
  }
  return ok;
}

// Needs the context current and a frame that is not empty: the zoom divides by its width and
// height, which is why Present tests for 0 first.
void COpenGLRenderer::ComputeGlScaling() {
  common::CLockGuard device(&deviceLock_);
  const int32_t cw = clientRect_.right - clientRect_.left;
  const int32_t ch = clientRect_.bottom - clientRect_.top;
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  Place();
  glViewport(clientRect_.left, clientRect_.top, cw, ch);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one client pixel, counted from the bottom left, so 0, 0 lies inside the view and
  // gives a valid raster position; glDrawPixels draws nothing from an invalid one.
  glOrtho(0, cw, 0, ch, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const RECT& d = destination_;
  // An empty bitmap moves the raster position to the destination's top-left
  // corner (window coordinates count from the bottom), even outside the
  // viewport; the negative vertical zoom then draws row 0 at the top.
  glRasterPos2i(0, 0);
  static const GLubyte kNothing = 0;
  // A 512 x 256 frame at 4:3 in a 1024 x 768 client, scale mode 1, gets the destination 256, 128
  // to 768, 640: the raster position moves to 256, 640 and the zoom is 1 and -2.
  glBitmap(0, 0, 0, 0, static_cast<GLfloat>(d.left - clientRect_.left),
           static_cast<GLfloat>(ch - (d.top - clientRect_.top)), &kNothing);
  glPixelZoom(static_cast<float>(d.right - d.left) / static_cast<float>(w),
              -static_cast<float>(d.bottom - d.top) / static_cast<float>(h));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
  // The picture may have moved, so the old one must be wiped; Present reads the flag after this
  // call.
  clearRequest_ = true;
}

bool COpenGLRenderer::Present() {
  if (gdiFallback_) return CGdiRenderer::Present();
  if (glDc_ == nullptr || glContext_ == nullptr) return false;
  if (wglGetCurrentContext() != glContext_ || wglGetCurrentDC() != glDc_) {
    if (wglMakeCurrent(glDc_, glContext_) == FALSE) return false;
    clearRequest_ = false;
    Clear(GetBorderColour());
  }
  if (GetWidth() == 0 || GetHeight() == 0) {
    Clear(GetBorderColour());
  } else {
    const uint32_t* pixels;
    bool clear;
    {
      // The lock covers only the placement, the clear flag and the choice of pixels. The drawing
      // runs without it; the frame lock held by PresentIfNeeded keeps SetFrameSize from replacing
      // the pixels meanwhile.
      common::CLockGuard device(&deviceLock_);
      if (NeedsPlacement()) ComputeGlScaling();
      clear = clearRequest_;
      clearRequest_ = false;
      pixels = TakePresentPixels();
    }
    if (clear) Clear(GetBorderColour());
    glDrawPixels(GetWidth(), GetHeight(), GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  }
  glFlush();
  SwapBuffers(glDc_);
  ShowCursor(FALSE);
  ShowCursor(TRUE);
  InvalidateRect(glWindow_, nullptr, FALSE);
  ValidateRect(glWindow_, nullptr);
  return true;
}

// The OpenGL path fills the back buffer, so the colour shows at the next swap. The alpha byte is
// ignored: 0xFF336699 becomes 0.2, 0.4, 0.6.
bool COpenGLRenderer::Clear(uint32_t argb) {
  if (gdiFallback_) return CGdiRenderer::Clear(argb);
  if (glDc_ == nullptr || glContext_ == nullptr) return false;
  glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(argb & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

}  // namespace emu
