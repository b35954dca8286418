#pragma once
// The menu item that the emulator creates for its menu roots and for the
// devices' sub-menus. It adds nothing to the menu model's item.
#include "common/menu.h"

namespace emu {

class CEmulatorMenu : public common::CMenuItem {
 public:
  CEmulatorMenu();
  ~CEmulatorMenu() override;
};

}  // namespace emu
