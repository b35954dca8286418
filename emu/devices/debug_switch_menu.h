#pragma once
// The debugger-menu items of a device's trace and break switches: check
// items that light their menu's check mark, submenus of them with their own
// "Select All" and "Clear All", and items that set or clear a list of
// switches.
#include <cstdint>

#include "common/menu.h"
#include "emu/framework/device.h"

namespace emu {
namespace debugmenu {

constexpr int32_t kTextSelectAll = 86;
constexpr int32_t kTextClearAll = 87;

struct CSwitchItem {
  const char* text;
  CDebugSwitch* variable;
};

// A check item of the switch; the menu is checked while it is.
common::CMenu* AddSwitchItem(common::CMenu* menu, const char* text, CDebugSwitch* variable);
// A submenu of check items, then a separator, "Select All" and "Clear All"
// for its items; the submenu is checked while one of its items is, and the
// menu while the submenu is.
common::CMenu* AddSwitchSubmenu(common::CMenu* menu, const char* title, const CSwitchItem* items,
                                int count);
// Adds to an action item the setting of every switch to value.
void AddSetActions(common::CMenu* item, CDebugSwitch* const* switches, int count, bool value);

// The menu of a device with one trace and one break switch: the trace
// item, "Trace All", a separator, the break item, "Break On All", a
// separator, "Select All" and "Clear All".
void AddSwitchPairMenu(common::CMenu* menu, const char* traceText, CDebugSwitch* trace,
                       const char* breakText, CDebugSwitch* brk);

}  // namespace debugmenu
}  // namespace emu
