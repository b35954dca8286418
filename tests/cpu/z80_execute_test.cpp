// The Z80 executor: cycle accounting and suspension, taken branches, the
// prefixed groups and their no-operation forms, ports, the hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpu_probe.h"
#include "cpu/z80_rig.h"
#include "emu/cpu/z80_tables.h"

namespace {

using cputest::CBreakingMachine;
using z80test::CZ80Rig;

// Step returns the cycles that were charged: 17 for a taken CALL. The word pushed at SP-2 = 7FFEh
// is 0103h, the address behind the three-byte instruction, and the cycle and instruction totals
// have to agree with that one step.
TEST(Z80Execute, ZeroBudgetRunsExactlyOneInstruction) {
  CZ80Rig rig;
  ASSERT_TRUE(rig.started);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xCD, 0x00, 0x20});  // CALL 2000h
  EXPECT_EQ(rig.Step(), 17);
  EXPECT_EQ(rig.cpu.regs.pc, 0x2000);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x0103);
  EXPECT_EQ(rig.cpu.GetCycles(), 17);
  EXPECT_EQ(rig.cpu.GetInstructionCount(), 1u);
}

// A budget of 10 cannot pay for a CALL of 17. The 10 cycles are used up and remembered, while PC
// and SP stay as if nothing had run. The next run owes only 17 - 10 = 7, so a budget of 11 covers
// that and a NOP of 4, and the total is 10 + 11 = 21.
TEST(Z80Execute, InstructionThatDoesNotFitIsSuspendedAndFinishedNext) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xCD, 0x00, 0x20});
  rig.Ram(0x2000) = 0x00;
  EXPECT_EQ(rig.cpu.Execute(10), 10);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 10);
  EXPECT_EQ(rig.cpu.regs.sp, 0x8000);
  // 7 more for the CALL, then the NOP at 2000h.
  EXPECT_EQ(rig.cpu.Execute(11), 11);
  EXPECT_EQ(rig.cpu.regs.pc, 0x2001);
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 0);
  EXPECT_EQ(rig.cpu.GetCycles(), 21);
}

// Below zero not even the first instruction is tried, yet the return value is 1 and not 0. PC and
// the instruction count show that nothing was executed.
TEST(Z80Execute, NegativeBudgetRunsNothingAndCountsOneCycle) {
  CZ80Rig rig;
  rig.Load(0x0100, {0x00});
  EXPECT_EQ(rig.cpu.Execute(-5), 1);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.GetInstructionCount(), 0u);
}

// The flags and B going in, then the cost and PC expected after one step. In f, 40h is Z and 04h
// is P/V. b becomes the high byte of BC, which only the DJNZ cases depend on.
struct Branch {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t f, b;
  int32_t cycles;
  uint16_t pc;
};

class Z80Branches : public testing::TestWithParam<Branch> {};

TEST_P(Z80Branches, TakenAndNotTakenCosts) {
  const Branch& c = GetParam();
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  // The stack is filled for every case, low byte first, but only a taken RET reads it. That is why
  // RetNzTaken expects PC = 3000h.
  rig.Ram(0x8000) = 0x00;  // a return address of 3000h
  rig.Ram(0x8001) = 0x30;
  rig.Put(0x0100, c.bytes);
  rig.cpu.regs.pc = 0x0100;
  rig.cpu.regs.f = c.f;
  rig.cpu.regs.bc = static_cast<uint16_t>(c.b << 8);
  EXPECT_EQ(rig.Step(), c.cycles);
  EXPECT_EQ(rig.cpu.regs.pc, c.pc);
}

// Relative targets count from the address behind the two-byte instruction: 0102h + 5 = 0107h, and
// FEh is -2, which leads back to 0100h. Taken against not taken is 12 and 7 for JR, 11 and 5 for
// RET, 17 and 10 for CALL, 13 and 8 for DJNZ. DJNZ counts B down first, so B = 1 falls through and
// B = 2 loops.
INSTANTIATE_TEST_SUITE_P(
    Cases, Z80Branches,
    testing::Values(Branch{"JrNzTaken", {0x20, 0x05}, 0x00, 0, 12, 0x0107},
                    Branch{"JrNzNotTaken", {0x20, 0x05}, 0x40, 0, 7, 0x0102},
                    Branch{"JrBackwards", {0x18, 0xFE}, 0x00, 0, 12, 0x0100},
                    Branch{"RetNzTaken", {0xC0}, 0x00, 0, 11, 0x3000},
                    Branch{"RetNzNotTaken", {0xC0}, 0x40, 0, 5, 0x0101},
                    Branch{"CallZTaken", {0xCC, 0x00, 0x20}, 0x40, 0, 17, 0x2000},
                    Branch{"CallZNotTaken", {0xCC, 0x00, 0x20}, 0x00, 0, 10, 0x0103},
                    Branch{"JpPeEitherWay", {0xEA, 0x00, 0x20}, 0x04, 0, 10, 0x2000},
                    Branch{"DjnzFallsThrough", {0x10, 0xFE}, 0x00, 1, 8, 0x0102},
                    Branch{"DjnzLoops", {0x10, 0xFE}, 0x00, 2, 13, 0x0100}),
    [](const testing::TestParamInfo<Branch>& info) { return info.param.name; });

