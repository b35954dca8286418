// The i8080 core's register dump, debugger menu and settings keys.
#include <cstdio>

#include "common/menu.h"
#include "common/value_map.h"
#include "emu/cpu/i8080.h"

namespace emu {
namespace {

// A submenu of eight check items on a flag array, each lighting the
// submenu's check mark, then "Select All" and "Clear All". Answers the
// submenu, or null when it could not be made.
common::CMenu* AddFlagMenu(common::CMenu* menu, const char* title, const char* itemFormat,
                           CDebugSwitch* flags) {
  common::CMenu* submenu = menu->AddItem(title);
  if (!submenu) return nullptr;
  menu->BindCheckToItem(submenu, true);
  for (int n = 0; n < 8; ++n) {
    char text[16];
    std::snprintf(text, sizeof(text), itemFormat, n);
    common::CMenu* item = submenu->AddAtomicCheckItem(text, &flags[n]);
    // An item that could not be made is skipped; Select All and Clear All still reach its switch,
    // as they work on the array.
    if (item) submenu->BindCheckToItem(item, true);
  }
  submenu->AddSeparator();
  common::CMenu* selectAll = submenu->AddItem("Select All");
  if (selectAll) {
    // One action per switch, so choosing the item sets all eight.
    for (int n = 0; n < 8; ++n) selectAll->AddActionAtomicBool(&flags[n], true);
  }
  common::CMenu* clearAll = submenu->AddItem("Clear All");
  if (clearAll) {
    for (int n = 0; n < 8; ++n) clearAll->AddActionAtomicBool(&flags[n], false);
  }
  // The answer is the Select All item, or null when the submenu or that item could not be made.
  // BuildMenu hands it to Trace All and Break On All as their action.
  return selectAll;
}

}  // namespace

bool CCpuI8080::DumpState(common::CStringList* lines, bool itemForm, common::CImage**) {
  return DumpRegisters(lines, itemForm);
}

void CCpuI8080::BuildMenu(common::CMenu* menu, int32_t kind) {
  CCpu8080Family::BuildMenu(menu, kind);
  // The base class has had its turn by now, whatever the kind; the switches below go into the
  // debug menu alone.
  if (!menu || kind != kMenuDebug) return;
  common::CMenu* traceSoftware =
      AddFlagMenu(menu, "Trace S/W Interrupts", "RST %d", traceSoftwareInterrupt);
  common::CMenu* traceHardware =
      AddFlagMenu(menu, "Trace H/W Interrupts", "IRQ %d", traceHardwareInterrupt);
  common::CMenu* traceAll = menu->AddItem("Trace All");
  if (traceAll) {
    // A null from AddFlagMenu is left out, so Trace All then covers just the other kind of
    // interrupt.
    if (traceSoftware) traceAll->AddActionItem(traceSoftware);
    if (traceHardware) traceAll->AddActionItem(traceHardware);
  }
  menu->AddSeparator();
  common::CMenu* breakSoftware =
      AddFlagMenu(menu, "Break On S/W Interrupts", "RST %d", breakSoftwareInterrupt);
  common::CMenu* breakHardware =
      AddFlagMenu(menu, "Break On H/W Interrupts", "IRQ %d", breakHardwareInterrupt);
  common::CMenu* breakAll = menu->AddItem("Break On All");
  if (breakAll) {
    if (breakSoftware) breakAll->AddActionItem(breakSoftware);
    if (breakHardware) breakAll->AddActionItem(breakHardware);
  }
  menu->AddSeparator();
  // The four arrays together hold 32 switches. The 8 passed below is their declared length and has
  // to change with it.
  CDebugSwitch* const arrays[4] = {traceSoftwareInterrupt, traceHardwareInterrupt,
                           breakSoftwareInterrupt, breakHardwareInterrupt};
  common::CMenu* selectAll = menu->AddItem("Select All");
  if (selectAll) {
    for (CDebugSwitch* flags : arrays) selectAll->AddActionAtomicBoolArray(flags, true, 8);
  }
  common::CMenu* clearAll = menu->AddItem("Clear All");
  if (clearAll) {
    for (CDebugSwitch* flags : arrays) clearAll->AddActionAtomicBoolArray(flags, false, 8);
  }
}

bool CCpuI8080::BindSettings(common::CValueMap* settings, bool userOnly) {
  // Without a map, or with userOnly set, none of the 32 switches is bound, but the base class is
  // still called at the end.
  if (settings && !userOnly) {
    for (int n = 0; n < 8; ++n) {
      char key[24];
      // The number is written as two hex digits, so the keys run from TraceSWInt00 to
      // TraceSWInt07. With another format, values stored under these keys would no longer be
      // found.
      std::snprintf(key, sizeof(key), "TraceSWInt%.2X", n);
      settings->BindAtomicBool(common::CAnsiString(key), &traceSoftwareInterrupt[n]);
      std::snprintf(key, sizeof(key), "BreakSWInt%.2X", n);
      settings->BindAtomicBool(common::CAnsiString(key), &breakSoftwareInterrupt[n]);
      std::snprintf(key, sizeof(key), "TraceHWInt%.2X", n);
      settings->BindAtomicBool(common::CAnsiString(key), &traceHardwareInterrupt[n]);
      std::snprintf(key, sizeof(key), "BreakHWInt%.2X", n);
      settings->BindAtomicBool(common::CAnsiString(key), &breakHardwareInterrupt[n]);
    }
  }
  return CCpu8080Family::BindSettings(settings, userOnly);
}

}  // namespace emu
