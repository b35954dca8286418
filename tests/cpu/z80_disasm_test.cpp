// The Z80 disassembler against its tables of cases: the unprefixed opcodes
// and the CB, ED, DD/FD and DD/FD CB groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpu_probe.h"
#include "cpu/z80_rig.h"

namespace {

using cputest::Disassemble;
using cputest::Disassembly;
using z80test::CZ80Rig;

// Runs the Z80 disassembler over single instructions and compares the texts, kind and length it
// gives with expected values. For the table cases, Prepare fills a fresh rig with the case's bytes
// and registers plus a fixed set of memory and register values, and one parameterised test does
// the comparing; the three suites only supply rows. The later tests leave the table to cover the
// flag text and column widths, a CPU that is not running, reads that fail halfway through an
// instruction, and a hook that answers in place of the HALT opcode.
struct Case {
  std::vector<uint8_t> bytes;
  // Rows are filled by position, so the order of the members is part of every table below; pc, a,
  // f, bc, hl and sp are the inputs that vary from row to row.
  uint16_t pc;
  uint8_t a, f;
  uint16_t bc, hl, sp;
  // The effect text holds the operands' current values and the computed result, so it depends on
  // the registers and memory set by Prepare; bytesText is the instruction's bytes in hex without
  // spaces.
  std::string mnemonic, effect, bytesText;
  // The result is the length in bytes, or -1 where nothing could be decoded. In the unprefixed
  // rows kind is 1 for CALL, RST and HLT, 2 for JP, JR, DJNZ and RET, and 0 for the rest;
  // undecoded prefixed rows have 2.
  int32_t kind, result;
};

// Registers and memory of every case: DE = 4455h, IX = 9000h, IY = 9007h,
// the alternate set AF' = 1122h, BC' = 3344h, DE' = 5566h, HL' = 7788h; bytes
// 05h 06h at 9000h, 81h at 9005h, the stack word 0203h at 9100h.
void Prepare(CZ80Rig& rig, const Case& c) {
  // The case's bytes go in before the fixed ones, so a row placed over 9000h, 9001h, 9005h, 9100h
  // or 9101h would have its code overwritten.
  rig.Put(c.pc, c.bytes);
  rig.Ram(0x9000) = 0x05;
  rig.Ram(0x9001) = 0x06;
  rig.Ram(0x9005) = 0x81;
  // Low byte first: a word read at 9100h gives 0203h, the value the POP, RET and EX (SP),HL rows
  // expect.
  rig.Ram(0x9100) = 0x03;
  rig.Ram(0x9101) = 0x02;
  rig.cpu.regs.pc = c.pc;
  rig.cpu.regs.a = c.a;
  rig.cpu.regs.f = c.f;
  rig.cpu.regs.bc = c.bc;
  rig.cpu.regs.de = 0x4455;
  rig.cpu.regs.hl = c.hl;
  rig.cpu.regs.sp = c.sp;
  // Filled by position as well. The two index registers are chosen so that IX+05h and IY-02h both
  // come to 9005h, where the byte is 81h; rows with either prefix can then share one operand.
  rig.cpu.ext = {0x11, 0x22, 0x3344, 0x5566, 0x7788, 0x9000, 0x9007, 0};
}

class Z80Disassembler : public testing::TestWithParam<Case> {};

// The texts are compared exactly, spacing and letter case included, so a change of wording in the
// disassembler has to be made in the rows too. PC and SP are compared again afterwards because
// decoding a RET or POP looks at the stack and must not move it.
TEST_P(Z80Disassembler, TextsKindAndLength) {
  const Case& c = GetParam();
  CZ80Rig rig;
  Prepare(rig, c);
  const Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, c.mnemonic);
  EXPECT_EQ(d.effect, c.effect);
  EXPECT_EQ(d.bytes, c.bytesText);
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.result, c.result);
  // Nothing changes.
  EXPECT_EQ(rig.cpu.regs.pc, c.pc);
  EXPECT_EQ(rig.cpu.regs.sp, c.sp);
}

