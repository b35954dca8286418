/*
 * Draws and runs a push button on top of the system's BUTTON window class, and draws a label that
 * has no window of its own. The button's Paint only forces a repaint; the system's button
 * procedure then asks for the drawing with WM_DRAWITEM, which WindowProc hands to Draw, and Draw
 * works from the frame inwards to the content and the focus rectangle. Mouse and space bar
 * messages maintain pressed_, which decides whether a release becomes a Click, and hover_, which
 * matters only to the flat look. The label skips this path and draws straight into the painter it
 * is given.
 */
#include "gui/windows/button.h"

#include "gui/dialog.h"
#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

Colour SystemColour(int index) {
  Colour colour;
  colour.useDefault = false;
  colour.argb = FromColorRef(GetSysColor(index));
  return colour;
}

void SetPenColour(CPainter& painter, int index) {
  painter.GetPen()->Set(SystemColour(index), 1, kPenSolid, kPenModeCopy);
}

// Fills a rectangle with the checkerboard of a latched button: button
// highlight and button face, pixel by pixel.
void FillChecked(HDC dc, const RECT& area) {
  // One WORD per row, because CreateBitmap expects word-aligned scan lines. 0xAA is 10101010 and
  // 0x55 is 01010101, so neighbouring rows are shifted by one pixel and form the checkerboard.
  static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kRows);
  HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
  if (brush == nullptr) {
    ::FillRect(dc, &area, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  } else {
    // A one-bit pattern brush has no colours of its own: 0 bits take the text colour of the DC and
    // 1 bits its background colour. Both are set just for this fill and put back, since the caller
    // goes on drawing in the same DC.
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF background = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &area, brush);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    DeleteObject(brush);
  }
  // Deleting a pattern brush does not delete its bitmap, so the bitmap is freed separately, also
  // when the brush could not be made.
  if (pattern != nullptr) DeleteObject(pattern);
}

}  // namespace

// ---- Push button ------------------------------------------------------------

CButton::CButton(const Bounds& bounds, const common::CWideString& text, int dialogAction,
                 int layoutMode, bool visible, Unit unit)
    : gui::CButton(text, dialogAction), CNativeControl(bounds, layoutMode, visible, unit) {}

CButton::~CButton() {
  SuppressEvents();
  delete font_;
  font_ = nullptr;
}

// Before Create the text is only stored, and Create copies it to the window. Drawing reads the
// stored text, not the window's.
bool CButton::SetText(const common::CWideString& text) {
  if (TextRef().CompareWideString(text) == 0) return true;
  StoreText(text);
  if (GetHandle() != nullptr) SetWindowTextW(GetHandle(), WideText(TextRef()));
  return true;
}

void CButton::SetImage(common::CImage* image) {
  if (image == GetImage()) return;
  gui::CButton::SetImage(image);
  bool made = false;
  if (image != nullptr && image->GetWidth() != 0 && image->GetHeight() != 0) {
    // The top-left pixel gives the transparent colour. The mask is derived once here, so it
    // belongs to the image pointer last set; setting the same pointer again returns above and
    // keeps the old mask.
    uint32_t key = 0;
    image->GetPixelColour(0, 0, &key);
    made = image->MakeMask(mask_, key);
  }
  // Without a mask the image is drawn opaque.
  if (!made) mask_.SetSize(0, 0);
}

void CButton::SetDialogAction(int action) {
  if (action == GetDialogAction()) return;
  gui::CButton::SetDialogAction(action);
  Invalidate(0, 0, -1, -1);
}

gui::CFontBase* CButton::Font() {
  if (font_ == nullptr) font_ = new CFont();
  return font_;
}

// Calling Font() creates the font object, so its existence alone proves nothing; while it is still
// a default font the button keeps following its containers.
gui::CFontBase* CButton::GetInheritedFont() {
  if (font_ != nullptr && !font_->IsDefault()) return font_;
  return CControlBase::GetInheritedFont();
}

bool CButton::Create() {
  if (IsCreated()) return true;
  // BS_OWNERDRAW is what makes the system send WM_DRAWITEM instead of drawing the button itself.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_OWNERDRAW;
  if (!IsEnabled(false)) style |= WS_DISABLED;
  // The class keeps its double clicks: the window procedure counts a
  // double click as a press of its own, and the other buttons of the
  // process are left as they are.
  HWND window = CreateControlWindow(*this, L"BUTTON", style);
  if (window == nullptr) return false;
  SetHandle(window);
  SetWindowTextW(window, WideText(TextRef()));
  return CNativeControl::Create();
}