// The main table holds the cost of a conditional instruction that is not taken, so the test adds
// the surcharge for those that F = 0 and B = 0 make taken. Each opcode gets a new rig, so that
// registers and memory changed by one cannot alter the next.
TEST(Z80Execute, EveryUnprefixedOpcodeIsChargedFromItsTable) {
  for (int op = 0; op < 256; ++op) {
    // These four bytes only select another group, whose costs come from that group's own table.
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
    CZ80Rig rig;
    // F = 0: NZ, NC, PO and P hold; B = 0: DJNZ loops.
    rig.Load(0x0100, {static_cast<uint8_t>(op), 0x00, 0x02});
    rig.cpu.regs.sp = 0x8000;
    int32_t expected = emu::Z80CyclesMain[op];
    // Bits 3 to 5 of the opcode number the condition: NZ, Z, NC, C, PO, PE, P, M. The even ones
    // ask for a clear flag, so with F = 0 exactly those hold.
    const int condition = (op >> 3) & 7;
    const bool holds = (condition & 1) == 0;
    // RET cc is 11xxx000 and CALL cc is 11xxx100. For C0h (RET NZ) the condition is 0 and holds,
    // giving 5 + 6 = 11; for C4h (CALL NZ) it is 10 + 7 = 17.
    if (op >= 0xC0 && (op & 7) == 0 && holds) expected += 6;
    if (op >= 0xC0 && (op & 7) == 4 && holds) expected += 7;
    // JR NZ, JR NC and DJNZ. B = 0 wraps to 255 when DJNZ counts it down, so the jump is taken. JR
    // Z and JR C are left out because their flags are clear.
    if ((op == 0x20 || op == 0x30) || op == 0x10) expected += 5;
    EXPECT_EQ(rig.Step(), expected) << std::hex << op;
  }
}

// One prefix sequence and the cycle table for the byte that follows it. The table is held by
// pointer, so it has to outlive the test parameters; the global tables do.
struct PrefixGroup {
  const char* name;
  std::vector<uint8_t> prefix;  // the operation byte follows, then 05h, 00h
  const std::array<int32_t, 256>* table;
};

class Z80PrefixedCharges : public testing::TestWithParam<PrefixGroup> {};

TEST_P(Z80PrefixedCharges, EveryOperationByteIsChargedFromItsTable) {
  const PrefixGroup& group = GetParam();
  for (int op = 0; op < 256; ++op) {
    CZ80Rig rig;
    uint32_t at = 0x0100;
    for (uint8_t byte : group.prefix) rig.Ram(at++) = byte;
    // With DD CB and FD CB the displacement comes before the operation byte, so it is already part
    // of the prefix and nothing may follow. In the other groups 05h, 00h serve as displacement,
    // immediate or address, as the operation needs.
    if (group.prefix.size() == 3) {  // DD CB d op
      rig.Ram(at++) = static_cast<uint8_t>(op);
    } else {
      rig.Ram(at++) = static_cast<uint8_t>(op);
      rig.Ram(at++) = 0x05;
      rig.Ram(at++) = 0x00;
    }
    rig.cpu.regs.pc = 0x0100;
    rig.cpu.regs.sp = 0x8000;
    // One pass of the port blocks (B counts down to 0); CPIR and CPDR find
    // their match (A and the byte at HL are 0).
    rig.cpu.regs.bc = 0x0101;
    // HL, DE, IX and IY point into RAM away from the code at 0100h, so that block moves and
    // indexed writes such as (IX+5) = 9005h do not overwrite the instruction under test.
    rig.cpu.regs.hl = 0x9000;
    rig.cpu.regs.de = 0xA000;
    rig.cpu.ext.ix = rig.cpu.ext.iy = 0x9000;
    int32_t expected = (*group.table)[op];
    // CBh after DD or FD is itself a prefix. The two bytes behind it then read as displacement 05h
    // and operation 00h, so the cost comes from the indexed CB table at entry 0 and not from the
    // DD/FD table.
    if (group.prefix.size() == 1 && group.prefix[0] != 0xCB && group.prefix[0] != 0xED &&
        op == 0xCB) {
      expected = emu::Z80CyclesXYCB[0x00];  // DD CB 05 00
    }
    if (group.prefix[0] == 0xED && (op == 0xB0 || op == 0xB8)) {
      expected += 5;  // BC counts down to 0100h: LDIR and LDDR repeat
    }
    EXPECT_EQ(rig.Step(), expected) << group.name << " " << std::hex << op;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Z80PrefixedCharges,
    testing::Values(PrefixGroup{"CB", {0xCB}, &emu::Z80CyclesCB},
                    PrefixGroup{"ED", {0xED}, &emu::Z80CyclesED},
                    PrefixGroup{"DD", {0xDD}, &emu::Z80CyclesXY},
                    PrefixGroup{"FD", {0xFD}, &emu::Z80CyclesXY},
                    PrefixGroup{"DDCB", {0xDD, 0xCB, 0x05}, &emu::Z80CyclesXYCB},
                    PrefixGroup{"FDCB", {0xFD, 0xCB, 0x05}, &emu::Z80CyclesXYCB}),
    [](const testing::TestParamInfo<PrefixGroup>& info) { return info.param.name; });

// Every round is a separate instruction that leaves PC on its own ED byte while BC is not 0. With
// BC = 3 that makes 21, 21 and 16 cycles, and only the last round moves PC on. HL and DE end one
// past the last byte copied.
TEST(Z80Execute, LdirRepeatsOnItsOwnAddressUntilBcIsZero) {
  CZ80Rig rig;
  rig.Load(0x0100, {0xED, 0xB0, 0x00});
  rig.Ram(0x9000) = 0x11;
  rig.Ram(0x9001) = 0x22;
  rig.Ram(0x9002) = 0x33;
  rig.cpu.regs.hl = 0x9000;
  rig.cpu.regs.de = 0xA000;
  rig.cpu.regs.bc = 3;
  EXPECT_EQ(rig.Step(), 21);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.Step(), 21);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.Ram(0xA002), 0x33);
  EXPECT_EQ(rig.cpu.regs.hl, 0x9003);
  EXPECT_EQ(rig.cpu.regs.de, 0xA003);
  EXPECT_EQ(rig.cpu.regs.f & 0x04, 0);  // P/V: BC is 0
}

