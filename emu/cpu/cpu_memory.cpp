// The slow roads of the CPU memory fast path and the copies of the memory
// map's tables.
#include <array>

#include "emu/cpu/cpu.h"

namespace emu {
namespace {

// What the fast path reads before a memory map has published its tables: one
// entry without flags behind every block slot, so that each access takes the
// slow road, which without a map reads FFh and drops writes.
CMemoryMap::PageEntry gNoPage{};

const std::array<CMemoryMap::PageEntry*, CMemoryMap::kBlockCount>& NoBlocks() {
  static const std::array<CMemoryMap::PageEntry*, CMemoryMap::kBlockCount> blocks = [] {
    std::array<CMemoryMap::PageEntry*, CMemoryMap::kBlockCount> table{};
    table.fill(&gNoPage);
    return table;
  }();
  return blocks;
}

}  // namespace

void CCpu::RefreshPageTables() { RefreshPageTablesFrom(GetMemoryMap()); }

void CCpu::RefreshPageTablesFrom(CMemoryMap* map) {
  fastMap_ = map;
  if (!map) {
    lowLimit_ = 0;
    pageTable_ = nullptr;
    blockTable_ = NoBlocks().data();
  } else {
    lowLimit_ = map->GetPageCount() * CMemoryMap::kPageSize;
    pageTable_ = map->GetPageTable();
    blockTable_ = map->GetBlockTable();
    if (!pageTable_) lowLimit_ = 0;
  }
  for (uint32_t page = 0; page < 64; ++page) {
    pages64k_[page] = page * CMemoryMap::kPageSize < lowLimit_ ? pageTable_ + page : &gNoPage;
  }
}

bool CCpu::ReadByteSlow(PageEntry* entry, uint32_t address, uint8_t* value, bool peek,
                        uint32_t mask) {
  CMemoryMap* map = fastMap_;
  if (!peek && (entry->flags & mask) == (CMemoryMap::kRead | CMemoryMap::kReadHandler)) {
    // A handler page: the handler first; one that declines leaves the RAM byte
    // under it, or the open-bus value above the RAM.
    uint8_t byte = 0;
    if (!entry->read(entry->readContext, address, 1, &byte, false)) {
      if (map && address < map->GetRamSize()) {
        byte = map->GetRam()[address];
      } else {
        byte = map ? map->GetOpenBusValue() : 0xFF;
      }
    }
    if (!breakMark_) {
      *value = byte;
      return true;
    }
    // A handler that asked for a break: once more through the memory map.
  }
  *value = map ? map->ReadByte(address, peek) : 0xFF;
  return !breakMark_;
}

bool CCpu::WriteByteSlow(PageEntry* entry, uint32_t address, uint8_t value) {
  CMemoryMap* map = fastMap_;
  if ((entry->flags & kWriteMask) == (CMemoryMap::kWrite | CMemoryMap::kWriteHandler)) {
    uint8_t byte = value;
    if (!entry->write(entry->writeContext, address, 1, &byte) && map &&
        address < map->GetRamSize()) {
      map->GetRam()[address] = value;
    }
    entry->flags |= kWrittenFlag;
    if (!breakMark_) return true;
  }
  if (map) map->WriteByte(address, value);
  return !breakMark_;
}

bool CCpu::ReadWordSlow(uint32_t address, uint16_t* value, bool peek) {
  CMemoryMap* map = fastMap_;
  const uint8_t low = map ? map->ReadByte(address, peek) : 0xFF;
  if (breakMark_) return false;
  const uint32_t next = static_cast<uint32_t>((address + uint64_t{1}) & addressMask_);
  const uint8_t high = map ? map->ReadByte(next, peek) : 0xFF;
  if (breakMark_) return false;
  *value = static_cast<uint16_t>(high << 8 | low);
  return true;
}

bool CCpu::WriteWordSlow(uint32_t address, uint16_t value) {
  CMemoryMap* map = fastMap_;
  if (map) map->WriteByte(address, static_cast<uint8_t>(value));
  if (breakMark_) return false;
  const uint32_t next = static_cast<uint32_t>((address + uint64_t{1}) & addressMask_);
  if (map) map->WriteByte(next, static_cast<uint8_t>(value >> 8));
  return !breakMark_;
}

bool CCpu::ReadByteMasked(uint32_t address, uint8_t* value, uint32_t mask, bool peek) {
  uint32_t offset;
  PageEntry* entry = LookupPage(address, &offset);
  if ((entry->flags & mask) == CMemoryMap::kRead) {
    *value = static_cast<const uint8_t*>(entry->readContext)[offset];
    return true;
  }
  return ReadByteSlow(entry, address, value, peek, mask);
}

bool CCpu::ReadWordMasked(uint32_t address, uint16_t* value, uint32_t mask, bool peek) {
  if ((address & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask) {
    uint32_t offset;
    const PageEntry* entry = LookupPage(address, &offset);
    if ((entry->flags & mask) == CMemoryMap::kRead) {
      const uint8_t* bytes = static_cast<const uint8_t*>(entry->readContext) + offset;
      *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
      return true;
    }
  }
  return ReadWordSlow(address, value, peek);
}

}  // namespace emu