// Bits of F for the rows that need a condition or a carry in: Z is bit 6, C is bit 0. The parity
// rows write bit 2 directly as 0x04.
constexpr uint8_t kZ = 0x40;
constexpr uint8_t kC = 0x01;

// In the effect of a conditional jump, a capital flag letter means set and a small one clear, so
// JR NZ with Z clear reads "z ? YES". A taken one starts with + or - by comparing the target with
// the instruction's own address, not by the offset's sign: JR -10h at 0002h goes to
// 0002h+2-10h=FFF4h and gets a plus. A jump to itself gets a minus. Address sums wrap at 16 bits,
// as in PUSH with SP=0000h, which stores at FFFEh.
INSTANTIATE_TEST_SUITE_P(
    Unprefixed, Z80Disassembler,
    testing::Values(
        Case{{0x00}, 0x0100, 0, 0, 0, 0, 0, "NOP", "nop (skip)", "00", 0, 1},
        Case{{0x18, 0x00}, 0x0100, 0, 0, 0, 0, 0, "JR (PC+00h)", "jmp +00h:=0102h", "1800", 2, 2},
        Case{{0x10, 0xFE}, 0x0100, 0, 0, 0x0100, 0, 0, "DJNZ -02h",
             "loop -02h:=0100h (B-1:=00h>0 ? no)", "10FE", 2, 2},
        Case{{0x10, 0xFE}, 0x0100, 0, 0, 0x0500, 0, 0, "DJNZ -02h",
             "-loop -02h:=0100h (B-1:=04h>0 ? YES)", "10FE", 2, 2},
        Case{{0x20, 0xFE}, 0x0100, 0, 0, 0, 0, 0, "JR NZ (PC-02h)", "-jnz -02h:=0100h (z ? YES)",
             "20FE", 2, 2},
        Case{{0x20, 0xFE}, 0x0100, 0, kZ, 0, 0, 0, "JR NZ (PC-02h)", "jnz -02h:=0100h (z ? no)",
             "20FE", 2, 2},
        Case{{0x18, 0xF0}, 0x0002, 0, 0, 0, 0, 0, "JR (PC-10h)", "+jmp -10h:=FFF4h", "18F0", 2, 2},
        Case{{0x38, 0x80}, 0x0100, 0, kC, 0, 0, 0, "JR C (PC-80h)", "-jc -80h:=0082h (C ? YES)",
             "3880", 2, 2},
        Case{{0xCA, 0x34, 0x12}, 0x0100, 0, kZ, 0, 0, 0, "JP Z 1234h", "+jz 1234h (Z ? YES)",
             "CA3412", 2, 3},
        Case{{0xE2, 0x34, 0x12}, 0x0100, 0, 0x04, 0, 0, 0, "JP PO 1234h",
             "jnp 1234h (p ? no)", "E23412", 2, 3},
        Case{{0xD3, 0xFE}, 0x0100, 0x12, 0, 0, 0, 0, "OUT (12FEh),A", "out 12FEh,A:=12h", "D3FE",
             0, 2},
        Case{{0xDB, 0x00}, 0x0100, 0x00, 0, 0, 0, 0, "IN A,(0000h)", "in A,0000h", "DB00", 0, 2},
        Case{{0x04}, 0x0100, 0, 0, 0x1200, 0, 0, "INC B", "inc B+1=:=13h", "04", 0, 1},
        Case{{0x35}, 0x0100, 0, 0, 0, 0x9000, 0, "DEC [HL]", "dec [HL=9000h]-1=:=04h", "35", 0,
             1},
        Case{{0xCE, 0x05}, 0x0100, 0x12, kC, 0, 0, 0, "ADC A,05h", "adc A+05h=12h+05h+1:=18h",
             "CE05", 0, 2},
        Case{{0xFE, 0x05}, 0x0100, 0x12, 0, 0, 0, 0, "CP A,05h", "cmp A-05h=12h-05h ? szHpNc",
             "FE05", 0, 2},
        Case{{0xE6, 0x0F}, 0x0100, 0x3C, 0, 0, 0, 0, "AND A,0Fh", "and A & 0Fh=3Ch & 0Fh:=0Ch",
             "E60F", 0, 2},
        Case{{0x96}, 0x0100, 0x12, 0, 0, 0x9000, 0, "SUB A,[HL]", "sub A-[HL=9000h]=12h-05h:=0Dh",
             "96", 0, 1},
        Case{{0x98}, 0x0100, 0x12, kC, 0x0300, 0, 0, "SBC A,B", "sbc A-B=12h-03h-1:=0Eh", "98", 0,
             1},
        Case{{0xB9}, 0x0100, 0x05, 0, 0x0005, 0, 0, "CP A,C", "cmp A-C=05h-05h ? sZhpNc", "B9", 0,
             1},
        Case{{0xB1}, 0x0100, 0x05, 0, 0x0030, 0, 0, "OR A,C", "or A|C=05h|30h:=35h", "B1", 0, 1},
        Case{{0x7E}, 0x0100, 0, 0, 0, 0x9000, 0, "LD A,[HL]", "A:=[HL]=[9000h]=05h", "7E", 0, 1},
        Case{{0x41}, 0x0100, 0, 0, 0x0077, 0, 0, "LD B,C", "B:=C=77h", "41", 0, 1},
        Case{{0x70}, 0x0100, 0, 0, 0x3300, 0x9000, 0, "LD [HL],B", "[HL]=[9000h]:=(B=33h)", "70",
             0, 1},
        Case{{0x36, 0x77}, 0x0100, 0, 0, 0, 0x9000, 0, "LD [HL],77h", "[HL=9000h]:=77h", "3677",
             0, 2},
        Case{{0x01, 0x34, 0x12}, 0x0100, 0, 0, 0, 0, 0, "LD BC,1234h", "BC:=1234h", "013412", 0,
             3},
        Case{{0x0A}, 0x0100, 0, 0, 0x9000, 0, 0, "LD A,(BC)", "A:=([BC]=[9000h]=05h)", "0A", 0,
             1},
        Case{{0x12}, 0x0100, 0x12, 0, 0, 0, 0, "LD (DE),A", "[DE]=[4455h]:=(A=12h)", "12", 0, 1},
        Case{{0x2A, 0x00, 0x90}, 0x0100, 0, 0, 0, 0, 0, "LD HL,(9000h)", "HL:=([9000h]=0605h)",
             "2A0090", 0, 3},
        Case{{0x32, 0x00, 0x90}, 0x0100, 0x12, 0, 0, 0, 0, "LD (9000h),A", "[9000h]:=(A=12h)",
             "320090", 0, 3},
        Case{{0x23}, 0x0100, 0, 0, 0, 0xFFFF, 0, "INC HL", "inc HL+1:=0000h", "23", 0, 1},
        Case{{0x39}, 0x0100, 0, 0, 0, 0x1000, 0x0234, "ADD HL,SP",
             "add HL+SP=1000h+0234h:=1234h", "39", 0, 1},
        Case{{0x07}, 0x0100, 0x81, 0, 0, 0, 0, "RLCA", "rol A<<1=81h<<1:=03h", "07", 0, 1},
        Case{{0x1F}, 0x0100, 0x81, kC, 0, 0, 0, "RRA", "rcr A>>1=81h>>1:=C0h", "1F", 0, 1},
        Case{{0x27}, 0x0100, 0x3C, 0, 0, 0, 0, "DAA", "daa (A=3Ch):=42h", "27", 0, 1},
        Case{{0x2F}, 0x0100, 0x0F, 0, 0, 0, 0, "CPL", "not ~A:=F0h", "2F", 0, 1},
        Case{{0x37}, 0x0100, 0, 0, 0, 0, 0, "SCF", "C_FLAG:=1 (HF=NF=0)", "37", 0, 1},
        Case{{0x3F}, 0x0100, 0, 0, 0, 0, 0, "CCF", "C_FLAG^1:=1 (HF=NF=0)", "3F", 0, 1},
        Case{{0x08}, 0x0100, 0xAB, 0xCD, 0, 0, 0, "EX AF,AF'", "xchg AF=ABCDh, AF'=1122h", "08",
             0, 1},
        Case{{0xD9}, 0x0100, 0, 0, 0, 0, 0, "EXX", "xchg BC:=3344h, DE:=5566h, HL:=7788h", "D9", 0,
             1},
        Case{{0xEB}, 0x0100, 0, 0, 0, 0x1234, 0, "EX DE,HL", "xchg DE=4455h, HL=1234h", "EB", 0,
             1},
        Case{{0xE3}, 0x0100, 0, 0, 0, 0x1234, 0x9100, "EX (SP),HL",
             "xchg [SP]=[9100h]=0203h, HL=1234h", "E3", 0, 1},
        Case{{0xC7}, 0x0100, 0, 0, 0, 0, 0, "RST 0", "*int 0 (00h)", "C7", 1, 1},
        Case{{0xFF}, 0x0100, 0, 0, 0, 0, 0, "RST 7", "*int 7 (38h)", "FF", 1, 1},
        Case{{0x76}, 0x0100, 0, 0, 0, 0, 0, "HLT", "halt (until h/w interrupt)", "76", 1, 1},
        Case{{0xF5}, 0x0100, 0x12, 0x34, 0, 0, 0x0000, "PUSH AF",
             "push AF=1234h =>([SP-2]=[FFFEh])", "F5", 0, 1},
        Case{{0xD1}, 0x0100, 0, 0, 0, 0, 0x9100, "POP DE", "pop DE:=0203h <=([SP]=[9100h])+2", "D1",
             0, 1},
        Case{{0xC9}, 0x0100, 0, 0, 0, 0, 0x9100, "RET", "*ret 0203h", "C9", 2, 1},
        Case{{0xC0}, 0x0100, 0, 0, 0, 0, 0x9100, "RET NZ", "+retnz 0203h (z ? YES)", "C0", 2, 1},
        Case{{0xF8}, 0x0300, 0, 0, 0, 0, 0x9100, "RET M", "rets 0203h (S ? no)", "F8", 2, 1},
        Case{{0xCD, 0x34, 0x12}, 0x0100, 0, 0, 0, 0, 0, "CALL 1234h", "*call 1234h", "CD3412", 1,
             3},
        Case{{0xEC, 0x00, 0x01}, 0x0200, 0, 0x04, 0, 0, 0, "CALL PE 0100h",
             "-callp 0100h (P ? YES)", "EC0001", 1, 3},
        Case{{0xC3, 0x03, 0x01}, 0x0100, 0, 0, 0, 0, 0, "JP 0103h", "*jmp 0103h", "C30301", 2, 3},
        Case{{0xE9}, 0x0100, 0, 0, 0, 0x4000, 0, "JP (HL)", "*jmp HL=4000h", "E9", 2, 1},
        Case{{0xF9}, 0x0100, 0, 0, 0, 0x4000, 0, "LD SP,HL", "SP:=(HL=4000h)", "F9", 0, 1},
        Case{{0xF3}, 0x0100, 0, 0, 0, 0, 0, "DI", "I_FLAG:=0 (disable hwint)", "F3", 0, 1},
        Case{{0xFB}, 0x0100, 0, 0, 0, 0, 0, "EI", "I_FLAG:=1 (enable hwint)", "FB", 0, 1}));

