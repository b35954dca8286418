// The Z80 core's state items behind the "_CPU" chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"
#include "cpu/z80_rig.h"
#include "support/state_roundtrip.h"

namespace {

using cputest::CRecordBytes;
using cputest::Load;
using cputest::Save;
using z80test::CZ80Rig;

// The core on a CALL that did not fit: 10 of its 17 cycles charged.
void SuspendACall(CZ80Rig& rig) {
  rig.cpu.regs.sp = 0xF000;
  rig.Load(0x0100, {0xCD, 0x00, 0x20});
  // The budget of 10 is below the 17 cycles of CALL, so the core keeps the opcode and the charged
  // cycles and stops there. Nothing is pushed: SP is still F000h and PC still names the opcode at
  // 0100h.
  rig.cpu.Execute(10);
}

TEST(Z80State, GoldenBytes) {
  CZ80Rig rig;
  rig.cpu.SetConfiguredInterruptMode(emu::CCpuZ80::kMode3);
  // Must come before the suspended CALL: a reset makes mode 3 current, but it also sets SP to
  // zero.
  rig.cpu.ResetCpu();
  SuspendACall(rig);
  rig.cpu.regs.a = 0x12;
  rig.cpu.regs.f = 0xD7;
  rig.cpu.regs.bc = 0x3456;
  rig.cpu.regs.de = 0x789A;
  rig.cpu.regs.hl = 0xBCDE;
  // The fields are the second A, F, BC, DE and HL, then IX, IY and IR. All the values differ, so
  // two swapped items would show in the bytes.
  rig.cpu.ext = {0x21, 0x43, 0x6587, 0xA9CB, 0xEDFF, 0x1357, 0x2468, 0x8055};
  // The two flip-flops get different values because they are saved apart: IFF1 as AHWI inside
  // "_CPU", IFF2 as AHWI2 among the core's own items.
  rig.cpu.SetIff(false, true);

  CRecordBytes expected;
  expected.Group("_CFP").U8("VER", 0).End("_CFP").Group("_DEV").U8("VER", 0).End("_DEV");
  expected.Group("_CPU")
      .U8("VER", 0)
      .I64("FREQ", 3000000)
      .U64("CYCL", 10)
      .I64("FFREQ", 3000000)
      .U64("LCYCL", 0)
      .U64("LSCYCL", 0)
      .Blob("CFREQ", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})  // 1.0
      .Bool("IFFREQ", false)
      .I32("MCYCL", 0)
      .I32("ECYCL", 0)
      .I32("SCYCL", 0)
      .I32("PCYCL", 10)
      .U64("AMSK", 0xFFFF)
      .Bool("NMI", false)
      .U32("CRID", 0)
      .Bool("CHWI", true)
      .Bool("AHWI", false)
      .I32("HWID", 0)
      .U64("FMSK", 0xFFFFFFFFFFFFFFFFull)  // every bit of F counts
      .Bool("WFLT", false)
      .Bool("STEVT", false)
      .U32("CNEVT", 0)
      .I32("CBEVT", 0x7FFFFFFF)
      .End("_CPU");
  // The core's own items follow the closed "_CPU" group with a version of their own. PEOP and PEPC
  // describe the suspended CALL: opcode CDh, and 0101h as the address where its operand is read on
  // resuming.
  expected.U8("VER", 0)
      .U8("A", 0x12)
      .U8("A2", 0x21)
      .U8("FLAGS", 0xD7)
      .U8("FLAGS2", 0x43)
      .U16("BC", 0x3456)
      .U16("BC2", 0x6587)
      .U16("DE", 0x789A)
      .U16("DE2", 0xA9CB)
      .U16("HL", 0xBCDE)
      .U16("HL2", 0xEDFF)
      .U16("PC", 0x0100)
      .U16("SP", 0xF000)
      .U16("IX", 0x1357)
      .U16("IY", 0x2468)
      .U16("IR", 0x8055)
      .U8("IRM", 3)
      .Bool("AHWI2", true)
      .U8("PEOP", 0xCD)
      .U16("PEPC", 0x0101)
      .U8("CGRN", 0)
      .I64("CLTM", -1)
      .I64("CLCT", -1);
  EXPECT_EQ(Save(rig.cpu), expected.Bytes());
}