bool CButton::Paint(gui::CPainter*, const Rect* element, const Rect*, Rect* measure) {
  // A measuring request is declined. painting_ stops recursion: RDW_UPDATENOW delivers WM_PAINT
  // before RedrawWindow returns, so a Paint call made during that drawing ends here.
  if (measure != nullptr || painting_ || GetHandle() == nullptr || element == nullptr) return false;
  CFlagScope painting(painting_);
  // Rect includes its right and bottom pixels, RECT does not: an element from 0 to 79 becomes 0 to
  // 80, which is 80 pixels.
  RECT area = {element->left, element->top, element->right + 1, element->bottom + 1};
  RedrawWindow(GetHandle(), &area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return true;
}

void CButton::Click() {
  // A callback replaces the dialog action entirely; the action is not looked at even if one is
  // set.
  if (ClickCallback != nullptr) {
    ClickCallback(this);
    return;
  }
  const int action = GetDialogAction();
  if (action == kButtonNoAction) return;
  CWindowBase* top = GetTopLevelWindow();
  if (top == nullptr || !top->IsDialog()) return;
  CDialogBase* dialog = dynamic_cast<CDialogBase*>(top);
  if (dialog == nullptr) return;
  switch (action) {
    case kButtonEndsOk: dialog->EndDialog(kDialogOk); break;
    case kButtonEndsCancel: dialog->EndDialog(kDialogCancel); break;
    case kButtonEndsCustom: dialog->EndDialog(CustomResult()); break;
    default: break;
  }
}

LRESULT CButton::PressWithoutFocus(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetHandle();
  // A window that is already disabled takes the plain route, otherwise the EnableWindow at the end
  // would switch it on.
  if (window == nullptr || !IsWindowEnabled(window)) {
    return CNativeControl::WindowProc(message, wParam, lParam);
  }
  // A disabled window cannot take the focus; the press still pushes the button.
  EnableWindow(window, FALSE);
  const LRESULT result = CNativeControl::WindowProc(message, wParam, lParam);
  EnableWindow(window, TRUE);
  return result;
}

// A case that breaks still passes the message to CNativeControl at the end, so the system's button
// procedure sees it too; a case that returns has dealt with it completely.
LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetHandle();
  switch (message) {
    case WM_SETFOCUS:
      if (IsFocusable()) break;
      // wParam is the window that just lost the focus; a button that may not have the focus gives
      // it back.
      SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_PAINT:
      // The system's button procedure asks the parent to draw the item; the
      // common repaint is not used (Paint itself asks for this paint).
      return PassOn(message, wParam, lParam);
    case WM_ERASEBKGND:
      // Non-zero tells the system that the background is done. Draw fills the area itself, and
      // erasing first would flicker.
      return -1;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The system addresses WM_DRAWITEM to the parent, so what arrives here has been handed on;
      // the check makes sure that it is about this button.
      if (item == nullptr || item->hwndItem != window || item->CtlType != ODT_BUTTON) break;
      if (!IsUpdateLocked(true)) Draw(*item);
      return TRUE;
    }
    case WM_KEYDOWN:
      // A space released here counts only if it also went down here: when the focus arrives with
      // the key already held, pressed_ is false and the release does nothing.
      if (wParam == VK_SPACE && window != nullptr && GetFocus() == window) pressed_ = true;
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && pressed_ && window != nullptr && GetFocus() == window) {
        // Cleared before Click, because a click may run a callback that handles further messages;
        // a second release must not find the flag still set.
        pressed_ = false;
        Click();
      }
      break;
    case WM_MOUSEMOVE:
      if (hover_ != kHoverInside) {
        hover_ = kHoverInside;
        TRACKMOUSEEVENT track;
        track.cbSize = sizeof track;
        // TME_LEAVE is good for a single WM_MOUSELEAVE, so it is requested again on every entry.
        // If the request fails, no leave message will come; hover_ then stays unknown, MouseOver
        // asks for the cursor position instead, and the next move tries again.
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        track.dwHoverTime = 0;
        if (!TrackMouseEvent(&track)) hover_ = kHoverUnknown;
        if (IsFlat()) Invalidate(0, 0, -1, -1);
      }
      break;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click is a press like the first.
      message = WM_LBUTTONDOWN;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      pressed_ = true;
      if (IsFocusable()) break;
      return PressWithoutFocus(message, wParam, lParam);
    case WM_LBUTTONUP:
      if (pressed_) {
        pressed_ = false;
        Click();
      }
      break;
    case WM_MOUSELEAVE:
      hover_ = kHoverOutside;
      if (IsFlat()) Invalidate(0, 0, -1, -1);
      break;
    default:
      break;
  }
  return CNativeControl::WindowProc(message, wParam, lParam);
}

