// Break switches of the interrupt entries: a granted break ends the run
// before the RST or the interrupt is entered, and the step runs again later.
#include <gtest/gtest.h>

#include "common/text_console.h"
#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"
#include "emu/framework/machine_interface.h"

namespace {

using cputest::CBreakingMachine;
using cputest::CCpuRig;

// Checks that entering an RST or a hardware interrupt asks the machine for a break when the switch
// for that number is set, and that the machine's answer decides what follows. A granted request
// leaves PC and the pending state as they were, so clearing the switch and stepping again performs
// the entry. A refused request lets the entry go on. The parameterised tests expect the same
// outcome for both values of stopOnly. Trace switches are checked separately: they print a line
// and request nothing.
class BreakOnEntry : public testing::TestWithParam<bool> {};

TEST_P(BreakOnEntry, RstWithItsBreakSwitchStopsBeforeTheRst) {
  CCpuRig rig;
  CBreakingMachine machine(&rig.cpu);
  machine.stopOnly = GetParam();
  rig.cpu.Bind(&machine, nullptr, &rig.memory, &rig.ports, &rig.interrupts, nullptr, nullptr,
               nullptr, nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00, 0xF7});  // NOP, RST 6
  // The index is the RST number, and the entry address is eight times it: 6 leads to 0030h once
  // the switch is off.
  rig.cpu.breakSoftwareInterrupt[6] = true;
  EXPECT_EQ(rig.cpu.Execute(100), 4);  // only the NOP
  EXPECT_EQ(machine.requests, 1);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);  // on the RST, which runs again
  EXPECT_EQ(rig.cpu.regs.sp, 0x8000);
  rig.cpu.breakSoftwareInterrupt[6] = false;
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0030);
}

TEST_P(BreakOnEntry, InterruptWithItsBreakSwitchStaysPending) {
  CCpuRig rig;
  CBreakingMachine machine(&rig.cpu);
  machine.stopOnly = GetParam();
  rig.cpu.Bind(&machine, nullptr, &rig.memory, &rig.ports, &rig.interrupts, nullptr, nullptr,
               nullptr, nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00});
  rig.cpu.breakHardwareInterrupt[7] = true;
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  // The interrupt is looked at before the NOP, so even a budget of 100 leaves PC at 0100h.
  rig.cpu.Execute(100);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_TRUE(rig.interrupts.pending);
  rig.cpu.breakHardwareInterrupt[7] = false;
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_FALSE(rig.interrupts.pending);
}

TEST(I8080Trace, EntriesPrintTheirTraceLines) {
  CCpuRig rig;
  CBreakingMachine machine(&rig.cpu);
  rig.cpu.Bind(&machine, nullptr, &rig.memory, &rig.ports, &rig.interrupts, nullptr, nullptr,
               nullptr, nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00, 0xFF});  // NOP, RST 7
  rig.cpu.traceSoftwareInterrupt[7] = true;
  rig.cpu.traceHardwareInterrupt[7] = true;
  EXPECT_EQ(rig.cpu.Execute(15), 15);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  rig.cpu.SetInterruptsAllowed(true);
  rig.Step();
  const auto lines = machine.ColouredLines();
  ASSERT_EQ(lines.size(), 2u);
  // PC is the return address behind the RST, and the cycle count is taken before the RST's own 11
  // are added. The IRQ line below therefore shows 4+11=15.
  EXPECT_EQ(lines[0].first, "[CPU] RST7 interrupt from PC=0102h to 0038h (cycles=4)");
  EXPECT_EQ(lines[1].first, "[CPU] IRQ7 interrupt from PC=0038h to 0038h (cycles=15)");
  EXPECT_EQ(lines[0].second, 0xFF9696FFu);
  EXPECT_EQ(machine.requests, 0);
}

TEST(I8080Trace, BreakSwitchThatIsNotGrantedLetsTheRstRun) {
  CCpuRig rig;
  CBreakingMachine machine(&rig.cpu);
  machine.grant = false;
  rig.cpu.Bind(&machine, nullptr, &rig.memory, &rig.ports, &rig.interrupts, nullptr, nullptr,
               nullptr, nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xCF});  // RST 1
  rig.cpu.breakSoftwareInterrupt[1] = true;
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0008);
  // The request is counted although the RST ran: the switch only asks, and the machine may refuse.
  EXPECT_EQ(machine.requests, 1);
}

INSTANTIATE_TEST_SUITE_P(I8080, BreakOnEntry, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "StopOnly" : "Break";
                         });

}  // namespace