// The first compare, 42h against 01h, fails and repeats for 21 cycles; the second matches and ends
// at 16. BC went from 5 to 3, so Z and P/V are both set: the search ended on a match and not on an
// exhausted count.
TEST(Z80Execute, CpirStopsAtTheMatch) {
  CZ80Rig rig;
  rig.Load(0x0100, {0xED, 0xB1});
  rig.Ram(0x9000) = 0x01;
  rig.Ram(0x9001) = 0x42;
  rig.cpu.regs.a = 0x42;
  rig.cpu.regs.hl = 0x9000;
  rig.cpu.regs.bc = 5;
  EXPECT_EQ(rig.Step(), 21);
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.cpu.regs.bc, 3);
  EXPECT_EQ(rig.cpu.regs.f & 0x46, 0x46);  // Z, P/V (BC not 0), N
}

// Only the ED is consumed, for 4 cycles, and PC stops on the 4Ch. That byte then runs as an
// ordinary LD C,H, which copies the 12h from H = 1234h. The pair ED 00 in the next test is
// consumed whole instead.
TEST(Z80Execute, EdWithoutMeaningInItsRowIsANopBeforeTheByte) {
  CZ80Rig rig;
  rig.Load(0x0100, {0xED, 0x4C});
  rig.cpu.regs.hl = 0x1234;
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_EQ(rig.Step(), 4);  // LD C,H
  EXPECT_EQ(rig.cpu.regs.bc & 0xFF, 0x12);
}

// With both switches off the pair costs 8 cycles and PC passes both bytes, without a message or a
// break request. The rest of the test turns on tracing and breaking one at a time, so that each
// effect shows alone.
TEST(Z80Execute, InvalidEdPairIsSkippedOrBreaks) {
  CZ80Rig rig;
  CBreakingMachine machine(&rig.cpu);
  rig.AttachMachine(&machine);
  rig.Load(0x0100, {0xED, 0x00, 0x00});
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(machine.requests, 0);
  EXPECT_TRUE(machine.Lines().empty());

  // Tracing only adds the message: the cost is still 8.
  rig.cpu.traceInvalidOpcode = true;
  rig.cpu.regs.pc = 0x0100;
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_EQ(machine.Lines(), std::vector<std::string>{"[CPU] Invalid Opcode"});

  // A granted break ends the run on the ED, which runs again.
  rig.cpu.traceInvalidOpcode = false;
  rig.cpu.breakInvalidOpcode = true;
  rig.cpu.regs.pc = 0x0100;
  const int64_t before = rig.cpu.GetCycles();
  // The run returns 0 and the cycle total does not move, because the pair is not charged when the
  // break is granted. The pending mark is already cleared on return, so the next run can start.
  EXPECT_EQ(rig.cpu.Execute(100), 0);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.GetCycles(), before);
  EXPECT_EQ(machine.requests, 1);
  EXPECT_FALSE(rig.cpu.IsBreakPending());

  // A refused one lets it go on.
  machine.grant = false;
  // PC is still on the ED from the granted break. With the request refused, the pair is skipped as
  // in the first part, although breakInvalidOpcode is still set.
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
}

// The prefix is charged as an instruction of its own and PC moves on by one, so the following byte
// is decoded afresh. In DD FD 21 the last prefix wins: IY is loaded and IX keeps 0.
TEST(Z80Execute, IndexPrefixWithoutMeaningIsANopBeforeTheByte) {
  CZ80Rig rig;
  // DD 76: 23 cycles, then the HALT on its own.
  rig.Load(0x0100, {0xDD, 0x76});
  EXPECT_EQ(rig.Step(), 23);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_TRUE(rig.cpu.IsHalted());
  // DD FD 21: the FD starts a new prefix; LD IY,nn.
  rig.Load(0x0200, {0xDD, 0xFD, 0x21, 0x34, 0x12});
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0201);
  EXPECT_EQ(rig.Step(), 14);
  EXPECT_EQ(rig.cpu.ext.iy, 0x1234);
  EXPECT_EQ(rig.cpu.ext.ix, 0x0000);
  // DD 47 (LD B,A): the prefix, then the plain LD.
  rig.Load(0x0300, {0xDD, 0x47});
  rig.cpu.regs.a = 0x99;
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.bc >> 8, 0x99);
}

// Both indexed CB writes and register copies use the displacement as a signed byte: FFh on IY =
// 9006h gives 9005h. The tests share that byte: 81h rotates to 03h with the carry set, then 03h to
// 06h. BIT 2 finds the bit set in 06h, so Z is clear, and it costs 20 because nothing is written
// back.
TEST(Z80Execute, IndexedCbWritesMemoryAndTheRegisterCopy) {
  CZ80Rig rig;
  rig.cpu.ext.ix = 0x9000;
  rig.Ram(0x9005) = 0x81;
  rig.Load(0x0100, {0xDD, 0xCB, 0x05, 0x06});  // RLC (IX+5)
  EXPECT_EQ(rig.Step(), 23);
  EXPECT_EQ(rig.Ram(0x9005), 0x03);
  EXPECT_EQ(rig.cpu.regs.f, 0x05);  // P (two bits), C
  EXPECT_EQ(rig.cpu.regs.pc, 0x0104);
  rig.Load(0x0100, {0xDD, 0xCB, 0x05, 0x00});  // RLC (IX+5) and B
  EXPECT_EQ(rig.Step(), 23);
  EXPECT_EQ(rig.Ram(0x9005), 0x06);
  EXPECT_EQ(rig.cpu.regs.bc >> 8, 0x06);
  rig.Load(0x0100, {0xFD, 0xCB, 0xFF, 0xBD});  // RES 7,(IY-1) and L
  rig.cpu.ext.iy = 0x9006;
  EXPECT_EQ(rig.Step(), 23);
  EXPECT_EQ(rig.Ram(0x9005), 0x06);
  EXPECT_EQ(rig.cpu.regs.hl & 0xFF, 0x06);
  rig.Load(0x0100, {0xDD, 0xCB, 0x05, 0x56});  // BIT 2,(IX+5): flags only
  EXPECT_EQ(rig.Step(), 20);
  EXPECT_EQ(rig.cpu.regs.f & 0x40, 0);
}

