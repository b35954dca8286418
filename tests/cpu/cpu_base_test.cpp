// The CPU base: early stop, break, cycle counter, clocks and time base.
#include <gtest/gtest.h>

#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;

// Tells the port handler how many stops and breaks to request, and records what it saw. It is the
// handler's context, so it must outlive the run.
struct PortAction {
  emu::CCpuI8080* cpu = nullptr;
  int stops = 0;
  int breaks = 0;
  std::vector<bool> breakAnswers;
  std::vector<int64_t> cycles;
};

bool PortWrite(void* context, uint32_t, uint32_t, const void*) {
  PortAction* action = static_cast<PortAction*>(context);
  // The cycle count is taken before any request, so it shows the time at which the OUT reached the
  // port.
  action->cycles.push_back(action->cpu->GetCycles());
  for (int i = 0; i < action->stops; ++i) action->cpu->StopExecution();
  for (int i = 0; i < action->breaks; ++i) action->breakAnswers.push_back(action->cpu->Break());
  return true;
}

// NOP, NOP, OUT 10h, then NOPs.
void LoadProgram(CCpuRig& rig, PortAction& action) {
  // The handler dereferences this pointer, so it has to be set before the program runs.
  action.cpu = &rig.cpu;
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x10, &action, PortWrite));
  rig.Load(0x0100, {0x00, 0x00, 0xD3, 0x10, 0x00, 0x00, 0x00, 0x00});
}

TEST(CpuBase, StopEndsTheRunAfterTheCurrentInstruction) {
  CCpuRig rig;
  PortAction action;
  action.stops = 1;
  LoadProgram(rig, action);
  EXPECT_EQ(rig.cpu.Execute(1000), 18);  // 4 + 4 + 10, the OUT included
  EXPECT_EQ(rig.cpu.regs.pc, 0x0104);
  ASSERT_EQ(action.cycles.size(), 1u);
  EXPECT_EQ(action.cycles[0], 8);  // the running OUT is not counted yet
  EXPECT_EQ(rig.cpu.GetCycles(), 18);
}

// A second request within the same instruction neither cancels the first nor carries the run
// further.
TEST(CpuBase, StopTwiceInOneRunStillStops) {
  CCpuRig rig;
  PortAction action;
  action.stops = 2;
  LoadProgram(rig, action);
  EXPECT_EQ(rig.cpu.Execute(1000), 18);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0104);
}

TEST(CpuBase, BreakReturnsToTheInstructionStartWithoutChargingIt) {
  CCpuRig rig;
  PortAction action;
  action.breaks = 2;
  LoadProgram(rig, action);
  // Only the two NOPs count, 4 + 4. The OUT has already written to its port, yet the program
  // counter is back at 0102h, so the next run would execute it again.
  EXPECT_EQ(rig.cpu.Execute(1000), 8);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(action.breakAnswers, (std::vector<bool>{true, true}));
  EXPECT_FALSE(rig.cpu.IsBreakPending());
}

TEST(CpuBase, StopAndBreakOutsideARun) {
  CCpuRig rig;
  rig.Load(0x0123, {0x00});
  // Outside a run Break is refused and StopExecution just answers the program counter. Neither
  // leaves a request behind: the following step still executes its NOP.
  EXPECT_FALSE(rig.cpu.Break());
  EXPECT_EQ(rig.cpu.StopExecution(), 0x0123);
  EXPECT_EQ(rig.Step(), 4);
}

TEST(CpuBase, AddCyclesCountsInsideAndOutsideARun) {
  CCpuRig rig;
  EXPECT_EQ(rig.cpu.AddCycles(7), 7);
  EXPECT_EQ(rig.cpu.GetCycles(), 7);
  EXPECT_EQ(rig.cpu.AddCycles(0), 0);
  EXPECT_EQ(rig.cpu.GetCycles(), 7);
}

TEST(CpuBase, StartNeedsAClockAndSetFrequencyRefusesNegativeClocks) {
  cputest::CTestCpu cpu;
  // A clock of zero can be set, but Start refuses it. A negative clock is rejected at once and the
  // former value stays.
  EXPECT_TRUE(cpu.SetFrequency(0));
  int32_t rate = 0;
  EXPECT_FALSE(cpu.Start(&rate));
  EXPECT_TRUE(cpu.SetFrequency(3000000));
  EXPECT_FALSE(cpu.SetFrequency(-1));
  EXPECT_EQ(cpu.GetFrequency(), 3000000);
}

TEST(CpuBase, UnscaledMasterTimeIsTheCycleCount) {
  CCpuRig rig;
  EXPECT_EQ(rig.cpu.GetMasterFrequency(), rig.cpu.GetFrequency());
  rig.Load(0x0100, {0x00, 0x00, 0x00});
  rig.cpu.Execute(12);
  EXPECT_EQ(rig.cpu.GetMasterTime(), 12u);
  EXPECT_EQ(rig.cpu.GetCurrentFrequency(), 3000000);
}

