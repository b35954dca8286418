/*
 * Checks the part of a saved state that holds the RAM of a memory map, byte by byte. SaveChunk and
 * LoadChunk run the map's own code over a memory stream, while MakeChunk builds the same bytes
 * independently from a description. The first test proves that both agree, and the later ones rely
 * on that to describe expected and damaged chunks. RAM is stored in runs of 1 KB pages, each run
 * with its position and its raw bytes, and a final flag ends the list. Loading fills RAM that the
 * map already has, so size and mask must match first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/memory_map.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CMemoryMap;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// The bytes are copied out because the buffer belongs to the stream, which ends with this
// function.
Bytes SaveChunk(CMemoryMap& map) {
  common::CMemoryStream stream;
  EXPECT_TRUE(stream.Open(0, -1));
  common::CTaggedArchive archive(&stream, false);
  EXPECT_TRUE(map.SaveStateData(archive));
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

bool LoadChunk(CMemoryMap& map, const Bytes& bytes) {
  common::CMemoryStream stream;
  if (!stream.Open(static_cast<int64_t>(bytes.size()), 0)) return false;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the seek the archive would find nothing to
  // read.
  stream.Seek(0);
  common::CTaggedArchive archive(&stream, false);
  return map.LoadStateData(archive, nullptr);
}

void FillPattern(CMemoryMap& map, uint32_t seed) {
  for (uint32_t i = 0; i < map.GetRamSize(); ++i) {
    // The first term repeats every 256 bytes; the shifted address makes neighbouring blocks
    // differ, so misplaced data shows. With seed 1, address 0 holds 01 and address 256 holds 00.
    map.GetRam()[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 8));
  }
}

// Both numbers count pages of 1024 bytes, not bytes.
struct Run {
  uint32_t first;
  uint32_t count;
};

// A "_MEMS" chunk written from its description; the RAM bytes of a run are
// the pattern with seed 1.
Bytes MakeChunk(uint8_t version, uint64_t size, uint64_t mask, const std::vector<Run>& runs,
                int blobBytesMissing = 0) {
  CBytes chunk;
  chunk.Begin("_MEMS").U8("VER", version).U64("MSZ", size).U64("MLM", mask);
  int k = 0;
  for (const Run& run : runs) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "MDT%d", k);
    chunk.Bool(tag, true);
    std::snprintf(tag, sizeof tag, "MDTS%d", k);
    // The first page goes into the low 32 bits and the count into the high ones: pages 6 to 63
    // become 0x3A00000006.
    chunk.U64(tag, run.first | (uint64_t{run.count} << 32));
    // A run the map must refuse before its data gets no data here.
    const uint64_t length = uint64_t{run.count} * 1024;
    std::vector<uint8_t> data(length <= 0x10000 ? static_cast<size_t>(length) : 0);
    for (size_t i = 0; i < data.size(); ++i) {
      // The pattern follows the address in RAM and not the offset in the run, so a run that starts
      // at page 6 still matches what FillPattern wrote there.
      const uint32_t address = run.first * 1024 + static_cast<uint32_t>(i);
      data[i] = static_cast<uint8_t>((address * 7 + 1) ^ (address >> 8));
    }
    std::snprintf(tag, sizeof tag, "MDTA%d", k);
    // Shortens only the blob. The run still claims its full count, for example 64 pages with 64512
    // bytes behind them.
    chunk.Blob(tag, data.data(), static_cast<uint32_t>(data.size() - static_cast<size_t>(blobBytesMissing)));
    ++k;
  }
  char tag[16];
  std::snprintf(tag, sizeof tag, "MDT%d", k);
  chunk.Bool(tag, false).End("_MEMS");
  return chunk.data;
}

class MemoryMapState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.AllocateRam(0x10000, 0));
    ASSERT_TRUE(map.Start(nullptr));
  }
  CMemoryMap map;
};

}  // namespace

TEST_F(MemoryMapState, ChunkOfA64KbMap) {
  FillPattern(map, 1);
  const Bytes bytes = SaveChunk(map);
  // 99 bytes up to the RAM data, 65536 of RAM and 21 at the end.
  ASSERT_EQ(bytes.size(), 65656u);
  const Bytes head = {
      0xF0, 0x81, 0x84, 0x05, 0x00, '_',  'M',  'E',  'M',  'S',                          // begin
      0xF8, 0x81, 0x82, 0x03, 0x00, 'V',  'E',  'R',  0x00, 0x00,                         // VER 0
      0xF8, 0x81, 0x82, 0x03, 0x00, 'M',  'S',  'Z',  0x07, 0x00, 0x00, 0x01, 0x00, 0x00,
      0x00, 0x00, 0x00,                                                                   // MSZ
      0xF8, 0x81, 0x82, 0x03, 0x00, 'M',  'L',  'M',  0x07, 0xFF, 0xFF, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00,                                                                   // MLM
      0xF8, 0x81, 0x85, 0x04, 0x00, 'M',  'D',  'T',  '0',  0x40, 0x01,                   // MDT0
      0xF8, 0x81, 0x84, 0x05, 0x00, 'M',  'D',  'T',  'S',  '0',  0x07, 0x00, 0x00, 0x00,
      0x00, 0x40, 0x00, 0x00, 0x00,                                // MDTS0: pages 0 to 63
      0xF8, 0x81, 0x84, 0x05, 0x00, 'M',  'D',  'T',  'A',  '0',  0xC0, 0x00, 0x00, 0x01,
      0x00,                                                        // MDTA0: 65,536 bytes
  };
  const Bytes tail = {
      0xF8, 0x81, 0x85, 0x04, 0x00, 'M', 'D', 'T', '1', 0x40, 0x00,  // MDT1: no more runs
      0xFF, 0x81, 0x84, 0x05, 0x00, '_', 'M', 'E', 'M', 'S',         // end
  };
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
  EXPECT_EQ(Bytes(bytes.end() - tail.size(), bytes.end()), tail);
  EXPECT_EQ(std::memcmp(bytes.data() + head.size(), map.GetRam(), 0x10000), 0);
  // Ties MakeChunk to the real format; the other tests depend on this equality.
  EXPECT_EQ(bytes, MakeChunk(0, 0x10000, 0xFFFF, {{0, 64}}));
}

TEST_F(MemoryMapState, RamComesBackExactly) {
  FillPattern(map, 1);
  CMemoryMap other;
  ASSERT_TRUE(other.AllocateRam(0x10000, 0));
  ASSERT_TRUE(other.Start(nullptr));
  ASSERT_TRUE(LoadChunk(other, SaveChunk(map)));
  EXPECT_EQ(std::memcmp(other.GetRam(), map.GetRam(), 0x10000), 0);
  // Straight into the RAM: no page is marked written.
  for (uint32_t page = 0; page < 64; ++page) {
    EXPECT_FALSE(other.GetPageTable()[page].flags & CMemoryMap::kWritten) << page;
  }
}

TEST_F(MemoryMapState, PagesLeftOutMakeSeparateRuns) {
  FillPattern(map, 1);
  ASSERT_TRUE(map.SetStateMarks(5, 1, CMemoryMap::kStateSkipped));
  // With both marks set the page is saved, so only page 5 is missing and the second run starts at
  // 6.
  ASSERT_TRUE(map.SetStateMarks(6, 1, CMemoryMap::kStateSkipped | CMemoryMap::kStateSaved));
  const Bytes bytes = SaveChunk(map);
  EXPECT_EQ(bytes, MakeChunk(0, 0x10000, 0xFFFF, {{0, 5}, {6, 58}}));
  CMemoryMap other;
  ASSERT_TRUE(other.AllocateRam(0x10000, 0));
  ASSERT_TRUE(LoadChunk(other, bytes));
  // A new map's RAM is zero, while the pattern has 0x15 at this address, so a page loaded by
  // mistake would show.
  EXPECT_EQ(other.GetRam()[5 * 1024], 0);  // page 5 was not in the state
  EXPECT_EQ(std::memcmp(other.GetRam() + 6 * 1024, map.GetRam() + 6 * 1024, 58 * 1024), 0);
  // A state that holds a page this map leaves out is refused.
  ASSERT_TRUE(other.SetStateMarks(0, 1, CMemoryMap::kStateSkipped));
  EXPECT_FALSE(LoadChunk(other, bytes));
}

TEST_F(MemoryMapState, AMapWithoutRamWritesNoRun) {
  CMemoryMap empty;
  EXPECT_EQ(SaveChunk(empty), MakeChunk(0, 0, 0, {}));
  EXPECT_TRUE(LoadChunk(empty, MakeChunk(0, 0, 0, {})));
}

TEST_F(MemoryMapState, DamagedChunksAreRefused) {
  // Each case departs from a chunk that loads. Page 60 plus 8 ends at 68, past the 64 pages. Page
  // 1 plus 0xFFFFFFFF wraps to 0 in 32 bits and would pass a plain sum check. The size 0x100010000
  // cut to 32 bits is 0x10000 and would look right.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"version 1", MakeChunk(1, 0x10000, 0xFFFF, {{0, 64}})},
      {"mask not below the size", MakeChunk(0, 0x10000, 0x10000, {{0, 64}})},
      {"another RAM size", MakeChunk(0, 0x20000, 0x1FFFF, {{0, 64}})},
      {"another mask", MakeChunk(0, 0x10000, 0x7FFF, {{0, 64}})},
      {"a gigantic RAM", MakeChunk(0, 0xFFFFFC00u, 0, {})},
      {"a size above 32 bits", MakeChunk(0, 0x100010000ull, 0xFFFF, {{0, 64}})},
      {"a run of 0 pages", MakeChunk(0, 0x10000, 0xFFFF, {{0, 0}})},
      {"a run past the RAM end", MakeChunk(0, 0x10000, 0xFFFF, {{60, 8}})},
      {"a run starting past the RAM", MakeChunk(0, 0x10000, 0xFFFF, {{64, 1}})},
      {"a run whose count wraps", MakeChunk(0, 0x10000, 0xFFFF, {{1, 0xFFFFFFFFu}})},
      {"a blob of another length", MakeChunk(0, 0x10000, 0xFFFF, {{0, 64}}, 1024)},
  };
  for (const Case& c : cases) {
    CMemoryMap other;
    ASSERT_TRUE(other.AllocateRam(0x10000, 0));
    // Kept to show that a refused load has not allocated the RAM anew.
    uint8_t* ram = other.GetRam();
    EXPECT_FALSE(LoadChunk(other, c.bytes)) << c.what;
    // The map keeps its own RAM whatever the state says.
    EXPECT_EQ(other.GetRam(), ram) << c.what;
    EXPECT_EQ(other.GetRamSize(), 0x10000u) << c.what;
    EXPECT_EQ(other.GetAddressMask(), 0xFFFFu) << c.what;
  }
  // Cut anywhere, the chunk is refused.
  const Bytes good = MakeChunk(0, 0x10000, 0xFFFF, {{0, 64}});
  // The cuts fall before the first byte, inside the begin mark, inside the mask item, one byte
  // into the RAM data and inside the end mark.
  for (size_t size : {size_t{0}, size_t{9}, size_t{40}, size_t{100}, good.size() - 1}) {
    CMemoryMap other;
    ASSERT_TRUE(other.AllocateRam(0x10000, 0));
    EXPECT_FALSE(LoadChunk(other, Bytes(good.begin(), good.begin() + size))) << size;
  }
}

TEST_F(MemoryMapState, ComponentRoundTrip) {
  auto factory = [] {
    CMemoryMap* map = new CMemoryMap();
    // Loading does not allocate RAM, so both maps need the same size beforehand.
    map->AllocateRam(0x10000, 0);
    return map;
  };
  auto prepare = [](emu::CComponent* component) {
    // Fresh RAM is all zero, so without a pattern a load that lost the RAM would go unnoticed.
    FillPattern(*static_cast<CMemoryMap*>(component), 5);
  };
  testsupport::Bytes saved;
  EXPECT_TRUE(testsupport::StateRoundTrip(factory, prepare, &saved));
  // "_MEM": begin 9, "_VER" 11, "_ENBL" 12, the chunk, end 9.
  EXPECT_EQ(saved.size(), 9u + 11u + 12u + 65656u + 9u);
}