// A prefix turns H and L into the halves of IX only where the instruction has no (IX+d) operand.
// With one, H and L are the plain registers. The steps build on each other, so a wrong half shows
// up in all the later values: 9000h, 1200h, 1212h, 1213h.
TEST(Z80Execute, IndexHalvesAndThePlainHAndL) {
  CZ80Rig rig;
  rig.cpu.ext.ix = 0x9000;
  rig.cpu.regs.hl = 0x5566;
  rig.Ram(0x8FFE) = 0xAB;
  rig.Load(0x0100, {0xDD, 0x66, 0xFE,  // LD H,(IX-2): the plain H
                    0xDD, 0x26, 0x12,  // LD IXH,12h
                    0xDD, 0x6C,        // LD IXL,IXH
                    0xDD, 0x7D,        // LD A,IXL
                    0xDD, 0x85,        // ADD A,IXL
                    0xDD, 0x2C,        // INC IXL
                    0xDD, 0x74, 0x01});  // LD (IX+1),H: the plain H
  EXPECT_EQ(rig.Step(), 19);
  EXPECT_EQ(rig.cpu.regs.hl, 0xAB66);
  EXPECT_EQ(rig.Step(), 9);
  EXPECT_EQ(rig.cpu.ext.ix, 0x1200);
  EXPECT_EQ(rig.Step(), 9);
  EXPECT_EQ(rig.cpu.ext.ix, 0x1212);
  EXPECT_EQ(rig.Step(), 9);
  EXPECT_EQ(rig.cpu.regs.a, 0x12);
  EXPECT_EQ(rig.Step(), 9);
  EXPECT_EQ(rig.cpu.regs.a, 0x24);
  EXPECT_EQ(rig.Step(), 9);
  EXPECT_EQ(rig.cpu.ext.ix, 0x1213);
  // IX is 1213h by now, so (IX+1) is 1214h, and it receives the ABh that the first instruction put
  // into the plain H.
  EXPECT_EQ(rig.Step(), 19);
  EXPECT_EQ(rig.Ram(0x1214), 0xAB);
  EXPECT_EQ(rig.cpu.regs.hl, 0xAB66);
}

// The bytes are EX AF,AF', EXX and EX (SP),IX. Each register pair starts with different values on
// its two sides, so a copy in one direction only would be noticed. The word on the stack is low
// byte first: CDh, ABh becomes IX = ABCDh.
TEST(Z80Execute, ExchangesSwapWithTheAlternateSet) {
  CZ80Rig rig;
  rig.Load(0x0100, {0x08, 0xD9, 0xDD, 0xE3});
  rig.cpu.regs.a = 0x12;
  rig.cpu.regs.f = 0x34;
  rig.cpu.ext.a2 = 0x56;
  rig.cpu.ext.f2 = 0x78;
  rig.cpu.regs.bc = 0x1111;
  rig.cpu.ext.bc2 = 0x2222;
  rig.cpu.regs.hl = 0x3333;
  rig.cpu.ext.hl2 = 0x4444;
  rig.cpu.regs.sp = 0x8000;
  rig.Ram(0x8000) = 0xCD;
  rig.Ram(0x8001) = 0xAB;
  rig.cpu.ext.ix = 0x5555;
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.a, 0x56);
  EXPECT_EQ(rig.cpu.regs.f, 0x78);
  EXPECT_EQ(rig.cpu.ext.a2, 0x12);
  EXPECT_EQ(rig.cpu.ext.f2, 0x34);
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.bc, 0x2222);
  EXPECT_EQ(rig.cpu.ext.bc2, 0x1111);
  EXPECT_EQ(rig.cpu.regs.hl, 0x4444);
  EXPECT_EQ(rig.Step(), 23);  // EX (SP),IX
  EXPECT_EQ(rig.cpu.ext.ix, 0xABCD);
  EXPECT_EQ(rig.RamWord(0x8000), 0x5555);
}

// ---- Flags -------------------------------------------------------------------

struct FlagCase {
  const char* name;
  std::vector<uint8_t> bytes;  // run to their end
  uint8_t a, f;
  uint16_t bc, de, hl;
  uint8_t m;  // the byte at HL
  uint8_t expectedA, expectedF;
};

class Z80Flags : public testing::TestWithParam<FlagCase> {};

TEST_P(Z80Flags, ResultAndFlags) {
  const FlagCase& c = GetParam();
  CZ80Rig rig;
  rig.Put(0x0100, c.bytes);
  rig.cpu.regs.pc = 0x0100;
  rig.cpu.regs.a = c.a;
  rig.cpu.regs.f = c.f;
  rig.cpu.regs.bc = c.bc;
  rig.cpu.regs.de = c.de;
  rig.cpu.regs.hl = c.hl;
  rig.Ram(c.hl) = c.m;
  while (rig.cpu.regs.pc < 0x0100 + c.bytes.size()) rig.Step();
  EXPECT_EQ(rig.cpu.regs.a, c.expectedA);
  EXPECT_EQ(rig.cpu.regs.f, c.expectedF);
}

