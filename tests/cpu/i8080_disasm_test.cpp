// The i8080 disassembler against its table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;
using cputest::Disassemble;
using cputest::Disassembly;

// Checks what the disassembler reports for the instruction at PC: mnemonic, effect, raw bytes,
// kind and length. The effect text is worked out from live registers and memory, so each case
// supplies machine state along with its bytes. Looking must not change the core, which is why the
// table test asks twice and checks PC. The later tests cover a core that is not running, operands
// across address and page borders, failed reads, and a hook that may skip, replace or fail a HLT.
struct Case {
  std::vector<uint8_t> bytes;
  uint8_t a, f;
  // HL and SP point at the bytes the test plants: 8000h holds 05h and 9000h holds the word 0203h.
  // Zero is used where the case does not depend on them.
  uint16_t hl, sp;
  std::string mnemonic, effect, bytesText;
  // The result is the instruction length in bytes, 1 to 3 here. Kind 1 appears for calls and HLT,
  // kind 2 for jumps and conditional returns, and 0 for the rest, including RET and RST.
  int32_t kind, result;
};

class DisassemblerCases : public testing::TestWithParam<Case> {};

TEST_P(DisassemblerCases, TextsKindAndLength) {
  const Case& c = GetParam();
  CCpuRig rig;
  for (size_t i = 0; i < c.bytes.size(); ++i) rig.Ram(0x0100 + static_cast<uint32_t>(i)) = c.bytes[i];
  rig.Ram(0x8000) = 0x05;
  rig.Ram(0x9000) = 0x03;  // the stack word 0203h
  rig.Ram(0x9001) = 0x02;
  rig.cpu.regs.pc = 0x0100;
  rig.cpu.regs.a = c.a;
  rig.cpu.regs.f = c.f;
  rig.cpu.regs.hl = c.hl;
  rig.cpu.regs.sp = c.sp;
  const Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, c.mnemonic);
  EXPECT_EQ(d.effect, c.effect);
  EXPECT_EQ(d.bytes, c.bytesText);
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.result, c.result);
  EXPECT_EQ(d.address, "0100");
  // Nothing was consumed: a second call says the same.
  const Disassembly again = Disassemble(rig.cpu);
  EXPECT_EQ(again.effect, d.effect);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
}

