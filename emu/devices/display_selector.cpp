/*
 * Gives a group of display devices one render mode and one aspect index. AddChild hands each
 * display pointers to the selector's two fields, and the settings keys and menu items work on
 * those same fields, so a choice made once holds for whichever display is selected.
 */
#include "emu/devices/display_selector.h"

#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/display_device.h"

namespace emu {

CDisplaySelector::CDisplaySelector() {
  SetName("Display");
  SetShortId("DISP");
}

CDisplaySelector::~CDisplaySelector() = default;

bool CDisplaySelector::BindSettings(common::CValueMap* settings, bool stateOnly) {
  if (settings && !stateOnly) {
    settings->BindInt32(common::CAnsiString("RenderMode"), &renderMode_);
    settings->BindInt32(common::CAnsiString("AspectIndex"), &aspectIndex_);
  }
  return CSelectorDevice::BindSettings(settings, stateOnly);
}

bool CDisplaySelector::ValidateSettings(bool stateOnly) {
  bool ok = CSelectorDevice::ValidateSettings(stateOnly);
  // Mode 0 is accepted here without asking the children whether they allow frame rendering.
  if (renderMode_ < 0 || renderMode_ > 1) {
    renderMode_ = 1;
    ok = false;
  }
  if (aspectIndex_ < 0 || aspectIndex_ >= CDisplayDevice::kAspectCount) {
    aspectIndex_ = 0;
    ok = false;
  }
  return ok;
}

void CDisplaySelector::BuildMenu(common::CMenu* menu, int32_t kind) {
  if (menu && kind == CDisplayDevice::kMenuVideo) {
    CDisplayDevice::AddRenderModeItems(menu, &renderMode_, true, true, &running_);
    menu->AddSeparator();
    CDisplayDevice::AddAspectMenu(menu, &aspectIndex_, &running_);
  }
  CSelectorDevice::BuildMenu(menu, kind);
}

bool CDisplaySelector::AddChild(CComponent* child, const char* name, const char* shortId) {
  // The cast also yields null for a null child, which is refused like any other device.
  CDisplayDevice* display = dynamic_cast<CDisplayDevice*>(child);
  if (!display) return false;
  display->SetSharedSettings(&renderMode_, &aspectIndex_);
  return CSelectorDevice::AddChild(child, name, shortId);
}

}  // namespace emu
