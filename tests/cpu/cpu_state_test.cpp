// The "_CPU" chunk and the i8080 core's state items.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "cpu/cpu_probe.h"
#include "cpu/cpu_rig.h"
#include "emu/framework/component.h"

namespace {

using cputest::CCpuRig;
using cputest::Load;
using cputest::Save;
using cputest::CRecordBytes;

bool KeepGoing(emu::CComponent*, int32_t*, int64_t*, emu::ICpu*) { return true; }

// Lowest byte first, as the records store their values: 192 in 4 bytes is C0 00 00 00.
std::vector<uint8_t> LittleEndian(uint64_t value, int size) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

// The chunks of the device base.
CRecordBytes& DeviceChunks(CRecordBytes& bytes) {
  return bytes.Group("_CFP").U8("VER", 0).End("_CFP").Group("_DEV").U8("VER", 0).End("_DEV");
}

// Compares with bytes written by hand, because a save and load that changed together would still
// pass a round trip.
TEST(CpuState, GoldenBytesWithOneEvent) {
  CCpuRig rig(emu::CCpuI8080::kVectorTiming);
  emu::CComponent owner;
  owner.SetName("VID");
  rig.cpu.StartEvents();
  rig.Load(0x0100, {0x00, 0x00});
  // Two NOPs of 4 cycles, which give the CYCL of 8 and the PC of 0102h below. They run before the
  // event is added, so its full 192 cycles are still to go when the state is saved.
  rig.cpu.Execute(8);
  ASSERT_TRUE(rig.cpu.AddEvent(192, KeepGoing, &owner, "RenderEvent", 5));
  rig.cpu.regs.a = 0x12;
  rig.cpu.regs.f = 0x57;
  rig.cpu.regs.bc = 0x3456;
  rig.cpu.regs.de = 0x789A;
  rig.cpu.regs.hl = 0xBCDE;
  rig.cpu.regs.sp = 0xF000;

  // The event's 36-byte blob: the time left at offset 8, the period at 24 and the event's value at
  // 28, with zeros elsewhere. 1920 is 780h, so the bytes at 8 and 9 are 80 07.
  std::vector<uint8_t> timing(36, 0);
  const std::vector<uint8_t> remaining = LittleEndian(1920, 8);  // 192 cycles, in tenths
  std::copy(remaining.begin(), remaining.end(), timing.begin() + 8);
  const std::vector<uint8_t> period = LittleEndian(192, 4);
  std::copy(period.begin(), period.end(), timing.begin() + 24);
  const std::vector<uint8_t> value = LittleEndian(5, 8);
  std::copy(value.begin(), value.end(), timing.begin() + 28);

  // Order counts as much as content: the device base's chunks come first, then the "_CPU" group,
  // then the core's own items, which stand outside any group.
  CRecordBytes expected;
  DeviceChunks(expected)
      .Group("_CPU")
      .U8("VER", 0)
      .I64("FREQ", 3000000)
      .U64("CYCL", 8)
      .I64("FFREQ", 3000000)
      .U64("LCYCL", 0)
      .U64("LSCYCL", 0)
      .Blob("CFREQ", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})  // 1.0
      .Bool("IFFREQ", false)
      .I32("MCYCL", 0)
      .I32("ECYCL", 0)
      .I32("SCYCL", 0)
      .I32("PCYCL", 0)
      .U64("AMSK", 0xFFFF)
      .Bool("NMI", false)
      .U32("CRID", 0)
      .Bool("CHWI", false)
      .Bool("AHWI", true)
      .I32("HWID", 0)
      .U64("FMSK", 0xFFFFFFFFFFFFFFD5ull)  // the bytes D5 FF FF FF FF FF FF FF
      .Bool("WFLT", false)
      .Bool("STEVT", true)
      .U32("CNEVT", 1)
      .Text("DVEVT0", "VID")
      .Text("NMEVT0", "RenderEvent")
      .Blob("DTEVT0", timing)
      .I32("CBEVT", 192)
      .End("_CPU")
      .U8("VER", 0)
      .U8("A", 0x12)
      .U8("FLAGS", 0x57)
      .U16("BC", 0x3456)
      .U16("DE", 0x789A)
      .U16("HL", 0xBCDE)
      .U16("PC", 0x0102)
      .U16("SP", 0xF000)
      .U8("PEOP", 0)
      .U16("PEPC", 0)
      .U8("MOD", 1);
  EXPECT_EQ(Save(rig.cpu), expected.Bytes());
}

