// The i8080 executor: cycle accounting, suspension, flags, ports, the
// undocumented opcodes and the hooks.
#include <gtest/gtest.h>

#include "cpu/cpu_rig.h"
#include "emu/cpu/i8080_tables.h"

namespace {

using cputest::CCpuRig;
using emu::CCpuI8080;

TEST(I8080Execute, ZeroBudgetRunsOneStep) {
  CCpuRig rig;
  ASSERT_TRUE(rig.started);
  rig.Load(0x0100, {0x00});
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_EQ(rig.cpu.GetCycles(), 4);
}

TEST(I8080Execute, NegativeBudgetRunsNothingAndCountsOneCycle) {
  CCpuRig rig;
  rig.Load(0x0100, {0x00});
  EXPECT_EQ(rig.cpu.Execute(-5), 1);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.GetInstructionCount(), 0u);
  EXPECT_EQ(rig.cpu.GetCycles(), 1);
}

TEST(I8080Execute, InstructionThatDoesNotFitIsSuspendedAndFinishedNext) {
  CCpuRig rig;  // standard timing: MVI 7, NOP 4
  rig.Load(0x0100, {0x06, 0x5A, 0x00, 0x00, 0x00});
  EXPECT_EQ(rig.cpu.Execute(5), 5);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 5);
  EXPECT_EQ(rig.cpu.regs.bc >> 8, 0);
  // 2 more for the MVI, then two NOPs.
  EXPECT_EQ(rig.cpu.Execute(10), 10);
  EXPECT_EQ(rig.cpu.regs.bc >> 8, 0x5A);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0104);
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 0);
  EXPECT_EQ(rig.cpu.GetCycles(), 15);
}

// After ResetPc the core starts at 0000h: the rest of an instruction that
// was suspended at the old PC is dropped.
TEST(I8080Execute, ResetPcDropsASuspendedInstruction) {
  CCpuRig rig;
  rig.Load(0x0000, {0x00, 0x00});
  rig.Load(0x0100, {0x06, 0x5A});  // MVI B,5Ah
  EXPECT_EQ(rig.cpu.Execute(5), 5);
  ASSERT_EQ(rig.cpu.SuspendedCycles(), 5);
  rig.cpu.ResetPc();
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 0);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0000);
  EXPECT_EQ(rig.cpu.Execute(8), 8);  // two NOPs from 0000h
  EXPECT_EQ(rig.cpu.regs.pc, 0x0002);
  EXPECT_EQ(rig.cpu.regs.bc >> 8, 0);
}

TEST(I8080Execute, HaltedCoreUsesTheWholeBudget) {
  CCpuRig rig(CCpuI8080::kVectorTiming);
  rig.Load(0x0100, {0xF3, 0x76});  // DI, HLT
  EXPECT_EQ(rig.Step(), 4);
  EXPECT_EQ(rig.Step(), 8);
  EXPECT_TRUE(rig.cpu.IsHalted());
  const uint64_t before = rig.cpu.GetInstructionCount();
  EXPECT_EQ(rig.cpu.Execute(100), 100);
  EXPECT_EQ(rig.cpu.GetInstructionCount() - before, 12u);
  EXPECT_EQ(rig.cpu.SuspendedCycles(), 4);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
}

TEST(I8080Execute, EveryOpcodeIsChargedFromItsTable) {
  for (int32_t model : {CCpuI8080::kStandardTiming, CCpuI8080::kVectorTiming}) {
    const auto& table =
        model == CCpuI8080::kVectorTiming ? emu::I8080CyclesVector : emu::I8080CyclesStandard;
    for (int op = 0; op < 256; ++op) {
      CCpuRig rig(model);
      // Operands point at 0200h; flags make every condition false (Z clear,
      // CY clear, P clear, S clear: NZ, NC, PO, P hold, so use F = 0 and
      // compare against the taken extra where the condition holds).
      rig.Load(0x0100, {static_cast<uint8_t>(op), 0x00, 0x02});
      rig.cpu.regs.sp = 0x8000;
      rig.cpu.regs.f = 0x02;
      int32_t expected = table[op];
      const bool conditional = op >= 0xC0 && ((op & 7) == 0 || (op & 7) == 4);
      // With F = 02h the conditions NZ, NC, PO and P hold.
      const int condition = (op >> 3) & 7;
      if (conditional && (condition & 1) == 0) {
        expected += model == CCpuI8080::kVectorTiming ? 8 : 6;
      }
      EXPECT_EQ(rig.Step(), expected) << "model " << model << " opcode " << std::hex << op;
    }
  }
}

