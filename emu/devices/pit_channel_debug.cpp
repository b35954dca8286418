// A timer channel's trace and break switches: their settings keys and the
// debugger menu.
#include <cstdio>

#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/pit_channel.h"

namespace emu {
namespace {

// Ties each trace and break switch of a timer channel to a settings key and to debugger menu
// items. BindSettings covers the keys; BuildMenu builds check items through AddSwitchMenu and
// hangs bulk changes on single items through AddSwitchActions. All of them work on the addresses
// of the channel's own switch members, so a key and a menu item reach the same state. The sound
// switches take part only with SNDG and the IRQ switches only with a line id of 0 or more, a
// condition repeated in all three methods, so a new switch has to be added in each.
constexpr int32_t kTextSelectAll = 86;
constexpr int32_t kTextClearAll = 87;
// HandlerOf folds the eight values of the three mode bits into six handlers (6 acts as 2, 7 as 3),
// so six switches cover them. The loops index traceModes and breakModes up to this bound.
constexpr int kMenuModes = 6;

// Holds both pointers without owning what they point to.
struct CSwitchItem {
  const char* text;
  CDebugSwitch* variable;
};

// A submenu of check items, each lighting the submenu's check mark, which
// lights the entry's; then "Select All" and "Clear All" for its items.
void AddSwitchMenu(common::CMenu* menu, const char* title, const CSwitchItem* items, int count) {
  common::CMenu* submenu = menu->AddItem(title);
  // Without a submenu the whole group is dropped; below, a missing item costs only itself.
  if (!submenu) return;
  menu->BindCheckToItem(submenu, true);
  for (int i = 0; i < count; ++i) {
    common::CMenu* item = submenu->AddAtomicCheckItem(items[i].text, items[i].variable);
    if (item) submenu->BindCheckToItem(item, true);
  }
  submenu->AddSeparator();
  common::CMenu* selectAll = submenu->AddItemById(kTextSelectAll);
  common::CMenu* clearAll = submenu->AddItemById(kTextClearAll);
  // Each bulk item collects one action per switch, so one click on "Select All" under four ports
  // sets four switches.
  for (int i = 0; i < count; ++i) {
    if (selectAll) selectAll->AddActionAtomicBool(items[i].variable, true);
    if (clearAll) clearAll->AddActionAtomicBool(items[i].variable, false);
  }
}

void BindSwitch(common::CValueMap* settings, const char* key, CDebugSwitch* variable) {
  settings->BindAtomicBool(common::CAnsiString(key), variable);
}

}  // namespace

// The switches are bound only for a full binding with a settings map. The base class is called in
// either case and alone decides the result.
bool CPitChannel::BindSettings(common::CValueMap* settings, bool basicOnly) {
  if (settings && !basicOnly) {
    for (int i = 0; i < kMenuModes; ++i) {
      // The longest key made here, such as "TraceModes5", takes 12 bytes with its terminator. The
      // buffer is refilled for each key.
      char key[24];
      std::snprintf(key, sizeof key, "TraceModes%d", i);
      BindSwitch(settings, key, &traceModes[i]);
      std::snprintf(key, sizeof key, "BreakModes%d", i);
      BindSwitch(settings, key, &breakModes[i]);
    }
    BindSwitch(settings, "TraceWriteMODE", &traceWriteMode);
    BindSwitch(settings, "BreakWriteMODE", &breakWriteMode);
    BindSwitch(settings, "TraceReadMODE", &traceReadMode);
    BindSwitch(settings, "BreakReadMODE", &breakReadMode);
    BindSwitch(settings, "TraceWriteDATA", &traceWriteData);
    BindSwitch(settings, "BreakWriteDATA", &breakWriteData);
    BindSwitch(settings, "TraceReadDATA", &traceReadData);
    BindSwitch(settings, "BreakReadDATA", &breakReadData);
    if (SNDG) {
      BindSwitch(settings, "TraceEnableSOUND", &traceEnableSound);
      BindSwitch(settings, "BreakEnableSOUND", &breakEnableSound);
      BindSwitch(settings, "TraceDisableSOUND", &traceDisableSound);
      BindSwitch(settings, "BreakDisableSOUND", &breakDisableSound);
    }
    // Line id 0 is a real line; only a negative id means that the channel raises none.
    if (irqLineId_ >= 0) {
      BindSwitch(settings, "TraceRaiseIRQ", &traceRaiseIrq);
      BindSwitch(settings, "BreakRaiseIRQ", &breakRaiseIrq);
    }
  }
  return CDevice::BindSettings(settings, basicOnly);
}

// Hangs one action per switch on a single item, so that one click sets them all to value. Pass 0
// handles the trace switches, pass 1 the break switches. With sound, an IRQ line and both flags
// set, that is 4 + 6 + 2 + 1 = 13 actions a pass, 26 in all.
void CPitChannel::AddSwitchActions(common::CMenu* item, bool trace, bool brk, bool value) {
  // Callers pass the result of AddItem or AddItemById straight in, so a null item is caught here.
  if (!item) return;
  for (int pass = 0; pass < 2; ++pass) {
    const bool tracing = pass == 0;
    if (tracing ? !trace : !brk) continue;
    CDebugSwitch* const ports[4] = {
        tracing ? &traceWriteMode : &breakWriteMode, tracing ? &traceReadMode : &breakReadMode,
        tracing ? &traceWriteData : &breakWriteData, tracing ? &traceReadData : &breakReadData};
    for (CDebugSwitch* variable : ports) item->AddActionAtomicBool(variable, value);
    CDebugSwitch* modes = tracing ? traceModes : breakModes;
    for (int i = 0; i < kMenuModes; ++i) item->AddActionAtomicBool(&modes[i], value);
    if (SNDG) {
      item->AddActionAtomicBool(tracing ? &traceEnableSound : &breakEnableSound, value);
      item->AddActionAtomicBool(tracing ? &traceDisableSound : &breakDisableSound, value);
    }
    if (irqLineId_ >= 0) {
      item->AddActionAtomicBool(tracing ? &traceRaiseIrq : &breakRaiseIrq, value);
    }
  }
}

void CPitChannel::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  // The base class has had its turn for every kind by now; the switches belong to the debug menu
  // alone.
  if (!menu || kind != kMenuDebug) return;
  // Filled once and used by both passes. A mode name too long for the 48 bytes is cut short by
  // snprintf.
  char modeTexts[kMenuModes][48];
  for (int i = 0; i < kMenuModes; ++i) {
    std::snprintf(modeTexts[i], sizeof modeTexts[i], "%d - %s", i, GetModeName(i));
  }
  const bool irq = irqLineId_ >= 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool tracing = pass == 0;
    if (!tracing) menu->AddSeparator();
    const CSwitchItem ports[4] = {
        {"Write MODE", tracing ? &traceWriteMode : &breakWriteMode},
        {"Read MODE", tracing ? &traceReadMode : &breakReadMode},
        {"Write DATA", tracing ? &traceWriteData : &breakWriteData},
        {"Read DATA", tracing ? &traceReadData : &breakReadData}};
    AddSwitchMenu(menu, tracing ? "Trace Ports" : "Break On Ports", ports, 4);
    CSwitchItem modes[kMenuModes];
    for (int i = 0; i < kMenuModes; ++i) {
      modes[i] = {modeTexts[i], tracing ? &traceModes[i] : &breakModes[i]};
    }
    AddSwitchMenu(menu, tracing ? "Trace Modes" : "Break On Modes", modes, kMenuModes);
    if (SNDG || irq) {
      // Three is the most that can be filled: two sound entries and one IRQ entry. count tells
      // AddSwitchMenu how many are set, since the rest stay uninitialised.
      CSwitchItem events[3];
      int count = 0;
      if (SNDG) {
        events[count++] = {"Enable SOUND", tracing ? &traceEnableSound : &breakEnableSound};
        events[count++] = {"Disable SOUND", tracing ? &traceDisableSound : &breakDisableSound};
      }
      if (irq) events[count++] = {"Raise IRQ", tracing ? &traceRaiseIrq : &breakRaiseIrq};
      // The last arm can only mean IRQ alone, because the enclosing test rules out having neither.
      const char* title = SNDG && irq ? (tracing ? "Trace Sound/IRQ" : "Break On Sound/IRQ")
                          : SNDG      ? (tracing ? "Trace Sound" : "Break On Sound")
                                      : (tracing ? "Trace IRQ" : "Break On IRQ");
      AddSwitchMenu(menu, title, events, count);
    }
    // Passing tracing and !tracing selects exactly one family. These items only switch on;
    // switching off across groups is left to the final "Clear All".
    AddSwitchActions(menu->AddItem(tracing ? "Trace All" : "Break On All"), tracing, !tracing,
                     true);
  }
  menu->AddSeparator();
  AddSwitchActions(menu->AddItemById(kTextSelectAll), true, true, true);
  AddSwitchActions(menu->AddItemById(kTextClearAll), true, true, false);
}

}  // namespace emu
