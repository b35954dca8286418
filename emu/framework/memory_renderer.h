#pragma once
// "Memory": a renderer without a window that keeps its frame in memory, for
// the headless runner and the machine and core tests. It takes the frame
// size the video asks for, counts the ends of frames and keeps a copy of the
// frame as it stood at the last end of frame, which another thread may take
// while the emulation thread draws the next one.
//
// Locks: the copy is made and handed out under the device lock; the frame
// itself is written by the video on the emulation thread without a lock, as
// in every renderer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "emu/framework/no_draw_renderer.h"

namespace emu {

// A frame as it stood at an end of frame: width x height ARGB pixels, rows
// from the top.
struct CFrameCopy {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

class CMemoryRenderer : public CNoDrawRenderer {
 public:
  static constexpr int kMaxWidth = 2048;
  static constexpr int kMaxHeight = kMaxLines;

  CMemoryRenderer();
  ~CMemoryRenderer() override;

  // A frame of width x height pixels in the border colour, every line
  // stale. False for a size outside 1..kMaxWidth x 1..kMaxHeight (the frame
  // stays as it was) or when memory runs out (no frame then).
  bool SetFrameSize(int width, int height, bool notify) override;
  // The base's end of frame; then the end is counted and the frame copied.
  void EndFrame(bool flag, float aspect) override;
  // Drops the frame (the copy of the last one stays).
  void FreeData() override;
  // Fills the frame with the colour; false without a frame.
  bool Clear(uint32_t argb) override;
  bool AttachWindow(void* window) override;  // false: it has none
  void RequestClear() override;
  CRenderer* Clone() const override;  // a new "Memory" renderer without a frame
  const char* GetName() const override;

  // Ends of frames since construction.
  uint64_t GetFrameEnds() const { return frameEnds_.load(); }
  // The copy made at the last end of frame; false (and *copy emptied)
  // before the first one.
  bool GetLastFrame(CFrameCopy* copy);

 private:
  std::unique_ptr<uint32_t[]> pixels_;
  size_t pixelCount_ = 0;
  CFrameCopy last_;
  bool hasLast_ = false;
  std::atomic<uint64_t> frameEnds_{0};
};

}  // namespace emu
