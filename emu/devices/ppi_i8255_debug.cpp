// The 8255's trace and break switches: their settings keys and the debugger
// menu.
#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/debug_switch_menu.h"
#include "emu/devices/ppi_i8255.h"

namespace emu {
namespace {

const char* const kRegisterNames[CPpiI8255::kRegisterCount] = {"CTRL", "A", "B", "C"};

}  // namespace

bool CPpiI8255::BindSettings(common::CValueMap* settings, bool basicOnly) {
  // Null settings or basicOnly skip just the switches; the base class is still called with both.
  if (settings && !basicOnly) {
    for (int r = 0; r < kRegisterCount; ++r) {
      const char* name = kRegisterNames[r];
      common::CAnsiString key;
      key.Format("TraceRead%s", name);
      // Gives keys such as "TraceReadCTRL". The switch itself is bound by address, so the settings
      // work on the live value.
      settings->BindAtomicBool(key, &traceRead[r]);
      key.Format("BreakRead%s", name);
      settings->BindAtomicBool(key, &breakRead[r]);
      key.Format("TraceWrite%s", name);
      settings->BindAtomicBool(key, &traceWrite[r]);
      key.Format("BreakWrite%s", name);
      settings->BindAtomicBool(key, &breakWrite[r]);
    }
  }
  return CDevice::BindSettings(settings, basicOnly);
}

bool CPpiI8255::ValidateSettings(bool basicOnly) { return CDevice::ValidateSettings(basicOnly); }

void CPpiI8255::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  // Pass 0 fills entries 0 to 7 with the trace switches and pass 1 entries 8 to 15 with the break
  // switches, each as four writes and then four reads. Break on read of A (pass 1, r = 1) lands at
  // 8 + 4 + 1 = 13.
  CDebugSwitch* all[4 * kRegisterCount];
  for (int pass = 0; pass < 2; ++pass) {
    const bool tracing = pass == 0;
    if (!tracing) menu->AddSeparator();
    CDebugSwitch* writes = tracing ? traceWrite : breakWrite;
    CDebugSwitch* reads = tracing ? traceRead : breakRead;
    debugmenu::CSwitchItem writeItems[kRegisterCount];
    debugmenu::CSwitchItem readItems[kRegisterCount];
    // The items point into these strings, so the strings have to live until both submenus of the
    // pass are built.
    common::CAnsiString writeTexts[kRegisterCount];
    common::CAnsiString readTexts[kRegisterCount];
    for (int r = 0; r < kRegisterCount; ++r) {
      writeTexts[r].Format("Write %s", kRegisterNames[r]);
      readTexts[r].Format("Read %s", kRegisterNames[r]);
      writeItems[r] = {writeTexts[r].GetAnsi(), &writes[r]};
      readItems[r] = {readTexts[r].GetAnsi(), &reads[r]};
      all[pass * 2 * kRegisterCount + r] = &writes[r];
      all[pass * 2 * kRegisterCount + kRegisterCount + r] = &reads[r];
    }
    debugmenu::AddSwitchSubmenu(
        menu, tracing ? "Trace Write Registers" : "Break On Write Registers", writeItems,
        kRegisterCount);
    debugmenu::AddSwitchSubmenu(
        menu, tracing ? "Trace Read Registers" : "Break On Read Registers", readItems,
        kRegisterCount);
    // Takes only this pass's eight entries, which works because trace and break switches lie in
    // separate halves of the array.
    debugmenu::AddSetActions(menu->AddItem(tracing ? "Trace All" : "Break On All"),
                             &all[pass * 2 * kRegisterCount], 2 * kRegisterCount, true);
  }
  menu->AddSeparator();
  // Both passes must be done by now, as these two actions cover all sixteen entries.
  debugmenu::AddSetActions(menu->AddItemById(debugmenu::kTextSelectAll), all, 4 * kRegisterCount,
                           true);
  debugmenu::AddSetActions(menu->AddItemById(debugmenu::kTextClearAll), all, 4 * kRegisterCount,
                           false);
}

}  // namespace emu
