// The controller's debugger menu, settings keys and settings check.
#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/fdc_wd179x.h"

namespace emu {

namespace {

// Exposes the controller's four switch arrays, trace and break for reads and for writes, to the
// debug menu and to the settings, so that both act on the same flags. BuildMenu has
// AddRegisterMenu build one submenu for tracing and one for breaking, then uses the item each call
// returns as the action of a top-level entry. The arrays are indexed by register number, not by
// the port bits of a layout. ValidateSettings trims the flags by interface mode, so the mode has
// to be set before it runs.
struct MenuEntry {
  const char* text;
  bool write;
  int reg;
};

// The order of the items in both register submenus.
constexpr MenuEntry kEntries[] = {
    {"Write COMMAND", true, CFdcWd179x::kCommand}, {"Read STATUS", false, CFdcWd179x::kCommand},
    {"Write DATA", true, CFdcWd179x::kData},       {"Read DATA", false, CFdcWd179x::kData},
    {"Write DRIVE", true, CFdcWd179x::kDrive},     {"Read DRIVE", false, CFdcWd179x::kDrive},
    {"Write TRACK", true, CFdcWd179x::kTrack},     {"Read TRACK", false, CFdcWd179x::kTrack},
    {"Write SECTOR", true, CFdcWd179x::kSector},   {"Read SECTOR", false, CFdcWd179x::kSector},
};

// One register submenu over a read and a write switch array; answers its
// "Select All" item.
common::CMenu* AddRegisterMenu(common::CMenu* menu, const char* title, CDebugSwitch* reads,
                               CDebugSwitch* writes, bool sevenPorts, bool motorItems) {
  common::CMenu* submenu = menu->AddItem(title);
  if (!submenu) return nullptr;
  menu->BindCheckToItem(submenu, true);
  auto add = [&](const char* text, CDebugSwitch* flag) {
    common::CMenu* item = submenu->AddAtomicCheckItem(text, flag);
    if (item) submenu->BindCheckToItem(item, true);
  };
  for (const MenuEntry& entry : kEntries) {
    const char* text = entry.text;
    // Only the label changes: ReadDrive and ReadIrqStatus both look at read switch 4.
    if (sevenPorts && !entry.write && entry.reg == CFdcWd179x::kDrive) text = "Read IRQSTS";
    add(text, entry.write ? &writes[entry.reg] : &reads[entry.reg]);
  }
  if (motorItems) {
    add("Write MOTOR", &writes[CFdcWd179x::kMotor]);
    add("Read MOTOR", &reads[CFdcWd179x::kMotor]);
  }
  submenu->AddSeparator();
  common::CMenu* selectAll = submenu->AddItem("Select All");
  if (selectAll) {
    // The whole array is set, including numbers without an item here: register 5, and register 6
    // when motorItems is false.
    selectAll->AddActionAtomicBoolArray(reads, true, CFdcWd179x::kRegisterCount);
    selectAll->AddActionAtomicBoolArray(writes, true, CFdcWd179x::kRegisterCount);
  }
  common::CMenu* clearAll = submenu->AddItem("Clear All");
  if (clearAll) {
    clearAll->AddActionAtomicBoolArray(reads, false, CFdcWd179x::kRegisterCount);
    clearAll->AddActionAtomicBoolArray(writes, false, CFdcWd179x::kRegisterCount);
  }
  // Null when the item could not be added; BuildMenu then leaves the matching "All" entry without
  // an action.
  return selectAll;
}

}  // namespace

void CFdcWd179x::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDriveHost::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  // Taken once, so the labels follow the mode in force when the menu is built.
  const bool sevenPorts = interfaceMode_ == 2;
  common::CMenu* traceSelect =
      AddRegisterMenu(menu, "Trace Registers", traceRead, traceWrite, sevenPorts, sevenPorts);
  common::CMenu* traceAll = menu->AddItem("Trace All");
  if (traceAll && traceSelect) traceAll->AddActionItem(traceSelect);
  menu->AddSeparator();
  common::CMenu* breakSelect =
      AddRegisterMenu(menu, "Break On Registers", breakRead, breakWrite, sevenPorts, false);
  common::CMenu* breakAll = menu->AddItem("Break On All");
  if (breakAll && breakSelect) breakAll->AddActionItem(breakSelect);
  menu->AddSeparator();
  CDebugSwitch* const arrays[4] = {traceRead, breakRead, traceWrite, breakWrite};
  common::CMenu* selectAll = menu->AddItem("Select All");
  if (selectAll) {
    // The literal 7 must stay equal to kRegisterCount, the length of these arrays.
    for (CDebugSwitch* flags : arrays) selectAll->AddActionAtomicBoolArray(flags, true, 7);
  }
  common::CMenu* clearAll = menu->AddItem("Clear All");
  if (clearAll) {
    for (CDebugSwitch* flags : arrays) clearAll->AddActionAtomicBoolArray(flags, false, 7);
  }
}

bool CFdcWd179x::BindSettings(common::CValueMap* settings, bool stateOnly) {
  // With stateOnly the switches stay unbound; the base class is called in either case, even for a
  // null map.
  if (settings && !stateOnly) {
    settings->BindAtomicBoolArray(common::CAnsiString("TraceReadREG"), traceRead, kRegisterCount);
    settings->BindAtomicBoolArray(common::CAnsiString("BreakReadREG"), breakRead, kRegisterCount);
    settings->BindAtomicBoolArray(common::CAnsiString("TraceWriteREG"), traceWrite,
                                  kRegisterCount);
    settings->BindAtomicBoolArray(common::CAnsiString("BreakWriteREG"), breakWrite,
                                  kRegisterCount);
  }
  return CDriveHost::BindSettings(settings, stateOnly);
}

bool CFdcWd179x::ValidateSettings(bool stateOnly) {
  // The base result is only passed on; the clearing below happens even when it is false.
  const bool ok = CDriveHost::ValidateSettings(stateOnly);
  if (interfaceMode_ != 2) {
    // The five-port handlers serve registers 0 to 4, yet "Select All" also sets flags 5 and 6, so
    // they are dropped here.
    for (CDebugSwitch* flags : {traceRead, breakRead, traceWrite, breakWrite}) {
      flags[5] = false;
      flags[6] = false;
    }
  }
  return ok;
}

}  // namespace emu
