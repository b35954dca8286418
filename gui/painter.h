#pragma once
// Drawing: the painter interface through which every element draws, and the
// font, pen and brush descriptions that a painter owns. The descriptions here
// hold the values and tell their painter of each change; the GDI forms
// (gui/windows) derive from them, make their system objects on first use and
// defer deleting an object while a drawing holds it.
#include <cstdint>

#include "common/string.h"
#include "gui/types.h"

namespace common {
class CImage;
}

namespace gui {

class CPainter;

// Font faces.
enum FontFace : int {
  FaceDefault = 0,
  FaceArial = 1,
  FaceCourierNew = 2,
  FaceTimesNewRoman = 3,
  FaceMicrosoftSansSerif = 4,
};

// Font style bits.
constexpr int kFontBold = 1;
constexpr int kFontItalic = 2;

// Change flags of a font.
constexpr int kFontChangedFace = 1;
constexpr int kFontChangedStyle = 2;
constexpr int kFontChangedSize = 4;
constexpr int kFontChangedColour = 8;

class CFontBase {
 public:
  CFontBase() = default;
  CFontBase(const CFontBase&) = delete;
  CFontBase& operator=(const CFontBase&) = delete;

  // Told once per change with the flags of everything that changed. Here:
  // the owner painter reselects the font.
  virtual void OnChanged(int flags);
  virtual ~CFontBase();
  // Copies every field that differs from other (null: Reset), then one
  // OnChanged. Assigning the font itself does nothing.
  virtual void Assign(const CFontBase* other) = 0;
  virtual int GetFace() const = 0;
  virtual void SetFace(int face) = 0;
  // Height in points; 0 is the default height.
  virtual int GetSize() const = 0;
  // A negative size becomes 0.
  virtual void SetSize(int size) = 0;
  // False (style untouched) while no style is set.
  virtual bool GetStyle(int& style) const = 0;
  // Marks the style as set.
  virtual void SetStyle(const int& style) = 0;
  // Replaces the bold and italic bits of the current style (none: 0).
  virtual void SetBoldItalic(bool bold, bool italic) = 0;
  // The text colour: false (colour untouched) while the default applies.
  virtual bool GetColour(Colour& colour) const = 0;
  virtual void SetColour(const Colour& colour) = 0;
  virtual void SetFaceAndSize(int face, int size) = 0;
  virtual void Set(int face, int size, const Colour& colour) = 0;
  // Face and size 0, no style and the default colour.
  virtual bool IsDefault() const = 0;
  virtual void Reset() = 0;

  CPainter* GetOwner() const { return owner_; }
  void SetOwner(CPainter* owner) { owner_ = owner; }

 private:
  CPainter* owner_ = nullptr;  // told of changes; not owned
};

class CFont : public CFontBase {
 public:
  CFont() = default;
  ~CFont() override;

  void Assign(const CFontBase* other) override;
  int GetFace() const override { return face_; }
  void SetFace(int face) override;
  int GetSize() const override { return size_; }
  void SetSize(int size) override;
  bool GetStyle(int& style) const override;
  void SetStyle(const int& style) override;
  void SetBoldItalic(bool bold, bool italic) override;
  bool GetColour(Colour& colour) const override;
  void SetColour(const Colour& colour) override;
  void SetFaceAndSize(int face, int size) override;
  void Set(int face, int size, const Colour& colour) override;
  bool IsDefault() const override;
  void Reset() override;

 private:
  // Stores the values and answers the flags of what changed.
  int Store(int face, int size, bool styleSet, int style, const Colour& colour);
  void Report(int flags) {
    if (flags != 0) OnChanged(flags);
  }

  int face_ = FaceDefault;
  int size_ = 0;
  int style_ = 0;
  bool styleSet_ = false;
  Colour colour_;
};

// Pen styles and mix modes.
constexpr int kPenSolid = 1;
constexpr int kPenDotted = 2;
constexpr int kPenModeCopy = 1;
constexpr int kPenModeXor = 2;

// Change flags of a pen.
constexpr int kPenChangedStyle = 1;
constexpr int kPenChangedWidth = 2;
constexpr int kPenChangedColour = 4;
constexpr int kPenChangedMode = 8;

class CPenBase {
 public:
  CPenBase() = default;
  CPenBase(const CPenBase&) = delete;
  CPenBase& operator=(const CPenBase&) = delete;

  virtual void OnChanged(int flags);
  virtual ~CPenBase();
  virtual void Assign(const CPenBase* other) = 0;
  // 0 and 1 solid, 2 dotted; other values make no system pen.
  virtual int GetStyle() const = 0;
  virtual void SetStyle(int style) = 0;
  // 1 copy, 2 exclusive-or; other values leave the target's mix mode.
  virtual int GetMode() const = 0;
  virtual void SetMode(int mode) = 0;
  // Pixels; 0 draws one pixel wide; a negative width becomes 0.
  virtual int GetWidth() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual bool GetColour(Colour& colour) const = 0;
  virtual void SetColour(const Colour& colour) = 0;
  virtual void Set(const Colour& colour, int width, int style, int mode) = 0;
  virtual bool IsDefault() const = 0;
  virtual void Reset() = 0;

  CPainter* GetOwner() const { return owner_; }
  void SetOwner(CPainter* owner) { owner_ = owner; }

 private:
  CPainter* owner_ = nullptr;
};

class CPen : public CPenBase {
 public:
  CPen() = default;
  ~CPen() override;

  void Assign(const CPenBase* other) override;
  int GetStyle() const override { return style_; }
  void SetStyle(int style) override;
  int GetMode() const override { return mode_; }
  void SetMode(int mode) override;
  int GetWidth() const override { return width_; }
  void SetWidth(int width) override;
  bool GetColour(Colour& colour) const override;
  void SetColour(const Colour& colour) override;
  void Set(const Colour& colour, int width, int style, int mode) override;
  bool IsDefault() const override;
  void Reset() override;

