/*
 * Puts a device's trace and break switches into a menu, as check items for single switches and as
 * action items that set several at once. The submenu and the pair menu both get their check items
 * from AddSwitchItem, then add bulk actions over the same switch pointers. A null menu ends each
 * builder early.
 */
#include "emu/devices/debug_switch_menu.h"

namespace emu {
namespace debugmenu {

common::CMenu* AddSwitchItem(common::CMenu* menu, const char* text, CDebugSwitch* variable) {
  if (!menu) return nullptr;
  common::CMenu* item = menu->AddAtomicCheckItem(text, variable);
  if (item) menu->BindCheckToItem(item, true);
  return item;
}

common::CMenu* AddSwitchSubmenu(common::CMenu* menu, const char* title, const CSwitchItem* items,
                                int count) {
  if (!menu) return nullptr;
  common::CMenu* submenu = menu->AddItem(title);
  if (!submenu) return nullptr;
  menu->BindCheckToItem(submenu, true);
  for (int i = 0; i < count; ++i) AddSwitchItem(submenu, items[i].text, items[i].variable);
  submenu->AddSeparator();
  common::CMenu* selectAll = submenu->AddItemById(kTextSelectAll);
  common::CMenu* clearAll = submenu->AddItemById(kTextClearAll);
  for (int i = 0; i < count; ++i) {
    // The two items are tested separately, as either can be missing without costing the other its
    // actions.
    if (selectAll) selectAll->AddActionAtomicBool(items[i].variable, true);
    if (clearAll) clearAll->AddActionAtomicBool(items[i].variable, false);
  }
  return submenu;
}

void AddSetActions(common::CMenu* item, CDebugSwitch* const* switches, int count, bool value) {
  // Accepting null lets callers pass the result of AddItem straight in.
  if (!item) return;
  for (int i = 0; i < count; ++i) item->AddActionAtomicBool(switches[i], value);
}

void AddSwitchPairMenu(common::CMenu* menu, const char* traceText, CDebugSwitch* trace,
                       const char* breakText, CDebugSwitch* brk) {
  if (!menu) return;
  // One array serves all four action items: &both[0] with count 1 is trace alone, &both[1] with
  // count 1 is break alone, and both with count 2 is the pair.
  CDebugSwitch* const both[2] = {trace, brk};
  AddSwitchItem(menu, traceText, trace);
  AddSetActions(menu->AddItem("Trace All"), &both[0], 1, true);
  menu->AddSeparator();
  AddSwitchItem(menu, breakText, brk);
  AddSetActions(menu->AddItem("Break On All"), &both[1], 1, true);
  menu->AddSeparator();
  AddSetActions(menu->AddItemById(kTextSelectAll), both, 2, true);
  AddSetActions(menu->AddItemById(kTextClearAll), both, 2, false);
}

}  // namespace debugmenu
}  // namespace emu
