// The CPU memory fast path against the framework's memory map.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;

struct HandlerLog {
  std::vector<uint32_t> reads;  // address, with bit 31 for a peek
  std::vector<uint32_t> writes;
  uint8_t value = 0xAB;
  bool serve = true;
  emu::ICpu* breakCpu = nullptr;
};

bool LoggedRead(void* context, uint32_t address, uint32_t, void* destination, bool peek) {
  HandlerLog* log = static_cast<HandlerLog*>(context);
  log->reads.push_back(address | (peek ? 0x80000000u : 0));
  if (log->breakCpu) log->breakCpu->Break();
  if (!log->serve) return false;
  *static_cast<uint8_t*>(destination) = log->value;
  return true;
}

bool LoggedWrite(void* context, uint32_t address, uint32_t, const void* source) {
  HandlerLog* log = static_cast<HandlerLog*>(context);
  log->writes.push_back(address << 8 | *static_cast<const uint8_t*>(source));
  return log->serve;
}

TEST(CpuMemory, WordAcrossAPageBoundaryGoesByteByByteThroughTheMap) {
  CCpuRig rig;
  HandlerLog log;
  ASSERT_TRUE(rig.memory.SetReadHandler(1, 1, &log, LoggedRead));
  rig.Ram(0x03FF) = 0x34;
  uint16_t word = 0;
  ASSERT_TRUE(rig.cpu.ReadWord(0x03FF, &word));
  EXPECT_EQ(word, 0xAB34);
  EXPECT_EQ(log.reads, (std::vector<uint32_t>{0x0400}));
  // FFFFh: the high byte comes from 0000h.
  rig.Ram(0xFFFF) = 0x78;
  rig.Ram(0x0000) = 0x56;
  ASSERT_TRUE(rig.cpu.ReadWord(0xFFFF, &word));
  EXPECT_EQ(word, 0x5678);
  // Inside a plain page: in place.
  rig.Ram(0x2000) = 0x11;
  rig.Ram(0x2001) = 0x22;
  ASSERT_TRUE(rig.cpu.PeekWord(0x2000, &word));
  EXPECT_EQ(word, 0x2211);
}

TEST(CpuMemory, WritesMarkTheirPageWritten) {
  CCpuRig rig;
  emu::CMemoryMap::PageEntry* pages = rig.memory.GetPageTable();
  pages[2].flags &= ~emu::CMemoryMap::kWritten;
  ASSERT_TRUE(rig.cpu.WriteByte(0x0800, 0x12));
  EXPECT_NE(pages[2].flags & emu::CMemoryMap::kWritten, 0u);
  EXPECT_EQ(rig.Ram(0x0800), 0x12);

  HandlerLog log;
  log.serve = false;  // declines: the byte reaches the RAM under it
  ASSERT_TRUE(rig.memory.SetWriteHandler(3, 1, &log, LoggedWrite, false));
  pages[3].flags &= ~emu::CMemoryMap::kWritten;
  ASSERT_TRUE(rig.cpu.WriteByte(0x0C05, 0x99));
  EXPECT_NE(pages[3].flags & emu::CMemoryMap::kWritten, 0u);
  EXPECT_EQ(log.writes, (std::vector<uint32_t>{0x0C0599}));
  EXPECT_EQ(rig.Ram(0x0C05), 0x99);
  // A word on a handler page goes byte by byte through the map.
  ASSERT_TRUE(rig.cpu.WriteWord(0x0C10, 0xBBAA));
  EXPECT_EQ(log.writes.size(), 3u);
  EXPECT_EQ(rig.Ram(0x0C10), 0xAA);
  EXPECT_EQ(rig.Ram(0x0C11), 0xBB);
}

TEST(CpuMemory, PeeksReachHandlersAsDebuggerLooks) {
  CCpuRig rig;
  HandlerLog log;
  ASSERT_TRUE(rig.memory.SetReadHandler(4, 1, &log, LoggedRead));
  uint8_t value = 0;
  ASSERT_TRUE(rig.cpu.ReadByte(0x1001, &value));
  EXPECT_EQ(value, 0xAB);
  ASSERT_TRUE(rig.cpu.PeekByte(0x1002, &value));
  EXPECT_EQ(log.reads, (std::vector<uint32_t>{0x1001, 0x80001002u}));
}

