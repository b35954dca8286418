// Z80 interrupts: the NMI, the four modes, the flip-flops and the delay
// after EI, the interrupt service's handler table, HALT.
#include <gtest/gtest.h>

#include "cpu/z80_rig.h"

namespace {

using z80test::CZ80Rig;

// A core on a NOP at 1000h with interrupts enabled, SP at 8000h.
void Prepare(CZ80Rig& rig, uint8_t mode) {
  // Nothing here arms the delay that an EI instruction brings, so a request raised after this
  // setup is accepted at the very next step.
  rig.cpu.regs.sp = 0x8000;
  // Load also moves PC to 1000h, which is the return address that the tests then look for on the
  // stack.
  rig.Load(0x1000, {0x00, 0x00});
  rig.cpu.SetInterruptMode(mode);
  rig.cpu.SetIff(true, true);
}

// While halted, PC stays on the HALT at 1234h. The NMI entry steps over it and pushes 1235h at
// 7FFEh, so a return would not halt again.
TEST(Z80Interrupts, NmiOnAHaltReturnsBehindIt) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x1234, {0x76});
  rig.cpu.SetIff(true, false);
  EXPECT_EQ(rig.Step(), 4);
  rig.cpu.SetNmiPending(true);
  EXPECT_EQ(rig.Step(), 11);  // the entry alone
  EXPECT_EQ(rig.cpu.regs.pc, 0x0066);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1235);
  EXPECT_FALSE(rig.cpu.GetIff1());
  // IFF2 was false before the NMI and IFF1 was true. It is still false, so the entry does not copy
  // IFF1 into it.
  EXPECT_FALSE(rig.cpu.GetIff2());
  EXPECT_FALSE(rig.cpu.IsNmiPending());
  EXPECT_FALSE(rig.cpu.IsHalted());
}

// The NMI clears IFF1 but leaves IFF2 holding the earlier state, and RETN copies IFF2 back. Both
// starting values are tried because with false alone a RETN that restored nothing would pass too.
TEST(Z80Interrupts, RetnGivesIff1TheValueItHadBeforeTheNmi) {
  for (bool before : {false, true}) {
    CZ80Rig rig;
    Prepare(rig, 1);
    rig.cpu.SetIff(before, before);
    rig.Ram(0x0066) = 0xED;  // RETN
    rig.Ram(0x0067) = 0x45;
    rig.cpu.SetNmiPending(true);
    rig.Step();
    EXPECT_FALSE(rig.cpu.GetIff1());
    EXPECT_EQ(rig.Step(), 14);
    EXPECT_EQ(rig.cpu.regs.pc, 0x1000);
    EXPECT_EQ(rig.cpu.GetIff1(), before);
  }
}

struct ModeCase {
  const char* name;
  uint8_t mode;
  int32_t vector;
  int32_t cycles;
  uint16_t pc;
};

class Z80InterruptModes : public testing::TestWithParam<ModeCase> {};

// Every mode pushes the return address, and every accepted interrupt clears
// both flip-flops.
TEST_P(Z80InterruptModes, EntryCyclesTargetAndFlipFlops) {
  const ModeCase& c = GetParam();
  CZ80Rig rig;
  Prepare(rig, c.mode);
  // In mode 2 the entry address is read from the word at I * 100h + vector: 80h and 38h give
  // 8038h. The low byte comes first, so 34h, 12h mean 1234h.
  rig.cpu.ext.ir = 0x8000;  // I = 80h
  rig.Ram(0x8038) = 0x34;   // the mode 2 table entry at I, 38h
  rig.Ram(0x8039) = 0x12;
  rig.RequestInterrupt(c.vector);
  EXPECT_EQ(rig.Step(), c.cycles);
  EXPECT_EQ(rig.cpu.regs.pc, c.pc);
  EXPECT_EQ(rig.cpu.regs.sp, 0x7FFE);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1000);
  EXPECT_FALSE(rig.cpu.GetIff1());
  EXPECT_FALSE(rig.cpu.GetIff2());
  // One commit shows that the request was consumed exactly once, by an Acknowledge call with a
  // nonzero flag.
  EXPECT_EQ(rig.interrupts.commits, 1);
  EXPECT_EQ(rig.cpu.InterruptDelay(), 3);
}

