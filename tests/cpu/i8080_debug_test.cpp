// The i8080 core's register dump, debugger menu and settings keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"
#include "common/menu.h"
#include "common/value.h"
#include "common/value_map.h"
#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;
using cputest::Dump;

// Checks three outside views of the same core state: the register dump in its two layouts, the
// debugger menu, and the settings map. The menu and the settings both work directly on the four
// arrays of eight trace and break switches. A value set through one is therefore seen in the
// arrays and in a menu built later. The tests change state through one view and read it back
// through another, which catches an entry wired to the wrong array or index.
TEST(I8080Debug, LineFormDump) {
  CCpuRig rig;
  rig.Load(0x0100, {0x06, 0x00});
  rig.cpu.Execute(4);  // the MVI suspended with 4 cycles
  // The registers are set after the run because the dump shows their present values. F=46h has
  // bits 6, 2 and 1 set; bits 6 and 2 print as Z and P, while bit 1 has no letter.
  rig.cpu.regs.f = 0x46;
  rig.cpu.regs.a = 0x01;
  rig.cpu.regs.bc = 0x0203;
  rig.cpu.regs.de = 0x0405;
  rig.cpu.regs.hl = 0x0607;
  rig.cpu.regs.sp = 0x0809;
  const std::vector<std::string> lines = Dump(rig.cpu, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "CPU I8080, Frequency=3000000, Cycles=4 (-4), Flags: -Z-P- (46h)");
  EXPECT_EQ(lines[1], "    A=01h, BC=0203h, DE=0405h, HL=0607h, PC=0100h, SP=0809h");
  rig.cpu.regs.f = 0x00;
  EXPECT_EQ(Dump(rig.cpu, false)[0], "CPU I8080, Frequency=3000000, Cycles=4 (-4), Flags: ----- (00h)");
}

TEST(I8080Debug, ItemFormDump) {
  CCpuRig rig;
  rig.cpu.regs.a = 0xAB;
  rig.cpu.regs.f = 0x01;
  rig.cpu.regs.pc = 0x1234;
  std::vector<std::string> items = Dump(rig.cpu, true);
  const std::vector<std::string> expected = {"~CPU",     "AF=AB01h", "BC=0000h", "DE=0000h",
                                             "HL=0000h", "PC=1234h", "SP=0000h", "----C I+"};
  EXPECT_EQ(items, expected);
  rig.cpu.regs.f = 0xD7;
  rig.cpu.SetInterruptsAllowed(false);
  EXPECT_EQ(Dump(rig.cpu, true).back(), "SZAPC I-");
}

// Expects a pointer to the first of at least eight switches, one for each RST or IRQ number.
int CountSet(const emu::CDebugSwitch* flags) {
  int n = 0;
  for (int i = 0; i < 8; ++i) n += flags[i] ? 1 : 0;
  return n;
}

// The std::string is built before the local text is destroyed, so the caller holds no pointer into
// it.
std::string Text(common::CMenu* item) {
  common::CAnsiString text(item->GetText());
  return text.GetAnsi();
}

