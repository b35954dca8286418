#pragma once
// "No Draw": the renderer behaviour that keeps the frame state and draws
// nothing. The window renderers derive from it and override what they need;
// "No Rendering" (CNullRenderer) completes it for an emulation core that has
// no renderer.
#include "emu/framework/renderer.h"

namespace emu {

class CNoDrawRenderer : public CRenderer {
 public:
  // A border colour other than black goes back to black (and marks the frame
  // ready); then the frame is dropped.
  void Reset() override;
  // A pending redraw request (or a frame callback that asks for one) marks
  // every line changed; the frame is ready when a redraw happened or any line
  // changed.
  void EndFrame(bool flag, float aspect) override;
  bool GetClientRect(int* x, int* y, int* width, int* height) override;  // false
  bool InitDevice() override;                                            // false
  void ReleaseDevice() override;
  bool Clear(uint32_t argb) override;  // false
  // Counts the request; force asks for a redraw at the next end of frame and
  // answers true; else true once per ready frame.
  bool PresentIfNeeded(bool force) override;
  CRenderer* Clone() const override;  // null
  const char* GetName() const override;
};

}  // namespace emu