// In mode 0 the bus byte FFh costs 13 cycles and lands at 0038h, while vector 20h costs 19 and is
// called directly. Mode 1 ignores the vector: 20h still ends at 0038h. Mode 3 uses the vector
// itself as the address, with no table read.
INSTANTIATE_TEST_SUITE_P(
    Cases, Z80InterruptModes,
    testing::Values(ModeCase{"Mode0BusByteFFIsRst38", 0, 0xFF, 13, 0x0038},
                    ModeCase{"Mode0VectorIsCalled", 0, 0x20, 19, 0x0020},
                    ModeCase{"Mode1", 1, 0x20, 13, 0x0038},
                    ModeCase{"Mode2ReadsTheTable", 2, 0x38, 19, 0x1234},
                    ModeCase{"Mode3TakesTheAddress", 3, 0x0038, 13, 0x0038},
                    ModeCase{"Mode3FullAddress", 3, 0x4321, 13, 0x4321},
                    ModeCase{"ModeAbove3ActsAsMode0", 7, 0x20, 19, 0x0020}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// When the second handler table takes the entry, the core neither pushes nor jumps, but it still
// clears the flip-flops. The handler's cycles are added to the mode's own: 2 + 13 = 15 in modes 1
// and 3, 2 + 19 = 21 in modes 0 and 2.
TEST(Z80Interrupts, HandlerTableThatTakesTheEntry) {
  for (uint8_t mode : {0, 1, 2, 3}) {
    CZ80Rig rig;
    Prepare(rig, mode);
    rig.interrupts.takeEntries = true;
    rig.interrupts.entryCycles = 2;
    rig.interrupts.code = 5;
    rig.RequestInterrupt(0x38);
    EXPECT_EQ(rig.Step(), 2 + ((mode == 1 || mode == 3) ? 13 : 19)) << int{mode};
    EXPECT_EQ(rig.cpu.regs.pc, 0x1000);  // the handler did the entry
    EXPECT_EQ(rig.cpu.regs.sp, 0x8000);
    ASSERT_EQ(rig.interrupts.tableBIndexes.size(), 1u);
    // The index passed to the table is the handler code that Acknowledge answered, not the vector
    // 38h.
    EXPECT_EQ(rig.interrupts.tableBIndexes[0], 5);
    EXPECT_FALSE(rig.cpu.GetIff1());
    EXPECT_FALSE(rig.cpu.GetIff2());
  }
}

TEST(Z80Interrupts, RstOffersItsEntryToTheHandlerTable) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xEF});  // RST 28h
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0028);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x0101);
  // From here the table takes the RST: its 6 cycles join the 11 of the instruction, and PC is left
  // behind the opcode at 0101h instead of going to 0028h.
  rig.interrupts.takeEntries = true;
  rig.interrupts.entryCycles = 6;
  rig.Load(0x0100, {0xEF});
  EXPECT_EQ(rig.Step(), 17);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  // Two entries, because the first RST was offered to the table as well and was refused there.
  const std::vector<int32_t> indexes = {0xFFF5, 0xFFF5};
  EXPECT_EQ(rig.interrupts.tableBIndexes, indexes);
}

TEST(Z80Interrupts, InstructionAfterEiRunsFirst) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
  rig.cpu.SetInterruptMode(1);
  // The request is pending before EI runs, so only the delay can hold it back for the NOP. The
  // entry then returns to the second NOP at 0102h.
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 4);  // EI
  EXPECT_EQ(rig.Step(), 4);  // the NOP
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x0102);
}

TEST(Z80Interrupts, DiAndAcceptedInterruptsBlockFurtherOnes) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.Load(0x1000, {0xF3, 0x00});  // DI; NOP
  EXPECT_EQ(rig.Step(), 4);
  // Taken after the DI, since the step that ran it may already have polled the source. With IFF1
  // clear the core does not even ask, so the count must stand still.
  const int32_t asks = rig.interrupts.asks;
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x1002);
  EXPECT_EQ(rig.interrupts.asks, asks);
  EXPECT_FALSE(rig.cpu.GetIff2());
}

// A poll that finds no request clears the recheck flag, and later steps skip the source until
// CheckInterrupts sets it again. A source that becomes pending without that call would go
// unnoticed here.
TEST(Z80Interrupts, NothingPendingStopsThePollingUntilTheNextCheck) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.cpu.CheckInterrupts();
  rig.Step();
  EXPECT_EQ(rig.interrupts.asks, 1);
  EXPECT_FALSE(rig.cpu.RecheckRequested());
  rig.Step();
  EXPECT_EQ(rig.interrupts.asks, 1);
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.interrupts.asks, 3);  // the ask and the commit
}

// ResetCpu makes the configured mode the current one. IM changes only the current mode, and
// ResetPc leaves it alone, so mode 3 comes back with the second ResetCpu and not before.
TEST(Z80Interrupts, ImInstructionReplacesTheConfiguredModeUntilReset) {
  CZ80Rig rig;
  rig.cpu.SetConfiguredInterruptMode(emu::CCpuZ80::kMode3);
  rig.cpu.ResetCpu();
  EXPECT_EQ(rig.cpu.GetInterruptMode(), 3);
  EXPECT_EQ(rig.cpu.regs.sp, 0x0000);
  EXPECT_FALSE(rig.cpu.GetIff1());
  rig.Load(0x0100, {0xED, 0x56});  // IM 1
  rig.Step();
  EXPECT_EQ(rig.cpu.GetInterruptMode(), 1);
  rig.cpu.ResetPc();
  EXPECT_EQ(rig.cpu.GetInterruptMode(), 1);
  rig.cpu.ResetCpu();
  EXPECT_EQ(rig.cpu.GetInterruptMode(), 3);
}