bool CButton::MouseOver() const {
  if (hover_ == kHoverInside) return true;
  if (hover_ == kHoverOutside) return false;
  HWND window = GetHandle();
  POINT mouse;
  if (window == nullptr || !GetCursorPos(&mouse) || !ScreenToClient(window, &mouse)) return false;
  // ChildWindowFromPoint returns the window itself for a point in its client area outside any
  // child, and null for a point outside, so equality means that the mouse is over the button.
  return ChildWindowFromPoint(window, mouse) == window;
}

// Shrinks r by one pixel on each side when it draws a frame, so the caller places the content
// inside it: a width of 24 becomes 22. Without a frame r stays as it is.
void CButton::DrawFlatFrame(CPainter& painter, HDC dc, Bounds& r, bool hot, bool pressed,
                            bool patterned) {
  if (hot || pressed) {
    SetPenColour(painter, pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    painter.MoveTo(r.x, r.y + r.height - 1);
    painter.LineTo(r.x, r.y);
    painter.LineTo(r.x + r.width - 1, r.y);
    // The line carries on from the top right corner where the first pen stopped. Swapping the two
    // colours turns the raised edge into a sunken one.
    SetPenColour(painter, pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    painter.LineTo(r.x + r.width - 1, r.y + r.height - 1);
    painter.LineTo(r.x, r.y + r.height - 1);
    r = Bounds{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
  }
  // Without a frame the fill also covers the ring a frame would take, so
  // that the frame of an earlier paint goes.
  const RECT fill = {r.x, r.y, r.x + r.width, r.y + r.height};
  if (patterned) {
    FillChecked(dc, fill);
  } else {
    ::FillRect(dc, &fill, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  }
}

void CButton::DrawContent(CPainter& painter, const Bounds& r, bool enabled, bool pressed) {
  common::CImage* image = GetImage();
  const bool hasImage = image != nullptr && image->GetWidth() != 0 && image->GetHeight() != 0;
  const common::CWideString& text = TextRef();
  if (!hasImage && text.IsEmpty()) return;
  const int imageWidth = hasImage ? image->GetWidth() : 0;
  const int imageHeight = hasImage ? image->GetHeight() : 0;
  int textWidth = 0, textHeight = 0;
  if (!text.IsEmpty() && !painter.GetTextExtent(text, textWidth, textHeight)) {
    // A failed measurement leaves the width at 0, which also skips the text drawing below.
    textWidth = textHeight = 0;
  }
  const ButtonContentPlace place = PlaceButtonContent(r, pressed, imageWidth, imageHeight,
                                                      textWidth, textHeight, text.GetLength());
  if (hasImage) {
    const Rect target = {place.imageX, place.imageY, place.imageX + imageWidth - 1,
                         place.imageY + imageHeight - 1};
    common::CImage1Bit* mask = mask_.GetWidth() > 0 && mask_.GetHeight() > 0 ? &mask_ : nullptr;
    if (enabled) {
      painter.DrawImage(image, nullptr, &target, mask);
    } else if (mask != nullptr) {
      // An embossed silhouette: a highlight one pixel down and right, grey on top.
      const Rect raised = {target.left + 1, target.top + 1, target.right + 1, target.bottom + 1};
      // The mask serves as picture and as mask at once, so only its set pixels are drawn, in the
      // colour of palette entry 1. The entry is set before each pass, so what the previous paint
      // left there does not matter.
      mask->SetPaletteEntry(1, FromColorRef(GetSysColor(COLOR_BTNHIGHLIGHT)));
      painter.DrawImage(mask, nullptr, &raised, mask);
      mask->SetPaletteEntry(1, FromColorRef(GetSysColor(COLOR_GRAYTEXT)));
      painter.DrawImage(mask, nullptr, &target, mask);
    }
  }
  if (textWidth != 0) {
    const Rect& t = place.text;
    if (enabled) {
      painter.DrawTextInRect(text, t.left, t.top, t.right, t.bottom, kAlignLeft | kAlignTop);
    } else {
      // The colour change stays within this paint: the font belongs to the painter, which Draw
      // creates anew each time.
      painter.GetFont()->SetColour(SystemColour(COLOR_BTNHIGHLIGHT));
      painter.DrawTextInRect(text, t.left + 1, t.top + 1, t.right + 1, t.bottom + 1,
                             kAlignLeft | kAlignTop);
      painter.GetFont()->SetColour(SystemColour(COLOR_GRAYTEXT));
      painter.DrawTextInRect(text, t.left, t.top, t.right, t.bottom, kAlignLeft | kAlignTop);
    }
  }
}

void CButton::Draw(const DRAWITEMSTRUCT& item) {
  CWindowDCPainter painter;
  painter.SetWindow(GetHandle());
  painter.SetDeviceContext(item.hDC);
  if (!TextRef().IsEmpty()) painter.GetFont()->Assign(GetInheritedFont());
  if (!painter.Begin()) return;
  const bool enabled = IsEnabled(true);
  // The pushed look follows the system's own selection state or the latch, not pressed_, which
  // only tracks clicks.
  const bool pressed = (item.itemState & ODS_SELECTED) != 0 || IsLatched();
  Bounds r = {item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
              item.rcItem.bottom - item.rcItem.top};
  auto shrink = [&r](int by) {
    r.x += by;
    r.y += by;
    r.width -= 2 * by;
    r.height -= 2 * by;
  };
  if ((item.itemState & ODS_DEFAULT) != 0) {
    SetPenColour(painter, COLOR_3DDKSHADOW);
    painter.FrameRect(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
    // Each layer takes its edge off r before the next one is drawn: a default classic button of 75
    // x 23 leaves 73 x 21 here and 69 x 17 after its 3-D frame.
    shrink(1);
  }
  if (IsFlat()) {
    const bool over = MouseOver();
    const bool hot = enabled && over;
    // Latched and away from the mouse: the checkerboard of a button that
    // stays pushed in.
    const bool patterned = IsLatched() && enabled && !over;
    DrawFlatFrame(painter, item.hDC, r, hot, pressed, patterned);
  } else {
    RECT frame = {r.x, r.y, r.x + r.width, r.y + r.height};
    UINT state = DFCS_BUTTONPUSH;
    if (pressed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(item.hDC, &frame, DFC_BUTTON, state);
    shrink(2);
  }
  DrawContent(painter, r, enabled, pressed);
  if ((item.itemState & ODS_FOCUS) != 0 && enabled) {
    RECT focus = {r.x, r.y, r.x + r.width, r.y + r.height};
    InflateRect(&focus, -1, -1);
    // DrawFocusRect inverts pixels, so it comes last, on top of the finished content; anything
    // drawn after it would break the dotted line.
    DrawFocusRect(item.hDC, &focus);
  }
  painter.End();
}

// ---- Label ------------------------------------------------------------------

CLabel::CLabel(int x, int y, int width, int height, const common::CWideString& text,
               int layoutMode, bool visible)
    : gui::CLabel(text), CNativeControl(x, y, width, height, layoutMode, visible) {
  SetWindowless(true);
}

CLabel::~CLabel() {
  // Set first, so that a Paint call arriving during the teardown returns false without drawing.
  destroying_ = true;
  SuppressEvents();
}

gui::CFontBase* CLabel::GetInheritedFont() {
  if (!font_.IsDefault()) return &font_;
  return CControlBase::GetInheritedFont();
}

bool CLabel::Paint(gui::CPainter* painter, const Rect* element, const Rect*, Rect* measure) {
  if (measure != nullptr || painting_ || destroying_ || painter == nullptr || element == nullptr) {
    return false;
  }
  const common::CWideString& text = Text();
  if (text.IsEmpty()) return false;
  CFlagScope painting(painting_);
  // The painter is the parent's and is shared, so the label sets the font for itself at every
  // paint rather than relying on what was left there.
  painter->GetFont()->Assign(GetInheritedFont());
  const int alignment = GetAlignment();
  if (IsEnabled(true)) {
    painter->DrawTextInRect(text, element->left, element->top, element->right, element->bottom,
                            alignment);
  } else {
    painter->GetFont()->SetColour(GetSystemColour(2));
    // The lower copy starts one pixel further right and down but keeps the right and bottom
    // limits, so its rectangle does not reach outside the label. The second copy must follow it to
    // lie on top.
    painter->DrawTextInRect(text, element->left + 1, element->top + 1, element->right,
                            element->bottom, alignment);
    painter->GetFont()->SetColour(GetSystemColour(1));
    painter->DrawTextInRect(text, element->left, element->top, element->right, element->bottom,
                            alignment);
  }
  return true;
}

}  // namespace Windows
}  // namespace gui
