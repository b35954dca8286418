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

// The GDI object of a description: made on first use, counted while
// drawings hold it selected, and deleted by a change once none holds it (a
// change that arrives meanwhile waits for the last release).
template <typename Handle>
class CGdiObjectSlot {
 public:
  CGdiObjectSlot() = default;
  // Deletes the object whatever its use count.
  ~CGdiObjectSlot() {
    if (object_ != nullptr) DeleteObject(object_);
  }
  CGdiObjectSlot(const CGdiObjectSlot&) = delete;
  CGdiObjectSlot& operator=(const CGdiObjectSlot&) = delete;

  Handle Get() const { return object_; }
  int GetUseCount() const { return uses_; }
  // A change of the description; true when the owner painter is to be told
  // (it then selects a new object). objectStays: the change needs no new
  // object.
  bool Change(int flags, bool objectStays) {
    if (objectStays || object_ == nullptr) return true;
    if (uses_ == 0) {
      pending_ = 0;
      DeleteObject(object_);
      object_ = nullptr;
      return false;
    }
    pending_ |= flags;
    return true;
  }
  // The object, made by make() when there is none; every success is one use.
  template <typename Make>
  Handle Acquire(Make make) {
    if (object_ == nullptr) object_ = make();
    if (object_ == nullptr) return nullptr;
    ++uses_;
    return object_;
  }
  // Ends one use; answers the change to carry out now (0: none).
  int Release() {
    if (uses_ > 0) --uses_;
    return uses_ == 0 ? pending_ : 0;
  }

 private:
  Handle object_ = nullptr;
  int uses_ = 0;
  int pending_ = 0;
};

class CFont : public gui::CFont {
 public:
  CFont() = default;
  ~CFont() override;

  void OnChanged(int flags) override;

  // The GDI font, made on first use; every success adds one use. Null when
  // it cannot be made.
  HFONT Acquire();
  // Ends one use; the last one carries out a change that arrived meanwhile.
  void Release();
  HFONT GetObjectHandle() const { return object_.Get(); }
  int GetUseCount() const { return object_.GetUseCount(); }
  // Face, size or style differ from the start values (the colour does not
  // need a GDI font).
  bool NeedsObject() const;

 private:
  HFONT Make() const;

  CGdiObjectSlot<HFONT> object_;
};

class CPen : public gui::CPen {
 public:
  CPen() = default;
  ~CPen() override;

  void OnChanged(int flags) override;

  // Null for a style outside 0..2 or when GDI fails.
  HPEN Acquire();
  void Release();
  HPEN GetObjectHandle() const { return object_.Get(); }
  int GetUseCount() const { return object_.GetUseCount(); }
  // A style, a width or a colour is set (the mode needs no GDI pen).
  bool NeedsObject() const;

 private:
  HPEN Make() const;

  CGdiObjectSlot<HPEN> object_;
};

class CBrush : public gui::CBrush {
 public:
  CBrush() = default;
  ~CBrush() override;

  void OnChanged(int flags) override;

  HBRUSH Acquire();
  void Release();
  HBRUSH GetObjectHandle() const { return object_.Get(); }
  int GetUseCount() const { return object_.GetUseCount(); }
  bool NeedsObject() const { return !IsDefault(); }

 private:
  HBRUSH Make() const;

  CGdiObjectSlot<HBRUSH> object_;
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
  // An object selected by this painter and the one it replaced.
  struct Selection {
    HGDIOBJ object = nullptr;
    HGDIOBJ previous = nullptr;
  };
  template <typename Description>
  void Select(Description* description, Selection& selection);
  template <typename Description>
  void Deselect(Description* description, Selection& selection);
  void ApplyMixMode();

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  bool ownDc_ = false;
  Selection fontSelection_;
  Selection penSelection_;
  Selection brushSelection_;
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
