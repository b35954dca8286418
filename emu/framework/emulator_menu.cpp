/*
 * Gives the menu item class its default constructor and destructor.
 */
#include "emu/framework/emulator_menu.h"

namespace emu {

CEmulatorMenu::CEmulatorMenu() = default;

CEmulatorMenu::~CEmulatorMenu() = default;

}  // namespace emu