// Worked examples. 7Fh + 1 = 80h sets S, H and V: 80h + 10h + 04h = 94h. CP of 10h with 20h leaves
// A alone and sets S, N and C: 83h. CCF moves the old carry into H, so 29h becomes 38h. DAA adds 6
// to 3Ch because the low digit is above 9, giving 42h. RLD leaves 42h in memory and 13h in A, and
// F comes from the 13h, whose parity is odd.
INSTANTIATE_TEST_SUITE_P(
    Cases, Z80Flags,
    testing::Values(
        FlagCase{"AddOverflow", {0xC6, 0x01}, 0x7F, 0x00, 0, 0, 0x9000, 0, 0x80, 0x94},
        FlagCase{"SubOverflow", {0xD6, 0x01}, 0x80, 0x00, 0, 0, 0x9000, 0, 0x7F, 0x16},
        FlagCase{"AddClearsBits5And3", {0x80}, 0x01, 0x28, 0x0100, 0, 0x9000, 0, 0x02, 0x00},
        FlagCase{"CpMemory", {0xBE}, 0x10, 0x00, 0, 0, 0x9000, 0x20, 0x10, 0x83},
        FlagCase{"IncKeepsCarry", {0x3C}, 0x7F, 0x01, 0, 0, 0x9000, 0, 0x80, 0x95},
        FlagCase{"DecOf80", {0x3D}, 0x80, 0x00, 0, 0, 0x9000, 0, 0x7F, 0x16},
        FlagCase{"DecOf01", {0x3D}, 0x01, 0x00, 0, 0, 0x9000, 0, 0x00, 0x42},
        FlagCase{"IncMemory", {0x34, 0x7E}, 0x00, 0x00, 0, 0, 0x9000, 0x0F, 0x10, 0x10},
        FlagCase{"DaaAfterAdd", {0x27}, 0x3C, 0x00, 0, 0, 0x9000, 0, 0x42, 0x14},
        FlagCase{"AndSetsHalfCarry", {0xE6, 0x0F}, 0xF0, 0x01, 0, 0, 0x9000, 0, 0x00, 0x54},
        FlagCase{"XorParity", {0xEE, 0x01}, 0x02, 0xFF, 0, 0, 0x9000, 0, 0x03, 0x04},
        FlagCase{"CplSetsHAndN", {0x2F}, 0x0F, 0x00, 0, 0, 0x9000, 0, 0xF0, 0x12},
        FlagCase{"ScfKeepsBits5And3", {0x37}, 0x00, 0x28, 0, 0, 0x9000, 0, 0x00, 0x29},
        FlagCase{"CcfMovesCarryToH", {0x3F}, 0x00, 0x29, 0, 0, 0x9000, 0, 0x00, 0x38},
        FlagCase{"RlcaKeepsSzPv", {0x07}, 0x81, 0xFF, 0, 0, 0x9000, 0, 0x03, 0xED},
        FlagCase{"RraThroughCarry", {0x1F}, 0x02, 0x01, 0, 0, 0x9000, 0, 0x81, 0x00},
        FlagCase{"AddHlHalfCarryFromBit11", {0x09}, 0x00, 0xFF, 0x0001, 0, 0x0FFF, 0, 0x00, 0xFC},
        FlagCase{"BitSevenSet", {0xCB, 0x7F}, 0x80, 0x01, 0, 0, 0x9000, 0, 0x80, 0x91},
        FlagCase{"BitZeroClear", {0xCB, 0x47}, 0xFE, 0x00, 0, 0, 0x9000, 0, 0xFE, 0x54},
        FlagCase{"SllSetsBitZero", {0xCB, 0x37}, 0x80, 0x00, 0, 0, 0x9000, 0, 0x01, 0x01},
        FlagCase{"SraKeepsSign", {0xCB, 0x2F}, 0x81, 0x00, 0, 0, 0x9000, 0, 0xC0, 0x85},
        FlagCase{"ResSetLeaveFlags", {0xCB, 0x87, 0xCB, 0xFF}, 0x01, 0xA5, 0, 0, 0x9000, 0, 0x80,
                 0xA5},
        FlagCase{"Neg", {0xED, 0x44}, 0x01, 0x00, 0, 0, 0x9000, 0, 0xFF, 0x93},
        FlagCase{"NegOf80", {0xED, 0x44}, 0x80, 0x00, 0, 0, 0x9000, 0, 0x80, 0x87},
        FlagCase{"RrdKeepsCarry", {0xED, 0x67}, 0x12, 0x01, 0, 0, 0x9000, 0x34, 0x14, 0x05},
        FlagCase{"RldNibbles", {0xED, 0x6F, 0x7E}, 0x12, 0x00, 0, 0, 0x9000, 0x34, 0x42,
                 0x00},
        FlagCase{"LdiKeepsSzAndCarry", {0xED, 0xA0}, 0x00, 0xFF, 0x0002, 0xA000, 0x9000, 0,
                 0x00, 0xED},
        FlagCase{"LdiLastByte", {0xED, 0xA0}, 0x00, 0xFF, 0x0001, 0xA000, 0x9000, 0, 0x00,
                 0xE9},
        FlagCase{"CpiMatch", {0xED, 0xA1}, 0x05, 0x01, 0x0002, 0, 0x9000, 0x05, 0x05, 0x47}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

// Unlike the 16-bit ADD, these set S, Z and V from the whole 16-bit result, and H is the carry or
// borrow at bit 11. 7FFFh + 1 = 8000h gives 80h + 10h + 04h = 94h. FFFFh + 0 + carry wraps to 0
// and sets Z, H and C.
TEST(Z80Execute, SixteenBitCarryArithmetic) {
  struct Case {
    uint8_t op;
    uint16_t hl, de;
    uint8_t carry;
    uint16_t result;
    uint8_t f;
  };
  const Case cases[] = {
      {0x5A, 0x7FFF, 0x0001, 0, 0x8000, 0x94},  // ADC HL,DE: S, H, V
      {0x5A, 0xFFFF, 0x0000, 1, 0x0000, 0x51},  // ADC: Z, H, C
      {0x52, 0x8000, 0x0001, 0, 0x7FFF, 0x16},  // SBC HL,DE: H, V, N
      {0x52, 0x0000, 0x0000, 1, 0xFFFF, 0x93},  // SBC: S, H, N, C
      {0x52, 0x1234, 0x1234, 0, 0x0000, 0x42},  // SBC: Z, N
  };
  for (const Case& c : cases) {
    CZ80Rig rig;
    rig.Load(0x0100, {0xED, c.op});
    rig.cpu.regs.hl = c.hl;
    rig.cpu.regs.de = c.de;
    // Bits 5 and 3 go in set and are clear in every expected F, so the test also shows that they
    // are not kept.
    rig.cpu.regs.f = static_cast<uint8_t>(0x28 | c.carry);
    EXPECT_EQ(rig.Step(), 15);
    EXPECT_EQ(rig.cpu.regs.hl, c.result) << std::hex << c.hl << " " << c.de;
    EXPECT_EQ(rig.cpu.regs.f, c.f) << std::hex << c.hl << " " << c.de;
  }
}

TEST(Z80Execute, RRegisterIsPlainStorageAndLdAIShowsIff2) {
  CZ80Rig rig;
  rig.Load(0x0100, {0x3E, 0x5A, 0xED, 0x4F,  // LD A,5Ah; LD R,A
                    0x00, 0x00, 0x00, 0xAF,  // NOPs; XOR A
                    0xED, 0x5F,              // LD A,R
                    0xFB, 0x00,              // EI; NOP
                    0xED, 0x57});            // LD A,I
  // Seven steps lead through LD A,R. Five instructions run after the LD R,A up to and including
  // the read, yet 5Ah comes back unchanged. XOR A has set Z and P/V just before, so F = 00h proves
  // that the load rewrote both.
  for (int i = 0; i < 7; ++i) rig.Step();
  EXPECT_EQ(rig.cpu.regs.a, 0x5A);
  EXPECT_EQ(rig.cpu.regs.f, 0x00);  // S, Z clear, P/V = IFF2 = 0
  rig.Step();
  rig.Step();
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.a, 0x00);
  EXPECT_EQ(rig.cpu.regs.f, 0x44);  // Z, P/V = IFF2 = 1
}

// ---- Ports -------------------------------------------------------------------

struct PortLog {
  std::vector<uint32_t> writes;  // port << 8 | value
  std::vector<uint32_t> reads;
  uint8_t value = 0x80;
  int retries = 0;
};

bool LogWrite(void* context, uint32_t port, uint32_t, const void* source) {
  const uint8_t value = *static_cast<const uint8_t*>(source);
  static_cast<PortLog*>(context)->writes.push_back(port << 8 | value);
  return true;
}

// The read is logged and a value delivered even when a retry is asked for. The flag is only
// touched in that case, so an ordinary read leaves it as the caller set it.
bool LogRead(void* context, uint32_t port, uint32_t, void* destination, bool, uint8_t* flag) {
  PortLog* log = static_cast<PortLog*>(context);
  log->reads.push_back(port);
  *static_cast<uint8_t*>(destination) = log->value;
  if (log->retries > 0) {
    --log->retries;
    *flag = 1;
  }
  return true;
}

// The handlers are registered for 10h but receive all 16 address bits. The immediate forms put A
// on the high byte, giving 5510h; the (C) forms put B there, giving 0310h. OUTI sends to 0310h and
// only then counts B down to 2, which is why the last write still carries 03h.
TEST(Z80Execute, PortsCarryTheWholeAddress) {
  CZ80Rig rig;
  PortLog log;
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x10, &log, LogWrite));
  ASSERT_TRUE(rig.ports.SetReadHandlerEx(0x10, &log, LogRead));
  rig.Load(0x0100, {0xD3, 0x10,        // OUT (10h),A: A on the high byte
                    0xDB, 0x10,        // IN A,(10h)
                    0xED, 0x79,        // OUT (C),A
                    0xED, 0x71,        // OUT (C),0
                    0xED, 0x50,        // IN D,(C)
                    0xED, 0xA3});      // OUTI: the port before B counts down
  rig.cpu.regs.a = 0x55;
  rig.cpu.regs.bc = 0x0310;
  rig.cpu.regs.hl = 0x9000;
  rig.Ram(0x9000) = 0x77;
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.a, 0x80);
  EXPECT_EQ(rig.Step(), 12);
  EXPECT_EQ(rig.Step(), 12);
  EXPECT_EQ(rig.Step(), 12);
  EXPECT_EQ(rig.cpu.regs.de >> 8, 0x80);
  EXPECT_EQ(rig.cpu.regs.f, 0x80);  // S from the byte, C kept (clear)
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.cpu.regs.bc, 0x0210);
  EXPECT_EQ(rig.cpu.regs.f & 0x42, 0x02);  // N, Z clear: B is 2
  const std::vector<uint32_t> writes = {0x551055, 0x031080, 0x031000, 0x031077};
  EXPECT_EQ(log.writes, writes);
  const std::vector<uint32_t> reads = {0x5510, 0x0310};
  EXPECT_EQ(log.reads, reads);
}