TEST(CpuState, SaveLoadSaveIsByteIdentical) {
  CCpuRig rig;
  rig.Load(0x0100, {0x06, 0x12, 0xFB, 0x00});
  // MVI B takes 7 cycles, so a budget of 3 leaves it unfinished, and the state has to carry both
  // the opcode and the cycles already charged.
  rig.cpu.Execute(3);  // MVI suspended with 3 cycles
  rig.cpu.SetNmiPending(true);
  rig.cpu.regs.hl = 0x4321;
  const std::vector<uint8_t> first = Save(rig.cpu);

  CCpuRig other;
  ASSERT_TRUE(Load(other.cpu, first));
  EXPECT_EQ(Save(other.cpu), first);
  EXPECT_EQ(other.cpu.SuspendedCycles(), 3);
  // The loaded core goes on exactly: the rest of the MVI first.
  other.Ram(0x0100) = 0x06;
  // The saved state holds no RAM, so the program has to be put into the second machine by hand.
  other.Ram(0x0101) = 0x12;
  // 7 cycles less the 3 already charged leaves 4, and only then does B receive its operand.
  EXPECT_EQ(other.cpu.Execute(4), 4);
  EXPECT_EQ(other.cpu.regs.bc >> 8, 0x12);
  EXPECT_EQ(other.cpu.regs.pc, 0x0102);
}

// The saved bytes of a fresh core with one record's value replaced.
std::vector<uint8_t> WithRecord(const std::vector<uint8_t>& bytes, const char* tag,
                                const std::vector<uint8_t>& value) {
  std::vector<uint8_t> out = bytes;
  const size_t length = std::strlen(tag);
  // A record is F8, the kind 81, a check byte, a 16-bit length, the tag, a type byte and the
  // value. Comparing the length as well keeps "FREQ" from matching inside "FFREQ" or "CFREQ". The
  // first match wins, so a tag that occurs several times, such as "VER", can't be singled out
  // here.
  for (size_t i = 0; i + 5 + length < out.size(); ++i) {
    if (out[i] == 0xF8 && out[i + 1] == 0x81 && out[i + 3] == length &&
        std::memcmp(&out[i + 5], tag, length) == 0) {
      size_t at = i + 5 + length + 1;  // behind the type byte
      if (out[at - 1] == 0xC0) at += 4;  // a blob's length
      // Overwrites in place, so the new value must be as long as the old one. The check byte stays
      // valid because it covers only the tag's kind and length.
      std::copy(value.begin(), value.end(), out.begin() + static_cast<long long>(at));
      return out;
    }
  }
  // Without this failure a misspelt tag would hand back the unchanged state, and the test would
  // judge the wrong bytes.
  ADD_FAILURE() << "no record " << tag;
  return out;
}

TEST(CpuState, LoadRefusesBadClocksAndTimeFactors) {
  CCpuRig rig;
  const std::vector<uint8_t> good = Save(rig.cpu);
  CCpuRig other;
  // The unaltered state must load first, so that the refusals below can be put down to the one
  // replaced record.
  EXPECT_TRUE(Load(other.cpu, good));
  EXPECT_FALSE(Load(other.cpu, WithRecord(good, "FREQ", LittleEndian(0, 8))));
  // Positive in the 64-bit record, but too large for a signed 32-bit clock.
  EXPECT_FALSE(Load(other.cpu, WithRecord(good, "FFREQ", LittleEndian(0xFFFFFFFFull, 8))));
  double nan = 0;
  uint64_t bits = 0x7FF8000000000000ull;
  std::memcpy(&nan, &bits, sizeof(nan));
  // The time factor is saved as the bits of a double; the three refused here are a NaN, 0.0 and
  // -1.0.
  EXPECT_FALSE(Load(other.cpu, WithRecord(good, "CFREQ", LittleEndian(bits, 8))));
  EXPECT_FALSE(Load(other.cpu, WithRecord(good, "CFREQ", LittleEndian(0, 8))));
  EXPECT_FALSE(Load(other.cpu, WithRecord(good, "CFREQ", LittleEndian(0xBFF0000000000000ull, 8))));
}

TEST(CpuState, LoadedAddressMaskIsNarrowedToSixteenBits) {
  CCpuRig rig;
  const std::vector<uint8_t> bytes = WithRecord(Save(rig.cpu), "AMSK", LittleEndian(~0ull, 8));
  CCpuRig other;
  ASSERT_TRUE(Load(other.cpu, bytes));
  EXPECT_EQ(other.cpu.GetAddressMask(), 0xFFFFu);
}

TEST(CpuState, EventWithoutABindingFailsTheLoad) {
  CCpuRig rig;
  emu::CComponent owner;
  owner.SetName("VID");
  // The state keeps an event's owner name, event name and timing, but not its callback. The load
  // has to find the callback again from the names, and refuses the state when it can't.
  ASSERT_TRUE(rig.cpu.AddEvent(100, KeepGoing, &owner, "Unknown", 0));
  CCpuRig other;
  EXPECT_FALSE(Load(other.cpu, Save(rig.cpu)));
}