TEST(CpuMemory, DecliningReadHandlerLeavesRamOrOpenBus) {
  emu::CMemoryMap memory;
  int32_t rate = 0;
  ASSERT_TRUE(memory.AllocateRam(0x8000, 0));  // 32 KB: 8000h and above is open bus
  ASSERT_TRUE(memory.Start(&rate));
  cputest::CTestCpu cpu;
  cpu.Bind(nullptr, nullptr, &memory, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(cpu.Start(&rate));
  ASSERT_TRUE(cpu.Reset(2));
  HandlerLog log;
  log.serve = false;
  ASSERT_TRUE(memory.SetReadHandler(0, 1, &log, LoggedRead));
  ASSERT_TRUE(memory.MapHandlers(0x20, 1, &log, LoggedRead, nullptr, true, false));
  memory.GetRam()[0x0010] = 0x42;
  uint8_t value = 0;
  ASSERT_TRUE(cpu.ReadByte(0x0010, &value));
  EXPECT_EQ(value, 0x42);
  ASSERT_TRUE(cpu.ReadByte(0x8010, &value));
  EXPECT_EQ(value, 0xFF);
  EXPECT_EQ(log.reads.size(), 2u);
  // Plain reads above the RAM: open bus; writes there are dropped.
  ASSERT_TRUE(cpu.WriteByte(0x9000, 0x12));
  ASSERT_TRUE(cpu.ReadByte(0x9000, &value));
  EXPECT_EQ(value, 0xFF);
  cpu.Stop();
  memory.Stop();
}

TEST(CpuMemory, HandlerThatBreaksFailsTheAccessAfterOneMoreThroughTheMap) {
  CCpuRig rig;
  HandlerLog log;
  log.breakCpu = &rig.cpu;
  ASSERT_TRUE(rig.memory.SetReadHandler(1, 1, &log, LoggedRead));
  rig.Load(0x0100, {0x00, 0x3A, 0x00, 0x04});  // NOP, LDA 0400h
  EXPECT_EQ(rig.cpu.Execute(100), 4);  // the NOP; the LDA is not charged
  EXPECT_EQ(rig.cpu.regs.pc, 0x0101);
  EXPECT_EQ(log.reads, (std::vector<uint32_t>{0x0400, 0x0400}));
  EXPECT_FALSE(rig.cpu.IsBreakPending());
}

TEST(CpuMemory, CodeOnAHandlerPageIsFetchedThroughTheHandler) {
  CCpuRig rig;
  HandlerLog log;
  log.value = 0x3C;  // INR A wherever it reads
  ASSERT_TRUE(rig.memory.SetReadHandler(2, 1, &log, LoggedRead));
  rig.Load(0x0800, {});
  rig.cpu.regs.a = 0;
  EXPECT_EQ(rig.cpu.Execute(15), 15);  // three INR A
  EXPECT_EQ(rig.cpu.regs.a, 3);
  EXPECT_EQ(log.reads, (std::vector<uint32_t>{0x0800, 0x0801, 0x0802}));
}

TEST(CpuMemory, PageFlagsChangedByAHandlerAreSeenAtOnce) {
  CCpuRig rig;
  struct Switch {
    emu::CMemoryMap* memory;
  } sw{&rig.memory};
  // OUT 10h makes page 0 unreadable: the next fetch from it gives FFh (RST 7).
  ASSERT_TRUE(rig.ports.SetWriteHandler(
      0x10, &sw, [](void* context, uint32_t, uint32_t, const void*) {
        return static_cast<Switch*>(context)->memory->SetPageAccess(2, 0, 1);
      }));
  rig.cpu.regs.sp = 0x8000;
  rig.Load(0x0100, {0xD3, 0x10, 0x00});
  rig.Step();
  rig.Step();
  EXPECT_EQ(rig.cpu.regs.pc, 0x0038);
}

}  // namespace
