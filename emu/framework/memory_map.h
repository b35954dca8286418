#pragma once
// The emulated address space of a machine: 4 GB in 1 KB pages, each page
// described by one page entry that says how a read and a write of the page
// are served: straight from host memory, or by a device's handler.
//
// Below the RAM size the page table has one entry per page. Above it the
// 4096-slot block table serves the space in 1 MB blocks: a slot points at the
// map's default entry (nothing mapped), at a whole-block entry, or at a split
// block (a header entry followed by the entries of its 1024 pages).
//
// Every slot and every page entry always points somewhere valid, so an access
// never tests for null: an unmapped address reads FFh and drops writes through
// the default entry. A plain RAM page (flags 0003h) is read and written in
// place: the access is one table lookup and one load or store.
//
// A CPU may keep copies of GetRamSize(), GetPageTable(), GetRam(),
// GetBlockTable() and GetAddressMask(), and must take them again at every
// device reset whose flags include 2 (the map causes one after a reallocation
// of a started machine). Page entries and block-table slots are changed in
// place and never copied, and every change of a page is announced through
// ICpu::NotifyMemoryChanged(page) of the machine's first CPU. On its own fast
// path a CPU reads (writes) the byte at context + (a & 3FFh) itself when the
// entry's kRead (kWrite) bit is set and its handler and byte-only bits are
// clear, and sets kWritten on writes; every other case goes to ReadByte,
// WriteByte or the entry's handler.
#include <cstdint>

#include "emu/framework/component.h"

namespace common {
class CStream;
}

namespace emu {

class IMachine;

// Handlers answer true when they served the access. address is the full
// emulated address; size is in bytes; peek marks a read without side effects
// (a debugger's look, a CPU's interrupt entry).
using MemoryReadHandler = bool (*)(void* context, uint32_t address, uint32_t size,
                                   void* destination, bool peek);
using MemoryWriteHandler = bool (*)(void* context, uint32_t address, uint32_t size,
                                    const void* source);

class CMemoryMapBase {
 public:
  virtual ~CMemoryMapBase();
};

class CMemoryMap : public CMemoryMapBase, public CComponent {
 public:
  // The layout is fixed: CPUs read these fields in place.
  struct PageEntry {
    uint32_t flags;
    void* readContext;  // the page's bytes, or the read handler's context
    MemoryReadHandler read;
    void* writeContext;  // the page's bytes, or the write handler's context
    MemoryWriteHandler write;
  };

  // ---- Page-entry flags ----
  // Reads (writes) go to the entry's handler; when clear, to the map's default
  // pair (reads give FFh, writes are dropped).
  static constexpr uint32_t kRead = 0x0001;
  static constexpr uint32_t kWrite = 0x0002;
  // The read (write) context is a handler's, not a pointer to the page bytes.
  static constexpr uint32_t kReadHandler = 0x0004;
  static constexpr uint32_t kWriteHandler = 0x0008;
  // Accesses of more than one byte are cut into byte accesses.
  static constexpr uint32_t kByteReads = 0x0010;
  static constexpr uint32_t kByteWrites = 0x0020;
  static constexpr uint32_t kMarked = 0x0200;
  // State marks of RAM pages: kStateSkipped leaves a page out of a saved state.
  static constexpr uint32_t kStateSaved = 0x0400;
  static constexpr uint32_t kStateSkipped = 0x0800;
  static constexpr uint32_t kStateMarks = kStateSaved | kStateSkipped;
  // The entry heads a 1 MB block cut into 1024 page entries.
  static constexpr uint32_t kSplitBlock = 0x1000;
  // The page (or block) belongs to a MapHandlers mapping.
  static constexpr uint32_t kHandlerMapping = 0x2000;
  // Set by every write that passes through the entry.
  static constexpr uint32_t kWritten = 0x4000;

  // An access served in place: the bit itself set, the handler bit clear.
  static constexpr uint32_t kDirectReadMask = kRead | kReadHandler;
  static constexpr uint32_t kDirectWriteMask = kWrite | kWriteHandler;

  // ---- Geometry ----
  static constexpr uint32_t kPageShift = 10;
  static constexpr uint32_t kPageSize = 1u << kPageShift;
  static constexpr uint32_t kPageOffsetMask = kPageSize - 1;
  static constexpr uint32_t kBlockShift = 20;
  static constexpr uint32_t kBlockSize = 1u << kBlockShift;
  static constexpr uint32_t kBlockOffsetMask = kBlockSize - 1;
  static constexpr uint32_t kPagesPerBlock = kBlockSize / kPageSize;
  static constexpr uint32_t kBlockCount = 4096;
  static constexpr uint64_t kSpacePages = uint64_t{kBlockCount} * kPagesPerBlock;
  // Zero bytes before and after the RAM inside its host block.
  static constexpr uint32_t kRamGuard = 1024;