// Both cores have PC at 1000h on a HALT byte; only the halted state tells them apart. The first
// returns to 1001h, the second to 1000h so that its HALT still runs.
TEST(Z80Interrupts, HaltThatHasRunIsLeftAndOneThatHasNotRunsAfterTheReturn) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.Load(0x1000, {0x76});
  rig.Step();  // the HALT has run
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1001);

  CZ80Rig other;
  Prepare(other, 1);
  other.Load(0x1000, {0x76});  // PC on a HALT that has not run yet
  other.RequestInterrupt(0x38);
  EXPECT_EQ(other.Step(), 13);
  EXPECT_EQ(other.RamWord(0x7FFE), 0x1000);
}

// Stands in for the stack write and reports failure, which makes the push of the return address
// fail.
bool RefuseStackWrites(void*, emu::ICpu*, uint16_t, int32_t, uint32_t, bool*) { return false; }

TEST(Z80Interrupts, EntryThatCannotPushEndsTheRunAndStaysPending) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.Load(0x1000, {0x76});
  rig.Step();
  rig.cpu.SetStackHooks(nullptr, RefuseStackWrites, nullptr);
  rig.RequestInterrupt(0x38);
  // The failed push must leave PC, the halted state, IFF1 and the request as they were. Otherwise
  // the retry below, once the hook is gone, could not push 1001h.
  EXPECT_EQ(rig.cpu.Execute(100), 1);  // nothing ran
  EXPECT_EQ(rig.cpu.regs.pc, 0x1000);
  EXPECT_TRUE(rig.cpu.IsHalted());
  EXPECT_TRUE(rig.interrupts.pending);
  EXPECT_TRUE(rig.cpu.GetIff1());
  rig.cpu.SetStackHooks(nullptr, nullptr, nullptr);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1001);
}

TEST(Z80Interrupts, AcceptedModeOneEntryIsAStepOfItsOwn) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.cpu.Execute(0), 13);
  // The entry is not counted as an instruction, and the one at 0038h has not run yet.
  EXPECT_EQ(rig.cpu.GetInstructionCount(), 0u);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
}

TEST(Z80Interrupts, EiThenHaltTakesAnInterruptRaisedWhileHaltedAtTheNextStep) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.cpu.SetInterruptMode(1);
  rig.cpu.SetRecheck(false);  // no line raised since the last poll
  rig.Load(0x0100, {0xFB, 0x76});  // EI; HALT
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.Step(), 4);  // the HALT uses up the delay
  EXPECT_EQ(rig.Step(), 4);  // nothing pending: the polls stop
  EXPECT_FALSE(rig.cpu.RecheckRequested());
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x0102);
}

// The return address depends on both the halted state and the byte now at PC. With the HALT
// replaced by a NOP there is nothing to skip, so 1000h is pushed.
TEST(Z80Interrupts, EveryEntryEndsTheHalt) {
  CZ80Rig rig;
  Prepare(rig, 1);
  rig.Load(0x1000, {0x76});
  rig.Ram(0x0038) = 0xFB;  // EI; RET
  rig.Ram(0x0039) = 0xC9;
  rig.Step();
  rig.Ram(0x1000) = 0x00;  // the HALT byte changes while halted
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 13);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1000);  // nothing to step over
  EXPECT_FALSE(rig.cpu.IsHalted());
  // EI and then RET. The RET uses up the delay after EI, so the next request is accepted at once.
  rig.Step();
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x1000);
  // A HALT there now has not run: the next interrupt returns to it.
  rig.Ram(0x1000) = 0x76;
  rig.RequestInterrupt(0x38);
  EXPECT_EQ(rig.Step(), 13);
  // Had the first entry left the core halted, the HALT byte put back at PC would have made this
  // 1001h.
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x1000);
}

TEST(Z80Interrupts, InterfaceEnableFlagSetsBothFlipFlops) {
  CZ80Rig rig;
  emu::ICpu& cpu = rig.cpu;
  cpu.SetInterruptsEnabled(true);
  EXPECT_TRUE(rig.cpu.GetIff1());
  EXPECT_TRUE(rig.cpu.GetIff2());
  EXPECT_TRUE(cpu.AreInterruptsEnabled());
  cpu.SetInterruptsEnabled(false);
  EXPECT_FALSE(rig.cpu.GetIff1());
  EXPECT_FALSE(rig.cpu.GetIff2());
}

}  // namespace