TEST(Z80State, SaveLoadSaveRestoresEverythingAndTheSuspendedCall) {
  CZ80Rig rig;
  SuspendACall(rig);
  // The settings from here on differ from those of a new core, so an item that the load skipped
  // would make the second save differ from the first.
  rig.cpu.ext = {1, 2, 3, 4, 5, 6, 7, 0x0908};
  rig.cpu.SetInterruptMode(2);
  rig.cpu.SetIff(true, true);
  rig.cpu.SetCycleGranularity(4);
  rig.cpu.SetInstructionCountHook(nullptr, nullptr, 9);
  rig.cpu.SetNmiPending(true);
  const std::vector<uint8_t> first = Save(rig.cpu);

  CZ80Rig other;
  // The saved state holds no memory, so the operand has to be written by hand. The opcode at 0100h
  // is not needed, as it comes from the state.
  other.Ram(0x0101) = 0x00;  // the CALL's operand, at the resume PC
  other.Ram(0x0102) = 0x20;
  ASSERT_TRUE(Load(other.cpu, first));
  EXPECT_EQ(Save(other.cpu), first);
  EXPECT_EQ(other.cpu.ext.ir, 0x0908);
  EXPECT_EQ(other.cpu.GetInterruptMode(), 2);
  EXPECT_TRUE(other.cpu.GetIff2());
  EXPECT_EQ(other.cpu.GetCycleGranularity(), 4);
  EXPECT_EQ(other.cpu.GetCountInterval(), 9);
  // The loaded core finishes the CALL with the 10 cycles it still lacks (17
  // rounded up to 20 by the granularity of 4), before the NMI.
  EXPECT_EQ(other.cpu.Execute(10), 10);
  EXPECT_EQ(other.cpu.regs.pc, 0x2000);
  // The CALL pushes the address behind its three bytes, 0100h + 3, two below the saved SP of
  // F000h.
  EXPECT_EQ(other.RamWord(0xEFFE), 0x0103);
  EXPECT_TRUE(other.cpu.IsNmiPending());
}

TEST(Z80State, ComponentRoundTripIsByteIdentical) {
  // A core as a start leaves it: the clock running at the nominal rate, the
  // address mask at 16 bits.
  const auto make = [] {
    auto* cpu = new emu::CCpuZ80();
    cpu->SetCurrentFrequency(cpu->GetFrequency());
    cpu->SetAddressMask(0xFFFF);
    return cpu;
  };
  EXPECT_TRUE(testsupport::StateRoundTrip(make,
                                          [](emu::CComponent* component) {
                                            auto* cpu = static_cast<emu::CCpuZ80*>(component);
                                            cpu->regs.a = 0x5A;
                                            cpu->ext.iy = 0xBEEF;
                                            cpu->SetInterruptMode(1);
                                            cpu->SetIff(false, true);
                                            // A negative interval also checks that the sign
                                            // survives the 64-bit item it is stored in.
                                            cpu->SetInstructionCountHook(nullptr, nullptr, -7);
                                          }));
}

TEST(Z80State, VersionOtherThanZeroOrAMissingItemFailsTheLoad) {
  CZ80Rig rig;
  rig.cpu.regs.a = 0x66;
  const std::vector<uint8_t> bytes = Save(rig.cpu);
  // The core's VER follows the end of the "_CPU" group.
  const std::vector<uint8_t> coreVer = CRecordBytes().End("_CPU").U8("VER", 0).Bytes();
  auto at = std::search(bytes.begin(), bytes.end(), coreVer.begin(), coreVer.end());
  ASSERT_NE(at, bytes.end());
  std::vector<uint8_t> badVersion = bytes;
  // The last byte of the matched pattern is the value of VER, so this turns version 0 into 1 and
  // changes nothing else.
  badVersion[static_cast<size_t>(at - bytes.begin()) + coreVer.size() - 1] = 1;
  CZ80Rig other;
  EXPECT_FALSE(Load(other.cpu, badVersion));
  // The version is checked before any register is read, so A keeps the zero of a new core.
  EXPECT_EQ(other.cpu.regs.a, 0);
  // Cut off the last item (CLCT): the load fails, what came before stays.
  const size_t clctSize = CRecordBytes().I64("CLCT", -1).Bytes().size();
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - static_cast<long long>(clctSize));
  EXPECT_FALSE(Load(other.cpu, cut));
  // A load is not undone when it fails: A was read before the missing item and stays at 66h. A
  // caller cannot count on the old state after a failure.
  EXPECT_EQ(other.cpu.regs.a, 0x66);
  EXPECT_TRUE(Load(other.cpu, bytes));
}

