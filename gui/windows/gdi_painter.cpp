/*
 * Draws into a window with GDI, from font, pen and brush descriptions that become GDI objects only
 * when a drawing selects them. Begin takes the device context handed in or fetches the window's,
 * saves text colour, mix mode and background mode, and selects the objects; the matching End
 * restores all of it and forgets the context. When a description changes during a drawing, its
 * Reselect method swaps the selected object. The drawing calls need a device context and answer
 * false or 0 without one. The cursor at the end works apart from the painter and reports its
 * changes through a callback.
 */
#include "gui/windows/gdi_painter.h"

#include <cstring>
#include <utility>

#include "common/image.h"
#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

// The alpha byte is dropped and red and blue change places: 0x80112233 becomes 0x00332211.
COLORREF ToColorRef(uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Alpha always comes back as 0xFF, so a translucent colour does not survive the way through GDI:
// 0x00332211 gives 0xFF112233.
uint32_t FromColorRef(COLORREF colour) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
         (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

namespace {

// The GDI colour of a pen or brush: black while the default applies.
template <typename Description>
COLORREF DescriptionColour(const Description& description) {
  Colour colour;
  return description.GetColour(colour) ? ToColorRef(colour.argb) : RGB(0, 0, 0);
}

}  // namespace

// ---- Font -------------------------------------------------------------------

CFont::~CFont() = default;

// GetStyle answers whether a style is set, not which one: an explicit style without any bits still
// asks for a GDI font.
bool CFont::NeedsObject() const {
  int style = 0;
  return GetFace() != FaceDefault || GetSize() != 0 || GetStyle(style);
}

// The slot answers false when it has just deleted an object that nobody had selected; no painter
// needs to hear of that. An object in use stays alive, the flags are kept for its last release,
// and the base class is told.
void CFont::OnChanged(int flags) {
  // Only the colour: the GDI font stays, the painter changes the text colour.
  if (object_.Change(flags, flags == kFontChangedColour)) gui::CFont::OnChanged(flags);
}

HFONT CFont::Acquire() {
  return object_.Acquire([this] { return Make(); });
}

// After the last use the slot hands back the flags gathered meanwhile. OnChanged then finds no use
// left, deletes the old font and clears the flags, so the next Acquire builds one from the current
// description.
void CFont::Release() {
  if (const int pending = object_.Release()) OnChanged(pending);
}

// Whatever is not set stays zero, which leaves the choice to GDI: height 0 is its default height,
// weight 0 means any weight, and an empty face name lets the other fields decide.
HFONT CFont::Make() const {
  LOGFONTW description;
  std::memset(&description, 0, sizeof description);
  if (GetSize() > 0) {
    if (HDC screen = GetDC(nullptr)) {
      // Points to pixels at the screen's resolution: 12 points at 96 dpi give -16. The minus sign
      // asks for the character height; a positive value would mean the cell height, which includes
      // the internal leading.
      description.lfHeight = -MulDiv(GetSize(), GetDeviceCaps(screen, LOGPIXELSY), 72);
      ReleaseDC(nullptr, screen);
    }
  }
  int style = 0;
  if (GetStyle(style)) {
    description.lfWeight = (style & kFontBold) != 0 ? FW_BOLD : FW_NORMAL;
    description.lfItalic = (style & kFontItalic) != 0 ? TRUE : FALSE;
  }
  description.lfCharSet = DEFAULT_CHARSET;
  const wchar_t* face = nullptr;
  switch (GetFace()) {
    case FaceArial:
      face = L"Arial";
      description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    case FaceCourierNew:
      face = L"Courier New";
      description.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      break;
    case FaceTimesNewRoman:
      face = L"Times New Roman";
      description.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
      break;
    case FaceMicrosoftSansSerif:
      face = L"Microsoft Sans Serif";
      description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    default:
      break;
  }
  // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves the name
  // terminated.
  if (face != nullptr) wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&description);
}

// ---- Pen --------------------------------------------------------------------

CPen::~CPen() = default;

// A pen with none of these set is not selected at all; lines are then drawn with the pen the
// device context already has.
bool CPen::NeedsObject() const {
  Colour colour;
  return GetStyle() != 0 || GetWidth() != 0 || GetColour(colour);
}

void CPen::OnChanged(int flags) {
  // Only the mode: the GDI pen stays, the painter changes the mix mode.
  if (object_.Change(flags, flags == kPenChangedMode)) gui::CPen::OnChanged(flags);
}

HPEN CPen::Acquire() {
  return object_.Acquire([this] { return Make(); });
}

void CPen::Release() {
  if (const int pending = object_.Release()) OnChanged(pending);
}

HPEN CPen::Make() const {
  const int style = GetStyle();
  // An unknown style yields no pen. Select then leaves the selection empty and drawing goes on
  // with the context's own pen.
  if (style < 0 || style > kPenDotted) return nullptr;
  // Widths of 0 or less become 1. GDI draws dots only with a pen one pixel wide; a wider PS_DOT
  // pen comes out solid.
  const int width = GetWidth() <= 0 ? 1 : GetWidth();
  return CreatePen(style == kPenDotted ? PS_DOT : PS_SOLID, width, DescriptionColour(*this));
}

// ---- Brush ------------------------------------------------------------------

CBrush::~CBrush() = default;

void CBrush::OnChanged(int flags) {
  // Unlike the font's colour or the pen's mode, no brush change can be applied to the device
  // context alone, so each one needs a new object.
  if (object_.Change(flags, false)) gui::CBrush::OnChanged(flags);
}

HBRUSH CBrush::Acquire() {
  return object_.Acquire([this] { return Make(); });
}

void CBrush::Release() {
  if (const int pending = object_.Release()) OnChanged(pending);
}

HBRUSH CBrush::Make() const {
  const int style = GetStyle();
  if (style < 0 || style > kBrushHollow) return nullptr;
  // A hollow brush paints nothing, so its colour is not looked up. It is created like the solid
  // ones, and the slot can delete either kind the same way.
  if (style != kBrushHollow) return CreateSolidBrush(DescriptionColour(*this));
  LOGBRUSH hollow;
  std::memset(&hollow, 0, sizeof hollow);
  hollow.lbStyle = BS_HOLLOW;
  return CreateBrushIndirect(&hollow);
}

// ---- Painter ----------------------------------------------------------------

CPainter::~CPainter() {
  // Whatever is still selected goes back, and the uses are released before
  // the base deletes the descriptions.
  if (drawing_) {
    // Nested Begin calls that are still open are folded into one, so that the End below really
    // restores and releases.
    depth_ = 1;
    End();
  }
}

void CPainter::SetWindow(HWND window) {
  // Not to be called during a drawing: End could no longer restore or release the context that is
  // forgotten here.
  window_ = window;
  dc_ = nullptr;
}

gui::CFontBase* CPainter::GetFont() {
  // Made on first request. Until then font_ stays null and drawings use the context's own font;
  // Begin and the Reselect methods check for that.
  if (font_ == nullptr) {
    font_ = new CFont();
    font_->SetOwner(this);
  }
  return font_;
}

gui::CPenBase* CPainter::GetPen() {
  if (pen_ == nullptr) {
    pen_ = new CPen();
    pen_->SetOwner(this);
  }
  return pen_;
}

gui::CBrushBase* CPainter::GetBrush() {
  if (brush_ == nullptr) {
    brush_ = new CBrush();
    brush_->SetOwner(this);
  }
  return brush_;
}

template <typename Description>
void CPainter::Select(Description* description, Selection& selection) {
  // Acquire counts a use, which is given back if the selection fails. The selection is therefore
  // filled exactly when a use is held, and Deselect relies on that.
  HGDIOBJ object = description->Acquire();
  if (object == nullptr) return;
  HGDIOBJ previous = SelectObject(dc_, object);
  if (previous == nullptr || previous == HGDI_ERROR) {
    description->Release();
    return;
  }
  selection.object = object;
  selection.previous = previous;
}

template <typename Description>
void CPainter::Deselect(Description* description, Selection& selection) {
  // An empty selection holds no use. This test also covers a description that was never made: End
  // passes a null pointer then, and it is not touched.
  if (selection.object == nullptr) return;
  // The object has to leave the context before its use ends, because the last Release may delete
  // it and GDI objects must not be deleted while selected.
  if (dc_ != nullptr) SelectObject(dc_, selection.previous);
  selection = Selection();
  description->Release();
}

// Needs savedMixMode_ to be read already. With neither copy nor xor asked for, the context keeps
// its own mix mode; R2_COPYPEN is forced only when GetROP2 failed and gave 0, as valid modes start
// at 1.
void CPainter::ApplyMixMode() {
  const int mode = pen_ != nullptr ? pen_->GetMode() : 0;
  if (mode == kPenModeCopy || mode == kPenModeXor) {
    const int wanted = mode == kPenModeCopy ? R2_COPYPEN : R2_XORPEN;
    if (GetROP2(dc_) != wanted) SetROP2(dc_, wanted);
  } else if (savedMixMode_ == 0) {
    SetROP2(dc_, R2_COPYPEN);
  }
}

bool CPainter::Begin() {
  if (drawing_) {
    // A nested drawing shares the outer one's device context and state.
    ++depth_;
    return true;
  }
  if (window_ == nullptr) return false;
  drawing_ = true;
  // A context from SetDeviceContext is only borrowed; one fetched here is released by End. ownDc_
  // keeps the two apart.
  if (dc_ != nullptr) {
    ownDc_ = false;
  } else {
    ownDc_ = true;
    dc_ = GetDC(window_);
    if (dc_ == nullptr) {
      ownDc_ = false;
      // Back to the idle state; otherwise the next Begin would count as nested and succeed without
      // a context.
      drawing_ = false;
      return false;
    }
  }
  depth_ = 1;
  // Each state is read before it is changed, so that End can put back what the context had.
  savedTextColour_ = GetTextColor(dc_);
  Colour colour;
  if (font_ != nullptr && font_->GetColour(colour)) SetTextColor(dc_, ToColorRef(colour.argb));
  savedMixMode_ = GetROP2(dc_);
  ApplyMixMode();
  if (fontSelection_.object == nullptr && font_ != nullptr && Font()->NeedsObject()) {
    Select(Font(), fontSelection_);
  }
  if (penSelection_.object == nullptr && pen_ != nullptr && Pen()->NeedsObject()) {
    Select(Pen(), penSelection_);
  }
  if (brushSelection_.object == nullptr && brush_ != nullptr && Brush()->NeedsObject()) {
    Select(Brush(), brushSelection_);
  }
  savedBkMode_ = GetBkMode(dc_);
  // Text and the gaps of dotted lines leave the background as it is instead of filling it with the
  // background colour.
  SetBkMode(dc_, TRANSPARENT);
  return true;
}

void CPainter::End() {
  if (!drawing_) return;
  // Only the outermost End goes on: after two Begin calls the first End takes depth_ from 2 to 1
  // and returns, the second reaches 0 and restores.
  if (--depth_ > 0) return;
  depth_ = 0;
  SetTextColor(dc_, savedTextColour_);
  Deselect(Font(), fontSelection_);
  // 0 means that reading the mode failed in Begin, so there is nothing to put back.
  if (savedMixMode_ != 0) SetROP2(dc_, savedMixMode_);
  Deselect(Pen(), penSelection_);
  Deselect(Brush(), brushSelection_);
  if (savedBkMode_ != 0) SetBkMode(dc_, savedBkMode_);
  if (dc_ != nullptr && ownDc_) ReleaseDC(window_, dc_);
  // A given device context serves one drawing.
  dc_ = nullptr;
  ownDc_ = false;
  drawing_ = false;
}

void CPainter::ReselectFont(int flags) {
  const bool active = drawing_ && dc_ != nullptr;
  if ((flags & kFontChangedColour) != 0) {
    if (!active) return;
    Colour colour;
    // A colour that is no longer set falls back to the one the context had before Begin.
    SetTextColor(dc_, font_ != nullptr && font_->GetColour(colour) ? ToColorRef(colour.argb)
                                                                    : savedTextColour_);
    if (flags == kFontChangedColour) return;
  }
  // Deselect must come first. If it ends the last use, the outdated font is deleted and Select
  // makes a new one; in the opposite order Acquire would hand out the old font again.
  Deselect(Font(), fontSelection_);
  if (active && font_ != nullptr && Font()->NeedsObject()) Select(Font(), fontSelection_);
}

void CPainter::ReselectPen(int flags) {
  const bool active = drawing_ && dc_ != nullptr;
  if ((flags & kPenChangedMode) != 0) {
    if (!active) return;
    const int mode = pen_ != nullptr ? pen_->GetMode() : 0;
    // With neither mode set, the mix mode from before Begin returns. A change of mode alone keeps
    // the selected pen.
    SetROP2(dc_, mode == kPenModeCopy  ? R2_COPYPEN
                 : mode == kPenModeXor ? R2_XORPEN
                                       : savedMixMode_);
    if (flags == kPenChangedMode) return;
  }
  Deselect(Pen(), penSelection_);
  if (active && pen_ != nullptr && Pen()->NeedsObject()) Select(Pen(), penSelection_);
}

void CPainter::ReselectBrush(int) {
  const bool active = drawing_ && dc_ != nullptr;
  Deselect(Brush(), brushSelection_);
  if (active && brush_ != nullptr && Brush()->NeedsObject()) Select(Brush(), brushSelection_);
}

bool CPainter::MoveTo(int x, int y) {
  return dc_ != nullptr && MoveToEx(dc_, x, y, nullptr) != FALSE;
}

// GDI leaves out the end point and moves the current position there: with a one-pixel pen, from
// (0,0) to (3,0) the pixels 0, 1 and 2 are set.
bool CPainter::LineTo(int x, int y) { return dc_ != nullptr && ::LineTo(dc_, x, y) != FALSE; }

bool CPainter::Polyline(const Point* points, int count) {
  if (points == nullptr || count <= 0 || dc_ == nullptr) return false;
  static_assert(sizeof(Point) == sizeof(POINT), "points are pairs of 32-bit values");
  return ::Polyline(dc_, reinterpret_cast<const POINT*>(points), count) != FALSE;
}

bool CPainter::GetTextExtent(const common::CWideString& text, int& width, int& height) {
  width = height = 0;
  // Empty text measures 0 by 0 and succeeds even without a device context. Other text is measured
  // with the font selected at the moment.
  if (text.IsEmpty()) return true;
  SIZE size;
  if (dc_ == nullptr || !GetTextExtentPoint32W(dc_, WideText(text), text.GetLength(), &size)) {
    return false;
  }
  width = size.cx;
  height = size.cy;
  return true;
}

int CPainter::DrawTextAt(const common::CWideString& text, int x, int y) {
  if (dc_ == nullptr) return 0;
  // The empty rectangle serves only as the anchor of the top left corner; DT_NOCLIP lets the text
  // extend beyond it.
  RECT place = {x, y, x, y};
  return DrawTextW(dc_, WideText(text), text.GetLength(), &place, DT_NOCLIP | DT_SINGLELINE);
}

int CPainter::DrawTextInRect(const common::CWideString& text, int left, int top, int right,
                             int bottom, int alignment) {
  if (dc_ == nullptr) return 0;
  // A direction without a flag is centred: 0 centres both ways, kAlignRight alone is centred
  // vertically. Contradictory flags such as left with right end up at the top left. DT_VCENTER and
  // DT_BOTTOM work only together with DT_SINGLELINE, added below.
  UINT format = 0;
  switch (alignment) {
    case 0: format = DT_CENTER | DT_VCENTER; break;
    case kAlignLeft: format = DT_LEFT | DT_VCENTER; break;
    case kAlignTop: format = DT_CENTER | DT_TOP; break;
    case kAlignLeft | kAlignTop: format = DT_LEFT | DT_TOP; break;
    case kAlignRight: format = DT_RIGHT | DT_VCENTER; break;
    case kAlignRight | kAlignTop: format = DT_RIGHT | DT_TOP; break;
    case kAlignBottom: format = DT_CENTER | DT_BOTTOM; break;
    case kAlignLeft | kAlignBottom: format = DT_LEFT | DT_BOTTOM; break;
    case kAlignRight | kAlignBottom: format = DT_RIGHT | DT_BOTTOM; break;
    default: format = DT_LEFT | DT_TOP; break;
  }
  RECT place = {left, top, right, bottom};
  return DrawTextW(dc_, WideText(text), text.GetLength(), &place, format | DT_SINGLELINE);
}

// The corners are inclusive while GDI excludes the right and bottom edge, hence the + 1: 0, 0, 9,
// 9 covers 10 by 10 pixels. The current pen draws the outline and the current brush fills the
// inside.
bool CPainter::Rectangle(int left, int top, int right, int bottom) {
  if (dc_ == nullptr) return false;
  ::Rectangle(dc_, left, top, right + 1, bottom + 1);
  return true;
}

// Draws the outline only and leaves the inside alone. Each line omits its end pixel and the next
// one starts there, so with a one-pixel pen every corner is set once, which matters in xor mode.
// The current position is put back afterwards.
bool CPainter::FrameRect(int left, int top, int right, int bottom) {
  POINT kept;
  if (dc_ == nullptr || !MoveToEx(dc_, left, top, &kept)) return false;
  ::LineTo(dc_, right, top);
  ::LineTo(dc_, right, bottom);
  ::LineTo(dc_, left, bottom);
  ::LineTo(dc_, left, top);
  MoveToEx(dc_, kept.x, kept.y, nullptr);
  return true;
}

bool CPainter::FillRect(int left, int top, int right, int bottom) {
  // Works only with a brush this painter has selected; a brush left at its defaults is not
  // selected, so the call answers false.
  if (dc_ == nullptr || brushSelection_.object == nullptr) return false;
  RECT area = {left, top, right + 1, bottom + 1};
  return ::FillRect(dc_, &area, static_cast<HBRUSH>(brushSelection_.object)) != 0;
}

namespace {

// Passed to GDI as a BITMAPINFO, so the colour table must directly follow the header.
struct DibHeader {
  BITMAPINFOHEADER header;
  // A palette of up to 256 entries, or the three masks of 16-bit pixels.
  RGBQUAD colours[256];
};

// Puts the corners in order and gives the origin and size of the
// inclusive rectangle.
void Normalise(const Rect& rect, int& x, int& y, int& width, int& height, Rect& ordered) {
  ordered = rect;
  if (ordered.left > ordered.right) std::swap(ordered.left, ordered.right);
  if (ordered.top > ordered.bottom) std::swap(ordered.top, ordered.bottom);
  x = ordered.left;
  y = ordered.top;
  // Both edges belong to the rectangle: left 9 and right 0 are swapped and give x 0 and width 10.
  width = ordered.right - ordered.left + 1;
  height = ordered.bottom - ordered.top + 1;
}

void DescribeImage(common::CImage& image, DibHeader& dib) {
  std::memset(&dib, 0, sizeof dib);
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = image.GetWidth();
  // Rows run from the top down, unless the image keeps them bottom-up.
  dib.header.biHeight = image.IsBottomUp() ? image.GetHeight() : -image.GetHeight();
  dib.header.biPlanes = 1;
  dib.header.biBitCount = static_cast<WORD>(image.GetBitsPerPixel());
  dib.header.biCompression = BI_RGB;
  if (image.GetBitsPerPixel() == 16) {
    // Our 16-bit pixels are RGB565; BI_RGB would read them as 5-5-5.
    dib.header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    // With BI_BITFIELDS GDI expects the red, green and blue masks where a palette would otherwise
    // start.
    std::memcpy(dib.colours, masks, sizeof masks);
    return;
  }
  const int entries = image.GetPaletteSize(false);
  // More entries than the table holds are not copied; as with no palette, biClrUsed then stays 0.
  if (entries <= 0 || entries > 256) return;
  dib.header.biClrUsed = static_cast<DWORD>(entries);
  dib.header.biClrImportant = static_cast<DWORD>(entries);
  for (int i = 0; i < entries; ++i) {
    const uint32_t argb = image.GetPaletteEntry(i);
    dib.colours[i].rgbRed = static_cast<BYTE>((argb >> 16) & 0xFF);
    dib.colours[i].rgbGreen = static_cast<BYTE>((argb >> 8) & 0xFF);
    dib.colours[i].rgbBlue = static_cast<BYTE>(argb & 0xFF);
    dib.colours[i].rgbReserved = 0;
  }
}

}  // namespace

bool CPainter::DrawImage(common::CImage* image, const Rect* source, const Rect* target,
                         common::CImage* mask) {
  if (window_ == nullptr || dc_ == nullptr || image == nullptr) return false;
  const int imageWidth = image->GetWidth();
  const int imageHeight = image->GetHeight();
  if (imageWidth == 0 || imageHeight == 0 || image->GetData() == nullptr) return false;

  int sx = 0, sy = 0, sw = imageWidth, sh = imageHeight;
  if (source != nullptr) {
    Rect ordered;
    Normalise(*source, sx, sy, sw, sh, ordered);
    if (ordered.right < 0 || ordered.bottom < 0 || ordered.left >= imageWidth ||
        ordered.top >= imageHeight) {
      // A source wholly outside the image counts as success with nothing drawn, as does a target
      // wholly outside the client area below.
      return true;
    }
  }
  RECT client;
  if (!GetClientRect(window_, &client)) return false;
  // A client rectangle starts at 0, 0, so right and bottom are also its width and height.
  int tx = client.left, ty = client.top, tw = client.right, th = client.bottom;
  if (target != nullptr) {
    Rect ordered;
    Normalise(*target, tx, ty, tw, th, ordered);
    if (ordered.right < client.left || ordered.bottom < client.top ||
        ordered.left >= client.right || ordered.top >= client.bottom) {
      return true;
    }
  }

  DibHeader dib;
  DescribeImage(*image, dib);
  // StretchDIBits counts the source rows from the bottom of the bitmap, for
  // top-down bitmaps too.
  const int sourceY = imageHeight - sy - sh;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&dib);
  // Shrinking drops rows and columns instead of merging their bits as the default mode does.
  SetStretchBltMode(dc_, COLORONCOLOR);
  if (mask == nullptr) {
    StretchDIBits(dc_, tx, ty, tw, th, sx, sourceY, sw, sh, image->GetData(), info,
                  DIB_RGB_COLORS, SRCCOPY);
    return true;
  }
  // Where the mask bit is 1 the image replaces the target; elsewhere the two
  // inverting passes cancel out.
  DibHeader maskDib;
  std::memset(&maskDib, 0, sizeof maskDib);
  // Without a usable mask the AND pass is skipped; the two inverting passes then cancel out
  // everywhere and the target stays as it was.
  const bool maskUsable = mask->GetWidth() > 0 && mask->GetHeight() > 0 && mask->GetData() != nullptr;
  if (maskUsable) {
    maskDib.header.biSize = sizeof(BITMAPINFOHEADER);
    maskDib.header.biWidth = mask->GetWidth();
    maskDib.header.biHeight = mask->IsBottomUp() ? mask->GetHeight() : -mask->GetHeight();
    maskDib.header.biPlanes = 1;
    maskDib.header.biBitCount = 1;
    maskDib.header.biCompression = BI_RGB;
    maskDib.header.biClrUsed = 2;
    maskDib.header.biClrImportant = 2;
    // Bit 0 is white, bit 1 stays black from the memset. Take target 0x0F and image 0x33: the
    // first pass gives 0x3C. Under black it becomes 0 and the last pass leaves 0x33, the image;
    // under white it stays 0x3C and turns back into 0x0F.
    maskDib.colours[0].rgbRed = maskDib.colours[0].rgbGreen = maskDib.colours[0].rgbBlue = 0xFF;
  }
  StretchDIBits(dc_, tx, ty, tw, th, sx, sourceY, sw, sh, image->GetData(), info, DIB_RGB_COLORS,
                SRCINVERT);
  if (maskUsable) {
    // Counted from the bottom with the mask's own height, so mask and image line up at their top:
    // height 100, sy 10 and sh 20 give 70.
    const int maskY = mask->GetHeight() - sy - sh;
    StretchDIBits(dc_, tx, ty, tw, th, sx, maskY, sw, sh, mask->GetData(),
                  reinterpret_cast<const BITMAPINFO*>(&maskDib), DIB_RGB_COLORS, SRCAND);
  }
  StretchDIBits(dc_, tx, ty, tw, th, sx, sourceY, sw, sh, image->GetData(), info, DIB_RGB_COLORS,
                SRCINVERT);
  return true;
}

CWindowDCPainter::~CWindowDCPainter() = default;

// ---- Cursor -----------------------------------------------------------------

CCursor::~CCursor() {
  // A system cursor is shared: it is only forgotten.
  handle_ = nullptr;
}

void CCursor::Notify(int phase) {
  if (callback_ != nullptr) callback_(userData_, this, phase);
}

void CCursor::Reset() {
  // The kind changes before the first notification, but the old handle remains readable until that
  // callback returns.
  kind_ = kCursorOwn;
  Notify(1);
  handle_ = nullptr;
  Notify(0);
}

bool CCursor::SetSystemCursor(int kind) {
  // Choosing the current kind again notifies nobody, whereas a direct Reset always does.
  if (kind == kind_) return true;
  if (kind == kCursorOwn) {
    Reset();
    return true;
  }
  if (kind != kCursorHand) return false;
  // Loaded before anyone is notified, so a failure leaves the old cursor in place and the callback
  // uncalled.
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  if (hand == nullptr) return false;
  Notify(1);
  handle_ = hand;
  kind_ = kCursorHand;
  Notify(0);
  return true;
}

}  // namespace Windows
}  // namespace gui
