/*
 * Holds the values of fonts, pens and brushes and the parts of a painter that need no drawing
 * system. A description's setters, Assign and Reset go through its Store, which writes only the
 * fields that differ and returns a mask of them. Report then makes one OnChanged call, or none for
 * an empty mask, and the base class passes it to the owning painter, which thus finds the complete
 * new state when it is told to reselect.
 */
#include "gui/painter.h"

#include <utility>

namespace gui {

namespace {

// The colour a description reports: its own, or the default record.
template <typename Description>
Colour ColourOf(const Description& description) {
  Colour colour;
  // GetColour tells of the default only through its return value, so the default record is filled
  // in here for Store to compare.
  if (!description.GetColour(colour)) colour = Colour();
  return colour;
}

bool ReadColour(const Colour& own, Colour& colour) {
  if (own.useDefault) return false;
  colour.useDefault = false;
  colour.argb = own.argb;
  return true;
}

}  // namespace

// ---- Font -------------------------------------------------------------------

void CFontBase::OnChanged(int flags) {
  // A description without an owner is a plain holder of values and changes silently.
  if (owner_ != nullptr) owner_->ReselectFont(flags);
}

CFontBase::~CFontBase() = default;

CFont::~CFont() = default;

int CFont::Store(int face, int size, bool styleSet, int style, const Colour& colour) {
  int flags = 0;
  if (face != face_) {
    face_ = face;
    flags |= kFontChangedFace;
  }
  // Clamped before the comparison, so that -3 on a font of size 0 counts as no change.
  if (size < 0) size = 0;
  if (size != size_) {
    size_ = size;
    flags |= kFontChangedSize;
  }
  // An unset style is held as 0, so two unset styles compare equal whatever value was passed.
  // Setting style 0 explicitly still differs from having no style and raises the style flag.
  if (!styleSet) style = 0;
  if (styleSet != styleSet_ || style != style_) {
    styleSet_ = styleSet;
    style_ = style;
    flags |= kFontChangedStyle;
  }
  if (ColoursDiffer(colour, colour_)) {
    colour_ = colour;
    flags |= kFontChangedColour;
  }
  // Going from the default font to face 1 and size 12 answers 1 | 4 = 5.
  return flags;
}

void CFont::Assign(const CFontBase* other) {
  if (other == this) return;
  if (other == nullptr) {
    Reset();
    return;
  }
  int style = 0;
  const bool styleSet = other->GetStyle(style);
  // The source is read through its interface, so it may be another class than CFont. Its owner is
  // not taken over.
  Report(Store(other->GetFace(), other->GetSize(), styleSet, style, ColourOf(*other)));
}

void CFont::SetFace(int face) { Report(Store(face, size_, styleSet_, style_, colour_)); }

void CFont::SetSize(int size) { Report(Store(face_, size, styleSet_, style_, colour_)); }

bool CFont::GetStyle(int& style) const {
  if (!styleSet_) return false;
  style = style_;
  return true;
}

void CFont::SetStyle(const int& style) { Report(Store(face_, size_, true, style, colour_)); }

void CFont::SetBoldItalic(bool bold, bool italic) {
  int style = styleSet_ ? style_ : 0;
  // Style bits other than these two are kept: 5 with italic alone becomes 5 & ~3 = 4, then 4 | 2 =
  // 6. Passing false twice still marks the style as set, so the font no longer counts as default.
  style = (style & ~(kFontBold | kFontItalic)) | (bold ? kFontBold : 0) | (italic ? kFontItalic : 0);
  SetStyle(style);
}

bool CFont::GetColour(Colour& colour) const { return ReadColour(colour_, colour); }

void CFont::SetColour(const Colour& colour) {
  Report(Store(face_, size_, styleSet_, style_, colour));
}

void CFont::SetFaceAndSize(int face, int size) {
  Report(Store(face, size, styleSet_, style_, colour_));
}

void CFont::Set(int face, int size, const Colour& colour) {
  Report(Store(face, size, styleSet_, style_, colour));
}

bool CFont::IsDefault() const {
  return face_ == 0 && size_ == 0 && !styleSet_ && colour_.useDefault;
}

void CFont::Reset() { Report(Store(FaceDefault, 0, false, 0, Colour())); }

// ---- Pen --------------------------------------------------------------------

void CPenBase::OnChanged(int flags) {
  if (owner_ != nullptr) owner_->ReselectPen(flags);
}

CPenBase::~CPenBase() = default;

CPen::~CPen() = default;

int CPen::Store(const Colour& colour, int width, int style, int mode) {
  int flags = 0;
  if (style != style_) {
    style_ = style;
    flags |= kPenChangedStyle;
  }
  if (width < 0) width = 0;
  if (width != width_) {
    width_ = width;
    flags |= kPenChangedWidth;
  }
  if (ColoursDiffer(colour, colour_)) {
    colour_ = colour;
    flags |= kPenChangedColour;
  }
  if (mode != mode_) {
    mode_ = mode;
    flags |= kPenChangedMode;
  }
  // On a default pen, width -2, style 2 and mode 1 with an unchanged colour answer 1 | 8 = 9; the
  // width is clamped to 0 and raises no flag.
  return flags;
}

void CPen::Assign(const CPenBase* other) {
  if (other == this) return;
  if (other == nullptr) {
    Reset();
    return;
  }
  Report(Store(ColourOf(*other), other->GetWidth(), other->GetStyle(), other->GetMode()));
}

void CPen::SetStyle(int style) { Report(Store(colour_, width_, style, mode_)); }

void CPen::SetMode(int mode) { Report(Store(colour_, width_, style_, mode)); }

void CPen::SetWidth(int width) { Report(Store(colour_, width, style_, mode_)); }

bool CPen::GetColour(Colour& colour) const { return ReadColour(colour_, colour); }

void CPen::SetColour(const Colour& colour) { Report(Store(colour, width_, style_, mode_)); }

void CPen::Set(const Colour& colour, int width, int style, int mode) {
  Report(Store(colour, width, style, mode));
}

bool CPen::IsDefault() const {
  // Style 1 is solid just like 0, yet a pen with style 1 set does not count as default.
  return style_ == 0 && mode_ == 0 && width_ == 0 && colour_.useDefault;
}

void CPen::Reset() { Report(Store(Colour(), 0, 0, 0)); }

// ---- Brush ------------------------------------------------------------------

void CBrushBase::OnChanged(int flags) {
  if (owner_ != nullptr) owner_->ReselectBrush(flags);
}

CBrushBase::~CBrushBase() = default;

CBrush::~CBrush() = default;

int CBrush::Store(int style, const Colour& colour) {
  int flags = 0;
  if (style != style_) {
    style_ = style;
    flags |= kBrushChangedStyle;
  }
  if (ColoursDiffer(colour, colour_)) {
    colour_ = colour;
    flags |= kBrushChangedColour;
  }
  return flags;
}

void CBrush::Assign(const CBrushBase* other) {
  if (other == this) return;
  if (other == nullptr) {
    Reset();
    return;
  }
  Report(Store(other->GetStyle(), ColourOf(*other)));
}

void CBrush::SetStyle(int style) { Report(Store(style, colour_)); }

bool CBrush::GetColour(Colour& colour) const { return ReadColour(colour_, colour); }

void CBrush::SetColour(const Colour& colour) { Report(Store(style_, colour)); }

// Style and colour go through one Store, so the owner reselects the brush at most once.
void CBrush::SetSolidColour(const Colour& colour) { Report(Store(kBrushSolid, colour)); }

bool CBrush::IsDefault() const { return style_ == 0 && colour_.useDefault; }

void CBrush::Reset() { Report(Store(0, Colour())); }

// ---- Painter ----------------------------------------------------------------

CPainter::~CPainter() {
  // The derived painter's destructor has already run, so the destructors of the descriptions must
  // not call their owner's Reselect methods, which are pure at this level. A description that was
  // not made is null, and deleting it does nothing.
  delete font_;
  delete pen_;
  delete brush_;
}

void CPainter::SetClip(const Rect& clip) {
  clip_ = clip;
  // Corners given as left 50 and right 10 are stored as 10 and 50.
  if (clip_.left > clip_.right) std::swap(clip_.left, clip_.right);
  if (clip_.top > clip_.bottom) std::swap(clip_.top, clip_.bottom);
  clipSet_ = true;
}

bool CPainter::GetClip(Rect& clip) const {
  if (!clipSet_) return false;
  clip = clip_;
  return true;
}

bool CPainter::Polyline(const Point* points, int count) {
  if (points == nullptr || count <= 0) return false;
  // A single point only moves the position, draws no line and still gives true.
  if (!MoveTo(points[0].x, points[0].y)) return false;
  for (int i = 1; i < count; ++i) {
    if (!LineTo(points[i].x, points[i].y)) return false;
  }
  return true;
}

CCursor::~CCursor() = default;

}  // namespace gui
