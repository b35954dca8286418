// Interrupt entry, EI delay, HLT, NMI and RST of the i8080 core.
#include <gtest/gtest.h>

#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;
using emu::CCpuI8080;

// The interrupt entry is the RST that the device supplies: RST's count, 11 on
// the standard chip, 16 on the Vector-06C.
int32_t EntryCycles(int32_t model) { return model == CCpuI8080::kVectorTiming ? 16 : 11; }

class InterruptsInBothModels : public testing::TestWithParam<int32_t> {};

TEST_P(InterruptsInBothModels, HltThatRanReturnsBehindItself) {
  CCpuRig rig(GetParam());
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x76});
  const int32_t hltCycles = GetParam() == CCpuI8080::kVectorTiming ? 8 : 7;
  EXPECT_EQ(rig.Step(), hltCycles);
  EXPECT_EQ(rig.Step(), hltCycles);  // still halted, nothing pending
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));  // the entry alone
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x01);  // pushed 0101h
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
  EXPECT_FALSE(rig.cpu.InterruptsAllowed());
  EXPECT_EQ(rig.interrupts.commits, 1);
  EXPECT_FALSE(rig.cpu.IsHalted());
}

TEST_P(InterruptsInBothModels, HltNotYetRunIsExecutedAfterTheReturn) {
  CCpuRig rig(GetParam());
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00, 0x76});
  rig.Step();  // the NOP; PC now on the HLT, which has not run
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x01);  // pushed 0101h: the HLT itself
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
}

TEST_P(InterruptsInBothModels, EiLetsTheNextInstructionRunFirst) {
  CCpuRig rig(GetParam());
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xF3, 0xFB, 0x00, 0x00});  // DI, EI, NOP, NOP
  rig.Step();
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  rig.Step();  // EI
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  rig.Step();  // the NOP runs
  EXPECT_EQ(rig.cpu.regs.pc, 0x0103);
  EXPECT_EQ(rig.interrupts.commits, 0);
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));  // then the entry
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x03);
}

// The delay after EI is one instruction, whether or not an interrupt was
// pending when EI ran: with EI; HLT an interrupt raised while halted is taken
// at the next step, so that code counting cycles from the interrupt lands
// where it does on the machine.
TEST_P(InterruptsInBothModels, EiDelayIsOneInstructionPendingOrNot) {
  const int32_t hltCycles = GetParam() == CCpuI8080::kVectorTiming ? 8 : 7;
  for (bool pendingAtEi : {false, true}) {
    SCOPED_TRACE(pendingAtEi ? "pending at EI" : "raised while halted");
    CCpuRig rig(GetParam());
    rig.cpu.regs.sp = 0x8000;
    rig.Load(0x0100, {0xF3, 0xFB, 0x76});  // DI, EI, HLT
    EXPECT_EQ(rig.Step(), 4);  // DI; its poll found nothing: no re-check pending
    if (pendingAtEi) {
      rig.interrupts.pending = true;
      rig.cpu.CheckInterrupts();
    }
    EXPECT_EQ(rig.Step(), 4);          // EI
    EXPECT_EQ(rig.Step(), hltCycles);  // the HLT runs: the one instruction
    EXPECT_TRUE(rig.cpu.IsHalted());
    if (!pendingAtEi) {
      EXPECT_EQ(rig.Step(), hltCycles);  // halted, nothing pending
      rig.interrupts.pending = true;
      rig.cpu.CheckInterrupts();
    }
    EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));  // the entry, at once
    EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
    EXPECT_EQ(rig.Ram(0x7FFE), 0x03);  // behind the HLT
    EXPECT_EQ(rig.interrupts.commits, 1);
  }
}

// A table handler that takes the interrupt: no push, no jump, the enable flag
// stays; the entry costs RST's count plus what the handler added.
TEST_P(InterruptsInBothModels, TableHandlerEntryCostsRstPlusItsCycles) {
  CCpuRig rig(GetParam());
  rig.cpu.regs.sp = 0x8000;
  rig.interrupts.tableBTakesLevels = true;
  rig.interrupts.tableBCycles = 5;
  rig.Load(0x0100, {0x76, 0x00});
  rig.Step();
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()) + 5);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);  // stepped over the HLT, nothing pushed
  EXPECT_EQ(rig.cpu.regs.sp, 0x8000);
  EXPECT_FALSE(rig.cpu.IsHalted());
  EXPECT_TRUE(rig.cpu.InterruptsAllowed());
  EXPECT_EQ(rig.interrupts.commits, 1);
}

// A HLT that ran, whose byte then changed, leaves no halted state behind the
// entry: a later HLT that the next interrupt meets before it runs is
// executed after the return, not stepped over.
TEST_P(InterruptsInBothModels, EveryEntryEndsTheHalt) {
  CCpuRig rig(GetParam());
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0038, {0xFB, 0xC9});  // EI, RET
  rig.Load(0x0100, {0x76, 0x76});
  rig.Step();  // the first HLT runs
  ASSERT_TRUE(rig.cpu.IsHalted());
  rig.Ram(0x0100) = 0x00;  // now a NOP
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));
  EXPECT_EQ(rig.Ram(0x7FFE), 0x00);  // pushed 0100h: not a HLT any more
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
  EXPECT_FALSE(rig.cpu.IsHalted());
  rig.Step();  // EI
  rig.Step();  // RET to 0100h
  rig.Step();  // the NOP
  ASSERT_EQ(rig.cpu.regs.pc, 0x0101);
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), EntryCycles(GetParam()));
  EXPECT_EQ(rig.Ram(0x7FFE), 0x01);  // pushed 0101h: the HLT that has not run
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
}