// The sign before a branch tells where it goes: * for an unconditional one, + for a taken one
// going forward, - for a taken one going back or to itself. No sign means that the next
// instruction follows anyway, either because the condition fails or because the target is that
// instruction: JNZ 0103h at 0100h is three bytes long, so it has none even with YES. Compares
// print the flags they would give, capitals for set: 10h-10h yields sZAPc. Other results are
// computed the same way without being stored, as with DAA on 9Ah: 9Ah+66h=100h, shown as 00h.
INSTANTIATE_TEST_SUITE_P(
    I8080, DisassemblerCases,
    testing::Values(
        Case{{0x3E, 0x05}, 0, 0x46, 0, 0, "MVI A,05h", "A:=05h", "3E05", 0, 2},
        Case{{0xC3, 0x00, 0x01}, 0, 0x02, 0, 0, "JMP 0100h", "*jmp 0100h", "C30001", 2, 3},
        Case{{0xC2, 0x00, 0x01}, 0, 0x02, 0, 0, "JNZ 0100h", "-jnz 0100h (z ? YES)", "C20001", 2, 3},
        Case{{0xC2, 0x00, 0x01}, 0, 0x42, 0, 0, "JNZ 0100h", "jnz 0100h (z ? no)", "C20001", 2, 3},
        Case{{0xC2, 0x03, 0x01}, 0, 0x02, 0, 0, "JNZ 0103h", "jnz 0103h (z ? YES)", "C20301", 2, 3},
        Case{{0xC2, 0x00, 0x20}, 0, 0x02, 0, 0, "JNZ 2000h", "+jnz 2000h (z ? YES)", "C20020", 2, 3},
        Case{{0xCD, 0x34, 0x12}, 0, 0x02, 0, 0, "CALL 1234h", "*call 1234h", "CD3412", 1, 3},
        Case{{0xC9}, 0, 0x02, 0, 0x9000, "RET", "*ret 0203h", "C9", 0, 1},
        Case{{0xC0}, 0, 0x02, 0, 0x9000, "RNZ", "+retnz 0203h (z ? YES)", "C0", 2, 1},
        Case{{0xFF}, 0, 0x02, 0, 0, "RST 7", "*int 7 (38h)", "FF", 0, 1},
        Case{{0xD3, 0x10}, 0x55, 0x02, 0, 0, "OUT 10h", "out 10h,A=55h", "D310", 0, 2},
        Case{{0xDB, 0x20}, 0x55, 0x02, 0, 0, "IN 20h", "in A,20h", "DB20", 0, 2},
        Case{{0xBE}, 0x10, 0x02, 0x8000, 0, "CMP [HL]", "cmp A-[HL=8000h]=10h-05h ? szapc", "BE", 0, 1},
        Case{{0xFE, 0x10}, 0x10, 0x02, 0, 0, "CPI A,10h", "cmp A-10h=10h-10h ? sZAPc", "FE10", 0, 2},
        Case{{0x8F}, 0x80, 0x03, 0, 0, "ADC A", "adc A+A=80h+80h+1:=01h", "8F", 0, 1},
        Case{{0x27}, 0x9A, 0x02, 0, 0, "DAA", "daa (A=9Ah):=00h", "27", 0, 1},
        Case{{0x80}, 0x10, 0x02, 0, 0, "ADD B", "add A+B=10h+00h:=10h", "80", 0, 1},
        Case{{0xC6, 0x05}, 0x10, 0x02, 0, 0, "ADI A,05h", "add A+05h=10h+05h:=15h", "C605", 0, 2},
        Case{{0xA6}, 0x0F, 0x02, 0x8000, 0, "ANA [HL]", "and A & [HL=8000h]=0Fh & 05h:=05h", "A6", 0, 1},
        Case{{0x7E}, 0, 0x02, 0x8000, 0, "MOV A,[HL]", "A:=[HL]=[8000h]=05h", "7E", 0, 1},
        Case{{0x77}, 0x33, 0x02, 0x8000, 0, "MOV [HL],A", "[HL]=[8000h]:=(A=33h)", "77", 0, 1},
        Case{{0x34}, 0, 0x02, 0x8000, 0, "INR [HL]", "inc [HL=8000h]+1:=06h", "34", 0, 1},
        Case{{0x3D}, 0x00, 0x02, 0, 0, "DCR A", "dec A-1:=FFh", "3D", 0, 1},
        Case{{0x21, 0x34, 0x12}, 0, 0x02, 0, 0, "LXI H,1234h", "HL:=1234h", "213412", 0, 3},
        Case{{0x3A, 0x00, 0x80}, 0, 0x02, 0, 0, "LDA 8000h", "A:=([8000h]=05h)", "3A0080", 0, 3},
        Case{{0x2A, 0x00, 0x90}, 0, 0x02, 0, 0, "LHLD 9000h", "HL:=([9000h]=0203h)", "2A0090", 0, 3},
        Case{{0xE1}, 0, 0x02, 0, 0x9000, "POP H", "pop HL:=0203h <=([SP]=[9000h])+2", "E1", 0, 1},
        Case{{0xF5}, 0x12, 0x46, 0, 0x9000, "PUSH PSW", "push AF=1246h =>([SP-2]=[8FFEh])", "F5", 0, 1},
        Case{{0xE3}, 0, 0x02, 0x1111, 0x9000, "XTHL", "xchg [SP]=[9000h]=0203h, HL=1111h", "E3", 0, 1},
        Case{{0xE9}, 0, 0x02, 0x1111, 0, "PCHL", "*jmp HL=1111h", "E9", 2, 1},
        Case{{0x76}, 0, 0x02, 0, 0, "HLT", "halt (until h/w interrupt)", "76", 1, 1},
        Case{{0x08}, 0, 0x02, 0, 0, "*NOP (undoc)", "nop (skip)", "08", 0, 1},
        Case{{0xCB, 0x00, 0x01}, 0, 0x02, 0, 0, "*JMP (undoc) 0100h", "*jmp 0100h", "CB0001", 2, 3},
        Case{{0xED, 0x34, 0x12}, 0, 0x02, 0, 0, "*CALL (undoc) 1234h", "*call 1234h", "ED3412", 1, 3},
        Case{{0xD9}, 0, 0x02, 0, 0x9000, "*RET (undoc)", "*ret 0203h", "D9", 0, 1},
        Case{{0x3F}, 0, 0x02, 0, 0, "CMC", "C_FLAG^1:=1", "3F", 0, 1},
        Case{{0x1F}, 0x01, 0x03, 0, 0, "RAR", "rcr A>>1=01h>>1:=80h", "1F", 0, 1},
        Case{{0xFB}, 0, 0x02, 0, 0, "EI", "I_FLAG:=1 (enable hwint)", "FB", 0, 1}));

