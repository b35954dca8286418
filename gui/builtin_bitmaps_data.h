#pragma once
// The bytes of the built-in pictures (made by tools/gui_bitmaps/make_bitmaps.py).
#include <cstdint>

namespace gui {
namespace detail {

constexpr int kIndicatorFrames = 12;
constexpr int kIndicatorFrameBytes = 502;  // a 47 x 16 frame

extern const uint8_t kStartButtonBmp[230];
extern const uint8_t kPauseButtonBmp[238];
extern const uint8_t kStopButtonBmp[222];
extern const uint8_t kFloppyIndicatorBmp[kIndicatorFrames][kIndicatorFrameBytes];
extern const uint8_t kDiskIndicatorBmp[kIndicatorFrames][kIndicatorFrameBytes];
extern const uint8_t kRomIndicatorBmp[kIndicatorFrames][kIndicatorFrameBytes];

}  // namespace detail
}  // namespace gui