// A retried read costs its full count but leaves PC and the registers alone, so the same
// instruction comes up again. A has to keep its 01h, since it is also the high half of the port
// address for the next attempt.
TEST(Z80Execute, ReadThatAsksForRetryRunsAgainChargedInFull) {
  CZ80Rig rig;
  PortLog log;
  log.retries = 2;
  ASSERT_TRUE(rig.ports.SetReadHandlerEx(0x10, &log, LogRead));
  rig.Load(0x0100, {0xDB, 0x10, 0xED, 0xA2});  // IN A,(10h); INI
  rig.cpu.regs.a = 0x01;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rig.Step(), 11);
    EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
    EXPECT_EQ(rig.cpu.regs.a, 0x01);
  }
  EXPECT_EQ(rig.Step(), 11);
  EXPECT_EQ(rig.cpu.regs.a, 0x80);
  // The block form has more to hold back: with a retry B must not count down and F must not
  // change. The second attempt then stores 80h, takes B from 1 to 0 and sets Z and N.
  log.retries = 1;
  rig.cpu.regs.bc = 0x0110;
  rig.cpu.regs.hl = 0x9000;
  rig.cpu.regs.f = 0x00;
  EXPECT_EQ(rig.Step(), 16);  // INI asked to retry: nothing stored
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.cpu.regs.bc, 0x0110);
  EXPECT_EQ(rig.cpu.regs.f, 0x00);
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.Ram(0x9000), 0x80);
  EXPECT_EQ(rig.cpu.regs.bc, 0x0010);
  EXPECT_EQ(rig.cpu.regs.f, 0x42);  // Z: B is 0; N
}

