/*
 * Turns metric lengths into pixels with the process-wide GUI resolution defined here, and compares
 * colours.
 */
#include "gui/types.h"

namespace gui {

int32_t g_screenDpiX = 96;
int32_t g_screenDpiY = 96;
bool g_screenDpiValid = false;
int32_t g_guiDpiX = 96;
int32_t g_guiDpiY = 96;
bool g_guiDpiValid = false;

namespace {

// Wide intermediate values keep absurd lengths from overflowing; the result
// is cut to the 32-bit range.
int32_t Scale(int value, int32_t dpi, int64_t perMillimetre) {
  // Adding 127, half the divisor, rounds positive lengths to the nearest pixel: 10 mm at 96 dpi
  // gives (9600 + 127) / 254 = 38.
  int64_t pixels = (static_cast<int64_t>(value) * dpi * perMillimetre + 127) / 254;
  if (pixels > INT32_MAX) pixels = INT32_MAX;
  if (pixels < INT32_MIN) pixels = INT32_MIN;
  return static_cast<int32_t>(pixels);
}

}  // namespace

void ConvertToPixels(int& horizontal, int& vertical, Unit unit) {
  int64_t factor = 0;
  switch (unit) {
    case Unit::Millimetres: factor = 10; break;
    case Unit::TenthsOfMillimetre: factor = 1; break;
    // Pixels and unknown units leave both values untouched.
    default: return;
  }
  horizontal = Scale(horizontal, g_guiDpiX, factor);
  vertical = Scale(vertical, g_guiDpiY, factor);
}

bool ColoursDiffer(const Colour& a, const Colour& b) {
  if (a.useDefault != b.useDefault) return true;
  return !a.useDefault && a.argb != b.argb;
}

}  // namespace gui
