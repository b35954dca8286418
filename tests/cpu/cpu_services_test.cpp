// What the devices and the emulation core reach through the CPU interface
// alone: the interrupt-enable flag, the stack hooks, the event countdown and
// the time base.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;

TEST(CpuServices, InterruptEnableIsSetAndClearedThroughTheInterface) {
  CCpuRig rig;
  emu::ICpu* cpu = &rig.cpu;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(cpu->AreInterruptsEnabled());  // as after a start

  // Cleared: a pending interrupt waits.
  cpu->SetInterruptsEnabled(false);
  EXPECT_FALSE(cpu->AreInterruptsEnabled());
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  rig.Step();
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.interrupts.commits, 0);

  // Set: taken before the next instruction, with no EI delay.
  cpu->SetInterruptsEnabled(true);
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.interrupts.commits, 1);
  EXPECT_FALSE(cpu->AreInterruptsEnabled());  // the entry clears it
}

// Setting the flag makes the CPU look again even when its last look found
// nothing and no line woke it since.
TEST(CpuServices, SettingTheFlagLooksAtTheInterruptInputAgain) {
  CCpuRig rig;
  emu::ICpu* cpu = &rig.cpu;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00, 0x00});
  rig.Step();  // looks, finds nothing
  EXPECT_FALSE(rig.cpu.RecheckRequested());
  rig.interrupts.pending = true;  // without waking the CPU
  rig.Step();
  EXPECT_EQ(rig.interrupts.commits, 0);
  cpu->SetInterruptsEnabled(true);
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.interrupts.commits, 1);
}

// The boot hook's case: an opcode hook clears the flag through the interface
// it is handed, inside a running Execute, and skips the HLT.
bool LeaveBootRom(void*, emu::ICpu* cpu, uint16_t, int32_t* opcode, int32_t mode) {
  if (mode == 0 && *opcode == 0x76) {
    cpu->SetInterruptsEnabled(false);
    *opcode = -1;
  }
  return true;
}

TEST(CpuServices, AHookClearsTheFlagInsideARunningExecute) {
  CCpuRig rig;
  rig.cpu.SetOpcodeHook(LeaveBootRom, nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xF3, 0xFB, 0x76, 0x00, 0x00});  // DI, EI, HLT, NOP, NOP
  rig.Step();
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  rig.cpu.Execute(4 + 7 + 4 + 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0105);  // both NOPs ran
  EXPECT_EQ(rig.interrupts.commits, 0);
  EXPECT_FALSE(rig.cpu.IsHalted());
}

struct StackLog {
  std::vector<uint32_t> writes;
};

bool ReadStack(void*, emu::ICpu*, uint16_t, int32_t, uint32_t* value, bool* handled, int32_t) {
  *value = 0xBEEF;
  *handled = true;
  return true;
}

bool WriteStack(void* context, emu::ICpu*, uint16_t address, int32_t size, uint32_t value,
                bool* handled) {
  static_cast<StackLog*>(context)->writes.push_back(uint32_t{address} << 16 | value);
  EXPECT_EQ(size, 2);
  *handled = true;
  return true;
}

TEST(CpuServices, StackHooksAreInstalledAndRemovedThroughTheInterface) {
  CCpuRig rig;
  emu::ICpu* cpu = &rig.cpu;
  StackLog log;
  ASSERT_TRUE(cpu->SetStackHooks(ReadStack, WriteStack, &log));
  rig.cpu.regs.sp = 0x8000;
  rig.cpu.regs.bc = 0x1122;
  rig.Load(0x0100, {0xC5, 0xD1, 0xC5});  // PUSH B, POP D, PUSH B
  rig.Step();
  rig.Step();
  EXPECT_EQ(log.writes, (std::vector<uint32_t>{0x7FFE1122u}));
  EXPECT_EQ(rig.cpu.regs.de, 0xBEEF);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x00);  // memory untouched

  ASSERT_TRUE(cpu->SetStackHooks(nullptr, nullptr, &log));  // the RAM disk's MODE bit 4 off
  rig.Step();
  EXPECT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x22);  // to memory again
  EXPECT_EQ(rig.Ram(0x7FFF), 0x11);
}

bool Count(emu::CComponent* owner, int32_t*, int64_t*, emu::ICpu* cpu) {
  reinterpret_cast<std::vector<int64_t>*>(owner)->push_back(cpu->GetCycles());
  return true;
}

// The run loop's slice with nothing but the interface: never past the next
// event, the countdown taken down by what Execute used.
TEST(CpuServices, TheRunLoopCountsDownToTheNextEventThroughTheInterface) {
  CCpuRig rig;  // RAM of zeros: NOPs of 4 cycles
  emu::ICpu* cpu = &rig.cpu;
  std::vector<int64_t> firings;
  cpu->StartEvents();
  EXPECT_EQ(cpu->GetCyclesToNextEvent(), 0x7FFFFFFF);  // none pending
  ASSERT_TRUE(cpu->AddEvent(192, Count, reinterpret_cast<emu::CComponent*>(&firings),
                            "RenderEvent", 0));
  EXPECT_EQ(cpu->GetCyclesToNextEvent(), 192);
  while (cpu->GetCycles() < 4 * 192) {
    const int32_t budget = cpu->GetCyclesToNextEvent() < 100 ? cpu->GetCyclesToNextEvent() : 100;
    const int32_t used = cpu->Execute(budget);
    cpu->SetCyclesToNextEvent(cpu->GetCyclesToNextEvent() - used);
    if (cpu->GetCyclesToNextEvent() < 1) cpu->RunEvents();
  }
  EXPECT_EQ(firings, (std::vector<int64_t>{192, 384, 576, 768}));
  EXPECT_EQ(cpu->GetCyclesToNextEvent(), 192);
}

TEST(CpuServices, TheTimeBaseIsChosenThroughTheInterface) {
  cputest::CTestCpu core;
  emu::ICpu* cpu = &core;
  ASSERT_TRUE(cpu->SetFrequency(3000000));
  struct Case {
    bool scaled;
    int32_t masterClock;
  } cases[] = {{true, 1000000000}, {false, 3000000}, {true, 1000000000}};
  for (const Case& c : cases) {
    cpu->SetScaledTimeBase(c.scaled);
    EXPECT_EQ(cpu->IsScaledTimeBase(), c.scaled);
    EXPECT_EQ(cpu->GetMasterFrequency(), c.masterClock);
  }
}

}  // namespace