// The repeating forms report Z after each round, even while B is still 1, whereas OUTI above shows
// Z only from B itself. OTDR sends back the two bytes that INIR stored, from 9001h downwards, so
// HL ends at 8FFFh. The ports 0210h and 0110h show B before each countdown.
TEST(Z80Execute, InirAndOtirRepeatWhileBIsNotZero) {
  CZ80Rig rig;
  PortLog log;
  ASSERT_TRUE(rig.ports.SetReadHandlerEx(0x10, &log, LogRead));
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x10, &log, LogWrite));
  rig.Load(0x0100, {0xED, 0xB2, 0xED, 0xBB});  // INIR; OTDR
  rig.cpu.regs.bc = 0x0210;
  rig.cpu.regs.hl = 0x9000;
  EXPECT_EQ(rig.Step(), 21);
  EXPECT_EQ(rig.cpu.regs.f & 0x42, 0x42);  // Z and N after every step
  EXPECT_EQ(rig.Step(), 16);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.cpu.regs.hl, 0x9002);
  rig.cpu.regs.bc = 0x0210;
  rig.cpu.regs.hl = 0x9001;
  EXPECT_EQ(rig.Step(), 21);
  EXPECT_EQ(rig.Step(), 16);
  const std::vector<uint32_t> writes = {0x021080, 0x011080};
  EXPECT_EQ(log.writes, writes);
  EXPECT_EQ(rig.cpu.regs.hl, 0x8FFF);
}

// ---- HALT and the hooks -------------------------------------------------------

struct HookAnswer {
  int32_t value;
  bool result;
  std::vector<uint16_t> addresses;
  std::vector<int32_t> modes;
};

bool Hook(void* context, emu::ICpu*, uint16_t address, int32_t* opcode, int32_t mode) {
  HookAnswer* answer = static_cast<HookAnswer*>(context);
  answer->addresses.push_back(address);
  answer->modes.push_back(mode);
  if (answer->value != 0x76) *opcode = answer->value;
  return answer->result;
}

// PC does not move past the HALT, so a later run meets it again. All 100 cycles of the budget are
// reported as used, which keeps time advancing for whoever drives the CPU.
TEST(Z80Execute, HaltStaysOnItselfAndUsesTheBudget) {
  CZ80Rig rig;
  rig.Load(0x0100, {0x76});
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_TRUE(rig.cpu.IsHalted());
  EXPECT_EQ(rig.cpu.Execute(100), 100);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
}

// A budget of 4 fits exactly one HALT, so the hook is asked once per case, with the address of the
// HALT itself. Replacing the opcode does not change the charge, and ending the run returns 1 just
// as a negative budget does.
TEST(Z80Execute, OpcodeHookDecidesWhatTheHaltDoes) {
  struct Case {
    int32_t value;
    bool result;
    int32_t cycles;
    uint16_t pc;
    uint8_t a;
  };
  const Case cases[] = {
      {0x76, true, 4, 0x0100, 0x00},   // unchanged: the HALT
      {-1, true, 4, 0x0101, 0x00},     // done: on behind it
      {0x3C, true, 4, 0x0101, 0x01},   // INC A in its place, with the HALT's count
      {0x76, false, 1, 0x0100, 0x00},  // the run ends: nothing charged, 1 counted
  };
  for (const Case& c : cases) {
    CZ80Rig rig;
    HookAnswer answer{c.value, c.result, {}, {}};
    rig.cpu.SetOpcodeHook(Hook, &answer);
    rig.Load(0x0100, {0x76});
    EXPECT_EQ(rig.cpu.Execute(4), c.cycles) << c.value;
    EXPECT_EQ(rig.cpu.regs.pc, c.pc) << c.value;
    EXPECT_EQ(rig.cpu.regs.a, c.a) << c.value;
    ASSERT_EQ(answer.addresses.size(), 1u);
    EXPECT_EQ(answer.addresses[0], 0x0100);
    EXPECT_EQ(answer.modes[0], 0);
  }
}

// Claims the transfer as handled and supplies 4000h as its value, which becomes the target of the
// RET in the test. The counter behind context is shared with the other hook.
bool CountStackTransfers(void* context, emu::ICpu*, uint16_t, int32_t, uint32_t* value,
                         bool* handled, int32_t) {
  ++*static_cast<int*>(context);
  *value = 0x4000;
  *handled = true;
  return true;
}

bool CountStackWrites(void* context, emu::ICpu*, uint16_t, int32_t, uint32_t, bool* handled) {
  ++*static_cast<int*>(context);
  *handled = true;
  return true;
}

