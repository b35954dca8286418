#pragma once
// The Win32 push button and label. The button is an owner-drawn "BUTTON"
// window: a classic 3-D push button or a flat toolbar button that raises
// under the mouse, with its image (transparent where it has the colour of
// its top-left pixel), its text or both; disabled, both are drawn embossed
// in grey. A double click counts as a second click. The label has no window:
// its parent draws its text into its own window. GUI thread only.
#include <windows.h>

#include "common/image.h"
#include "gui/button.h"
#include "gui/windows/gdi_painter.h"
#include "gui/windows/native_control.h"

namespace gui {
namespace Windows {

// Hover states of a button.
constexpr int kHoverUnknown = 0;
constexpr int kHoverInside = 1;
constexpr int kHoverOutside = -1;

class CButton : public gui::CButton, public CNativeControl {
 public:
  CButton(const Bounds& bounds, const common::CWideString& text, int dialogAction, int layoutMode,
          bool visible, Unit unit);
  // Deletes the font (the generic part deletes the image).
  ~CButton() override;

  bool SetText(const common::CWideString& text) override;
  // Also makes the image's transparency mask.
  void SetImage(common::CImage* image) override;
  void SetDialogAction(int action) override;
  // Made on first use.
  gui::CFontBase* Font() override;
  void Repaint() override { Invalidate(0, 0, -1, -1); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Runs the click callback; without one, ends the dialog the button sits
  // in as its dialog action says.
  virtual void Click();
  // The own font unless it is a default font, else the containers'.
  gui::CFontBase* GetInheritedFont() override;
  bool Create() override;
  // Has the window draw itself at once; the drawing happens on WM_DRAWITEM.
  bool Paint(gui::CPainter* painter, const Rect* element, const Rect* area,
             Rect* measure) override;

  int GetHoverState() const { return hover_; }
  bool IsPressed() const { return pressed_; }
  const common::CImage1Bit& GetMask() const { return mask_; }

 private:
  void Draw(const DRAWITEMSTRUCT& item);
  // Whether the mouse is over the button, as far as this paint knows.
  bool MouseOver() const;
  void DrawFlatFrame(CPainter& painter, HDC dc, Bounds& r, bool hot, bool pressed,
                     bool patterned);
  void DrawContent(CPainter& painter, const Bounds& r, bool enabled, bool pressed);
  LRESULT PressWithoutFocus(UINT message, WPARAM wParam, LPARAM lParam);

  bool painting_ = false;
  bool pressed_ = false;
  int hover_ = kHoverUnknown;
  common::CImage1Bit mask_;
  CFont* font_ = nullptr;  // owned
};

class CLabel : public gui::CLabel, public CNativeControl {
 public:
  CLabel(int x, int y, int width, int height, const common::CWideString& text, int layoutMode,
         bool visible);
  ~CLabel() override;

  gui::CFontBase& Font() override { return font_; }
  // Draws the text into the parent's painter; disabled, embossed in grey.
  bool Paint(gui::CPainter* painter, const Rect* element, const Rect* area,
             Rect* measure) override;
  gui::CFontBase* GetInheritedFont() override;

 private:
  gui::CFont font_;
  bool destroying_ = false;
  bool painting_ = false;
};

}  // namespace Windows
}  // namespace gui