INSTANTIATE_TEST_SUITE_P(
    CbAndEd, Z80Disassembler,
    testing::Values(
        Case{{0xCB, 0x00}, 0x0100, 0, 0, 0x8100, 0, 0, "RLC B", "rol (B=81h)<<1:=03h", "CB00", 0,
             2},
        Case{{0xCB, 0x16}, 0x0100, 0, kC, 0, 0x9005, 0, "RL [HL]",
             "rcl ([HL]=[9005h]=81h)<<1:=03h", "CB16", 0, 2},
        Case{{0xCB, 0x3E}, 0x0100, 0, 0, 0, 0x9000, 0, "SRL [HL]",
             "shr ([HL]=[9000h]=05h)>>1:=02h", "CB3E", 0, 2},
        Case{{0xCB, 0x2F}, 0x0100, 0x81, 0, 0, 0, 0, "SRA A", "sar (A=81h)>>1:=C0h", "CB2F", 0, 2},
        Case{{0xCB, 0x37}, 0x0100, 0x81, 0, 0, 0, 0, "SLL A", "shl (A=81h)<<1:=03h", "CB37", 0, 2},
        Case{{0xCB, 0x7E}, 0x0100, 0, 0, 0, 0x9000, 0, "BIT 7,[HL]",
             "testbit 7,([HL]=[9000h]=05h) ? 0 (ZF:=1)", "CB7E", 0, 2},
        Case{{0xCB, 0x47}, 0x0100, 0x13, 0, 0, 0, 0, "BIT 0,A", "testbit 0,(A=13h) ? 1 (zf:=0)",
             "CB47", 0, 2},
        Case{{0xCB, 0x87}, 0x0100, 0x13, 0, 0, 0, 0, "RES 0,A", "clearbit 0,(A=13h):=12h", "CB87",
             0, 2},
        Case{{0xCB, 0xFE}, 0x0100, 0, 0, 0, 0x9000, 0, "SET 7,[HL]",
             "setbit 7,([HL]=[9000h]=05h):=85h", "CBFE", 0, 2},
        Case{{0xED, 0x78}, 0x0100, 0, 0, 0x1234, 0, 0, "IN A,(BC)", "in A,(BC=1234h)", "ED78", 0,
             2},
        Case{{0xED, 0x70}, 0x0100, 0, 0, 0x1234, 0, 0, "IN (BC)", "in (BC=1234h)", "ED70", 0, 2},
        Case{{0xED, 0x59}, 0x0100, 0, 0, 0x1234, 0, 0, "OUT (BC),E", "out (BC=1234h),E:=55h",
             "ED59", 0, 2},
        Case{{0xED, 0x71}, 0x0100, 0, 0, 0x1234, 0, 0, "OUT (BC),0", "out (BC=1234h),0", "ED71", 0,
             2},
        Case{{0xED, 0x52}, 0x0100, 0, 0, 0, 0, 0, "SBC HL,R16", "(todo)", "ED52", 0, 2},
        Case{{0xED, 0x7A}, 0x0100, 0, 0, 0, 0, 0, "ADC HL,R16", "(todo)", "ED7A", 0, 2},
        Case{{0xED, 0x43, 0x34, 0x12}, 0x0100, 0, 0, 0, 0, 0, "LD (nn),R16", "(todo)", "ED433412",
             0, 4},
        Case{{0xED, 0x7B, 0x34, 0x12}, 0x0100, 0, 0, 0, 0, 0, "LD R16,(nn)", "(todo)", "ED7B3412",
             0, 4},
        Case{{0xED, 0x44}, 0x0100, 0, 0, 0, 0, 0, "NEG A", "(todo)", "ED44", 0, 2},
        Case{{0xED, 0x4D}, 0x0100, 0, 0, 0, 0, 0, "RETI", "(todo)", "ED4D", 0, 2},
        Case{{0xED, 0x5E}, 0x0100, 0, 0, 0, 0, 0, "IM 2", "(todo)", "ED5E", 0, 2},
        Case{{0xED, 0x5F}, 0x0100, 0, 0, 0, 0, 0, "LD A,R", "(todo)", "ED5F", 0, 2},
        Case{{0xED, 0x6F}, 0x0100, 0, 0, 0, 0, 0, "RLD", "(todo)", "ED6F", 0, 2},
        Case{{0xED, 0xA9}, 0x0100, 0, 0, 0, 0, 0, "CPD", "(todo)", "EDA9", 0, 2},
        Case{{0xED, 0xAA}, 0x0100, 0, 0, 0, 0, 0, "INB", "(todo)", "EDAA", 0, 2},
        Case{{0xED, 0xAB}, 0x0100, 0, 0, 0, 0, 0, "OUTB", "(todo)", "EDAB", 0, 2},
        Case{{0xED, 0xB3}, 0x0100, 0, 0, 0, 0, 0, "OTIR", "(todo)", "EDB3", 0, 2},
        Case{{0xED, 0xB8}, 0x0100, 0, 0, 0, 0, 0, "LDDR", "(todo)", "EDB8", 0, 2},
        Case{{0xED, 0x00}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "ED00", 2, -1},
        Case{{0xED, 0x4C}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "ED4C", 2, -1},
        Case{{0xED, 0xA4}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "EDA4", 2, -1}));