TEST(CpuBase, ScaledTimeStaysContinuousAcrossAClockChange) {
  cputest::CTestCpu cpu;
  cpu.SetScaledTimeBase(true);
  ASSERT_TRUE(cpu.SetFrequency(2000000));
  EXPECT_EQ(cpu.GetMasterFrequency(), 1000000000);
  int32_t rate = 0;
  ASSERT_TRUE(cpu.Start(&rate));
  cpu.SetCurrentFrequency(2000000);
  // One cycle at 2 MHz lasts 500 ticks of the 1 GHz master clock.
  EXPECT_DOUBLE_EQ(cpu.TimeFactor(), 500.0);
  cpu.AddCycles(1000);  // master ticks: 1000 / 500 = 2 cycles
  EXPECT_EQ(cpu.GetCycles(), 2);
  EXPECT_EQ(cpu.GetMasterTime(), 1000u);
  cpu.SetCurrentFrequency(1000000);
  // Cycles already counted keep their old length: the total stays at 1000 ticks, where 2 cycles at
  // the new 1000 ticks each would make 2000.
  EXPECT_EQ(cpu.GetMasterTime(), 1000u);
  cpu.AddCycles(3000);  // 3 cycles at 1000 ticks each
  EXPECT_EQ(cpu.GetMasterTime(), 4000u);
  cpu.Stop();
}

TEST(CpuBase, OnlyAResetWithFlagTwoTakesTheMemoryTables) {
  emu::CMemoryMap memory;
  int32_t rate = 0;
  ASSERT_TRUE(memory.AllocateRam(0x10000, 0));
  ASSERT_TRUE(memory.Start(&rate));
  memory.GetRam()[0x1234] = 0x5A;
  cputest::CTestCpu cpu;
  cpu.Bind(nullptr, nullptr, &memory, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(cpu.Start(&rate));
  uint8_t value = 0;
  ASSERT_TRUE(cpu.PeekByte(0x1234, &value));
  EXPECT_EQ(value, 0xFF);  // nothing published yet
  // 140h does not contain flag 2, so reads still give FFh; 8Eh below does contain it.
  ASSERT_TRUE(cpu.Reset(0x140));
  ASSERT_TRUE(cpu.PeekByte(0x1234, &value));
  EXPECT_EQ(value, 0xFF);
  ASSERT_TRUE(cpu.Reset(0x8E));
  ASSERT_TRUE(cpu.PeekByte(0x1234, &value));
  EXPECT_EQ(value, 0x5A);
  // A reallocation announced: the old tables are dropped until the next reset.
  cpu.NotifyMemoryChanged(-1);
  ASSERT_TRUE(cpu.PeekByte(0x1234, &value));
  EXPECT_EQ(value, 0xFF);
  ASSERT_TRUE(memory.AllocateRam(0x10000, 0));
  memory.GetRam()[0x1234] = 0x6B;
  // Flag 2 alone is enough to pick up the newly allocated RAM.
  ASSERT_TRUE(cpu.Reset(2));
  ASSERT_TRUE(cpu.PeekByte(0x1234, &value));
  EXPECT_EQ(value, 0x6B);
  // The CPU stops before the memory it is bound to.
  cpu.Stop();
  memory.Stop();
}

TEST(CpuBase, I8080IdentityAndReset) {
  CCpuRig rig;
  EXPECT_EQ(rig.cpu.GetCpuType(), 3);
  EXPECT_STREQ(rig.cpu.GetName(), "CPU I8080");
  EXPECT_STREQ(rig.cpu.GetShortId().GetAnsi(), "CPU");
  EXPECT_TRUE(rig.cpu.IsCpu());
  EXPECT_EQ(rig.cpu.GetAddressMask(), 0xFFFFu);
  // D5h keeps bits 7, 6, 4, 2 and 0, the places of the 8080's five flags.
  EXPECT_EQ(rig.cpu.FlagMask()[0], 0xD5);
  EXPECT_EQ(rig.cpu.FlagMask()[1], 0xFF);
  // The mask is cut to 16 bits: 12345h becomes 2345h.
  rig.cpu.SetAddressMask(0x12345);
  EXPECT_EQ(rig.cpu.GetAddressMask(), 0x2345u);
  rig.cpu.regs.a = 1;
  rig.cpu.regs.hl = 2;
  rig.cpu.regs.pc = 3;
  // ResetPc leaves the other registers alone, as HL shows, while ResetCpu clears them too.
  rig.cpu.ResetPc();
  EXPECT_EQ(rig.cpu.regs.pc, 0);
  EXPECT_EQ(rig.cpu.regs.hl, 2);
  rig.cpu.ResetCpu();
  EXPECT_EQ(rig.cpu.regs.a, 0);
  // Bit 1 of the 8080's flag byte is fixed at one, so a cleared F reads 02h.
  EXPECT_EQ(rig.cpu.regs.f, 0x02);
  EXPECT_EQ(rig.cpu.regs.hl, 0);
  EXPECT_EQ(cputest::CTestCpu().GetFrequency(), 2500000);
}

}  // namespace
