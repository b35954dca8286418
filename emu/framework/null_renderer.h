#pragma once
// "No Rendering": the renderer the emulation core uses when it is given
// none. It has no window and refuses frame sizes.
#include "emu/framework/no_draw_renderer.h"

namespace emu {

class CNullRenderer : public CNoDrawRenderer {
 public:
  bool SetFrameSize(int width, int height, bool notify) override;  // false
  bool AttachWindow(void* window) override;                        // false
  void RequestClear() override;
  CRenderer* Clone() const override;
  const char* GetName() const override;
};

}  // namespace emu