TEST(I8080Disassembler, WidthsAndFlagsText) {
  CCpuRig rig;
  rig.Load(0x0100, {0x00});
  rig.cpu.regs.f = 0x46;
  const Disassembly d = Disassemble(rig.cpu);
  // Here a clear flag is a dash, unlike in the effect of a compare, where it is a small letter.
  EXPECT_EQ(d.flags, "-Z-P-");
  const int32_t widths[7] = {4, 8, 28, 5, 48, 0, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.widths[i], widths[i]) << i;
  EXPECT_EQ(d.extra1, "");
  EXPECT_EQ(d.extra2, "");
  rig.cpu.regs.f = 0xD7;
  EXPECT_EQ(Disassemble(rig.cpu).flags, "SZAPC");
}

// A core without a rig was never started. It answers 0, which is distinct from the -1 of a failed
// read, and leaves texts and widths empty.
TEST(I8080Disassembler, NotRunningGivesNothing) {
  cputest::CTestCpu cpu;
  const Disassembly d = Disassemble(cpu);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.mnemonic, "");
  EXPECT_EQ(d.address, "");
  EXPECT_EQ(d.kind, 0);
  for (int32_t width : d.widths) EXPECT_EQ(width, 0);
}

TEST(I8080Disassembler, OperandsWrapAndCrossPagesLikeAnyOther) {
  CCpuRig rig;
  rig.Ram(0xFFFF) = 0x3E;
  rig.Ram(0x0000) = 0x42;
  // The operand address wraps at 16 bits, so the byte behind FFFFh is taken from 0000h.
  rig.cpu.regs.pc = 0xFFFF;
  Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "MVI A,42h");
  EXPECT_EQ(d.bytes, "3E42");
  // Pages are 400h bytes long, so the high operand byte at 0400h lies on the page after the
  // opcode.
  rig.Ram(0x03FE) = 0x21;
  rig.Ram(0x03FF) = 0x34;
  rig.Ram(0x0400) = 0x12;
  rig.cpu.regs.pc = 0x03FE;
  d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "LXI H,1234h");
  EXPECT_EQ(d.bytes, "213412");
  EXPECT_EQ(d.result, 3);
}

