// The Z80 core's register dump, debugger menu and settings keys: the two
// switches of invalid ED opcodes.
#include "common/menu.h"
#include "common/value_map.h"
#include "emu/cpu/z80.h"

namespace emu {

// The dump is text only; the image argument is never written.
bool CCpuZ80::DumpState(common::CStringList* lines, bool itemForm, common::CImage**) {
  return DumpRegisters(lines, itemForm);
}

void CCpuZ80::BuildMenu(common::CMenu* menu, int32_t kind) {
  CCpu8080Family::BuildMenu(menu, kind);
  // The base is called first, with whatever menu and kind came in. The items below belong to the
  // debug menu alone, and a null menu ends here.
  if (!menu || kind != kMenuDebug) return;
  // The menu's own check mark shows while either switch is set.
  common::CMenu* trace = menu->AddAtomicCheckItem("Trace Invalid Opcode", &traceInvalidOpcode);
  if (trace) menu->BindCheckToItem(trace, true);
  // The action writes true whatever the switch holds, so choosing it twice changes nothing.
  common::CMenu* traceAll = menu->AddItem("Trace All");
  if (traceAll) traceAll->AddActionAtomicBool(&traceInvalidOpcode, true);
  menu->AddSeparator();
  common::CMenu* brk = menu->AddAtomicCheckItem("Break On Invalid Opcode", &breakInvalidOpcode);
  if (brk) menu->BindCheckToItem(brk, true);
  common::CMenu* breakAll = menu->AddItem("Break On All");
  if (breakAll) breakAll->AddActionAtomicBool(&breakInvalidOpcode, true);
  menu->AddSeparator();
  common::CMenu* selectAll = menu->AddItem("Select All");
  // One menu item carries two actions here, one for each switch; Clear All below does the same
  // with false.
  if (selectAll) {
    selectAll->AddActionAtomicBool(&traceInvalidOpcode, true);
    selectAll->AddActionAtomicBool(&breakInvalidOpcode, true);
  }
  common::CMenu* clearAll = menu->AddItem("Clear All");
  if (clearAll) {
    clearAll->AddActionAtomicBool(&traceInvalidOpcode, false);
    clearAll->AddActionAtomicBool(&breakInvalidOpcode, false);
  }
}

bool CCpuZ80::BindSettings(common::CValueMap* settings, bool userOnly) {
  // The two keys are left out when only user settings are asked for. The base gets the call in
  // either case, also with null settings.
  if (settings && !userOnly) {
    settings->BindAtomicBool(common::CAnsiString("TraceInvalidOpcode"), &traceInvalidOpcode);
    settings->BindAtomicBool(common::CAnsiString("BreakInvalidOpcode"), &breakInvalidOpcode);
  }
  return CCpu8080Family::BindSettings(settings, userOnly);
}

}  // namespace emu
