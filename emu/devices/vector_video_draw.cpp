// The Vector-06C video's scan lines: four bit planes through the palette.
#include "emu/devices/vector_video.h"

#include <cstring>

#include "emu/framework/renderer.h"

namespace emu {
namespace {

// Spreads the eight bits of a plane byte over eight nibbles, the leftmost
// pixel (bit 7) in the lowest: nibble x holds bit 7 - x in its bit 0. The
// colour indexes of eight pixels are then one 32-bit word.
struct CSpreadTable {
  uint32_t value[256];
  constexpr CSpreadTable() : value() {
    for (int byte = 0; byte < 256; ++byte) {
      uint32_t spread = 0;
      for (int x = 0; x < 8; ++x) spread |= static_cast<uint32_t>((byte >> (7 - x)) & 1) << (4 * x);
      value[byte] = spread;
    }
  }
};
constexpr CSpreadTable kSpread;

// Two pixels as one 64-bit store: the left one at the lower address.
inline uint64_t Pair(uint32_t left, uint32_t right) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<uint64_t>(right) | static_cast<uint64_t>(left) << 32;
#else
  return static_cast<uint64_t>(left) | static_cast<uint64_t>(right) << 32;
#endif
}

inline void PutPair(uint32_t* out, uint64_t pair) { std::memcpy(out, &pair, sizeof pair); }

}  // namespace

void CVideoDevice::BuildColourPairs() {
  pairsGeneration_ = drawGeneration_;
  for (int i = 0; i < 256; ++i) colourPairs_[i] = Pair(palette_[i & 15], palette_[i >> 4]);
  // Planes 2 and 3 on the left (entries 0..3), planes 0 and 1 on the right
  // (entries 0, 4, 8, 12).
  for (int i = 0; i < 16; ++i) colourPairs512_[i] = Pair(palette_[i & 3], palette_[i & 12]);
}

void CVideoDevice::RenderScanLine(int line, bool pendingRedraw) {
  // A write to the picture memory since the last line redraws the frame.
  const bool redraw = pendingRedraw && redrawPending_;
  if (redraw) redrawPending_ = false;
  CRenderer* renderer = renderer_;
  if (!renderer || line < 0 || line >= renderer->GetHeight()) {
    if (redraw) RequestFullRedraw();
    return;
  }
  // A frame of the other mode's width waits for the frame end to be resized.
  const int width = GetMode512() ? 512 : 256;
  int stale = 0;
  if (!renderer->TakeLineToDraw(line, width, redraw, &stale)) return;
  // Lines left stale at the top of a frame belong to a frame made anew
  // behind the video's back: what they show is not known.
  if (line == 0 && stale > 0) ForgetDrawnLines();
  uint32_t* row = renderer->GetRow(line);
  const uint8_t* planes = GetVideoData();
  if (!row || !planes || line >= kScreenLines) return;

  CDrawnLine& drawn = drawnLines_[line];
  const bool known = drawn.row == row && drawn.generation == drawGeneration_;
  drawn.row = row;
  drawn.generation = drawGeneration_;
  const uint8_t* plane0 = planes + ((scrollLatch_ - line) & 0xFF);
  // Every palette change starts a new drawing generation.
  if (pairsGeneration_ != drawGeneration_) BuildColourPairs();
  const uint64_t* pairs = colourPairs_;
  const uint64_t* pairs512 = colourPairs512_;
  for (int column = 0; column < 32; ++column) {
    const uint32_t offset = static_cast<uint32_t>(column) << 8;
    const uint8_t b0 = plane0[offset];
    const uint8_t b1 = plane0[offset + kPlaneSize];
    const uint8_t b2 = plane0[offset + 2 * kPlaneSize];
    const uint8_t b3 = plane0[offset + 3 * kPlaneSize];
    const uint32_t bytes = static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 |
                           static_cast<uint32_t>(b2) << 16 | static_cast<uint32_t>(b3) << 24;
    if (known && drawn.columns[column] == bytes) continue;
    drawn.columns[column] = bytes;
    // Colour index of pixel x in nibble x: plane 0 gives bit 3, plane 3 bit 0.
    const uint32_t indexes = kSpread.value[b0] << 3 | kSpread.value[b1] << 2 |
                             kSpread.value[b2] << 1 | kSpread.value[b3];
    if (width == 256) {
      // Byte k of the indexes is pixels 2k and 2k + 1.
      uint32_t* out = row + column * 8;
      PutPair(out, pairs[indexes & 0xFF]);
      PutPair(out + 2, pairs[(indexes >> 8) & 0xFF]);
      PutPair(out + 4, pairs[(indexes >> 16) & 0xFF]);
      PutPair(out + 6, pairs[indexes >> 24]);
    } else {
      // Each position makes two pixels.
      uint32_t* out = row + column * 16;
      for (int x = 0; x < 8; ++x) PutPair(out + 2 * x, pairs512[(indexes >> (4 * x)) & 15]);
    }
  }
}

bool CVideoDevice::RenderFrame() {
  CRenderer* renderer = renderer_;
  if (!renderer) return false;
  const int width = GetMode512() ? 512 : 256;
  // A new frame size leaves every line not current, so all are drawn again.
  if (!renderer->HasFrameSize(width, kScreenLines)) {
    ForgetDrawnLines();
    if (!renderer->SetFrameSize(width, kScreenLines, false)) return false;
  }
  if (*renderModeRef_ == 0 && (renderer->GetRedrawCountdown() > 0 || renderer->GetStaleLines() > 0)) {
    for (int line = 0; line < kScreenLines; ++line) RenderScanLine(line);
  }
  return true;
}

}  // namespace emu
