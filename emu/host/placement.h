#pragma once
// Where a window renderer puts the frame in the window's client area: the
// destination rectangle and the factors that turn client coordinates into
// frame coordinates. Pure arithmetic, shared by every window back-end.
//
// Integer mode (scale mode 1, and the frame fits the client): the frame is
// first stretched by whole factors towards its aspect ratio (a 512 x 256
// frame shown at 4:3 has its lines doubled, never fractionally scaled), then
// enlarged by the largest whole factor that fits, and centred.
// Aspect fit (any other case): the frame is corrected to its aspect ratio
// and scaled to touch the client on two sides, centred on the other axis.
// An aspect ratio of 0 (or below) means none: the frame's own proportions.
// In both modes the factors are the aspect-corrected frame size over the
// destination size (frame pixels per client pixel), so that a mouse movement
// in the client converts the same way whichever mode placed the frame.
#include <cmath>
#include <cstdint>

namespace emu {

struct CPlacement {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  double factorX = 1.0;
  double factorY = 1.0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

namespace placement_detail {

// Products and quotients of the aspect correction are taken at the aspect
// ratio's own (single) precision before the fraction goes: 512 / (4/3 as a
// float) is 384, not 383.
inline int32_t TruncFloat(double value) {
  return static_cast<int32_t>(std::trunc(static_cast<float>(value)));
}

// Halves round away from zero.
inline int32_t Nearest(double value) {
  return static_cast<int32_t>(value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

// The largest whole factor k >= 1 near extent / size with size x k inside
// extent (1 when even one does not fit).
inline int32_t WholeFactor(double ratio, int32_t size, int32_t extent) {
  int32_t k = static_cast<int32_t>(std::floor(ratio + 0.5));
  while (k > 1 && static_cast<int64_t>(size) * k > extent) --k;
  return k < 1 ? 1 : k;
}

}  // namespace placement_detail

// width x height: the frame; the client rectangle as left, top, right,
// bottom; aspect: the width-to-height ratio to show, 0 for none.
inline CPlacement ComputePlacement(int32_t width, int32_t height, int32_t clientLeft,
                                   int32_t clientTop, int32_t clientRight, int32_t clientBottom,
                                   float aspect, int32_t scaleMode) {
  using namespace placement_detail;
  CPlacement out;
  const int32_t cw = clientRight - clientLeft;
  const int32_t ch = clientBottom - clientTop;
  out.left = out.right = clientLeft;
  out.top = out.bottom = clientTop;
  if (width <= 0 || height <= 0) return out;
  const double a = aspect;
  int32_t w = width;
  int32_t h = height;
  if (scaleMode == 1 && w <= cw && h <= ch) {
    if (a > 0) {
      int32_t aw = w;
      int32_t ah = h;
      if (w < h) {
        aw = TruncFloat(h * a);
      } else {
        ah = TruncFloat(w / a);
      }
      const int32_t kx = WholeFactor(static_cast<double>(aw) / w, w, cw);
      const int32_t ky = WholeFactor(static_cast<double>(ah) / h, h, ch);
      w *= kx;
      h *= ky;
    }
    const int32_t fx = WholeFactor(static_cast<double>(cw) / w, w, cw);
    const int32_t fy = WholeFactor(static_cast<double>(ch) / h, h, ch);
    const int32_t f = fx < fy ? fx : fy;
    const int32_t dw = w * f;
    const int32_t dh = h * f;
    out.left = clientLeft + (cw - dw) / 2;
    out.top = clientTop + (ch - dh) / 2;
    out.right = out.left + dw;
    out.bottom = out.top + dh;
    out.factorX = 1.0 / f;
    out.factorY = 1.0 / f;
    return out;
  }
  if (a > 0) {
    if (w < h) {
      w = TruncFloat(a * h);
    } else {
      h = TruncFloat(w / a);
    }
  }
  const double sx = w > 0 ? static_cast<double>(cw) / w : 0.0;
  const double sy = h > 0 ? static_cast<double>(ch) / h : 0.0;
  int32_t dw;
  int32_t dh;
  if (sy < sx) {
    dw = Nearest(sy * w);
    dh = ch;
    out.left = clientLeft + (cw - dw) / 2;
    out.top = clientTop;
  } else {
    dw = cw;
    dh = Nearest(sx * h);
    out.left = clientLeft;
    out.top = clientTop + (ch - dh) / 2;
  }
  out.right = out.left + dw;
  out.bottom = out.top + dh;
  out.factorX = dw != 0 ? static_cast<double>(w) / dw : 1.0;
  out.factorY = dh != 0 ? static_cast<double>(h) / dh : 1.0;
  return out;
}

}  // namespace emu