// The names use XY for IX or IY alike, except in the DD CB and FD CB rows, which are fully worked
// out. There the signed displacement comes before the opcode: FEh means -02h, so IY gives
// 9007h-2=9005h, and 80h means -80h, so IX gives 8F80h. When the opcode's low three bits are not
// 6, the result also goes to a register: 01h adds ->C and C0h adds ->B. RR of 81h with carry set
// shifts to 40h, and the carry fills bit 7, giving C0h.
INSTANTIATE_TEST_SUITE_P(
    Indexed, Z80Disassembler,
    testing::Values(
        Case{{0xDD, 0x21, 0x34, 0x12}, 0x0100, 0, 0, 0, 0, 0, "LD XY,im16", "(todo)", "DD213412",
             0, 4},
        Case{{0xFD, 0x29}, 0x0100, 0, 0, 0, 0, 0, "ADD XY,XY", "(todo)", "FD29", 0, 2},
        Case{{0xDD, 0x36, 0x05, 0x77}, 0x0100, 0, 0, 0, 0, 0, "LD (XY+sim8),n", "(todo)",
             "DD360577", 0, 4},
        Case{{0xFD, 0x7E, 0x05}, 0x0100, 0, 0, 0, 0, 0, "LD R8,(XY+sim8)", "(todo)", "FD7E05", 0,
             3},
        Case{{0xDD, 0x26, 0x05}, 0x0100, 0, 0, 0, 0, 0, "LD X,im8", "(todo)", "DD2605", 0, 3},
        Case{{0xDD, 0x6C}, 0x0100, 0, 0, 0, 0, 0, "LD Y,X", "(todo)", "DD6C", 0, 2},
        Case{{0xDD, 0x64}, 0x0100, 0, 0, 0, 0, 0, "NOP", "(todo)", "DD64", 0, 2},
        Case{{0xDD, 0xB4}, 0x0100, 0, 0, 0, 0, 0, "OR  A,X", "(todo)", "DDB4", 0, 2},
        Case{{0xFD, 0xBE, 0x05}, 0x0100, 0, 0, 0, 0, 0, "CP  A,(XY+sim8)", "(todo)", "FDBE05", 0,
             3},
        Case{{0xDD, 0x8D}, 0x0100, 0, 0, 0, 0, 0, "ADC A,Y", "(todo)", "DD8D", 0, 2},
        Case{{0xDD, 0xE9}, 0x0100, 0, 0, 0, 0, 0, "JP (XY)", "(todo)", "DDE9", 0, 2},
        Case{{0xDD, 0xE3}, 0x0100, 0, 0, 0, 0, 0, "EX (SP),XY", "(todo)", "DDE3", 0, 2},
        Case{{0xDD, 0x00}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "DD00", 2, -1},
        Case{{0xDD, 0x76}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "DD76", 2, -1},
        Case{{0xDD, 0xFD}, 0x0100, 0, 0, 0, 0, 0, "", "*(todo)", "DDFD", 2, -1},
        Case{{0xDD, 0xCB, 0x05, 0x06}, 0x0100, 0, 0, 0, 0, 0, "RLC (IX+05h)",
             "rol ([IX+05h]=[9005h]=81h):=03h", "DDCB0506", 0, 4},
        Case{{0xDD, 0xCB, 0x05, 0x01}, 0x0100, 0, 0, 0, 0, 0, "RLC (IX+05h)->C",
             "rol ([IX+05h]=[9005h]=81h):=03h->C", "DDCB0501", 0, 4},
        Case{{0xFD, 0xCB, 0xFE, 0x1E}, 0x0100, 0, kC, 0, 0, 0, "RR (IY-02h)",
             "rcr ([IY-02h]=[9005h]=81h):=C0h", "FDCBFE1E", 0, 4},
        Case{{0xFD, 0xCB, 0xFE, 0x46}, 0x0100, 0, 0, 0, 0, 0, "BIT 0,(IY-02h)",
             "testbit 0,([IY-02h]=[9005h]=81h) ? 1 (zf:=0)", "FDCBFE46", 0, 4},
        Case{{0xDD, 0xCB, 0x05, 0x86}, 0x0100, 0, 0, 0, 0, 0, "RES 0,(IX+05h)",
             "clearbit 0,([IX+05h]=[9005h]):=80h", "DDCB0586", 0, 4},
        Case{{0xDD, 0xCB, 0x05, 0xC0}, 0x0100, 0, 0, 0, 0, 0, "SET 0,(IX+05h)->B",
             "setbit 0,([IX+05h]=[9005h]):=81h (->B)", "DDCB05C0", 0, 4},
        Case{{0xDD, 0xCB, 0x80, 0xFE}, 0x0100, 0, 0, 0, 0, 0, "SET 7,(IX-80h)",
             "setbit 7,([IX-80h]=[8F80h]):=80h", "DDCB80FE", 0, 4}));