// A suspended opcode must still have cycles to pay. Of the 17 for CALL, 16 charged leaves 1 and
// loads; 17 would leave none and 40 is beyond the count, so both are refused.
TEST(Z80State, SuspendedCyclesMustBeLessThanTheOpcodeCount) {
  CZ80Rig rig;
  SuspendACall(rig);  // 10 of CALL's 17
  std::vector<uint8_t> bytes = Save(rig.cpu);
  // The item's name is part of the pattern, so another item that holds 10, such as CYCL, is not
  // matched.
  const std::vector<uint8_t> ten = CRecordBytes().I32("PCYCL", 10).Bytes();
  auto at = std::search(bytes.begin(), bytes.end(), ten.begin(), ten.end());
  ASSERT_NE(at, bytes.end());
  for (int32_t cycles : {16, 17, 40}) {
    const std::vector<uint8_t> other = CRecordBytes().I32("PCYCL", cycles).Bytes();
    // The replacement is as long as the original, so it is written in place and the iterator stays
    // valid for the next value.
    std::copy(other.begin(), other.end(), at);
    CZ80Rig fresh;
    EXPECT_EQ(Load(fresh.cpu, bytes), cycles < 17) << cycles;
  }
}

TEST(Z80State, CountsAreStoredSignExtendedAndLoadedAs32Bits) {
  CZ80Rig rig;
  std::vector<uint8_t> bytes = Save(rig.cpu);  // CLTM and CLCT are -1
  CZ80Rig other;
  // Sets an interval other than -1, so that the -1 checked below can only come from the load.
  other.cpu.SetInstructionCountHook(nullptr, nullptr, 5);
  ASSERT_TRUE(Load(other.cpu, bytes));
  EXPECT_EQ(other.cpu.GetCountInterval(), -1);
  EXPECT_EQ(other.cpu.GetCountdown(), -1);
  // A 64-bit value is cut to its low 32 bits.
  const std::vector<uint8_t> minusOne = CRecordBytes().I64("CLTM", -1).Bytes();
  auto at = std::search(bytes.begin(), bytes.end(), minusOne.begin(), minusOne.end());
  ASSERT_NE(at, bytes.end());
  // 100000007h has bit 32 set above a low half of 7. Only the low half is kept, which gives an
  // interval of 7.
  const std::vector<uint8_t> wide = CRecordBytes().I64("CLTM", 0x100000007ll).Bytes();
  std::copy(wide.begin(), wide.end(), at);
  ASSERT_TRUE(Load(other.cpu, bytes));
  EXPECT_EQ(other.cpu.GetCountInterval(), 7);
}

// A load takes a HALT at PC as one that has already run, even though this core was saved before
// running it. The interrupt therefore returns to 0201h, where a core that was never saved and
// loaded would return to 0200h.
TEST(Z80State, LoadedCoreOnAHaltIsHalted) {
  CZ80Rig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0200, {0x76});
  const std::vector<uint8_t> bytes = Save(rig.cpu);  // saved before the HALT ran
  CZ80Rig other;
  // RAM is not part of the saved state, so the HALT must be put into the second machine as well.
  other.Ram(0x0200) = 0x76;
  ASSERT_TRUE(Load(other.cpu, bytes));
  EXPECT_TRUE(other.cpu.IsHalted());
  other.cpu.SetInterruptMode(1);
  other.cpu.SetIff(true, true);
  other.RequestInterrupt(0x38);
  EXPECT_EQ(other.Step(), 13);
  EXPECT_EQ(other.RamWord(0x7FFE), 0x0201);  // returns behind the HALT
}

}  // namespace
