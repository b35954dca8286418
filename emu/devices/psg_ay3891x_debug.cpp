// The AY-3-891X's settings and menus.
#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/sound_menu.h"

namespace emu {
namespace {

// Ties the chip's mode flags and its trace and break switches to named settings and to menu items,
// so both routes act on the same members. BuildMenu lets the base class go first, then adds either
// the debug switches or two sound options. The debug side passes each group of switches through
// AddRegisterMenu or AddSwitchMenu, which end in AddSelectItems. In the table below, entry i
// labels element i of a register switch array, so its order must follow the register numbers.
const char* const kRegisterTexts[CPsgAy3891x::kRegisterCount] = {
    "0 - Channel A Tone Period (bits 0..7)",
    "1 - Channel A Tone Period (bits 8..11)",
    "2 - Channel B Tone Period (bits 0..7)",
    "3 - Channel B Tone Period (bits 8..11)",
    "4 - Channel C Tone Period (bits 0..7)",
    "5 - Channel C Tone Period (bits 8..11)",
    "6 - Noise Period (bits 0..4)",
    "7 - Mixer (tones+noise on/off), Ports In/Out",
    "8 - Channel A Volume (bits 0..4, bit 5-envelope)",
    "9 - Channel B Volume (bits 0..4, bit 5-envelope)",
    "A - Channel C Volume (bits 0..4, bit 5-envelope)",
    "B - Envelope Period (bits 0..7)",
    "C - Envelope Period (bits 8..15)",
    "D - Envelope Shape/Cycle (bits 0..3)",
    "E - I/O Port A",
    "F - I/O Port B",
};

// "Select All" and "Clear All" items for a run of switches.
void AddSelectItems(common::CMenu* menu, CDebugSwitch* const* runs, const int* counts, int n) {
  // Either item may come back null and is tested on its own. Run i is counts[i] adjacent switches
  // starting at runs[i], so a count must not exceed the array behind its pointer; a lone switch
  // has count 1.
  common::CMenu* selectAll = menu->AddItemById(soundmenu::kTextSelectAll);
  common::CMenu* clearAll = menu->AddItemById(soundmenu::kTextClearAll);
  for (int i = 0; i < n; ++i) {
    if (selectAll) selectAll->AddActionAtomicBoolArray(runs[i], true, counts[i]);
    if (clearAll) clearAll->AddActionAtomicBoolArray(runs[i], false, counts[i]);
  }
}

// A sub-menu of check items on switches, checked while any is on.
common::CMenu* AddSwitchMenu(common::CMenu* menu, const char* title, const char* const* texts,
                             CDebugSwitch* const* switches, int count) {
  common::CMenu* sub = menu->AddItem(title);
  if (!sub) return nullptr;
  // Checks are chained upwards: the loop ties each switch item to sub, and this ties sub to menu,
  // so one switch that is on shows at both levels.
  menu->BindCheckToItem(sub, true);
  for (int i = 0; i < count; ++i) {
    common::CMenu* item = sub->AddAtomicCheckItem(texts[i], switches[i]);
    if (item) sub->BindCheckToItem(item, true);
  }
  sub->AddSeparator();
  // Room for 16 runs, so count must not exceed kRegisterCount; the callers pass 16 and 3. The
  // switches come as separate pointers that need not be adjacent, hence each is a run of length 1.
  int ones[CPsgAy3891x::kRegisterCount];
  for (int i = 0; i < count; ++i) ones[i] = 1;
  AddSelectItems(sub, switches, ones, count);
  return sub;
}

common::CMenu* AddRegisterMenu(common::CMenu* menu, const char* title, CDebugSwitch* flags) {
  // Only the elements, which point at the chip's own switches, reach the menu, so this local list
  // may go out of scope afterwards.
  CDebugSwitch* switches[CPsgAy3891x::kRegisterCount];
  for (int i = 0; i < CPsgAy3891x::kRegisterCount; ++i) switches[i] = &flags[i];
  return AddSwitchMenu(menu, title, kRegisterTexts, switches, CPsgAy3891x::kRegisterCount);
}

}  // namespace

bool CPsgAy3891x::BindSettings(common::CValueMap* settings, bool userOnly) {
  // With null settings the chip's own keys are skipped, but the base class is still called, and
  // its answer is the result.
  if (settings) {
    settings->BindBool(common::CAnsiString("YamahaMode"), &yamahaMode);
    if (!userOnly) {
      settings->BindAtomicBool(common::CAnsiString("DisableNoise"), &disableNoise);
      settings->BindAtomicBool(common::CAnsiString("TraceWriteINDEX"), &traceWriteIndex);
      settings->BindAtomicBool(common::CAnsiString("BreakWriteINDEX"), &breakWriteIndex);
      settings->BindAtomicBool(common::CAnsiString("TraceWriteDATA"), &traceWriteData);
      settings->BindAtomicBool(common::CAnsiString("BreakWriteDATA"), &breakWriteData);
      settings->BindAtomicBool(common::CAnsiString("TraceReadDATA"), &traceReadData);
      settings->BindAtomicBool(common::CAnsiString("BreakReadDATA"), &breakReadData);
      settings->BindAtomicBoolArray(common::CAnsiString("TraceWriteREG"), traceWriteRegister,
                                    kRegisterCount);
      settings->BindAtomicBoolArray(common::CAnsiString("BreakWriteREG"), breakWriteRegister,
                                    kRegisterCount);
      settings->BindAtomicBoolArray(common::CAnsiString("TraceReadREG"), traceReadRegister,
                                    kRegisterCount);
      settings->BindAtomicBoolArray(common::CAnsiString("BreakReadREG"), breakReadRegister,
                                    kRegisterCount);
    }
  }
  return CSoundDevice::BindSettings(settings, userOnly);
}

void CPsgAy3891x::BuildMenu(common::CMenu* menu, int32_t kind) {
  CSoundDevice::BuildMenu(menu, kind);
  if (!menu) return;
  if (kind == kMenuDebug) {
    BuildDebugMenu(menu);
    return;
  }
  if (kind != soundmenu::kMenuSound) return;
  // Read after the base call above; when there is no sound menu yet, an item with the device's
  // name takes its place.
  common::CMenu* sub = soundMenu_ ? soundMenu_ : menu->AddItem(GetNameString());
  if (!sub) return;
  // The flag is inverted: the item is checked while disableNoise is false. A channel reads the
  // flag once per GenerateSamples call, so a change is heard from the next block on.
  common::CMenu* noise =
      sub->AddAtomicCheckItemById(soundmenu::kTextEnableNoise, &disableNoise, false);
  if (noise) noise->BindEnableToAtomic(&EnableSound(), true);
  sub->AddSeparator();
  // Can be changed only while running_ is false, because a channel's Start fixes its top envelope
  // level at 31 or 15 from the mode; a later change would leave that out of step with the level
  // table.
  sub->AddCheckItemById(soundmenu::kTextYamahaMode, &yamahaMode, true, &running_, false);
}

void CPsgAy3891x::BuildDebugMenu(common::CMenu* menu) {
  // The trace switches, then the break switches: the register menus, the
  // ports and an item that sets them all.
  struct CSwitchGroup {
    const char* writeTitle;
    const char* readTitle;
    const char* portsTitle;
    const char* allTitle;
    CDebugSwitch* writeRegisters;
    CDebugSwitch* readRegisters;
    // The order is index write, data write, data read, matching portTexts below.
    CDebugSwitch* ports[3];
  };
  const CSwitchGroup groups[2] = {
      {"Trace Write Registers", "Trace Read Registers", "Trace Ports", "Trace All",
       traceWriteRegister, traceReadRegister,
       {&traceWriteIndex, &traceWriteData, &traceReadData}},
      {"Break On Write Registers", "Break On Read Registers", "Break On Ports", "Break On All",
       breakWriteRegister, breakReadRegister,
       {&breakWriteIndex, &breakWriteData, &breakReadData}},
  };
  const char* const portTexts[3] = {"Write INDEX", "Write DATA", "Read DATA"};
  for (int g = 0; g < 2; ++g) {
    const CSwitchGroup& group = groups[g];
    if (g > 0) menu->AddSeparator();
    AddRegisterMenu(menu, group.writeTitle, group.writeRegisters);
    AddRegisterMenu(menu, group.readTitle, group.readRegisters);
    AddSwitchMenu(menu, group.portsTitle, portTexts, group.ports, 3);
    common::CMenu* all = menu->AddItem(group.allTitle);
    if (!all) continue;
    // One item carries all these actions and sets 3 + 16 + 16 = 35 switches. It only turns them on
    // and leaves the other group alone.
    for (CDebugSwitch* flag : group.ports) all->AddActionAtomicBool(flag, true);
    all->AddActionAtomicBoolArray(group.writeRegisters, true, kRegisterCount);
    all->AddActionAtomicBoolArray(group.readRegisters, true, kRegisterCount);
  }
  menu->AddSeparator();
  // Entry i here pairs with counts[i]: six single switches, then four register arrays, 6 + 4 x 16
  // = 70 switches. The single ones must stay in the first six places, or a count of 16 would run
  // past them.
  CDebugSwitch* const runs[10] = {&traceWriteIndex,   &traceWriteData,   &traceReadData,
                                  &breakWriteIndex,   &breakWriteData,   &breakReadData,
                                  traceWriteRegister, traceReadRegister, breakWriteRegister,
                                  breakReadRegister};
  const int counts[10] = {
      1, 1, 1, 1, 1, 1, kRegisterCount, kRegisterCount, kRegisterCount, kRegisterCount};
  AddSelectItems(menu, runs, counts, 10);
}

}  // namespace emu