// Two pushes, a CALL and a RET give four transfers, whichever of the two hooks takes each. SP is
// still moved by the executor: 8000h - 6 + 2 = 7FFCh. The data, however, comes from and goes to
// the hooks alone.
TEST(Z80Execute, StackHooksTakeEveryStackTransfer) {
  CZ80Rig rig;
  int transfers = 0;
  rig.cpu.SetStackHooks(CountStackTransfers, CountStackWrites, &transfers);
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xC5, 0xDD, 0xE5, 0xCD, 0x00, 0x20});  // PUSH BC; PUSH IX; CALL
  rig.Ram(0x2000) = 0xC9;                                   // RET
  for (int i = 0; i < 4; ++i) rig.Step();
  EXPECT_EQ(transfers, 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x4000);
  EXPECT_EQ(rig.cpu.regs.sp, 0x7FFC);
  EXPECT_EQ(rig.RamWord(0x7FFE), 0x0000);  // memory untouched
}

// Counts are rounded up to the next multiple of 4: NOP stays 4, LD BC,nn goes from 10 to 12 and
// INC BC from 6 to 8.
TEST(Z80Execute, GranularityRoundsTheUnprefixedCountsUp) {
  CZ80Rig rig;
  rig.cpu.SetCycleGranularity(4);
  rig.Load(0x0100, {0x00, 0x01, 0x00, 0x00, 0x03, 0xCB, 0x00});  // NOP; LD BC,nn; INC BC; RLC B
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.Step(), 12);
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_EQ(rig.Step(), 8);  // the CB group keeps its own count
}

// at holds the cycle total at each call, which tells before which instruction the hook was asked.
// cpu must be set before the hook can run, as the hook reads the total through it.
struct CountLog {
  std::vector<int64_t> at;
  bool keep = true;
  emu::CCpuZ80* cpu = nullptr;
};

bool CountHook(void* context, int32_t* interval, emu::ICpu*) {
  CountLog* log = static_cast<CountLog*>(context);
  log->at.push_back(log->cpu->GetCycles());
  EXPECT_EQ(*interval, 2);
  return log->keep;
}

// The countdown starts at 2 and drops with each instruction; the hook is asked when it is found at
// 0, before the next one runs. With NOPs of 4 cycles that is after 2 and after 5 of them: 8 and
// 20. The seventh NOP leaves the countdown at 1.
TEST(Z80Execute, InstructionCountHookEveryIntervalPlusOne) {
  CZ80Rig rig;
  CountLog log;
  log.cpu = &rig.cpu;
  rig.cpu.SetInstructionCountHook(CountHook, &log, 2);
  rig.Load(0x0100, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(rig.cpu.Execute(28), 28);
  // Asked before the third and the sixth instruction.
  const std::vector<int64_t> expected = {8, 20};
  EXPECT_EQ(log.at, expected);
  EXPECT_EQ(rig.cpu.GetCountdown(), 1);
  log.keep = false;
  // One NOP brings the countdown to 0 and the second asks the hook a third time. It answers false,
  // so the following ten instructions bring no further call.
  rig.cpu.Execute(8);
  EXPECT_EQ(log.at.size(), 3u);
  rig.cpu.Execute(40);
  EXPECT_EQ(log.at.size(), 3u);  // removed
}

// ---- Failed accesses and early stops -------------------------------------------

bool BreakingRead(void* context, uint32_t, uint32_t, void* out, bool) {
  static_cast<emu::ICpu*>(context)->Break();
  *static_cast<uint8_t*>(out) = 0x00;
  return true;
}

TEST(Z80Execute, AccessThatSetsTheBreakMarkEndsTheRunUncharged) {
  CZ80Rig rig;
  // The handlers turn their context back into an ICpu pointer, so exactly that pointer type has to
  // go in. Passing the address of the derived object directly would not be guaranteed to convert
  // back correctly.
  emu::ICpu* cpu = &rig.cpu;
  // Handlers are set by block number: 24h stands for 9000h, so a block is 400h bytes.
  ASSERT_TRUE(rig.memory.SetReadHandler(0x24, 1, cpu, BreakingRead));  // 9000h
  rig.Load(0x0100, {0x3A, 0x00, 0x90});  // LD A,(9000h)
  rig.cpu.regs.a = 0x11;
  EXPECT_EQ(rig.cpu.Execute(100), 0);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.regs.a, 0x11);
  EXPECT_FALSE(rig.cpu.IsBreakPending());
  // The same inside a prefixed group: LD B,(IX+0).
  rig.cpu.ext.ix = 0x9000;
  rig.Load(0x0200, {0x00, 0xDD, 0x46, 0x00});
  // The NOP before it is finished and stays charged with 4. The indexed load is given up as a
  // whole, so PC is back on the DD prefix and not on the byte behind it.
  EXPECT_EQ(rig.cpu.Execute(100), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0201);
}

bool StopOnWrite(void* context, uint32_t, uint32_t, const void*) {
  static_cast<emu::ICpu*>(context)->StopExecution();
  return true;
}

bool BreakOnWrite(void* context, uint32_t, uint32_t, const void*) {
  static_cast<emu::ICpu*>(context)->Break();
  return true;
}

// Both calls come in the middle of an OUT but end differently. A stop lets the instruction finish:
// 4 + 12 = 16 cycles, with PC behind it. A break leaves it uncharged with PC on it, so only the
// NOP counts, and a further run would send the same write to the port again.
TEST(Z80Execute, StopAndBreakFromAPort) {
  CZ80Rig rig;
  emu::ICpu* cpu = &rig.cpu;
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x20, cpu, StopOnWrite));
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x21, cpu, BreakOnWrite));
  rig.cpu.regs.bc = 0x0020;
  rig.Load(0x0100, {0x00, 0xED, 0x41, 0x00, 0x00});  // NOP; OUT (C),B; NOPs
  // The stop ends the run after the OUT, which is charged.
  EXPECT_EQ(rig.cpu.Execute(1000), 16);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0103);
  rig.cpu.regs.bc = 0x0021;
  rig.Load(0x0200, {0x00, 0xD3, 0x21});  // NOP; OUT (21h),A
  EXPECT_EQ(rig.cpu.Execute(1000), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0201);
}

}  // namespace
