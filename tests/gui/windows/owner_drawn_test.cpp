// The owner-drawn controls on real windows: the push button's clicks and the
// system "BUTTON" class it leaves alone, the canvas's off-screen bitmap, and
// the panel's client area inside its edge.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "gui/windows/button.h"
#include "gui/windows/panel.h"
#include "win32_test_support.h"

using wintest::TestFrame;

namespace {

// The callback is a free function with no state of its own, so the count lives here; the test
// zeroes it just before sending mouse messages.
int g_clicks = 0;
void CountClick(gui::CButtonBase*) { ++g_clicks; }

gui::Windows::CButton* MakeButton() {
  auto* button = new gui::Windows::CButton(gui::Bounds{4, 4, 60, 24}, common::CWideString("Go"),
                                           gui::kButtonNoAction, gui::NoLayout, true,
                                           gui::Unit::Pixels);
  button->ClickCallback = &CountClick;
  return button;
}

// A null instance asks for the class the system itself registered. 0xFFFFFFFF stands for a failed
// lookup, which the test rules out before it compares styles.
UINT ButtonClassStyle() {
  WNDCLASSEXW info;
  ZeroMemory(&info, sizeof info);
  // GetClassInfoExW expects the structure's size to be filled in before the call.
  info.cbSize = sizeof info;
  return GetClassInfoExW(nullptr, L"BUTTON", &info) ? info.style : 0xFFFFFFFFu;
}

}  // namespace

TEST(PushButton, ADoubleClickIsASecondClickAndTheButtonClassKeepsItsStyle) {
  // Read before any button exists, so that a change made to the shared class while the button is
  // created shows up as a difference.
  const UINT before = ButtonClassStyle();
  ASSERT_NE(before, 0xFFFFFFFFu);
  EXPECT_NE(before & CS_DBLCLKS, 0u) << "the system's buttons get double clicks";
  TestFrame frame;
  gui::Windows::CButton* button = MakeButton();
  ASSERT_TRUE(frame.AddChild(button));
  ASSERT_TRUE(frame.CreateHere());
  HWND window = button->GetHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ButtonClassStyle(), before) << "other buttons of the process keep their double clicks";
  // Asks through the window, so this also covers the class the button's window really belongs to,
  // not just the one registered under the name "BUTTON".
  EXPECT_EQ(static_cast<UINT>(GetClassLongW(window, GCL_STYLE)), before);

  // The messages a double click brings: press, release, double click, release.
  g_clicks = 0;
  // SendMessageW returns only after the window procedure has handled the message, so the count can
  // be checked without pumping the queue.
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // For a class with CS_DBLCLKS this message takes the place of the second WM_LBUTTONDOWN. The
  // button has to treat it as a press, or the release after it would count for nothing and the
  // total would stay at 1.
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(g_clicks, 2);
  // A release without a press is no click.
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(g_clicks, 2);

  // Also when the button does not take the focus.
  button->SetFocusable(false);
  // No plain press comes first here: the double click alone must arm the button, taking the count
  // from 2 to 3.
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(g_clicks, 3);
  EXPECT_TRUE(IsWindowEnabled(window)) << "the press leaves the button enabled";
}

namespace {

// What each paint of the canvas drew into: "memory WxH" or "window".
std::string g_paintedInto;

// Tells the two ways of painting apart by the kind of device context: a memory context means an
// off-screen bitmap, whose size is read from the bitmap selected into it. Entries are appended, so
// two paints leave two entries.
void RecordPaint(gui::CWidget*, gui::CPainter* painter) {
  auto* gdi = dynamic_cast<gui::Windows::CPainter*>(painter);
  HDC dc = gdi != nullptr ? gdi->GetDeviceContext() : nullptr;
  if (dc == nullptr) {
    g_paintedInto += "none;";
  } else if (GetObjectType(dc) == OBJ_MEMDC) {
    BITMAP bitmap;
    ZeroMemory(&bitmap, sizeof bitmap);
    GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bitmap, &bitmap);
    g_paintedInto += "memory " + std::to_string(bitmap.bmWidth) + "x" +
                     std::to_string(bitmap.bmHeight) + ";";
  } else {
    g_paintedInto += "window;";
  }
}