struct BranchCost {
  uint8_t opcode;
  uint8_t flags;
  int32_t vector;
  int32_t standard;
};

class ConditionalCosts : public testing::TestWithParam<BranchCost> {};

TEST_P(ConditionalCosts, TakenAndNotTaken) {
  const BranchCost& c = GetParam();
  for (int32_t model : {CCpuI8080::kStandardTiming, CCpuI8080::kVectorTiming}) {
    CCpuRig rig(model);
    rig.Load(0x0100, {c.opcode, 0x00, 0x02});
    rig.cpu.regs.sp = 0x8000;
    rig.cpu.regs.f = c.flags;
    EXPECT_EQ(rig.Step(), model == CCpuI8080::kVectorTiming ? c.vector : c.standard)
        << "model " << model;
  }
}

INSTANTIATE_TEST_SUITE_P(I8080, ConditionalCosts,
                         testing::Values(BranchCost{0xC0, 0x02, 16, 11},   // RNZ taken
                                         BranchCost{0xC0, 0x42, 8, 5},     // RNZ not taken
                                         BranchCost{0xC4, 0x02, 24, 17},   // CNZ taken
                                         BranchCost{0xC4, 0x42, 16, 11},   // CNZ not taken
                                         BranchCost{0xC2, 0x02, 12, 10},   // JNZ taken
                                         BranchCost{0xC2, 0x42, 12, 10}));  // JNZ not taken

// Runs one instruction with A and an operand in B; answers the rig.
struct AluCase {
  uint8_t opcode;
  uint8_t a;
  uint8_t b;
  uint8_t flagsIn;
  uint8_t resultA;
  uint8_t flagsOut;
};

class AluFlags : public testing::TestWithParam<AluCase> {};

TEST_P(AluFlags, ResultAndFlags) {
  const AluCase& c = GetParam();
  CCpuRig rig;
  rig.Load(0x0100, {c.opcode});
  rig.cpu.regs.a = c.a;
  rig.cpu.regs.bc = static_cast<uint16_t>(c.b << 8);
  rig.cpu.regs.f = c.flagsIn;
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.a, c.resultA);
  EXPECT_EQ(rig.cpu.regs.f, c.flagsOut);
}

INSTANTIATE_TEST_SUITE_P(
    I8080, AluFlags,
    testing::Values(AluCase{0x80, 0x15, 0x27, 0x02, 0x3C, 0x06},  // ADD: 3Ch, P
                    AluCase{0x27, 0x3C, 0x00, 0x06, 0x42, 0x16},  // DAA: 42h, AC, CY clear
                    AluCase{0x90, 0x00, 0x01, 0x02, 0xFF, 0x87},  // SUB: S, P, CY, AC clear
                    AluCase{0xB8, 0x42, 0x42, 0x02, 0x42, 0x56},  // CMP equal: Z, AC, CY clear
                    AluCase{0xA0, 0x08, 0x00, 0x02, 0x00, 0x56},  // ANA: Z, AC from bit 3
                    AluCase{0x88, 0xFF, 0x00, 0x03, 0x00, 0x57},  // ADC carry in
                    AluCase{0x98, 0x00, 0x00, 0x03, 0xFF, 0x87},  // SBB borrow in
                    AluCase{0x04, 0x00, 0x0F, 0x03, 0x00, 0x13},  // INR B: AC, CY kept
                    AluCase{0x05, 0x00, 0x10, 0x02, 0x00, 0x06},  // DCR B: AC clear
                    AluCase{0xA8, 0x5A, 0x5A, 0x2B, 0x00, 0x6E},  // XRA: bits 5, 3, 1 stay
                    AluCase{0x07, 0x81, 0x00, 0x02, 0x03, 0x03},  // RLC
                    AluCase{0x1F, 0x01, 0x00, 0x02, 0x00, 0x03}));  // RAR