TEST(Z80Disassembler, FlagsTextAndWidths) {
  CZ80Rig rig;
  // 44h is bits 6 and 2, so only Z and P replace their dashes. Nothing was loaded, and the address
  // text is expected to be 0000.
  rig.cpu.regs.f = 0x44;
  Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.flags, "-Z-P--");
  EXPECT_EQ(d.address, "0000");
  const int32_t widths[7] = {4, 8, 28, 6, 48, 0, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.widths[i], widths[i]) << i;
  EXPECT_TRUE(d.extra1.empty());
  EXPECT_TRUE(d.extra2.empty());
  // All eight bits are set but six letters are expected: bits 5 and 3 of F have no place in this
  // text. It also differs from the register dump, which writes H as A and leaves N out.
  rig.cpu.regs.f = 0xFF;
  EXPECT_EQ(Disassemble(rig.cpu).flags, "SZHPNC");

  emu::CCpuZ80 stopped;  // not running: everything cleared
  d = Disassemble(stopped);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.flags, "");
  EXPECT_EQ(d.widths[0], 0);
}

// Reads that fail: the break mark is set while the disassembler looks, and
// page 1 (0400h-07FFh) is served only through the memory map.
TEST(Z80Disassembler, FailedReadsKeepWhatWasWritten) {
  CZ80Rig rig;
  // The handler supplies a byte and returns true, so the failures expected below do not come from
  // its answer but go with the break mark set after it.
  ASSERT_TRUE(rig.memory.SetReadHandler(
      1, 1, &rig, [](void*, uint32_t, uint32_t, void* out, bool) {
        *static_cast<uint8_t*>(out) = 0x00;
        return true;
      }));
  rig.cpu.SetBreakMark(true);
  // The bytes stop where reading is meant to stop; bytesText is then what was collected up to that
  // point, not a whole instruction.
  struct Failure {
    std::vector<uint8_t> bytes;
    uint16_t pc, sp;
    std::string mnemonic, bytesText;
    int32_t kind;
  };
  // Most rows end at 03FFh, so the next byte would come from page 1 and the mnemonic keeps its
  // placeholder, such as im16. In the RET row the stack is at 0400h instead, and in the LD
  // A,(0410h) row all three bytes are read and only the memory operand fails, so that name is
  // complete. A failure shows as 2 added to the opcode's own kind where it is not there yet: CALL
  // goes from 1 to 3, LD from 0 to 2, JR stays at 2.
  const Failure failures[] = {
      {{0x21}, 0x03FF, 0, "LD HL,im16", "21", 2},
      {{0xCD}, 0x03FF, 0, "CALL im16", "CD", 3},
      {{0x18}, 0x03FF, 0, "JR (PC+sim8)", "18", 2},
      {{0xC9}, 0x0100, 0x0400, "RET", "C9", 2},
      {{0x3A, 0x10, 0x04}, 0x0100, 0, "LD A,(0410h)", "3A1004", 2},
      {{0xDD, 0x34}, 0x03FE, 0, "INC (XY+sim8)", "DD34", 2},
      {{0xCB}, 0x03FF, 0, "???", "CB", 2},
      {{}, 0x0400, 0, "???", "", 2},
  };
  for (const Failure& f : failures) {
    // One rig serves all rows. Rows reuse 0100h and 03FFh, but each writes its own bytes first, so
    // leftovers from the row before do not matter; the last row writes nothing because its very
    // first read is the one that fails.
    rig.Put(f.pc, f.bytes);
    rig.cpu.regs.pc = f.pc;
    rig.cpu.regs.sp = f.sp;
    const Disassembly d = Disassemble(rig.cpu);
    EXPECT_EQ(d.mnemonic, f.mnemonic);
    EXPECT_EQ(d.effect, "*(todo)") << f.mnemonic;
    EXPECT_EQ(d.bytes, f.bytesText) << f.mnemonic;
    EXPECT_EQ(d.kind, f.kind) << f.mnemonic;
    EXPECT_EQ(d.result, -1) << f.mnemonic;
  }
  rig.cpu.SetBreakMark(false);
}