TEST(I8080Debug, DebuggerMenuItemsAndActions) {
  CCpuRig rig;
  common::CMenuItem root;
  common::CMenu* cpuItem = root.AddItem("CPU I8080");
  // Kind 7 is the one that gets the items; kind 4, tried at the end, leaves the menu empty.
  // Separators count as children, so the indexes used below include them: Select All is 8 and
  // Clear All is 9.
  rig.cpu.BuildMenu(cpuItem, 7);
  const std::vector<std::string> texts = {
      "Trace S/W Interrupts",    "Trace H/W Interrupts", "Trace All", "",
      "Break On S/W Interrupts", "Break On H/W Interrupts", "Break On All", "",
      "Select All",              "Clear All"};
  ASSERT_EQ(cpuItem->GetChildCount(), static_cast<int>(texts.size()));
  for (int i = 0; i < cpuItem->GetChildCount(); ++i) {
    EXPECT_EQ(cpuItem->GetChild(i)->IsSeparator(), texts[i].empty()) << i;
    if (!texts[i].empty()) {
      EXPECT_EQ(Text(cpuItem->GetChild(i)), texts[i]);
    }
  }
  common::CMenu* software = cpuItem->GetChild(0);
  ASSERT_EQ(software->GetChildCount(), 11);
  EXPECT_EQ(Text(software->GetChild(3)), "RST 3");
  EXPECT_TRUE(software->GetChild(8)->IsSeparator());
  EXPECT_EQ(Text(software->GetChild(9)), "Select All");
  EXPECT_EQ(Text(cpuItem->GetChild(5)->GetChild(7)), "IRQ 7");

  // A parent's check mark is derived from the switches below it: one set switch is enough to mark
  // the submenu and the CPU item.
  EXPECT_FALSE(cpuItem->IsChecked());
  cpuItem->GetChild(2)->Activate();  // Trace All
  EXPECT_EQ(CountSet(rig.cpu.traceSoftwareInterrupt), 8);
  EXPECT_EQ(CountSet(rig.cpu.traceHardwareInterrupt), 8);
  EXPECT_EQ(CountSet(rig.cpu.breakSoftwareInterrupt), 0);
  EXPECT_EQ(CountSet(rig.cpu.breakHardwareInterrupt), 0);
  EXPECT_TRUE(cpuItem->IsChecked());
  cpuItem->GetChild(9)->Activate();  // Clear All
  EXPECT_EQ(CountSet(rig.cpu.traceSoftwareInterrupt) + CountSet(rig.cpu.traceHardwareInterrupt), 0);
  EXPECT_FALSE(cpuItem->IsChecked());
  cpuItem->GetChild(8)->Activate();  // Select All
  EXPECT_EQ(CountSet(rig.cpu.breakHardwareInterrupt), 8);
  EXPECT_EQ(CountSet(rig.cpu.traceSoftwareInterrupt), 8);
  // Cleared first because RST 2 toggles: after Select All the same click would switch it off.
  cpuItem->GetChild(9)->Activate();
  software->GetChild(2)->Activate();  // RST 2 toggles
  EXPECT_TRUE(rig.cpu.traceSoftwareInterrupt[2]);
  EXPECT_TRUE(software->IsChecked());
  EXPECT_TRUE(cpuItem->IsChecked());

  // Other kinds add nothing.
  common::CMenu* other = root.AddItem("Other");
  rig.cpu.BuildMenu(other, 4);
  EXPECT_EQ(other->GetChildCount(), 0);
}

TEST(I8080Debug, SettingsKeysBindTheSwitches) {
  CCpuRig rig;
  common::CValueMap settings;
  ASSERT_TRUE(rig.cpu.BindSettings(&settings, false));
  // Four groups of eight switches give 32 values, with the number written as two digits from 00 to
  // 07.
  EXPECT_EQ(settings.GetValueCount(), 32);
  for (const char* key : {"TraceSWInt00", "BreakSWInt07", "TraceHWInt05", "BreakHWInt03"}) {
    EXPECT_NE(settings.FindValue(common::CAnsiString(key)), nullptr) << key;
  }
  // The value is bound to the switch itself, so setting it changes the core at once. The counts
  // below show that no other hardware switch moved with it.
  ASSERT_TRUE(settings.FindValue(common::CAnsiString("BreakHWInt03"))->SetBool(true));
  EXPECT_TRUE(rig.cpu.breakHardwareInterrupt[3]);
  EXPECT_EQ(CountSet(rig.cpu.breakHardwareInterrupt), 1);
  EXPECT_EQ(CountSet(rig.cpu.traceHardwareInterrupt), 0);

  common::CMenuItem root;
  common::CMenu* cpuItem = root.AddItem("CPU I8080");
  rig.cpu.BuildMenu(cpuItem, 7);
  common::CMenu* breakHardware = cpuItem->GetChild(5);
  EXPECT_TRUE(breakHardware->GetChild(3)->IsChecked());
  EXPECT_FALSE(breakHardware->GetChild(2)->IsChecked());
  EXPECT_TRUE(breakHardware->IsChecked());
  EXPECT_TRUE(cpuItem->IsChecked());
  EXPECT_FALSE(cpuItem->GetChild(4)->IsChecked());

  common::CValueMap userOnly;
  // With true as the second argument nothing is bound, so these switches stay out of such a map.
  rig.cpu.BindSettings(&userOnly, true);
  EXPECT_EQ(userOnly.GetValueCount(), 0);
}

}  // namespace
