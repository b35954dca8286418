/*
 * Exercises a 32-bit address space cut into pages of 1024 bytes and blocks of 1024 pages. RAM
 * pages are looked up in a page table, while space above the RAM goes through a block table whose
 * slots hold a shared default entry, one entry for a whole block, or a split block with an entry
 * per page. The tests change this layout and then check both sides: the bytes an access returns or
 * stores, and the entries and flags behind it. The fixture's tests share a map that is allocated
 * and then started, and a recording handler pair shows whether an access reached a handler or fell
 * through to RAM or the open bus.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/stream.h"
#include "emu/framework/memory_map.h"
#include "framework/test_doubles.h"

using emu::CMemoryMap;
using Entry = emu::CMemoryMap::PageEntry;

namespace {

// A handler pair that records what reaches it and answers as told.
struct CProbe {
  // True means the handler serves the access itself; false makes it decline, and the map has to
  // find another answer.
  bool readAnswer = true;
  bool writeAnswer = true;
  // Differs from both 0xFF (open bus) and 0x00 (cleared RAM), so the value a read returns tells
  // which source answered.
  uint8_t readValue = 0x5A;
  int reads = 0;
  int writes = 0;
  uint32_t lastAddress = 0;
  uint32_t lastSize = 0;
  bool lastPeek = false;
  uint8_t lastWritten = 0;

  // Records the call before deciding whether to answer, so declined reads count too. On a decline
  // the destination stays untouched. An accepted read fills all bytes of the access, so a 16-bit
  // read gives 0x5A5A.
  static bool Read(void* context, uint32_t address, uint32_t size, void* destination, bool peek) {
    CProbe* probe = static_cast<CProbe*>(context);
    ++probe->reads;
    probe->lastAddress = address;
    probe->lastSize = size;
    probe->lastPeek = peek;
    if (!probe->readAnswer) return false;
    std::memset(destination, probe->readValue, size);
    return true;
  }
  // Shares lastAddress and lastSize with Read, so they describe the latest call of either kind. Of
  // a wider write only the first source byte is kept.
  static bool Write(void* context, uint32_t address, uint32_t size, const void* source) {
    CProbe* probe = static_cast<CProbe*>(context);
    ++probe->writes;
    probe->lastAddress = address;
    probe->lastSize = size;
    probe->lastWritten = *static_cast<const uint8_t*>(source);
    return probe->writeAnswer;
  }
};

// Gives each test a fresh map with 64 KiB of RAM, which is 0x10000 / 1024 = 64 pages, numbered 0
// to 63. Page 0x40 is therefore the first one above the RAM. The map starts without a machine, so
// nobody is told of layout changes until a test attaches one.
class MemoryMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.AllocateRam(0x10000, 0));
    ASSERT_TRUE(map.Start(nullptr));
  }
  // Valid for RAM pages only, 0 to 63 here; pages above the RAM have their entries behind the
  // block table and need SplitPage.
  const Entry& Page(uint32_t page) { return map.GetPageTable()[page]; }
  // The page entry of a page above the RAM inside a split block.
  const Entry& SplitPage(uint32_t page) {
    // The upper bits of the page number pick the block and the low ten bits the page in it. Entry
    // 0 of a split block is its header, hence the + 1: page 0x41 is slot 0, index 0x42. Call this
    // only for a block that is already split, since an unsplit slot has no entries per page behind
    // it.
    const Entry* slot = map.GetBlockTable()[page >> 10];
    EXPECT_TRUE(slot->flags & CMemoryMap::kSplitBlock);
    return slot[(page & 0x3FF) + 1];
  }
  // Plain means readable and writable (low bits 3), with no handler bits set and both contexts
  // pointing at the page's own RAM. The mask leaves out the written flag, so a page that has been
  // written to still counts as plain.
  bool IsPlainRamPage(uint32_t page) {
    const Entry& entry = Page(page);
    return (entry.flags & 0x200F) == 0x0003 && entry.readContext == map.GetRam() + page * 1024 &&
           entry.writeContext == map.GetRam() + page * 1024;
  }

  CMemoryMap map;
};

}  // namespace

// Sizes round up to whole pages: 1000 bytes become one page of 1024. A mask of 0, or one reaching
// past the RAM such as 0x1FFFF or 0x10000, ends up as size - 1, while the smaller 0x3FFF is kept.
// Size 0 is a valid request that succeeds without any RAM.
TEST(MemoryMapAllocation, SizesAndMasks) {
  struct Case {
    uint32_t size, mask;
    uint32_t ramSize, pages, addressMask;
  } cases[] = {
      {1000, 0, 1024, 1, 1023},           {0x10000, 0, 0x10000, 64, 0xFFFF},
      {0x10000, 0x1FFFF, 0x10000, 64, 0xFFFF}, {0x10000, 0x3FFF, 0x10000, 64, 0x3FFF},
      {0x10000, 0x10000, 0x10000, 64, 0xFFFF}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CMemoryMap map;
    EXPECT_TRUE(map.AllocateRam(c.size, c.mask)) << c.size;
    EXPECT_EQ(map.GetRamSize(), c.ramSize) << c.size;
    EXPECT_EQ(map.GetPageCount(), c.pages) << c.size;
    EXPECT_EQ(map.GetAddressMask(), c.addressMask) << c.size;
    EXPECT_EQ(map.GetRam() == nullptr, c.ramSize == 0) << c.size;
  }
  // A size that cannot be rounded up within 32 bits leaves no RAM.
  CMemoryMap map;
  // The next multiple of 1024 would be 2^32, which 32 bits cannot hold.
  EXPECT_FALSE(map.AllocateRam(0xFFFFFFFFu, 0));
  EXPECT_EQ(map.GetRam(), nullptr);
  EXPECT_EQ(map.GetRamSize(), 0u);
}

TEST_F(MemoryMap, FreshRamPagesAreServedInPlace) {
  for (uint32_t page = 0; page < 64; ++page) EXPECT_TRUE(IsPlainRamPage(page)) << page;
  // Going through the map in one direction and through the raw pointer in the other shows that
  // both see the same storage, with no copy between them.
  map.WriteByte(0x1234, 0xA7);
  EXPECT_EQ(map.GetRam()[0x1234], 0xA7);
  EXPECT_EQ(map.ReadByte(0x1234, false), 0xA7);
  map.GetRam()[0xFFFF] = 0x3C;
  EXPECT_EQ(map.ReadByte(0xFFFF, false), 0x3C);
  // Nothing above the RAM: every block slot is the map's default entry.
  for (uint32_t slot = 0; slot < CMemoryMap::kBlockCount; ++slot) {
    ASSERT_EQ(map.GetBlockTable()[slot], map.GetDefaultEntry()) << slot;
  }
}

// Addresses above the RAM are not folded back by the address mask. If they were, 0x10000 & 0xFFFF
// would reach address 0 and read its cleared byte instead of 0xFF.
TEST_F(MemoryMap, ReadsAboveRamGiveFFAndWritesVanish) {
  // The snapshot takes in 1 KiB on either side of the RAM, so it relies on the allocation having
  // such margins. A stray write just outside the RAM would show up in the comparison.
  std::vector<uint8_t> before(map.GetRam() - 1024, map.GetRam() + 0x10000 + 1024);
  for (uint32_t address : {0x10000u, 0x10001u, 0x123456u, 0xFFFFFFFFu}) {
    EXPECT_EQ(map.ReadByte(address, false), 0xFF) << std::hex << address;
    map.WriteByte(address, 0x42);
    EXPECT_EQ(map.ReadByte(address, false), 0xFF) << std::hex << address;
  }
  // Neither the RAM nor the zero zones around it changed.
  std::vector<uint8_t> after(map.GetRam() - 1024, map.GetRam() + 0x10000 + 1024);
  EXPECT_EQ(before, after);
  EXPECT_EQ(map.GetOpenBusValue(), 0xFF);
}

TEST_F(MemoryMap, HandlersThatDeclineFallThroughToTheRam) {
  CProbe probe;
  map.GetRam()[0x0010] = 0x11;
  ASSERT_TRUE(map.SetReadHandler(0, 1, &probe, CProbe::Read));
  ASSERT_TRUE(map.SetWriteHandler(0, 1, &probe, CProbe::Write, false));

  probe.readAnswer = true;
  // The peek argument has to arrive at the handler unchanged, along with the full address rather
  // than an offset into the page.
  EXPECT_EQ(map.ReadByte(0x0010, true), 0x5A);
  EXPECT_EQ(probe.lastAddress, 0x0010u);
  EXPECT_EQ(probe.lastSize, 1u);
  EXPECT_TRUE(probe.lastPeek);
  probe.readAnswer = false;
  EXPECT_EQ(map.ReadByte(0x0010, false), 0x11);  // the RAM byte under the page

  probe.writeAnswer = true;
  map.WriteByte(0x0020, 0x77);
  EXPECT_EQ(probe.lastWritten, 0x77);
  EXPECT_EQ(map.GetRam()[0x0020], 0x00);  // taken by the handler
  probe.writeAnswer = false;
  map.WriteByte(0x0020, 0x78);
  EXPECT_EQ(map.GetRam()[0x0020], 0x78);  // declined: reaches the RAM

  // Above the RAM a declining handler leaves the open bus.
  ASSERT_TRUE(map.MapHandlers(0x40, 1, &probe, CProbe::Read, CProbe::Write, false, false));
  probe.readAnswer = false;
  EXPECT_EQ(map.ReadByte(0x10005, false), 0xFF);
  probe.readAnswer = true;
  EXPECT_EQ(map.ReadByte(0x10005, false), 0x5A);
  EXPECT_EQ(probe.lastAddress, 0x10005u);
}

// A null function removes a handler, and the context decides whose: a given context removes only
// its own handler, a null context removes whichever is there. Once both are gone, the entry must
// point at the RAM again and the probe must see no calls.
TEST_F(MemoryMap, RemovingAHandlerGivesThePagesTheirPlainAccessBack) {
  CProbe probe;
  CProbe other;
  ASSERT_TRUE(map.SetReadHandler(4, 2, &probe, CProbe::Read));
  ASSERT_TRUE(map.SetWriteHandler(4, 2, &probe, CProbe::Write, false));
  // Another context does not remove it.
  ASSERT_TRUE(map.SetReadHandler(4, 2, &other, nullptr));
  EXPECT_EQ(Page(4).readContext, &probe);
  ASSERT_TRUE(map.SetReadHandler(4, 2, &probe, nullptr));
  ASSERT_TRUE(map.SetWriteHandler(4, 2, nullptr, nullptr, false));
  EXPECT_TRUE(IsPlainRamPage(4));
  EXPECT_TRUE(IsPlainRamPage(5));
  map.WriteByte(4 * 1024 + 3, 0x99);
  EXPECT_EQ(map.ReadByte(4 * 1024 + 3, false), 0x99);
  EXPECT_EQ(probe.reads + probe.writes, 0);
}

// Access is a two-bit value, 1 for reading and 2 for writing. A blocked read gives 0xFF and a
// blocked write is dropped, but the RAM beneath keeps its contents and shows again when access
// returns.
TEST_F(MemoryMap, PageAccessModes) {
  for (uint32_t i = 0; i < 1024; ++i) map.GetRam()[i] = static_cast<uint8_t>(i);
  // A marker in the first byte of page 1, to catch a change that spills over the end of page 0.
  map.GetRam()[1024] = 0x44;
  ASSERT_TRUE(map.SetPageAccess(0, 0, 1));
  for (uint32_t address = 0; address < 1024; ++address) {
    ASSERT_EQ(map.ReadByte(address, false), 0xFF) << address;
    map.WriteByte(address, 0xEE);
  }
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(map.GetRam()[i], static_cast<uint8_t>(i)) << i;
  EXPECT_EQ(map.ReadByte(1024, false), 0x44);  // the next page is untouched

  ASSERT_TRUE(map.SetPageAccess(1, 0, 1));  // read only
  EXPECT_EQ(map.ReadByte(5, false), 5);
  map.WriteByte(5, 0xEE);
  EXPECT_EQ(map.GetRam()[5], 5);
  ASSERT_TRUE(map.SetPageAccess(2, 0, 1));  // write only
  EXPECT_EQ(map.ReadByte(5, false), 0xFF);
  map.WriteByte(5, 0xEE);
  EXPECT_EQ(map.GetRam()[5], 0xEE);
  EXPECT_EQ(map.GetPageAccess(0), 2);
  ASSERT_TRUE(map.SetPageAccess(3, 0, 1));
  EXPECT_TRUE(IsPlainRamPage(0));

  // Only 0 to 3 are accepted as access values. The call with 7 succeeds all the same because its
  // page count is 0.
  EXPECT_FALSE(map.SetPageAccess(4, 0, 1));
  EXPECT_FALSE(map.SetPageAccess(-1, 0, 1));
  EXPECT_TRUE(map.SetPageAccess(7, 0, 0));  // nothing to do
}

TEST_F(MemoryMap, MappingTakesAnotherMappingsPagesOnlyWithReplace) {
  CProbe a;
  CProbe b;
  ASSERT_TRUE(map.MapHandlers(0x28, 16, &a, CProbe::Read, CProbe::Write, false, false));
  // The range 0x30 to 0x3F overlaps the first mapping in 0x30 to 0x37. The call returns false, yet
  // it still maps the free pages 0x38 to 0x3F, so false does not mean that nothing changed.
  EXPECT_FALSE(map.MapHandlers(0x30, 16, &b, CProbe::Read, CProbe::Write, false, false));
  for (uint32_t page = 0x30; page < 0x38; ++page) EXPECT_EQ(Page(page).readContext, &a) << page;
  for (uint32_t page = 0x38; page < 0x40; ++page) EXPECT_EQ(Page(page).readContext, &b) << page;
  EXPECT_TRUE(map.MapHandlers(0x30, 16, &b, CProbe::Read, CProbe::Write, false, true));
  for (uint32_t page = 0x28; page < 0x30; ++page) EXPECT_EQ(Page(page).readContext, &a) << page;
  for (uint32_t page = 0x30; page < 0x40; ++page) {
    EXPECT_EQ(Page(page).readContext, &b) << page;
    EXPECT_EQ(Page(page).flags & 0x200F, 0x200Fu) << page;
  }
  // The read and write bits stay as they were.
  ASSERT_TRUE(map.SetPageAccess(1, 0x10, 1));
  // Page 0x10 was made read only, and mapping handlers on it does not bring the write bit back:
  // the flags come out as 0x200D, which is 0x200F without bit 2.
  ASSERT_TRUE(map.MapHandlers(0x10, 1, &a, CProbe::Read, CProbe::Write, false, false));
  EXPECT_EQ(Page(0x10).flags & 0x200F, 0x200Du);
}

// A null context is refused before any page is touched, even with replace set. The second range
// starts above the RAM and runs on into later blocks, so it also shows that no block was split or
// filled on the way to the refusal.
TEST_F(MemoryMap, MappingWithoutContextChangesNothing) {
  const std::vector<Entry> before(map.GetPageTable(), map.GetPageTable() + 64);
  EXPECT_FALSE(map.MapHandlers(0, 64, nullptr, CProbe::Read, CProbe::Write, false, true));
  EXPECT_FALSE(map.MapHandlers(0x40, 2048, nullptr, CProbe::Read, CProbe::Write, false, true));
  const std::vector<Entry> after(map.GetPageTable(), map.GetPageTable() + 64);
  EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(Entry)), 0);
  EXPECT_EQ(map.GetBlockTable()[0], map.GetDefaultEntry());
  EXPECT_EQ(map.GetBlockTable()[1], map.GetDefaultEntry());
}

// The two missing handlers behave differently: a read falls through to the RAM, but a write is
// swallowed and does not reach it.
TEST_F(MemoryMap, MissingHandlersReadNothingAndDropWrites) {
  CProbe probe;
  ASSERT_TRUE(map.MapHandlers(2, 1, &probe, nullptr, nullptr, false, false));
  map.GetRam()[2048] = 0x31;
  EXPECT_EQ(map.ReadByte(2048, false), 0x31);  // no read handler: the RAM byte
  map.WriteByte(2048, 0x32);
  EXPECT_EQ(map.GetRam()[2048], 0x31);  // no write handler: dropped
}

TEST_F(MemoryMap, UnmapReleasesOnlyTheGivenContextUnlessForced) {
  CProbe a;
  CProbe b;
  ASSERT_TRUE(map.MapHandlers(8, 8, &a, CProbe::Read, CProbe::Write, false, false));
  ASSERT_TRUE(map.MapHandlers(16, 8, &b, CProbe::Read, CProbe::Write, false, false));
  // Covers pages 8 to 23, of which only 8 to 15 match the context. Those are released and the
  // others stay, so false again reports a partly done job.
  EXPECT_FALSE(map.Unmap(8, 16, &a, false));
  for (uint32_t page = 8; page < 16; ++page) EXPECT_TRUE(IsPlainRamPage(page)) << page;
  for (uint32_t page = 16; page < 24; ++page) EXPECT_EQ(Page(page).readContext, &b) << page;
  EXPECT_TRUE(map.Unmap(16, 8, &b, false));
  for (uint32_t page = 16; page < 24; ++page) EXPECT_TRUE(IsPlainRamPage(page)) << page;

  ASSERT_TRUE(map.MapHandlers(30, 2, &b, CProbe::Read, CProbe::Write, false, false));
  // With force set, the owner does not matter and the context may be null.
  EXPECT_TRUE(map.Unmap(30, 2, nullptr, true));
  EXPECT_TRUE(IsPlainRamPage(30));
  EXPECT_TRUE(IsPlainRamPage(31));
}

// Each page here has its own context, 1024 bytes further on than the last, and Unmap gets only the
// first one. It has to accept page 42 with buffer + 2048 as part of the same mapping. These
// contexts are not CProbe objects, so the pages must not be read or written while mapped.
TEST_F(MemoryMap, UnmapRecognisesContextsThatAdvanceThroughABuffer) {
  static uint8_t buffer[4 * 1024];
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(map.MapHandlers(40 + i, 1, buffer + i * 1024, CProbe::Read, CProbe::Write, false,
                                false));
  }
  EXPECT_TRUE(map.Unmap(40, 4, buffer, false));
  for (uint32_t page = 40; page < 44; ++page) EXPECT_TRUE(IsPlainRamPage(page)) << page;
}

TEST_F(MemoryMap, OnePageAboveTheRamIsMappedThroughASplitBlock) {
  CProbe probe;
  // Page 0x41 covers 0x10400 to 0x107FF. It lies in block 0 together with the RAM pages, but being
  // above the RAM it is reached through the block table.
  ASSERT_TRUE(map.MapHandlers(0x41, 1, &probe, CProbe::Read, CProbe::Write, false, false));
  const Entry* header = map.GetBlockTable()[0];
  ASSERT_NE(header, map.GetDefaultEntry());
  EXPECT_EQ(header->flags & 0x100F, 0x100Fu);
  EXPECT_EQ(SplitPage(0x41).readContext, &probe);
  EXPECT_TRUE(SplitPage(0x41).flags & CMemoryMap::kHandlerMapping);
  EXPECT_FALSE(SplitPage(0x40).flags & CMemoryMap::kHandlerMapping);

  EXPECT_EQ(map.ReadByte(0x10400, false), 0x5A);
  EXPECT_EQ(map.ReadByte(0x107FF, false), 0x5A);
  EXPECT_EQ(probe.reads, 2);
  EXPECT_EQ(map.ReadByte(0x103FF, false), 0xFF);  // the page before
  EXPECT_EQ(map.ReadByte(0x10800, false), 0xFF);  // the page after
  // This is page 0x401, which has the same index 0x41 inside block 1. It would hit the probe if
  // the block number were ignored.
  EXPECT_EQ(map.ReadByte(0x100400, false), 0xFF);  // the next block
  EXPECT_EQ(probe.reads, 2);
  map.WriteByte(0x10401, 0x66);
  EXPECT_EQ(probe.lastWritten, 0x66);
  EXPECT_TRUE(SplitPage(0x41).flags & CMemoryMap::kWritten);
  EXPECT_FALSE(SplitPage(0x42).flags & CMemoryMap::kWritten);

  // Switched off, the page behaves as unmapped space.
  ASSERT_TRUE(map.SetPageAccess(0, 0x41, 1));
  EXPECT_EQ(map.ReadByte(0x10400, false), 0xFF);
  map.WriteByte(0x10400, 1);
  // Still 1 from the write before: with access off, the handler is not even called.
  EXPECT_EQ(probe.writes, 1);

  ASSERT_TRUE(map.SetPageAccess(3, 0x41, 1));
  EXPECT_TRUE(map.Unmap(0x41, 1, &probe, false));
  EXPECT_EQ(map.ReadByte(0x10400, false), 0xFF);
  EXPECT_EQ(probe.reads, 2);
}

TEST_F(MemoryMap, AWholeBlockAboveTheRamTakesOneEntry) {
  CProbe probe;
  // Pages 1024 to 2047 are exactly block 1, addresses 0x100000 to 0x1FFFFF, so one entry can stand
  // for the whole range.
  ASSERT_TRUE(map.MapHandlers(1024, 1024, &probe, CProbe::Read, CProbe::Write, false, false));
  const Entry* entry = map.GetBlockTable()[1];
  ASSERT_NE(entry, map.GetDefaultEntry());
  EXPECT_EQ(entry->flags & 0x300F, 0x200Fu);  // not split
  EXPECT_EQ(map.ReadByte(0x100000, false), 0x5A);
  EXPECT_EQ(map.ReadByte(0x1FFFFF, false), 0x5A);
  EXPECT_EQ(map.ReadByte(0x200000, false), 0xFF);
  // Mapped page by page, the same range splits the block.
  ASSERT_TRUE(map.MapHandlers(2048, 1024, &probe, CProbe::Read, CProbe::Write, true, false));
  EXPECT_TRUE(map.GetBlockTable()[2]->flags & CMemoryMap::kSplitBlock);
  EXPECT_EQ(map.ReadByte(0x2FFFFF, false), 0x5A);

  // One call releases both forms, the single entry of block 1 and the split block 2.
  EXPECT_TRUE(map.Unmap(1024, 2048, &probe, false));
  EXPECT_EQ(map.ReadByte(0x100000, false), 0xFF);
  EXPECT_EQ(map.ReadByte(0x2FFFFF, false), 0xFF);
}

// The written flag is set whatever becomes of the data: stored, taken by a handler, declined or
// dropped. For unmapped space it lands on the shared default entry.
TEST_F(MemoryMap, EveryWriteMarksItsPageWritten) {
  CProbe taking;
  CProbe declining;
  declining.writeAnswer = false;
  ASSERT_TRUE(map.SetWriteHandler(2, 1, &taking, CProbe::Write, false));
  ASSERT_TRUE(map.SetWriteHandler(3, 1, &declining, CProbe::Write, false));
  ASSERT_TRUE(map.SetPageAccess(0, 4, 1));  // served by the default pair
  ASSERT_TRUE(map.MapHandlers(0x50, 1, &taking, CProbe::Read, CProbe::Write, false, false));
  struct Case {
    const char* what;
    uint32_t address;
    const Entry* entry;
  } cases[] = {
      {"RAM", 1 * 1024 + 7, &Page(1)},
      {"handler taking it", 2 * 1024, &Page(2)},
      {"handler declining it", 3 * 1024, &Page(3)},
      {"default pair", 4 * 1024, &Page(4)},
      {"split page", 0x50 * 1024, nullptr},
      {"unmapped space", 0x200000, map.GetDefaultEntry()},
  };
  for (const Case& c : cases) {
    // A null entry in the table stands for page 0x50, whose entry sits in a split block and is
    // looked up here.
    const Entry* entry = c.entry ? c.entry : &SplitPage(0x50);
    EXPECT_FALSE(entry->flags & CMemoryMap::kWritten) << c.what;
    map.WriteByte(c.address, 0x12);
    EXPECT_TRUE(entry->flags & CMemoryMap::kWritten) << c.what;
  }
  for (uint32_t page : {0u, 5u, 63u}) EXPECT_FALSE(Page(page).flags & CMemoryMap::kWritten);
}

TEST_F(MemoryMap, WideAccessesUseTheHandlerOrSplitInHalves) {
  // Bytes 0x10 to 0x1F straddle the boundary between pages 0 and 1 at 0x400. Values are
  // little-endian: 0x3FF holds 0x17 and 0x400 holds 0x18, so the 16-bit read there gives 0x1817.
  for (uint32_t i = 0; i < 16; ++i) map.GetRam()[0x3F8 + i] = static_cast<uint8_t>(0x10 + i);
  EXPECT_EQ(map.Read16(0x3F8, false), 0x1110);
  EXPECT_EQ(map.Read32(0x3F8, false), 0x13121110u);
  EXPECT_EQ(map.Read64(0x3F8, false), 0x1716151413121110ull);
  EXPECT_EQ(map.Read16(0x3FF, false), 0x1817);  // across the page: byte by byte
  EXPECT_EQ(map.Read64(0x3FC, false), 0x1B1A191817161514ull);
  // Crosses the same boundary, two bytes on each side, so both pages have to be marked as written.
  map.Write32(0x3FE, 0xA1B2C3D4u);
  EXPECT_EQ(map.GetRam()[0x3FE], 0xD4);
  EXPECT_EQ(map.GetRam()[0x3FF], 0xC3);
  EXPECT_EQ(map.GetRam()[0x400], 0xB2);
  EXPECT_EQ(map.GetRam()[0x401], 0xA1);
  EXPECT_TRUE(Page(0).flags & CMemoryMap::kWritten);
  EXPECT_TRUE(Page(1).flags & CMemoryMap::kWritten);

  CProbe probe;
  ASSERT_TRUE(map.SetReadHandler(8, 1, &probe, CProbe::Read));
  EXPECT_EQ(map.Read16(8 * 1024, false), 0x5A5A);
  // The handler gets a 16-bit access inside one page as a single call of size 2, not as two byte
  // reads.
  EXPECT_EQ(probe.lastSize, 2u);
  EXPECT_EQ(probe.reads, 1);
  probe.readAnswer = false;  // declined whole: two byte reads fall back to the RAM
  map.GetRam()[8 * 1024] = 1;
  map.GetRam()[8 * 1024 + 1] = 2;
  EXPECT_EQ(map.Read16(8 * 1024, false), 0x0201);
  // One accepted read from before, then the declined 16-bit read and its two declined byte reads.
  EXPECT_EQ(probe.reads, 4);
}

TEST_F(MemoryMap, LayoutChangesAreAnnouncedToTheMachinesCpu) {
  frameworktest::CFakeMachine machine;
  frameworktest::CFakeCpu cpu;
  machine.cpu = &cpu;
  map.SetMachine(&machine);
  CProbe probe;

  // These pages already have access 3, but the call announces them anyway, one by one in ascending
  // order.
  ASSERT_TRUE(map.SetPageAccess(3, 2, 3));
  EXPECT_EQ(cpu.changedPages, (std::vector<int32_t>{2, 3, 4}));
  cpu.changedPages.clear();
  ASSERT_TRUE(map.MapHandlers(10, 2, &probe, CProbe::Read, CProbe::Write, false, false));
  ASSERT_TRUE(map.Unmap(10, 2, &probe, false));
  EXPECT_EQ(cpu.changedPages, (std::vector<int32_t>{10, 11, 10, 11}));
  cpu.changedPages.clear();
  ASSERT_TRUE(map.SetReadHandler(20, 1, &probe, CProbe::Read));
  EXPECT_EQ(cpu.changedPages, (std::vector<int32_t>{20}));
  // A write handler notifies only pages whose flags changed.
  cpu.changedPages.clear();
  ASSERT_TRUE(map.SetWriteHandler(21, 2, &probe, CProbe::Write, false));
  // The same call again changes no flags, so pages 21 and 22 appear only once in the list.
  ASSERT_TRUE(map.SetWriteHandler(21, 2, &probe, CProbe::Write, false));
  EXPECT_EQ(cpu.changedPages, (std::vector<int32_t>{21, 22}));

  // A reallocation: -1 first, then the devices are reset with flag 2.
  cpu.changedPages.clear();
  machine.resets.clear();
  ASSERT_TRUE(map.AllocateRam(0x8000, 0));
  EXPECT_EQ(cpu.changedPages, (std::vector<int32_t>{-1}));
  EXPECT_EQ(machine.resets, (std::vector<uint32_t>{2}));

  // Without a machine nothing is announced.
  map.SetMachine(nullptr);
  cpu.changedPages.clear();
  ASSERT_TRUE(map.SetPageAccess(3, 0, 1));
  EXPECT_TRUE(cpu.changedPages.empty());
}

TEST_F(MemoryMap, StartForgetsEveryMappingAndClearsTheRam) {
  CProbe probe;
  ASSERT_TRUE(map.MapHandlers(0, 4, &probe, CProbe::Read, CProbe::Write, false, false));
  ASSERT_TRUE(map.MapHandlers(0x40, 1, &probe, CProbe::Read, CProbe::Write, false, false));
  ASSERT_TRUE(map.MapHandlers(1024, 1024, &probe, CProbe::Read, CProbe::Write, false, false));
  ASSERT_TRUE(map.SetPageAccess(0, 10, 1));
  map.WriteByte(0x8000, 0x55);
  // Starting again keeps the RAM size but rebuilds the page entries, empties the block table and
  // zeroes the RAM. Access rights set earlier are lost as well, as page 10 shows.
  ASSERT_TRUE(map.Start(nullptr));
  for (uint32_t page = 0; page < 64; ++page) EXPECT_TRUE(IsPlainRamPage(page)) << page;
  for (uint32_t slot = 0; slot < CMemoryMap::kBlockCount; ++slot) {
    ASSERT_EQ(map.GetBlockTable()[slot], map.GetDefaultEntry()) << slot;
  }
  EXPECT_EQ(map.GetRam()[0x8000], 0);
  map.Stop();
  EXPECT_EQ(map.GetRam(), nullptr);
  EXPECT_EQ(map.GetRamSize(), 0u);
  // A stopped map can still be read: without RAM, even address 0 answers like unmapped space.
  EXPECT_EQ(map.ReadByte(0, false), 0xFF);
}

// The space has 2^22 pages, the last being 0x3FFFFF. In 32 bits, 0xFFFFFFF0 + 0x20 would wrap to
// 0x10 and hit the first RAM pages, which is why the RAM entries are compared before and after.
TEST_F(MemoryMap, PageRangesDoNotWrapAroundTheSpace) {
  CProbe probe;
  const std::vector<Entry> before(map.GetPageTable(), map.GetPageTable() + 64);
  // first + count passes 2^32 pages; in 32 bits it would wrap to page 0.
  EXPECT_FALSE(map.MapHandlers(0xFFFFFFFFu, 2, &probe, CProbe::Read, CProbe::Write, false, true));
  // Starts on the last valid page and runs far past the end. It returns false but does map that
  // one page.
  EXPECT_FALSE(map.MapHandlers(0x3FFFFF, 0xFFFFFFFFu, &probe, CProbe::Read, CProbe::Write, true,
                               true));
  EXPECT_FALSE(map.SetPageAccess(0, 0xFFFFFFF0u, 0x20));
  EXPECT_FALSE(map.SetReadHandler(0xFFFFFFF0u, 0x20, &probe, CProbe::Read));
  EXPECT_FALSE(map.SetWriteHandler(0xFFFFFFF0u, 0x20, &probe, CProbe::Write, false));
  EXPECT_FALSE(map.Unmap(0xFFFFFFF0u, 0x20, nullptr, true));
  EXPECT_FALSE(map.MapBuffer(0xFFFFFFF0u, 0x20, map.GetRam(), true));
  const std::vector<Entry> after(map.GetPageTable(), map.GetPageTable() + 64);
  EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(Entry)), 0);
  // The last page of the space was mapped by the cut range.
  EXPECT_EQ(map.ReadByte(0xFFFFFC00u, false), 0x5A);
  // Page 0x400000 is the first one outside the space, and -1 cannot be mistaken for an access
  // value.
  EXPECT_EQ(map.GetPageAccess(0x400000), -1);
}

TEST_F(MemoryMap, BuffersAndCopiedEntries) {
  uint8_t rom[2048];
  for (int i = 0; i < 2048; ++i) rom[i] = static_cast<uint8_t>(i * 3);
  ASSERT_TRUE(map.MapBuffer(0x30, 2, rom, false));
  EXPECT_EQ(map.ReadByte(0x30 * 1024 + 5, false), 15);
  // The second page continues in the buffer: offset 1 there is rom[1025], and 3075 cut to a byte
  // is 3.
  EXPECT_EQ(map.ReadByte(0x31 * 1024 + 1, false), static_cast<uint8_t>((1024 + 1) * 3));
  map.WriteByte(0x30 * 1024 + 5, 0);
  EXPECT_EQ(rom[5], 15);  // read-only: dropped
  EXPECT_EQ(map.GetRam()[0x30 * 1024 + 5], 0);
  // Releasing puts the pages back on their own RAM, so the map no longer refers to the local
  // array.
  ASSERT_TRUE(map.ReleaseBuffer(0x30, 2));
  EXPECT_TRUE(IsPlainRamPage(0x30));

  // Page 1 mirrors page 0.
  ASSERT_TRUE(map.CopyPageEntries(0, 1, 1));
  map.WriteByte(1024 + 9, 0x99);
  EXPECT_EQ(map.GetRam()[9], 0x99);
}

TEST_F(MemoryMap, LoadRamFromAStream) {
  common::CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(stream.Write(bytes, 5), 5);
  ASSERT_TRUE(stream.Seek(0));
  // The arguments after the stream are the address, the element size and the stride. The refused
  // calls must not consume any input, because the first good load below starts from the same
  // stream position without another Seek.
  EXPECT_FALSE(map.LoadRam(&stream, 0x10000, 1, 1));  // at the RAM end
  EXPECT_FALSE(map.LoadRam(&stream, 0, 0, 1));
  EXPECT_FALSE(map.LoadRam(&stream, 0, 9, 1));
  EXPECT_FALSE(map.LoadRam(&stream, 0, 1, 0));
  EXPECT_FALSE(map.LoadRam(nullptr, 0, 1, 1));
  // Shorter than the RAM: what there is, and true.
  EXPECT_TRUE(map.LoadRam(&stream, 0x100, 1, 1));
  EXPECT_EQ(std::memcmp(map.GetRam() + 0x100, bytes, 5), 0);
  EXPECT_EQ(map.GetRam()[0x105], 0);
  // Loading stores into the RAM directly and does not count as a write to the page.
  EXPECT_FALSE(Page(0).flags & CMemoryMap::kWritten);
  // Stride 2 interleaves: every second byte.
  ASSERT_TRUE(stream.Seek(0));
  // The five bytes go to 0x201, 0x203, 0x205, 0x207 and 0x209, and the bytes between them are left
  // as they were.
  EXPECT_TRUE(map.LoadRam(&stream, 0x201, 1, 2));
  EXPECT_EQ(map.GetRam()[0x201], 1);
  EXPECT_EQ(map.GetRam()[0x202], 0);
  EXPECT_EQ(map.GetRam()[0x203], 2);
  EXPECT_EQ(map.GetRam()[0x209], 5);
  // Elements that do not fit below the RAM end are not loaded.
  ASSERT_TRUE(stream.Seek(0));
  // A 4-byte element at 0xFFFE would end past 0xFFFF, so not even its first two bytes are stored.
  // The call still returns true.
  EXPECT_TRUE(map.LoadRam(&stream, 0xFFFE, 4, 4));
  EXPECT_EQ(map.GetRam()[0xFFFE], 0);
}

// The default entry is shared by the unmapped slots, so a release that changed it would alter all
// unmapped space at once. The comparison comes before the final write, since writing to unmapped
// space marks this entry as written.
TEST_F(MemoryMap, ReleasingUnmappedSpaceLeavesTheDefaultEntryAlone) {
  const Entry before = *map.GetDefaultEntry();
  // Forced releases of whole blocks and single pages where nothing is mapped.
  EXPECT_TRUE(map.Unmap(1024, 2048, nullptr, true));
  EXPECT_TRUE(map.Unmap(0x41, 3, nullptr, true));
  EXPECT_FALSE(map.Unmap(0x41, 3, nullptr, false));  // nothing of that context there
  const Entry* after = map.GetDefaultEntry();
  EXPECT_EQ(after->flags, before.flags);
  EXPECT_EQ(after->read, before.read);
  EXPECT_EQ(after->readContext, before.readContext);
  EXPECT_EQ(map.GetBlockTable()[0], map.GetDefaultEntry());  // not split to find nothing
  EXPECT_EQ(map.ReadByte(0x100000, false), 0xFF);
  EXPECT_EQ(map.ReadByte(0x10400, false), 0xFF);
  map.WriteByte(0x100000, 1);
}