  CMemoryMap();
  ~CMemoryMap() override;

  // ---- Component ----
  // Zeroes the RAM block and resets every mapping; the rate is not used.
  bool Start(int32_t* busRate) override;
  // Releases the RAM and every mapping.
  void Stop() override;
  // The "_MEMS" chunk: the RAM in runs of pages.
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // ---- Access (the map applies no address mask; callers mask) ----
  inline uint8_t ReadByte(uint32_t address, bool peek);
  inline void WriteByte(uint32_t address, uint8_t value);
  // Wider accesses hand the whole size to the entry's handler; they are cut
  // into two halves (lower half at the lower address) when they would cross a
  // page, when the byte-only bit is set or when the handler answers false.
  uint16_t Read16(uint32_t address, bool peek);
  uint32_t Read32(uint32_t address, bool peek);
  uint64_t Read64(uint32_t address, bool peek);
  void Write16(uint32_t address, uint16_t value);
  void Write32(uint32_t address, uint32_t value);
  void Write64(uint32_t address, uint64_t value);
  // Byte by byte through ReadByte and WriteByte, every address masked.
  void ReadBlock(uint32_t address, void* buffer, uint32_t count, bool peek);
  void WriteBlock(uint32_t address, const void* buffer, uint32_t count);
  void CopyBlock(uint32_t destination, uint32_t source, uint32_t count);

  // ---- Layout ----
  // (Re)creates the RAM: size rounded up to 1 KB, mask 0 or not below the
  // size meaning size - 1. A size of 0 leaves no RAM and answers true.
  bool AllocateRam(uint32_t size, uint32_t mask);
  // Maps a handler pair over a page range. Whole 1 MB blocks above the RAM are
  // mapped with one entry unless perPage is set. A page that another mapping
  // holds is taken only with replace. Null context: false, nothing changed.
  bool MapHandlers(uint32_t firstPage, uint32_t pageCount, void* context,
                   MemoryReadHandler read, MemoryWriteHandler write, bool perPage, bool replace);
  // Releases the mapping over a page range whose contexts equal context (or a
  // context advancing 1 KB per page); with force, whatever is mapped.
  bool Unmap(uint32_t firstPage, uint32_t pageCount, void* context, bool force);
  // Installs (or with a null handler removes) the read side of a page range.
  bool SetReadHandler(uint32_t firstPage, uint32_t pageCount, void* context,
                      MemoryReadHandler handler);
  bool SetWriteHandler(uint32_t firstPage, uint32_t pageCount, void* context,
                       MemoryWriteHandler handler, bool mark);
  // mode: 0 none, 1 read, 2 write, 3 both (the two low flag bits).
  bool SetPageAccess(int mode, uint32_t firstPage, uint32_t pageCount);
  // The two low flag bits of a page; -1 for a page outside the space.
  int GetPageAccess(uint32_t page);
  // Serves a page range straight from a caller's buffer of pageCount KB; pages
  // of a buffer that is not writable drop writes. The buffer must outlive the
  // mapping; ReleaseBuffer gives the pages back to the RAM or to nothing.
  bool MapBuffer(uint32_t firstPage, uint32_t pageCount, uint8_t* buffer, bool writable);
  bool ReleaseBuffer(uint32_t firstPage, uint32_t pageCount);
  // Copies page entries (flags, contexts, handlers) from one range to another.
  bool CopyPageEntries(uint32_t sourcePage, uint32_t destinationPage, uint32_t pageCount);
  // Sets (kStateSaved, kStateSkipped) or clears (0) the state marks of RAM pages.
  bool SetStateMarks(uint32_t firstPage, uint32_t pageCount, uint32_t marks);
  // Reads elements of elementSize bytes (1 to 8) from the stream straight into
  // the RAM from address on, advancing by stride, while they fit; no handler
  // runs and no page is marked written.
  bool LoadRam(common::CStream* stream, uint32_t address, int elementSize, int stride);
  void Clear();

  // ---- Read-only state for CPUs and devices ----
  uint8_t* GetRam() const { return ram_; }
  uint32_t GetRamSize() const { return ramSize_; }
  uint32_t GetPageCount() const { return pageCount_; }
  uint32_t GetAddressMask() const { return addressMask_; }
  PageEntry* GetPageTable() const { return pageTable_; }
  PageEntry* const* GetBlockTable() const { return blockTable_; }
  uint8_t GetOpenBusValue() const { return openBus_[0]; }
  const PageEntry* GetDefaultEntry() const { return &defaultEntry_; }