TEST(CpuState, CoreItemsVersionAndTimingModel) {
  CCpuRig rig(emu::CCpuI8080::kVectorTiming);
  rig.cpu.regs.a = 0x66;
  const std::vector<uint8_t> bytes = Save(rig.cpu);

  // Another timing model: the registers are loaded, the load fails.
  CCpuRig standard(emu::CCpuI8080::kStandardTiming);
  // The timing model is the last record, so the registers have already been replaced when the
  // mismatch is found. A failed load therefore doesn't leave the core as it was.
  EXPECT_FALSE(Load(standard.cpu, bytes));
  EXPECT_EQ(standard.cpu.regs.a, 0x66);
  EXPECT_EQ(standard.cpu.GetTimingModel(), emu::CCpuI8080::kStandardTiming);

  // A core VER of 1 fails before any register changes. The core's VER is the
  // last "VER" record, the one after the "_CPU" group.
  std::vector<uint8_t> badVersion = bytes;
  // "VER" also occurs in the earlier groups, so the end marker of "_CPU" is part of the search
  // pattern. The pattern's last byte is the version value itself.
  const std::vector<uint8_t> coreVer = CRecordBytes().End("_CPU").U8("VER", 0).Bytes();
  auto at = std::search(badVersion.begin(), badVersion.end(), coreVer.begin(), coreVer.end());
  ASSERT_NE(at, badVersion.end());
  *(at + static_cast<long long>(coreVer.size()) - 1) = 1;
  CCpuRig vector(emu::CCpuI8080::kVectorTiming);
  EXPECT_FALSE(Load(vector.cpu, badVersion));
  EXPECT_EQ(vector.cpu.regs.a, 0);
  // The same core takes the good bytes afterwards, so the version byte alone caused the refusal.
  EXPECT_TRUE(Load(vector.cpu, bytes));
  EXPECT_EQ(vector.cpu.regs.a, 0x66);
}

// A suspended instruction was charged less than its count: a state whose
// suspended cycles are negative or reach the count is refused (such a state
// made the rest of the instruction give cycles back, and ran far more
// instructions than the budget allowed).
TEST(CpuState, SuspendedCyclesMustLieBelowTheOpcodesCount) {
  struct Case {
    int32_t model;
    uint8_t opcode;
    int32_t cycles;
    bool loads;
  };
  const int32_t standard = emu::CCpuI8080::kStandardTiming;
  const int32_t vector = emu::CCpuI8080::kVectorTiming;
  // The limit depends on opcode and model. MVI B counts 7 in standard timing, so 6 loads and 7
  // doesn't; in vector timing it counts 8, so 7 loads. CALL counts 17, which lets 16 through.
  const Case cases[] = {
      {standard, 0x06, 0, true},   {standard, 0x06, 6, true},  {standard, 0x06, 7, false},
      {standard, 0x06, -1, false}, {vector, 0x06, 7, true},    {vector, 0x06, 8, false},
      {standard, 0xCD, 16, true},  {standard, 0x00, 24, false},
      {standard, 0x00, INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " opcode " << int{c.opcode}
                                    << " cycles " << c.cycles);
    CCpuRig rig(c.model);
    std::vector<uint8_t> bytes = Save(rig.cpu);
    // The cycles are in the "_CPU" group and the opcode among the core's items after it, so both
    // records are replaced to form one case. A count of -1 is written as FF FF FF FF.
    bytes = WithRecord(bytes, "PCYCL", LittleEndian(static_cast<uint32_t>(c.cycles), 4));
    bytes = WithRecord(bytes, "PEOP", {c.opcode});
    CCpuRig other(c.model);
    EXPECT_EQ(Load(other.cpu, bytes), c.loads);
  }
}

TEST(CpuState, LoadedCoreOnAHltIsHalted) {
  CCpuRig rig;
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0200, {0x76});
  const std::vector<uint8_t> bytes = Save(rig.cpu);  // saved before the HLT ran
  CCpuRig other;
  // No record says that the core is halted. The load can tell only from the opcode at the loaded
  // PC, so the HLT must be in RAM beforehand.
  other.Ram(0x0200) = 0x76;
  ASSERT_TRUE(Load(other.cpu, bytes));
  EXPECT_TRUE(other.cpu.IsHalted());
  other.interrupts.pending = true;
  other.cpu.CheckInterrupts();
  other.Step();
  // The interrupt pushes 0201h below the SP of 8000h, low byte at 7FFEh and high byte at 7FFFh. A
  // return address of 0200h would run into the HLT again.
  EXPECT_EQ(other.Ram(0x7FFE), 0x01);  // returns behind the HLT
  EXPECT_EQ(other.Ram(0x7FFF), 0x02);
}

}  // namespace
