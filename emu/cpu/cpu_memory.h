#pragma once
// The memory fast path of the CPU base (included by cpu.h).
//
// An access looks up the page entry of its address: the page table below the
// low limit (1 KB entries), the block table above it (1 MB entries). When the
// entry's flags AND the access mask give the plain bit alone, the byte is read
// or written in place through the entry's pointer: one lookup, one test, one
// load or store. Handler pages call their handler; everything else (watched,
// byte-only, unmapped pages, words across a 1 KB boundary) goes through the
// memory map's own byte routines.

namespace emu {

inline CCpu::PageEntry* CCpu::LookupPage(uint32_t address, uint32_t* offset) const {
  if (address < lowLimit_) {
    *offset = address & CMemoryMap::kPageOffsetMask;
    return pageTable_ + (address >> CMemoryMap::kPageShift);
  }
  *offset = address & CMemoryMap::kBlockOffsetMask;
  return blockTable_[address >> CMemoryMap::kBlockShift];
}

inline bool CCpu::ReadByte(uint32_t address, uint8_t* value) {
  uint32_t offset;
  PageEntry* entry = LookupPage(address, &offset);
  if ((entry->flags & kDataReadMask) == CMemoryMap::kRead) {
    *value = static_cast<const uint8_t*>(entry->readContext)[offset];
    return true;
  }
  return ReadByteSlow(entry, address, value, false, kDataReadMask);
}

inline bool CCpu::PeekByte(uint32_t address, uint8_t* value) {
  uint32_t offset;
  PageEntry* entry = LookupPage(address, &offset);
  if ((entry->flags & kDataReadMask) == CMemoryMap::kRead) {
    *value = static_cast<const uint8_t*>(entry->readContext)[offset];
    return true;
  }
  return ReadByteSlow(entry, address, value, true, kDataReadMask);
}

inline bool CCpu::WriteByte(uint32_t address, uint8_t value) {
  uint32_t offset;
  PageEntry* entry = LookupPage(address, &offset);
  const uint32_t flags = entry->flags;
  if ((flags & kWriteMask) == CMemoryMap::kWrite) {
    static_cast<uint8_t*>(entry->writeContext)[offset] = value;
    entry->flags = flags | kWrittenFlag;
    return true;
  }
  return WriteByteSlow(entry, address, value);
}

inline bool CCpu::ReadWord(uint32_t address, uint16_t* value) {
  if ((address & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask) {
    uint32_t offset;
    const PageEntry* entry = LookupPage(address, &offset);
    if ((entry->flags & kDataReadMask) == CMemoryMap::kRead) {
      const uint8_t* bytes = static_cast<const uint8_t*>(entry->readContext) + offset;
      *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
      return true;
    }
  }
  return ReadWordSlow(address, value, false);
}

inline bool CCpu::PeekWord(uint32_t address, uint16_t* value) {
  if ((address & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask) {
    uint32_t offset;
    const PageEntry* entry = LookupPage(address, &offset);
    if ((entry->flags & kDataReadMask) == CMemoryMap::kRead) {
      const uint8_t* bytes = static_cast<const uint8_t*>(entry->readContext) + offset;
      *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
      return true;
    }
  }
  return ReadWordSlow(address, value, true);
}

inline bool CCpu::WriteWord(uint32_t address, uint16_t value) {
  if ((address & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask) {
    uint32_t offset;
    PageEntry* entry = LookupPage(address, &offset);
    const uint32_t flags = entry->flags;
    if ((flags & kWriteMask) == CMemoryMap::kWrite) {
      uint8_t* bytes = static_cast<uint8_t*>(entry->writeContext) + offset;
      bytes[0] = static_cast<uint8_t>(value);
      bytes[1] = static_cast<uint8_t>(value >> 8);
      entry->flags = flags | kWrittenFlag;
      return true;
    }
  }
  return WriteWordSlow(address, value);
}

}  // namespace emu
