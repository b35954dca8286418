#pragma once
// A selector whose children are alternative display devices, of which the
// selected one runs. It keeps one render mode and one aspect index for all
// of them: its children read these in place of their own, it binds them to
// its settings keys and offers them in the Video menu.
#include <cstdint>

#include "emu/framework/selector_device.h"

namespace emu {

class CDisplaySelector : public CSelectorDevice {
 public:
  // Named "Display" / "DISP"; scanline rendering and the default aspect.
  CDisplaySelector();
  ~CDisplaySelector() override;

  // "RenderMode" and "AspectIndex" (none with stateOnly), then the
  // selector's keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // The selector's check; a render mode other than 0 and 1 becomes 1 and an
  // aspect index outside 0..5 becomes 0 (false when one changed).
  bool ValidateSettings(bool stateOnly) override;
  // The Video menu gets the render-mode items and the "Aspect Ratio"
  // submenu first; then the selector's items for every kind.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  // Only display devices are taken (false otherwise: the caller keeps the
  // child); the child reads the selector's render mode and aspect index.
  bool AddChild(CComponent* child, const char* name, const char* shortId) override;

  int32_t GetRenderMode() const { return renderMode_; }
  void SetRenderMode(int32_t mode) { renderMode_ = mode; }
  int32_t GetAspectIndex() const { return aspectIndex_; }
  void SetAspectIndex(int32_t index) { aspectIndex_ = index; }

 private:
  int32_t renderMode_ = 1;
  int32_t aspectIndex_ = 0;
};

}  // namespace emu