// UpdateWindow sends WM_PAINT at once, but only if part of the window is invalid; without the
// InvalidateRect before it nothing would be painted.
void PaintNow(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

}  // namespace

TEST(Canvas, DoubleBufferedPaintsGoThroughABitmapOfTheCanvasSize) {
  TestFrame frame;
  auto* canvas = new gui::Windows::CCanvas(10, 10, 64, 40, gui::NoLayout, true);
  canvas->PaintCallback = &RecordPaint;
  ASSERT_TRUE(frame.AddChild(canvas));
  // The window has to be visible, since a hidden one gets no WM_PAINT.
  ASSERT_TRUE(frame.ShowHere());
  HWND window = canvas->GetHandle();
  ASSERT_NE(window, nullptr);

  // Showing the frame may already have painted the canvas, so earlier entries are dropped.
  g_paintedInto.clear();
  PaintNow(window);
  EXPECT_EQ(g_paintedInto, "window;");
  EXPECT_EQ(canvas->GetMemoryDC(), nullptr) << "a canvas painting straight makes no bitmap";

  canvas->DoubleBuffered() = true;
  g_paintedInto.clear();
  PaintNow(window);
  PaintNow(window);
  EXPECT_EQ(g_paintedInto, "memory 64x40;memory 64x40;");
  const HBITMAP first = canvas->GetBitmap();
  EXPECT_NE(first, nullptr);

  // A new size replaces the bitmap at the next paint.
  ASSERT_TRUE(canvas->SetBounds(10, 10, 80, 30, gui::Unit::Pixels));
  g_paintedInto.clear();
  PaintNow(window);
  EXPECT_EQ(g_paintedInto, "memory 80x30;");

  // The memory context and bitmap are checked only after another paint, with the setting already
  // off.
  canvas->DoubleBuffered() = false;
  g_paintedInto.clear();
  PaintNow(window);
  EXPECT_EQ(g_paintedInto, "window;");
  EXPECT_EQ(canvas->GetMemoryDC(), nullptr);
  EXPECT_EQ(canvas->GetBitmap(), nullptr);
}

TEST(Panel, ChildrenAreLaidOutInsideTheEdgeOfEachBorderedSide) {
  TestFrame frame;
  auto* panel = new gui::Windows::CPanel(0, 0, 100, 50, gui::NoLayout, gui::kEdgeSunken, true);
  ASSERT_TRUE(frame.AddChild(panel));
  // Created with no size of its own, so whatever place() reports comes from the Fill layout alone.
  auto* filler = new gui::Windows::CPanel(0, 0, 0, 0, gui::Fill, gui::kEdgeNone, true);
  ASSERT_TRUE(panel->AddChild(filler));
  ASSERT_TRUE(frame.CreateHere());
  // Gives the filler's position in the panel's client coordinates, then its size. No messages are
  // pumped between the calls, so the setters below must lay the children out again before they
  // return.
  auto place = [&] {
    RECT rect;
    GetWindowRect(filler->GetHandle(), &rect);
    MapWindowPoints(nullptr, panel->GetHandle(), reinterpret_cast<POINT*>(&rect), 2);
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
           std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
  };
  // The edge takes 2 pixels on each side: 100 - 2 - 2 = 96 and 50 - 2 - 2 = 46.
  EXPECT_EQ(place(), "2,2 96x46");
  // A separator's edge: the left side only.
  panel->SetEdgeStyle(gui::kEdgeEtched);
  panel->SetBorders(true, false, false, false);
  EXPECT_EQ(place(), "2,0 98x50");
  panel->SetEdgeStyle(gui::kEdgeNone);
  EXPECT_EQ(place(), "0,0 100x50");
}