// Reads that fail: the break mark is set while the disassembler looks (as
// when the console looks while a handler asked for a break).
TEST(I8080Disassembler, FailedReadsKeepThePlaceholderForm) {
  CCpuRig rig;
  // Page 1 is served only through the memory map.
  ASSERT_TRUE(rig.memory.SetReadHandler(
      1, 1, &rig, [](void*, uint32_t, uint32_t, void* out, bool) {
        *static_cast<uint8_t*>(out) = 0x00;
        return true;
      }));
  // The handler itself would succeed with 00h. It is the mark that makes reads through the map
  // fail, while page 0 can still be read directly.
  rig.cpu.SetBreakMark(true);
  // The opcode at 03FFh is read and the operand at 0400h is not, so bytes holds only 01 and the
  // mnemonic keeps its im16 placeholder.
  rig.Ram(0x03FF) = 0x01;  // LXI B with its operand on page 1
  rig.cpu.regs.pc = 0x03FF;
  Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "LXI B,im16");
  EXPECT_EQ(d.effect, "*(todo)");
  EXPECT_EQ(d.bytes, "01");
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.result, -1);
  // A failure adds 2 to the kind already found: 1 for the CALL gives 3.
  rig.Ram(0x03FF) = 0xCD;  // CALL: kind 1 set before the fetch
  EXPECT_EQ(Disassemble(rig.cpu).kind, 3);
  rig.cpu.regs.pc = 0x0400;  // the opcode itself fails
  d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "???");
  EXPECT_EQ(d.effect, "*(todo)");
  EXPECT_EQ(d.bytes, "");
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.result, -1);
  // The instruction and its operand are complete on page 0, so the mnemonic is final. Only the
  // value at 0410h, needed for the effect, is out of reach, and that alone makes the result -1.
  rig.Ram(0x0200) = 0x3A;  // LDA 0410h: the peek fails
  rig.Ram(0x0201) = 0x10;
  rig.Ram(0x0202) = 0x04;
  rig.cpu.regs.pc = 0x0200;
  d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "LDA 0410h");
  EXPECT_EQ(d.effect, "*(todo)");
  EXPECT_EQ(d.result, -1);
  rig.cpu.SetBreakMark(false);
}

// Script and log for the hook below: value 0 leaves the opcode alone, -1 asks for a skip, and
// another value replaces the opcode. A false result makes the disassembly fail.
struct HookAnswer {
  int32_t value;
  bool result;
  std::vector<int32_t> modes;
  std::vector<uint16_t> addresses;
};

// The context must be a HookAnswer that lives as long as the hook is in use, since the cast is
// unchecked.
bool Hook(void* context, emu::ICpu*, uint16_t address, int32_t* opcode, int32_t mode) {
  HookAnswer* answer = static_cast<HookAnswer*>(context);
  answer->modes.push_back(mode);
  answer->addresses.push_back(address);
  if (answer->value != 0) *opcode = answer->value;
  return answer->result;
}

TEST(I8080Disassembler, OpcodeHookCanSkipReplaceOrFailAHlt) {
  CCpuRig rig;
  HookAnswer answer{-1, true, {}, {}};
  // The core keeps the pointer, so changing the answer between calls is enough and the hook need
  // not be set again.
  rig.cpu.SetOpcodeHook(Hook, &answer);
  rig.Load(0x0100, {0x76, 0x05});
  Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "*SKIP");
  EXPECT_EQ(d.effect, "(user skip)");
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.result, 1);
  // One question per look, with mode 1; the executor asks with mode 0, so a hook can tell looking
  // from running.
  EXPECT_EQ(answer.modes, (std::vector<int32_t>{1}));
  answer.value = 0x3E;  // decoded as MVI A with its operand behind the HLT
  d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "MVI A,05h");
  // The bytes come from memory, so the HLT's 76h stays visible although the text describes the
  // replacement.
  EXPECT_EQ(d.bytes, "7605");
  answer.value = 0;
  answer.result = false;
  d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "");
  EXPECT_EQ(d.effect, "*(todo)");
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.result, -1);
}

// The hook learns the address of the instruction being described, not that
// of the instruction the core ran last.
TEST(I8080Disassembler, OpcodeHookIsAskedWithTheAddressAtPc) {
  CCpuRig rig;
  rig.Load(0x00E0, {0x00, 0x76});
  // A budget of 0 still runs one instruction, which leaves the last executed address and PC
  // different.
  rig.cpu.Execute(0);  // the NOP at 00E0h
  ASSERT_EQ(rig.cpu.regs.pc, 0x00E1);
  HookAnswer answer{0, true, {}, {}};
  // Set after the run, so the log can hold only the question asked by the disassembler.
  rig.cpu.SetOpcodeHook(Hook, &answer);
  const Disassembly d = Disassemble(rig.cpu);
  EXPECT_EQ(d.mnemonic, "HLT");
  EXPECT_EQ(answer.addresses, (std::vector<uint16_t>{0x00E1}));
}

}  // namespace