 private:
  int Store(const Colour& colour, int width, int style, int mode);
  void Report(int flags) {
    if (flags != 0) OnChanged(flags);
  }

  int style_ = 0;
  int mode_ = 0;
  int width_ = 0;
  Colour colour_;
};

// Brush styles.
constexpr int kBrushSolid = 1;
constexpr int kBrushHollow = 2;

// Change flags of a brush.
constexpr int kBrushChangedStyle = 1;
constexpr int kBrushChangedColour = 2;

class CBrushBase {
 public:
  CBrushBase() = default;
  CBrushBase(const CBrushBase&) = delete;
  CBrushBase& operator=(const CBrushBase&) = delete;

  virtual void OnChanged(int flags);
  virtual ~CBrushBase();
  virtual void Assign(const CBrushBase* other) = 0;
  // 0 and 1 solid, 2 hollow; other values make no system brush.
  virtual int GetStyle() const = 0;
  virtual void SetStyle(int style) = 0;
  virtual bool GetColour(Colour& colour) const = 0;
  virtual void SetColour(const Colour& colour) = 0;
  // Style 1 and the colour.
  virtual void SetSolidColour(const Colour& colour) = 0;
  virtual bool IsDefault() const = 0;
  virtual void Reset() = 0;

  CPainter* GetOwner() const { return owner_; }
  void SetOwner(CPainter* owner) { owner_ = owner; }

 private:
  CPainter* owner_ = nullptr;
};

class CBrush : public CBrushBase {
 public:
  CBrush() = default;
  ~CBrush() override;

  void Assign(const CBrushBase* other) override;
  int GetStyle() const override { return style_; }
  void SetStyle(int style) override;
  bool GetColour(Colour& colour) const override;
  void SetColour(const Colour& colour) override;
  void SetSolidColour(const Colour& colour) override;
  bool IsDefault() const override;
  void Reset() override;

 private:
  int Store(int style, const Colour& colour);
  void Report(int flags) {
    if (flags != 0) OnChanged(flags);
  }

  int style_ = 0;
  Colour colour_;
};

// Text alignment of DrawTextInRect: a set of sides; 0 centres both ways.
constexpr int kAlignLeft = 1;
constexpr int kAlignTop = 2;
constexpr int kAlignRight = 4;
constexpr int kAlignBottom = 8;

// One drawing target (a window, or a device context handed in by its owner).
// All coordinates are the target's; every rectangle corner is inclusive. The
// clip rectangle serves the elements, which narrow and restore it around each
// Paint; the painter does not apply it to the target.
class CPainter {
 public:
  CPainter() = default;
  CPainter(const CPainter&) = delete;
  CPainter& operator=(const CPainter&) = delete;

  // A description tells its owner painter that it changed.
  virtual void ReselectFont(int flags) = 0;
  virtual void ReselectPen(int flags) = 0;
  virtual void ReselectBrush(int flags) = 0;
  // Deletes the font, pen and brush.
  virtual ~CPainter();
  // The painter's descriptions, made on first request with the painter as
  // their owner.
  virtual CFontBase* GetFont() = 0;
  virtual CPenBase* GetPen() = 0;
  virtual CBrushBase* GetBrush() = 0;
  virtual bool Begin() = 0;
  virtual void End() = 0;
  virtual bool IsDrawing() const = 0;
  // Stores the rectangle with its corners put in order and marks the clip as set.
  virtual void SetClip(const Rect& clip);
  // False while no clip is set.
  virtual bool GetClip(Rect& clip) const;
  virtual bool MoveTo(int x, int y) = 0;
  virtual bool LineTo(int x, int y) = 0;
  // Moves to the first point and draws to the others in turn; false for no
  // points and as soon as a step fails.
  virtual bool Polyline(const Point* points, int count);
  virtual bool GetTextExtent(const common::CWideString& text, int& width, int& height) = 0;
  virtual int DrawTextAt(const common::CWideString& text, int x, int y) = 0;
  virtual int DrawTextInRect(const common::CWideString& text, int left, int top, int right,
                             int bottom, int alignment) = 0;
  virtual bool Rectangle(int left, int top, int right, int bottom) = 0;
  virtual bool FrameRect(int left, int top, int right, int bottom) = 0;
  virtual bool FillRect(int left, int top, int right, int bottom) = 0;
  // Draws the source part of the image stretched over the target rectangle
  // (null: the whole image, the whole target); a 1-bit mask marks the pixels
  // that are drawn.
  virtual bool DrawImage(common::CImage* image, const Rect* source, const Rect* target,
                         common::CImage* mask) = 0;

 protected:
  // The descriptions; made by the derived painter, deleted here.
  CFontBase* font_ = nullptr;
  CPenBase* pen_ = nullptr;
  CBrushBase* brush_ = nullptr;

 private:
  Rect clip_;
  bool clipSet_ = false;
};

// Cursor kinds.
constexpr int kCursorOwn = 0;   // the window's own (class) cursor
constexpr int kCursorHand = 2;  // the system hand cursor

// An element's mouse cursor, made by its native window on first use.
class CCursor {
 public:
  CCursor() = default;
  CCursor(const CCursor&) = delete;
  CCursor& operator=(const CCursor&) = delete;
  virtual ~CCursor();

  // Back to the window's own cursor.
  virtual void Reset() = 0;
  // kCursorOwn or kCursorHand; false for another kind or when the system
  // cursor cannot be loaded.
  virtual bool SetSystemCursor(int kind) = 0;
  virtual int GetKind() const = 0;
};

}  // namespace gui
