// The debugger menus of the device tree. For kind 7 every device child gets
// a sub-menu named after it (a transparent child adds its items straight into
// this menu), then adds with kind 8 what belongs directly into this menu;
// every other kind is passed on to the children as a group does.
#include "emu/framework/device.h"
#include "emu/framework/emulator_menu.h"

namespace emu {

void CDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  if (kind != kMenuDebug) {
    CComponentGroup::BuildMenu(menu, kind);
    return;
  }
  if (!menu) return;
  // A sub-menu that stayed empty is kept for the next child.
  CEmulatorMenu* pending = nullptr;
  for (CComponent* child : children_) {
    if (!child) continue;
    if (child->IsDevice() && static_cast<CDevice*>(child)->IsMenuTransparent()) {
      child->BuildMenu(menu, kMenuDebug);
      continue;
    }
    if (!pending) pending = new CEmulatorMenu();
    child->BuildMenu(pending, kMenuDebug);
    if (pending->GetChildCount() > 0) {
      pending->SetText(child->GetNameString());
      if (menu->AppendChild(pending)) {
        // The parent shows checked while any switch below it is on.
        menu->BindCheckToItem(pending, true);
        pending = nullptr;
      }
    }
    child->BuildMenu(menu, kMenuDebugItems);
  }
  delete pending;
}

}  // namespace emu