TEST(I8080Execute, PopPswKeepsTheFixedBits) {
  CCpuRig rig;
  rig.cpu.ResetCpu();
  rig.Load(0x0100, {0xF1});
  rig.cpu.regs.sp = 0x8000;
  rig.Ram(0x8000) = 0xFF;
  rig.Ram(0x8001) = 0xFF;
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.f, 0xD7);
  EXPECT_EQ(rig.cpu.regs.a, 0xFF);
  EXPECT_EQ(rig.cpu.regs.sp, 0x8002);
}

TEST(I8080Execute, PushPswPushesFAsItIs) {
  CCpuRig rig;
  rig.Load(0x0100, {0xF5});
  rig.cpu.regs.sp = 0x8000;
  rig.cpu.regs.a = 0x12;
  rig.cpu.regs.f = 0xFF;
  rig.Step();
  EXPECT_EQ(rig.Ram(0x7FFE), 0xFF);
  EXPECT_EQ(rig.Ram(0x7FFF), 0x12);
}

TEST(I8080Execute, WordAccessesWrapAtSixteenBits) {
  CCpuRig rig;
  rig.Load(0x0100, {0x2A, 0xFF, 0xFF});  // LHLD FFFFh
  rig.Ram(0xFFFF) = 0x34;
  rig.Ram(0x0000) = 0x12;
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.hl, 0x1234);
  rig.Load(0x0100, {0xC9});  // RET with SP = FFFFh
  rig.cpu.regs.sp = 0xFFFF;
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x1234);
  EXPECT_EQ(rig.cpu.regs.sp, 0x0001);
}

bool RetryThrice(void* context, uint32_t, uint32_t, void* destination, bool, uint8_t* flag) {
  int* calls = static_cast<int*>(context);
  *static_cast<uint8_t*>(destination) = 0x77;
  if (++*calls <= 3) *flag = 1;
  return true;
}

TEST(I8080Execute, InThatAsksForRetryRunsAgainEachTimeChargedInFull) {
  CCpuRig rig;
  int calls = 0;
  ASSERT_TRUE(rig.ports.SetReadHandlerEx(0x42, &calls, RetryThrice));
  rig.Load(0x0100, {0xDB, 0x42, 0x00});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Step(), 10);
    EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
    EXPECT_EQ(rig.cpu.regs.a, 0);
  }
  EXPECT_EQ(rig.Step(), 10);
  EXPECT_EQ(rig.cpu.regs.a, 0x77);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0102);
  EXPECT_EQ(rig.cpu.GetCycles(), 40);
}

bool RecordWrite(void* context, uint32_t port, uint32_t, const void* source) {
  auto* out = static_cast<std::vector<uint32_t>*>(context);
  out->push_back(port << 8 | *static_cast<const uint8_t*>(source));
  return true;
}

TEST(I8080Execute, OutWritesTheAccumulatorToTheImmediatePort) {
  CCpuRig rig;
  std::vector<uint32_t> writes;
  ASSERT_TRUE(rig.ports.SetWriteHandler(0x10, &writes, RecordWrite));
  rig.Load(0x0100, {0xD3, 0x10});
  rig.cpu.regs.a = 0x55;
  EXPECT_EQ(rig.Step(), 10);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], 0x1055u);
}

TEST(I8080Execute, UndocumentedOpcodesActAsNopJmpRetAndCall) {
  CCpuRig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xED, 0x34, 0x12});  // *CALL 1234h
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x1234);
  EXPECT_EQ(rig.Ram(0x7FFE), 0x03);
  EXPECT_EQ(rig.Ram(0x7FFF), 0x01);
  rig.Load(0x1234, {0xD9});  // *RET
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x0103);
  rig.Load(0x0103, {0xCB, 0x00, 0x20});  // *JMP 2000h
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x2000);
  for (uint8_t op : {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38}) {
    rig.Load(0x2000, {op});
    EXPECT_EQ(rig.Step(), 4);
    EXPECT_EQ(rig.cpu.regs.pc, 0x2001);
  }
}

