#pragma once
// Basic types of the windowing toolkit: length units and the GUI resolution
// that converts them, colour records, rectangles, points and mouse events.
#include <cstdint>

namespace gui {

// Lengths that the elements accept on input; everything they report is in
// pixels. Any other value is taken as pixels.
enum class Unit : int32_t {
  Pixels = 0,
  Millimetres = 1,
  TenthsOfMillimetre = 2,
};

// The process-wide resolution values, 96 until the first frame window
// measures the screen. The device resolution is the screen's; the GUI
// resolution (the device resolution scaled up) converts every unit.
extern int32_t g_screenDpiX;
extern int32_t g_screenDpiY;
extern bool g_screenDpiValid;
extern int32_t g_guiDpiX;
extern int32_t g_guiDpiY;
extern bool g_guiDpiValid;

// Converts a pair in place: the first value with the horizontal, the second
// with the vertical GUI resolution. Millimetres give (v * dpi * 10 + 127) /
// 254 and tenths (v * dpi + 127) / 254, divided toward zero.
void ConvertToPixels(int& horizontal, int& vertical, Unit unit);

// A colour: with useDefault set the element takes the default colour of
// whatever draws it and argb (0xAARRGGBB) is not meant.
struct Colour {
  bool useDefault = true;
  uint32_t argb = 0xFF000000u;
};

// Two colours differ when their use-default flags differ, or when both are
// clear and their values differ.
bool ColoursDiffer(const Colour& a, const Colour& b);

// A rectangle whose right and bottom are inclusive: at x with width w the
// right edge is x + w - 1.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// Position and size of an element, in pixels.
struct Bounds {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Mouse events in the order the window procedure names them.
enum class MouseEvent : int32_t {
  LeftDoubleClick = 0,
  LeftDown = 1,
  LeftUp = 2,
  RightDoubleClick = 3,
  RightDown = 4,
  RightUp = 5,
  Move = 6,
  MiddleDoubleClick = 7,
  MiddleDown = 8,
  MiddleUp = 9,
};

}  // namespace gui