// Both the script and the record of a hook: value and result are what Hook hands back, while modes
// and addresses collect the arguments of each call for checking afterwards.
struct HookAnswer {
  int32_t value;
  bool result;
  std::vector<int32_t> modes;
  std::vector<uint16_t> addresses;
};

// The opcode is written even when the answer is false, so the false row shows that the return
// value alone decides and the 76h beside it is ignored.
bool Hook(void* context, emu::ICpu*, uint16_t address, int32_t* opcode, int32_t mode) {
  HookAnswer* answer = static_cast<HookAnswer*>(context);
  answer->modes.push_back(mode);
  answer->addresses.push_back(address);
  *opcode = answer->value;
  return answer->result;
}

TEST(Z80Disassembler, OpcodeHookIsAskedAboutTheHalt) {
  struct Expected {
    int32_t value;
    bool result;
    std::string mnemonic, effect, bytes;
    int32_t kind, length;
  };
  // The hook's value picks the decoding while the byte text still comes from memory: 3Eh turns the
  // HALT into LD A,n, whose operand is the 05h at 0201h, yet the text reads 7605. A value of -1
  // skips one byte. The first and last rows return the same 76h and differ only in the result,
  // which turns a decoded HLT into an undecoded one.
  const Expected cases[] = {
      {0x76, true, "HLT", "halt (until h/w interrupt)", "76", 1, 1},
      {-1, true, "*SKIP", "(user skip)", "76", 0, 1},
      {0x3E, true, "LD A,05h", "A:=05h", "7605", 0, 2},  // the operand after the HALT byte
      {0x76, false, "", "*(todo)", "76", 2, -1},
  };
  for (const Expected& e : cases) {
    CZ80Rig rig;
    HookAnswer answer{e.value, e.result, {}, {}};
    // The CPU is handed the address of answer, so answer has to stay alive for as long as the
    // disassembler may call the hook.
    rig.cpu.SetOpcodeHook(Hook, &answer);
    rig.Load(0x0200, {0x76, 0x05});
    const Disassembly d = Disassemble(rig.cpu);
    EXPECT_EQ(d.mnemonic, e.mnemonic);
    EXPECT_EQ(d.effect, e.effect);
    EXPECT_EQ(d.bytes, e.bytes);
    EXPECT_EQ(d.kind, e.kind);
    EXPECT_EQ(d.result, e.length);
    // One instruction must ask the hook exactly once. This is an ASSERT because the next two lines
    // index the first entry and would read past the end of an empty vector.
    ASSERT_EQ(answer.modes.size(), 1u);
    EXPECT_EQ(answer.modes[0], 1);
    EXPECT_EQ(answer.addresses[0], 0x0200);
  }
}

}  // namespace