struct HookLog {
  std::vector<int32_t> asked;
  int32_t answer = 0;  // 0: leave the opcode; else the value to give
  bool result = true;
};

bool OpcodeHook(void* context, emu::ICpu*, uint16_t, int32_t* opcode, int32_t mode) {
  HookLog* log = static_cast<HookLog*>(context);
  log->asked.push_back(*opcode | mode << 16);
  if (log->answer != 0) *opcode = log->answer;
  return log->result;
}

TEST(I8080Execute, OpcodeHookIsAskedForD9hBeforeItActsAsRet) {
  CCpuRig rig;
  HookLog log;
  rig.cpu.SetOpcodeHook(OpcodeHook, &log);
  rig.cpu.regs.sp = 0x8000;
  rig.Ram(0x8000) = 0x00;
  rig.Ram(0x8001) = 0x30;
  rig.Load(0x0100, {0xD9});
  EXPECT_EQ(rig.Step(), 10);
  ASSERT_EQ(log.asked.size(), 1u);
  EXPECT_EQ(log.asked[0], 0xD9);
  EXPECT_EQ(rig.cpu.regs.pc, 0x3000);
}

TEST(I8080Execute, OpcodeHookCanSkipReplaceOrStopAHlt) {
  CCpuRig rig;
  HookLog log;
  rig.cpu.SetOpcodeHook(OpcodeHook, &log);
  log.answer = -1;  // skip: charged, going on behind the HLT
  rig.Load(0x0100, {0x76, 0x00});
  EXPECT_EQ(rig.Step(), 7);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_FALSE(rig.cpu.IsHalted());

  log.answer = 0x3C;  // INR A in its place, charged as the HLT
  rig.Load(0x0100, {0x76});
  rig.cpu.regs.a = 1;
  EXPECT_EQ(rig.Step(), 7);
  EXPECT_EQ(rig.cpu.regs.a, 2);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);

  log.answer = 0;
  log.result = false;  // the run ends, the HLT not charged, PC stays
  rig.Load(0x0100, {0x76});
  const int64_t cycles = rig.cpu.GetCycles();
  EXPECT_EQ(rig.cpu.Execute(100), 1);  // a call that ran nothing counts one cycle
  EXPECT_EQ(rig.cpu.GetCycles(), cycles + 1);
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);

  log.result = true;  // unchanged: an ordinary HLT
  EXPECT_EQ(rig.Step(), 7);
  EXPECT_TRUE(rig.cpu.IsHalted());
  EXPECT_EQ(rig.cpu.regs.pc, 0x0100);
}

struct StackLog {
  std::vector<uint32_t> writes;
  uint32_t readValue = 0xBEEF;
};

bool StackRead(void* context, emu::ICpu*, uint16_t, int32_t, uint32_t* value, bool* handled,
               int32_t) {
  *value = static_cast<StackLog*>(context)->readValue;
  *handled = true;
  return true;
}

bool StackWrite(void* context, emu::ICpu*, uint16_t address, int32_t, uint32_t value,
                bool* handled) {
  static_cast<StackLog*>(context)->writes.push_back(uint32_t{address} << 16 | value);
  *handled = true;
  return true;
}

TEST(I8080Execute, StackHooksTakeEveryPushAndPop) {
  CCpuRig rig;
  StackLog log;
  rig.cpu.SetStackHooks(StackRead, StackWrite, &log);
  rig.cpu.regs.sp = 0x8000;
  rig.cpu.regs.bc = 0x1122;
  rig.Load(0x0100, {0xC5, 0xD1});  // PUSH B, POP D
  rig.Step();
  rig.Step();
  ASSERT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.writes[0], 0x7FFE1122u);
  EXPECT_EQ(rig.Ram(0x7FFE), 0);  // memory untouched
  EXPECT_EQ(rig.cpu.regs.de, 0xBEEF);
  EXPECT_EQ(rig.cpu.regs.sp, 0x8000);
  // Start removes the hooks.
  int32_t rate = 0;
  rig.cpu.Stop();
  ASSERT_TRUE(rig.cpu.Start(&rate));
  EXPECT_FALSE(rig.cpu.HasStackHooks());
}

}  // namespace
