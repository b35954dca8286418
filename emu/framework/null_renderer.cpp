/*
 * Refuses every frame size and window; a clone is a fresh instance that takes nothing from its
 * source.
 */
#include "emu/framework/null_renderer.h"

namespace emu {

bool CNullRenderer::SetFrameSize(int, int, bool) { return false; }
bool CNullRenderer::AttachWindow(void*) { return false; }
void CNullRenderer::RequestClear() {}
CRenderer* CNullRenderer::Clone() const { return new CNullRenderer; }
const char* CNullRenderer::GetName() const { return "No Rendering"; }

}  // namespace emu
