#pragma once
// GDI forms of the drawing layer: font, pen and brush descriptions that make
// their GDI object on first use, count the selections that hold it and defer
// its deletion while one does; the painter that draws into a window (or a
// device context its owner hands in) and restores what it changed in the
// device context when drawing ends; and the element's mouse cursor. GUI
// thread only.
#include <windows.h>

#include "gui/painter.h"

namespace gui {
namespace Windows {

// 0xAARRGGBB without its alpha byte, as GDI wants it (0x00BBGGRR).
COLORREF ToColorRef(uint32_t argb);
// A GDI colour as an opaque ARGB value.
uint32_t FromColorRef(COLORREF colour);

class CFont : public gui::CFont {
 public:
  CFont() = default;
  // Deletes the GDI font whatever its use count.
  ~CFont() override;

  void OnChanged(int flags) override;

  // The GDI font, made on first use; every success adds one use. Null when
  // it cannot be made.
  HFONT Acquire();
  // Ends one use; the last one carries out a change that arrived meanwhile.
  void Release();
  HFONT GetObjectHandle() const { return font_; }
  int GetUseCount() const { return uses_; }
  // Face, size or style differ from the start values (the colour does not
  // need a GDI font).
  bool NeedsObject() const;

 private:
  HFONT font_ = nullptr;
  int uses_ = 0;
  int pending_ = 0;
};

class CPen : public gui::CPen {
 public:
  CPen() = default;
  ~CPen() override;

  void OnChanged(int flags) override;

  // Null for a style outside 0..2 or when GDI fails.
  HPEN Acquire();
  void Release();
  HPEN GetObjectHandle() const { return pen_; }
  int GetUseCount() const { return uses_; }
  // A style, a width or a colour is set (the mode needs no GDI pen).
  bool NeedsObject() const;

 private:
  HPEN pen_ = nullptr;
  int uses_ = 0;
  int pending_ = 0;
};

class CBrush : public gui::CBrush {
 public:
  CBrush() = default;
  ~CBrush() override;

  void OnChanged(int flags) override;

  HBRUSH Acquire();
  void Release();
  HBRUSH GetObjectHandle() const { return brush_; }
  int GetUseCount() const { return uses_; }
  bool NeedsObject() const { return !IsDefault(); }

 private:
  HBRUSH brush_ = nullptr;
  int uses_ = 0;
  int pending_ = 0;
};

// The painter of one window. Its owner binds it while it is not drawing:
// SetWindow (which forgets a given device context) and, for one drawing,
// SetDeviceContext.
class CPainter : public gui::CPainter {
 public:
  CPainter() = default;
  // Releases what is still selected and a device context it fetched.
  ~CPainter() override;

  void ReselectFont(int flags) override;
  void ReselectPen(int flags) override;
  void ReselectBrush(int flags) override;
  gui::CFontBase* GetFont() override;
  gui::CPenBase* GetPen() override;
  gui::CBrushBase* GetBrush() override;
  bool Begin() override;
  void End() override;
  bool IsDrawing() const override { return drawing_; }
  bool MoveTo(int x, int y) override;
  bool LineTo(int x, int y) override;
  bool Polyline(const Point* points, int count) override;
  bool GetTextExtent(const common::CWideString& text, int& width, int& height) override;
  int DrawTextAt(const common::CWideString& text, int x, int y) override;
  int DrawTextInRect(const common::CWideString& text, int left, int top, int right, int bottom,
                     int alignment) override;
  bool Rectangle(int left, int top, int right, int bottom) override;
  bool FrameRect(int left, int top, int right, int bottom) override;
  bool FillRect(int left, int top, int right, int bottom) override;
  bool DrawImage(common::CImage* image, const Rect* source, const Rect* target,
                 common::CImage* mask) override;

  HWND GetWindow() const { return window_; }
  // Points the painter at a window and forgets any given device context.
  void SetWindow(HWND window);
  // The device context of the next drawing (used once; End forgets it).
  void SetDeviceContext(HDC dc) { dc_ = dc; }
  HDC GetDeviceContext() const { return dc_; }

 private:
  CFont* Font() const { return static_cast<CFont*>(font_); }
  CPen* Pen() const { return static_cast<CPen*>(pen_); }
  CBrush* Brush() const { return static_cast<CBrush*>(brush_); }
  void SelectFont();
  void SelectPen();
  void SelectBrush();
  void DeselectFont();
  void DeselectPen();
  void DeselectBrush();
  void ApplyMixMode();

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  bool ownDc_ = false;
  HFONT selectedFont_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  HPEN selectedPen_ = nullptr;
  HGDIOBJ previousPen_ = nullptr;
  HBRUSH selectedBrush_ = nullptr;
  HGDIOBJ previousBrush_ = nullptr;
  COLORREF savedTextColour_ = 0;
  int savedMixMode_ = 0;
  int savedBkMode_ = 0;
  bool drawing_ = false;
  int depth_ = 0;  // nested Begin calls share one drawing
};

// The painter a control makes for its own window; it behaves as CPainter.
class CWindowDCPainter : public CPainter {
 public:
  CWindowDCPainter() = default;
  ~CWindowDCPainter() override;
};

// Told with phase 1 before the cursor lets its handle go and with phase 0
// once the new one is in place.
class CCursor;
using CursorChangeCallback = void (*)(void* userData, CCursor* cursor, int phase);

// An element's cursor: the window's own (kind 0) or a system cursor.
class CCursor : public gui::CCursor {
 public:
  CCursor(CursorChangeCallback callback, void* userData)
      : callback_(callback), userData_(userData) {}
  ~CCursor() override;

  void Reset() override;
  bool SetSystemCursor(int kind) override;
  int GetKind() const override { return kind_; }
  // Null while the window's own cursor applies.
  HCURSOR GetHandle() const { return handle_; }

 private:
  void Notify(int phase);

  int kind_ = kCursorOwn;
  HCURSOR handle_ = nullptr;  // a system cursor: only forgotten, never destroyed
  CursorChangeCallback callback_;
  void* userData_;
};

}  // namespace Windows
}  // namespace gui
