/*
 * Serves the machine's memory accesses and owns the RAM, page table and block table behind them.
 * An address below the RAM size selects a page entry, a higher one a block-table slot, and the
 * entry's flags and handler decide the rest. A wide access is offered whole to the handler and
 * falls back to halves and at last to single bytes, where a refused read ends at RAM or open bus.
 * AllocateRam builds the RAM and Start zeroes it; both drop existing mappings, so mappings have to
 * be made after them.
 */
#include "emu/framework/memory_map.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "common/sysutil.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"

namespace emu {

namespace {

// The copying handlers serve these sizes and refuse every other.
bool CopySized(void* destination, const void* source, uint32_t size) {
  switch (size) {
    case 1:
      *static_cast<uint8_t*>(destination) = *static_cast<const uint8_t*>(source);
      return true;
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 16:
      std::memcpy(destination, source, size);
      return true;
    default:
      return false;
  }
}

}  // namespace

CMemoryMapBase::~CMemoryMapBase() = default;

CMemoryMap::CMemoryMap() {
  SetName("_MEM");
  std::memset(openBus_, 0xFF, sizeof openBus_);
  ResetDefaults();
  for (PageEntry*& slot : blockTable_) slot = &defaultEntry_;
}

CMemoryMap::~CMemoryMap() { Clear(); }

// ---- Standard handlers ------------------------------------------------------

bool CMemoryMap::RamPageRead(void* context, uint32_t address, uint32_t size, void* destination,
                             bool) {
  return CopySized(destination, static_cast<const uint8_t*>(context) + (address & kPageOffsetMask),
                   size);
}

bool CMemoryMap::RamPageWrite(void* context, uint32_t address, uint32_t size,
                              const void* source) {
  return CopySized(static_cast<uint8_t*>(context) + (address & kPageOffsetMask), source, size);
}

bool CMemoryMap::RamRead(void* context, uint32_t address, uint32_t size, void* destination,
                         bool) {
  // The context stands for address 0 here, so the full address is added instead of the page
  // offset.
  return CopySized(destination, static_cast<const uint8_t*>(context) + address, size);
}

bool CMemoryMap::RamWrite(void* context, uint32_t address, uint32_t size, const void* source) {
  return CopySized(static_cast<uint8_t*>(context) + address, source, size);
}

bool CMemoryMap::ForwardRead(void* context, uint32_t address, uint32_t size, void* destination,
                             bool peek) {
  const PageEntry* entry = static_cast<const PageEntry*>(context);
  return entry->read(entry->readContext, address, size, destination, peek);
}

bool CMemoryMap::ForwardWrite(void* context, uint32_t address, uint32_t size,
                              const void* source) {
  const PageEntry* entry = static_cast<const PageEntry*>(context);
  return entry->write(entry->writeContext, address, size, source);
}

// A split block serves each page through its own entry. A page whose access
// bit is clear behaves as unmapped space: reads are not served and writes are
// dropped, as the map's default pair does for pages below the RAM size.
bool CMemoryMap::SplitRead(void* context, uint32_t address, uint32_t size, void* destination,
                           bool peek) {
  // Address 300C05h is page C03h; its low ten bits give 3, and 1 more skips the block's header, so
  // entry 4 serves it.
  const PageEntry* entry =
      static_cast<const PageEntry*>(context) + ((address >> kPageShift) & (kPagesPerBlock - 1)) + 1;
  if (!(entry->flags & kRead)) return false;
  return entry->read(entry->readContext, address, size, destination, peek);
}

bool CMemoryMap::SplitWrite(void* context, uint32_t address, uint32_t size, const void* source) {
  PageEntry* entry =
      static_cast<PageEntry*>(context) + ((address >> kPageShift) & (kPagesPerBlock - 1)) + 1;
  // The mark is set before the access test, so a dropped write leaves it too. The true answer then
  // keeps WriteWide from retrying that write in halves.
  entry->flags |= kWritten;
  if (!(entry->flags & kWrite)) return true;
  return entry->write(entry->writeContext, address, size, source);
}

bool CMemoryMap::DefaultRead(void*, uint32_t, uint32_t, void*, bool) { return false; }

bool CMemoryMap::DefaultWrite(void*, uint32_t, uint32_t, const void*) { return true; }

// ---- Access -----------------------------------------------------------------

uint8_t CMemoryMap::ReadSlow(const PageEntry& entry, uint32_t address, bool peek) {
  uint8_t value = 0xFF;
  if (entry.flags & kRead) {
    if (entry.read(entry.readContext, address, 1, &value, peek)) return value;
    // A handler that refuses a read lets the RAM byte under it show through; above the RAM the
    // open-bus byte answers.
    return address < ramSize_ ? ram_[address] : openBus_[0];
  }
  // With kRead clear the RAM is not consulted, so a RAM page closed for reading gives FFh.
  if (defaultRead_(defaultReadContext_, address, 1, &value, peek)) return value;
  return 0xFF;
}

void CMemoryMap::WriteSlow(uint32_t oldFlags, const PageEntry& entry, uint32_t address,
                           uint8_t value) {
  if (oldFlags & kWrite) {
    // A handler can answer false to let the byte go to the RAM below it; above the RAM a refused
    // byte is lost.
    if (!entry.write(entry.writeContext, address, 1, &value) && address < ramSize_) {
      ram_[address] = value;
    }
    return;
  }
  defaultWrite_(defaultWriteContext_, address, 1, &value);
}

template <typename T>
T CMemoryMap::ReadWide(uint32_t address, bool peek) {
  constexpr uint32_t kSize = sizeof(T);
  using Half = std::conditional_t<kSize == 8, uint32_t, std::conditional_t<kSize == 4, uint16_t, uint8_t>>;
  // A 4-byte access fits up to page offset 3FCh; from 3FDh it would cross into a page with another
  // entry and is cut.
  if ((address & kPageOffsetMask) <= kPageSize - kSize) {
    const PageEntry& entry = EntryFor(address);
    if ((entry.flags & (kRead | kByteReads)) == kRead) {
      uint8_t bytes[kSize];
      if (entry.read(entry.readContext, address, kSize, bytes, peek)) {
        T value = 0;
        // Built from the highest byte down, so the value is little-endian whatever the host's byte
        // order: bytes 78h 56h 34h 12h give 12345678h.
        for (uint32_t i = kSize; i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
        return value;
      }
    }
  }
  // Each half starts over with its own entry and handler. The recursion ends at ReadByte, which
  // yields a value even when the handler refuses.
  T low;
  T high;
  if constexpr (kSize == 2) {
    low = ReadByte(address, peek);
    high = ReadByte(address + 1, peek);
  } else {
    low = ReadWide<Half>(address, peek);
    high = ReadWide<Half>(address + kSize / 2, peek);
  }
  return static_cast<T>(low | (high << (kSize * 4)));
}

template <typename T>
void CMemoryMap::WriteWide(uint32_t address, T value) {
  constexpr uint32_t kSize = sizeof(T);
  using Half = std::conditional_t<kSize == 8, uint32_t, std::conditional_t<kSize == 4, uint16_t, uint8_t>>;
  if ((address & kPageOffsetMask) <= kPageSize - kSize) {
    PageEntry& entry = EntryFor(address);
    if ((entry.flags & (kWrite | kByteWrites)) == kWrite) {
      // Wide writes bypass WriteByte here, so the written mark has to be set separately; it stays
      // even when the handler then refuses.
      entry.flags |= kWritten;
      uint8_t bytes[kSize];
      for (uint32_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
      if (entry.write(entry.writeContext, address, kSize, bytes)) return;
    }
  }
  // A refused write is sent again as two halves, low one first, so a handler that stored something
  // before answering false sees those bytes twice.
  const Half low = static_cast<Half>(value);
  const Half high = static_cast<Half>(value >> (kSize * 4));
  if constexpr (kSize == 2) {
    WriteByte(address, low);
    WriteByte(address + 1, high);
  } else {
    WriteWide<Half>(address, low);
    WriteWide<Half>(address + kSize / 2, high);
  }
}

uint16_t CMemoryMap::Read16(uint32_t address, bool peek) { return ReadWide<uint16_t>(address, peek); }
uint32_t CMemoryMap::Read32(uint32_t address, bool peek) { return ReadWide<uint32_t>(address, peek); }
uint64_t CMemoryMap::Read64(uint32_t address, bool peek) { return ReadWide<uint64_t>(address, peek); }
void CMemoryMap::Write16(uint32_t address, uint16_t value) { WriteWide<uint16_t>(address, value); }
void CMemoryMap::Write32(uint32_t address, uint32_t value) { WriteWide<uint32_t>(address, value); }
void CMemoryMap::Write64(uint32_t address, uint64_t value) { WriteWide<uint64_t>(address, value); }

void CMemoryMap::ReadBlock(uint32_t address, void* buffer, uint32_t count, bool peek) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // Masking each byte makes a block wrap: with mask FFFFh, four bytes from FFFEh come from FFFEh,
  // FFFFh, 0 and 1.
  for (uint32_t i = 0; i < count; ++i) out[i] = ReadByte((address + i) & addressMask_, peek);
}

void CMemoryMap::WriteBlock(uint32_t address, const void* buffer, uint32_t count) {
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  for (uint32_t i = 0; i < count; ++i) WriteByte((address + i) & addressMask_, in[i]);
}

void CMemoryMap::CopyBlock(uint32_t destination, uint32_t source, uint32_t count) {
  // Bytes go in ascending order, each read after the one before was written. With the destination
  // one above the source in plain RAM, the first byte is therefore repeated through the range.
  for (uint32_t i = 0; i < count; ++i) {
    WriteByte((destination + i) & addressMask_, ReadByte((source + i) & addressMask_, false));
  }
}

// ---- Start, stop, allocation ------------------------------------------------

void CMemoryMap::ResetDefaults() {
  // The handler bits are set because the contexts are null: without them a CPU's fast path would
  // take the context for page bytes.
  defaultEntry_.flags = kRead | kWrite | kReadHandler | kWriteHandler;
  defaultEntry_.readContext = nullptr;
  defaultEntry_.read = DefaultRead;
  defaultEntry_.writeContext = nullptr;
  defaultEntry_.write = DefaultWrite;
  defaultReadContext_ = nullptr;
  defaultRead_ = DefaultRead;
  defaultWriteContext_ = nullptr;
  defaultWrite_ = DefaultWrite;
}

void CMemoryMap::MakeRamPage(uint32_t page) {
  PageEntry& entry = pageTable_[page];
  uint8_t* bytes = ram_ + uint64_t{page} * kPageSize;
  entry.flags = kRead | kWrite;
  entry.readContext = bytes;
  entry.read = RamPageRead;
  entry.writeContext = bytes;
  entry.write = RamPageWrite;
}

void CMemoryMap::ReleaseBlocks() {
  // Whole-block entries are allocated as arrays of one, split blocks as
  // arrays of 1025; the default entry is the map's own.
  for (PageEntry*& slot : blockTable_) {
    if (slot != &defaultEntry_) delete[] slot;
    slot = &defaultEntry_;
  }
}

bool CMemoryMap::Start(int32_t*) {
  // The guards are zeroed with the RAM. Size, mask and block stay, while handlers installed before
  // this call are gone afterwards.
  if (ramBlock_) std::memset(ramBlock_, 0, static_cast<size_t>(ramBlockSize_));
  for (uint32_t page = 0; page < pageCount_; ++page) MakeRamPage(page);
  ReleaseBlocks();
  ResetDefaults();
  return true;
}

void CMemoryMap::Stop() { Clear(); }

// Leaves the map usable with no RAM: the zero size sends each access to the block table, whose
// slots point at the default entry again. machine_ stays set, since AllocateRam still needs it
// afterwards.
void CMemoryMap::Clear() {
  std::memset(openBus_, 0xFF, sizeof openBus_);
  ram_ = nullptr;
  ramSize_ = 0;
  pageCount_ = 0;
  addressMask_ = 0;
  delete[] pageTable_;
  pageTable_ = nullptr;
  ReleaseBlocks();
  if (ramBlock_) common::FreePages(ramBlock_, static_cast<int64_t>(ramBlockSize_));
  ramBlock_ = nullptr;
  ramBlockSize_ = 0;
  ResetDefaults();
}

bool CMemoryMap::AllocateRam(uint32_t size, uint32_t mask) {
  if (machine_) {
    // The CPU hears of the change while the old tables still exist; -1 stands in place of a single
    // page number.
    if (ICpu* cpu = machine_->GetCpu()) cpu->NotifyMemoryChanged(-1);
  }
  // The old RAM goes first, so a failure below leaves the map without RAM.
  Clear();
  if (size == 0) return true;
  // Rounds up to whole pages: 1500 becomes 2048. The 64-bit sum keeps FFFFFC01h from wrapping to
  // 0; it gives 100000000h, which is refused next.
  const uint64_t rounded = (uint64_t{size} + kPageOffsetMask) & ~uint64_t{kPageOffsetMask};
  if (rounded > UINT32_MAX) return false;  // the RAM size is a 32-bit number
  const uint64_t blockSize = rounded + 2 * kRamGuard;
  uint8_t* block = static_cast<uint8_t*>(common::AllocatePages(static_cast<int64_t>(blockSize), false));
  if (!block) return false;
  PageEntry* table = new (std::nothrow) PageEntry[rounded / kPageSize];
  if (!table) {
    common::FreePages(block, static_cast<int64_t>(blockSize));
    return false;
  }
  std::memset(block, 0, static_cast<size_t>(blockSize));
  ramBlock_ = block;
  ramBlockSize_ = blockSize;
  ram_ = block + kRamGuard;
  ramSize_ = static_cast<uint32_t>(rounded);
  pageCount_ = static_cast<uint32_t>(rounded / kPageSize);
  pageTable_ = table;
  // For 2048 bytes a mask of 0 becomes 7FFh, while 3FFh is kept and folds masked addresses into
  // the first 1 KB.
  addressMask_ = (mask != 0 && mask < ramSize_) ? mask : ramSize_ - 1;
  for (uint32_t page = 0; page < pageCount_; ++page) MakeRamPage(page);
  // The CPUs take their copies of the tables again at a reset with flag 2.
  if (machine_) {
    // The fields are in place by now, as the CPUs fetch the new pointers during this reset. The
    // cast crosses from the interface to the device side of the same object.
    if (CDevice* root = dynamic_cast<CDevice*>(machine_)) root->Reset(2);
  }
  return true;
}

void CMemoryMap::NotifyPage(int32_t page) {
  if (!machine_) return;
  if (ICpu* cpu = machine_->GetCpu()) cpu->NotifyMemoryChanged(page);
}

}  // namespace emu