INSTANTIATE_TEST_SUITE_P(I8080, InterruptsInBothModels,
                         testing::Values(CCpuI8080::kStandardTiming, CCpuI8080::kVectorTiming));

TEST(I8080Interrupts, NextPollComesFiveInstructionsAfterAnEntry) {
  CCpuRig rig;
  rig.cpu.regs.sp = 0x8000;
  for (uint32_t a = 0x38; a < 0x50; ++a) rig.Ram(a) = 0x00;
  rig.Load(0x0100, {0x00});
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), 11);
  // Allowed again without EI (as a loaded state may have it): five
  // instructions run before the next poll.
  rig.cpu.SetInterruptsAllowed(true);
  rig.interrupts.pending = true;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x003D);
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.interrupts.commits, 2);
}

TEST(I8080Interrupts, PendingInterruptIsNotPolledWhileDisabled) {
  CCpuRig rig;
  rig.Load(0x0100, {0xF3, 0x00, 0x00});
  rig.Step();
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  const int32_t asks = rig.interrupts.asks;
  rig.Step();
  rig.Step();
  EXPECT_EQ(rig.interrupts.asks, asks);
  EXPECT_TRUE(rig.cpu.RecheckRequested());
}

TEST(I8080Interrupts, NothingPendingStopsPollingUntilTheCpuIsWoken) {
  CCpuRig rig;
  rig.Load(0x0100, {0x00, 0x00, 0x00});
  rig.Step();
  EXPECT_FALSE(rig.cpu.RecheckRequested());
  const int32_t asks = rig.interrupts.asks;
  rig.Step();
  EXPECT_EQ(rig.interrupts.asks, asks);
}

TEST(I8080Interrupts, NmiRequestCostsEightCyclesAndRunsNoInstruction) {
  CCpuRig rig;
  rig.Load(0x0100, {0x00});
  EXPECT_TRUE(rig.cpu.SetNmiPending(true));
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_FALSE(rig.cpu.IsNmiPending());
  EXPECT_EQ(rig.Step(), 4);
}

TEST(I8080Interrupts, RstPushesTheAddressBehindItAndAsksTableB) {
  CCpuRig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xFF});
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x01);
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
  ASSERT_FALSE(rig.interrupts.tableBIndexes.empty());
  EXPECT_EQ(rig.interrupts.tableBIndexes.back(), 0xFFF7);
}

bool BreakOnWrite(void* context, uint32_t, uint32_t, const void*) {
  static_cast<emu::ICpu*>(context)->Break();
  return true;
}

TEST(I8080Interrupts, EntryThatFailsLeavesTheInterruptPending) {
  CCpuRig rig;
  // The stack lies on a page whose writes break.
  ASSERT_TRUE(rig.memory.SetWriteHandler(0x1F, 1, static_cast<emu::ICpu*>(&rig.cpu),
                                         BreakOnWrite, false));
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x00});
  rig.interrupts.pending = true;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.cpu.Execute(100), 0);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.interrupts.commits, 0);
  EXPECT_TRUE(rig.interrupts.pending);
  EXPECT_TRUE(rig.cpu.InterruptsAllowed());
}

}  // namespace

namespace {

// The Vector-06C's kind of source on the framework's interrupt service: one
// RST 7 request, consumed when the CPU commits.
struct Rst7Source {
  int pending = 0;
  std::vector<int> flags;
};

bool AcknowledgeRst7(void* owner, uint8_t flag, int32_t* number, int32_t* level,
                     int32_t* address) {
  Rst7Source* source = static_cast<Rst7Source*>(owner);
  source->flags.push_back(flag);
  if (source->pending == 0) return false;
  *number = 7;
  *level = 7;
  *address = 0x38;
  if (flag) source->pending = 0;
  return true;
}

TEST(I8080Interrupts, TakenFromTheInterruptServiceAndCommitted) {
  CCpuRig rig(CCpuI8080::kVectorTiming);
  emu::CInterruptService service;
  int32_t rate = 0;
  ASSERT_TRUE(service.Start(&rate));
  Rst7Source source;
  ASSERT_TRUE(service.AddSource(&source, AcknowledgeRst7, nullptr, nullptr));
  rig.cpu.Bind(nullptr, nullptr, &rig.memory, &rig.ports, &service, nullptr, nullptr, nullptr,
               nullptr);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0x76});
  rig.Step();
  source.pending = 1;
  rig.cpu.CheckInterrupts();
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(source.pending, 0);
  // Asked without commit at the first poll (nothing pending), then without
  // and with commit for the entry.
  EXPECT_EQ(source.flags, (std::vector<int>{0, 0, 1}));
  service.Stop();
}

}  // namespace
