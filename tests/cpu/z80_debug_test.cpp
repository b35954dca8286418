// The Z80 core's register dump, debugger menu and settings keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"
#include "common/menu.h"
#include "common/value.h"
#include "common/value_map.h"
#include "cpu/cpu_probe.h"
#include "cpu/z80_rig.h"

namespace {

using cputest::Dump;
using z80test::CZ80Rig;

// Checks the Z80 core from the debugger's side: what a register dump prints, what the built menu
// holds and does, and which settings keys are bound. Menu items, settings values and the public
// fields traceInvalidOpcode and breakInvalidOpcode all reach the same two switches, so a change
// made through one is looked for through another. Each test makes its own rig, so no switch
// setting carries over to the next.
TEST(Z80Debug, DumpShowsTheMainRegistersOnly) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xCD, 0x00, 0x20});
  // Four cycles do not finish the CALL, so the dump is expected to show PC still at 0100h.
  rig.cpu.Execute(4);  // the CALL suspended with 4 cycles
  rig.cpu.regs.a = 0x01;
  rig.cpu.regs.f = 0x11;  // H and C: shown as A and C
  rig.cpu.regs.bc = 0x0203;
  rig.cpu.regs.de = 0x0405;
  rig.cpu.regs.hl = 0x0607;
  rig.cpu.ext.ix = 0x9999;
  const std::vector<std::string> lines = Dump(rig.cpu, false);
  const std::vector<std::string> expected = {
      "CPU Z80, Frequency=3000000, Cycles=4 (-4), Flags: --A-C (11h)",
      "    A=01h, BC=0203h, DE=0405h, HL=0607h, PC=0100h, SP=8000h"};
  EXPECT_EQ(lines, expected);

  rig.cpu.regs.f = 0xFF;
  // With F at FFh the compact form still prints five flag letters, and I+ is expected with the
  // first argument true and the second false.
  rig.cpu.SetIff(true, false);
  const std::vector<std::string> items = {"~CPU",     "AF=01FFh", "BC=0203h", "DE=0405h",
                                          "HL=0607h", "PC=0100h", "SP=8000h", "SZAPC I+"};
  EXPECT_EQ(Dump(rig.cpu, true), items);
}

std::string Text(common::CMenu* item) {
  common::CAnsiString text(item->GetText());
  return text.GetAnsi();
}

TEST(Z80Debug, DebuggerMenuItemsAndActions) {
  CZ80Rig rig;
  common::CMenuItem root;
  common::CMenu* cpuItem = root.AddItem("CPU Z80");
  rig.cpu.BuildMenu(cpuItem, 7);
  const std::vector<std::string> texts = {"Trace Invalid Opcode",    "Trace All",    "",
                                          "Break On Invalid Opcode", "Break On All", "",
                                          "Select All",              "Clear All"};
  ASSERT_EQ(cpuItem->GetChildCount(), static_cast<int>(texts.size()));
  // Separators count as children: they sit at 2 and 5, which is why the actions below use indexes
  // 0, 1, 3, 4, 6 and 7. Inserting an item shifts them all.
  for (int i = 0; i < cpuItem->GetChildCount(); ++i) {
    EXPECT_EQ(cpuItem->GetChild(i)->IsSeparator(), texts[i].empty()) << i;
    if (!texts[i].empty()) {
      EXPECT_EQ(Text(cpuItem->GetChild(i)), texts[i]);
    }
  }
  EXPECT_FALSE(cpuItem->IsChecked());
  cpuItem->GetChild(1)->Activate();  // Trace All
  EXPECT_TRUE(rig.cpu.traceInvalidOpcode);
  EXPECT_FALSE(rig.cpu.breakInvalidOpcode);
  EXPECT_TRUE(cpuItem->GetChild(0)->IsChecked());
  EXPECT_TRUE(cpuItem->IsChecked());
  cpuItem->GetChild(4)->Activate();  // Break On All
  EXPECT_TRUE(rig.cpu.breakInvalidOpcode);
  cpuItem->GetChild(7)->Activate();  // Clear All
  EXPECT_FALSE(rig.cpu.traceInvalidOpcode);
  EXPECT_FALSE(rig.cpu.breakInvalidOpcode);
  EXPECT_FALSE(cpuItem->IsChecked());
  cpuItem->GetChild(6)->Activate();  // Select All
  EXPECT_TRUE(rig.cpu.traceInvalidOpcode);
  EXPECT_TRUE(rig.cpu.breakInvalidOpcode);
  // Select All left both switches on, so this activation has to turn the break switch off.
  cpuItem->GetChild(3)->Activate();  // the break item toggles
  EXPECT_FALSE(rig.cpu.breakInvalidOpcode);

  common::CMenu* other = root.AddItem("Other");
  rig.cpu.BuildMenu(other, 4);
  EXPECT_EQ(other->GetChildCount(), 0);
}

TEST(Z80Debug, SettingsKeysBindTheSwitches) {
  CZ80Rig rig;
  common::CValueMap settings;
  ASSERT_TRUE(rig.cpu.BindSettings(&settings, false));
  EXPECT_EQ(settings.GetValueCount(), 2);
  common::CValue* trace = settings.FindValue(common::CAnsiString("TraceInvalidOpcode"));
  common::CValue* brk = settings.FindValue(common::CAnsiString("BreakInvalidOpcode"));
  ASSERT_NE(trace, nullptr);
  ASSERT_NE(brk, nullptr);
  ASSERT_TRUE(brk->SetBool(true));
  EXPECT_TRUE(rig.cpu.breakInvalidOpcode);
  EXPECT_FALSE(rig.cpu.traceInvalidOpcode);

  // "Clear All" reaches the keys.
  common::CMenuItem root;
  common::CMenu* cpuItem = root.AddItem("CPU Z80");
  rig.cpu.BuildMenu(cpuItem, 7);
  // The break switch is still on from SetBool above, so Clear All now has two switches to clear.
  rig.cpu.traceInvalidOpcode = true;
  cpuItem->GetChild(7)->Activate();
  // Starts as the opposite of the expected answer, so a GetBool that wrote nothing would be
  // noticed.
  bool value = true;
  EXPECT_TRUE(trace->GetBool(value));
  EXPECT_FALSE(value);
  value = true;
  EXPECT_TRUE(brk->GetBool(value));
  EXPECT_FALSE(value);

  // With true as the second argument the call still succeeds but binds neither key.
  common::CValueMap userOnly;
  EXPECT_TRUE(rig.cpu.BindSettings(&userOnly, true));
  EXPECT_EQ(userOnly.GetValueCount(), 0);
}

}  // namespace