  // The machine records itself at the end of a successful start and clears
  // the link at the beginning of one and when it stops; while set (the
  // machine is started), changes are announced to its
  // first CPU and a reallocation resets its devices with flag 2.
  void SetMachine(IMachine* machine) { machine_ = machine; }
  IMachine* GetMachine() const { return machine_; }

 private:
  uint8_t ReadSlow(const PageEntry& entry, uint32_t address, bool peek);
  void WriteSlow(uint32_t oldFlags, const PageEntry& entry, uint32_t address, uint8_t value);

  // The entry of a page for a per-page change: the page table below the page
  // count, else the page's entry in its (then split) block; null when the
  // block cannot be split or the page is outside the space.
  PageEntry* PageEntryForChange(uint64_t page);
  // Cuts the block of a slot into 1024 page entries; false when the entries
  // cannot be had (the slot keeps its entry).
  bool SplitBlock(uint32_t slot);
  bool IsWholeBlockStep(uint64_t page, uint64_t end, bool perPage) const;
  void ReleaseBlocks();
  void ResetDefaults();
  void MakeRamPage(uint32_t page);
  void NotifyPage(int32_t page);
  PageEntry& EntryFor(uint32_t address) {
    return address < ramSize_ ? pageTable_[address >> kPageShift]
                              : *blockTable_[address >> kBlockShift];
  }
  template <typename T>
  T ReadWide(uint32_t address, bool peek);
  template <typename T>
  void WriteWide(uint32_t address, T value);

  // The standard handlers.
  static bool RamPageRead(void* context, uint32_t address, uint32_t size, void* destination,
                          bool peek);
  static bool RamPageWrite(void* context, uint32_t address, uint32_t size, const void* source);
  static bool RamRead(void* context, uint32_t address, uint32_t size, void* destination,
                      bool peek);
  static bool RamWrite(void* context, uint32_t address, uint32_t size, const void* source);
  static bool ForwardRead(void* context, uint32_t address, uint32_t size, void* destination,
                          bool peek);
  static bool ForwardWrite(void* context, uint32_t address, uint32_t size, const void* source);
  static bool SplitRead(void* context, uint32_t address, uint32_t size, void* destination,
                        bool peek);
  static bool SplitWrite(void* context, uint32_t address, uint32_t size, const void* source);
  static bool DefaultRead(void* context, uint32_t address, uint32_t size, void* destination,
                          bool peek);
  static bool DefaultWrite(void* context, uint32_t address, uint32_t size, const void* source);
  // Cuts a range at the end of the space; false when it was cut.
  static bool CutRange(uint32_t firstPage, uint32_t pageCount, uint64_t* end);

  uint32_t ramSize_ = 0;
  uint32_t pageCount_ = 0;
  uint32_t addressMask_ = 0;
  uint8_t* ram_ = nullptr;
  uint8_t* ramBlock_ = nullptr;
  uint64_t ramBlockSize_ = 0;
  PageEntry* pageTable_ = nullptr;
  PageEntry* blockTable_[kBlockCount];
  PageEntry defaultEntry_;
  void* defaultReadContext_ = nullptr;
  MemoryReadHandler defaultRead_ = nullptr;
  void* defaultWriteContext_ = nullptr;
  MemoryWriteHandler defaultWrite_ = nullptr;
  uint8_t openBus_[8];
  IMachine* machine_ = nullptr;
};

// ---- The access paths ------------------------------------------------------

inline uint8_t CMemoryMap::ReadByte(uint32_t address, bool peek) {
  if (address < ramSize_) {
    const PageEntry& entry = pageTable_[address >> kPageShift];
    if ((entry.flags & kDirectReadMask) == kRead) {
      return static_cast<const uint8_t*>(entry.readContext)[address & kPageOffsetMask];
    }
    return ReadSlow(entry, address, peek);
  }
  return ReadSlow(*blockTable_[address >> kBlockShift], address, peek);
}

inline void CMemoryMap::WriteByte(uint32_t address, uint8_t value) {
  if (address < ramSize_) {
    PageEntry& entry = pageTable_[address >> kPageShift];
    const uint32_t flags = entry.flags;
    entry.flags = flags | kWritten;
    if ((flags & kDirectWriteMask) == kWrite) {
      static_cast<uint8_t*>(entry.writeContext)[address & kPageOffsetMask] = value;
      return;
    }
    WriteSlow(flags, entry, address, value);
    return;
  }
  PageEntry& entry = *blockTable_[address >> kBlockShift];
  const uint32_t flags = entry.flags;
  entry.flags = flags | kWritten;
  WriteSlow(flags, entry, address, value);
}

}  // namespace emu
