#pragma once
// The Win32 panel, state image and canvas: owner-drawn "STATIC" child
// windows drawn entirely by the toolkit. The panel fills itself with the
// button face and draws its 3-D edge; the state image draws its current
// image centred, transparent where the image has its key colour; the canvas
// hands each WM_PAINT to its paint callback, drawn straight into the window
// or into an off-screen bitmap that is then copied to it. GUI thread only.
#include <windows.h>

#include "gui/panel.h"
#include "gui/windows/native_control.h"

namespace gui {
namespace Windows {

class CPanel : public gui::CPanel, public CNativeControlContainer {
 public:
  CPanel(int x, int y, int width, int height, int layoutMode, int edgeStyle, bool visible);
  CPanel(const Bounds& bounds, int layoutMode, int edgeStyle, bool visible, Unit unit);
  ~CPanel() override;

  bool Create() override;
  bool Paint(gui::CPainter* painter, const Rect* element, const Rect* area,
             Rect* measure) override;
  // The native client area less the edge.
  bool GetClientArea(int& x, int& y, int& width, int& height) override;
  // A change lays the children out again and repaints the panel.
  void SetEdgeStyle(int style) override;
  void SetBorders(bool left, bool top, bool right, bool bottom) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool painting_ = false;
  bool destroying_ = false;
};

class CStateImage : public gui::CStateImage, public CNativeControl {
 public:
  // A first image, when given, becomes image 0.
  CStateImage(const Bounds& bounds, common::CImage* firstImage, int layoutMode, bool visible,
              Unit unit);
  ~CStateImage() override;

  bool Create() override;
  // Draws the current image centred on the button face; false (nothing
  // drawn) while the index is outside the list.
  bool Paint(gui::CPainter* painter, const Rect* element, const Rect* area,
             Rect* measure) override;
  void Repaint() override { Invalidate(0, 0, -1, -1); }

 private:
  bool destroying_ = false;
  bool painting_ = false;
};

class CCanvas : public gui::CCanvas, public CNativeControl {
 public:
  CCanvas(int x, int y, int width, int height, int layoutMode, bool visible);
  ~CCanvas() override;

  bool Create() override;
  // Frees the off-screen bitmap and its device context, then the window.
  void Destroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HDC GetMemoryDC() const { return memoryDc_; }
  HBITMAP GetBitmap() const { return bitmap_; }

 private:
  void OnPaintMessage(HDC paintDc);
  // Makes (or keeps) the off-screen bitmap of the canvas's size; false:
  // paint straight into the window this time.
  bool PrepareBitmap(HDC paintDc);
  void FreeBitmap();

  HDC memoryDc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  bool inPaint_ = false;
};

}  // namespace Windows
}  // namespace gui
