// The layout operations of the memory map: splitting blocks, handler
// mappings, handler installation, page access modes, buffers and state marks.
// Every page range is computed in 64 bits and cut at the end of the 4 GB space.
#include <cstring>
#include <new>

#include "emu/framework/memory_map.h"

namespace emu {

namespace {

// Unmap steps its cursor from contexts that need not point into a buffer, so the sum is made on
// integers instead of by pointer arithmetic.
void* Advance(void* pointer, uint64_t bytes) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(bytes));
}

}  // namespace

// Page 3FFFFFh with a count of 2 ends at 400001h and is cut to 400000h. A range starting past the
// space ends below its start, so the callers' loops do not run.
bool CMemoryMap::CutRange(uint32_t firstPage, uint32_t pageCount, uint64_t* end) {
  *end = uint64_t{firstPage} + pageCount;
  if (*end > kSpacePages) {
    *end = kSpacePages;
    return false;
  }
  return true;
}

// Builds the complete block aside and swaps it in at the end, so the slot keeps pointing at a
// valid entry throughout. Pages inherit the old entry's handlers, so the block behaves as before
// but each page can now be changed alone.
bool CMemoryMap::SplitBlock(uint32_t slot) {
  PageEntry* old = blockTable_[slot];
  if (old != &defaultEntry_ && (old->flags & kSplitBlock)) return true;
  PageEntry* block = new (std::nothrow) PageEntry[kPagesPerBlock + 1];
  if (!block) return false;
  const uint32_t contextBits = old->flags & (kReadHandler | kWriteHandler);
  for (uint32_t i = 0; i < kPagesPerBlock; ++i) {
    PageEntry& entry = block[i + 1];
    if (old == &defaultEntry_) {
      // Each page forwards to the default entry.
      entry.flags = defaultEntry_.flags | kRead | kWrite | kReadHandler | kWriteHandler;
      entry.readContext = &defaultEntry_;
      entry.read = ForwardRead;
      entry.writeContext = &defaultEntry_;
      entry.write = ForwardWrite;
      continue;
    }
    // The copied flags include kHandlerMapping, so the pages still count as held by the mapping
    // and Unmap can find them one by one.
    entry = *old;
    // A buffer context advances through the block page by page.
    const uint64_t offset = uint64_t{i} * kPageSize;
    // Page 3 of the block gets the old context plus 3072. A handler's context is left alone, as it
    // is the same for the whole block.
    if (!(contextBits & kReadHandler)) entry.readContext = Advance(old->readContext, offset);
    if (!(contextBits & kWriteHandler)) entry.writeContext = Advance(old->writeContext, offset);
  }
  PageEntry& header = block[0];
  // Both access bits are forced on so that accesses reach SplitRead and SplitWrite, which test the
  // bits of the single page.
  header.flags = old->flags | kSplitBlock | kRead | kWrite | kReadHandler | kWriteHandler;
  header.readContext = block;
  header.read = SplitRead;
  header.writeContext = block;
  header.write = SplitWrite;
  blockTable_[slot] = block;
  if (old != &defaultEntry_) delete[] old;
  return true;
}

// Asking for an entry above the RAM splits its block as a side effect, so Unmap and ReleaseBuffer
// look at the slot first to spare unmapped blocks.
CMemoryMap::PageEntry* CMemoryMap::PageEntryForChange(uint64_t page) {
  if (page >= kSpacePages) return nullptr;
  if (page < pageCount_) return &pageTable_[page];
  const uint32_t slot = static_cast<uint32_t>(page >> (kBlockShift - kPageShift));
  if (!SplitBlock(slot)) return nullptr;
  return &blockTable_[slot][(page & (kPagesPerBlock - 1)) + 1];
}

bool CMemoryMap::IsWholeBlockStep(uint64_t page, uint64_t end, bool perPage) const {
  // With 1.5 MB of RAM, page 1024 is still RAM and page 1536 is not aligned, so the block in which
  // the RAM ends is handled page by page.
  if (perPage || (page & (kPagesPerBlock - 1)) != 0 || page < pageCount_) return false;
  if (end - page < kPagesPerBlock) return false;
  const PageEntry* slot = blockTable_[page >> (kBlockShift - kPageShift)];
  return slot == &defaultEntry_ || !(slot->flags & kSplitBlock);
}

// ---- Handler mappings -------------------------------------------------------

bool CMemoryMap::MapHandlers(uint32_t firstPage, uint32_t pageCount, void* context,
                             MemoryReadHandler read, MemoryWriteHandler write, bool perPage,
                             bool replace) {
  if (!context) return false;
  // A missing read side refuses, so over RAM the RAM byte shows through; a missing write side
  // answers true, so writes are dropped there.
  if (!read) read = DefaultRead;
  if (!write) write = DefaultWrite;
  uint64_t end = 0;
  bool ok = CutRange(firstPage, pageCount, &end);
  uint64_t page = firstPage;
  while (page < end) {
    if (IsWholeBlockStep(page, end, perPage)) {
      const uint32_t slot = static_cast<uint32_t>(page >> (kBlockShift - kPageShift));
      PageEntry* entry = blockTable_[slot];
      if (entry != &defaultEntry_ && (entry->flags & kHandlerMapping)) {
        if (!replace || !entry->readContext) {
          ok = false;
          page += kPagesPerBlock;
          continue;
        }
        // The forced release covers exactly this block, so it takes the whole-block path and keeps
        // the slot's entry, which is then reused below.
        Unmap(static_cast<uint32_t>(page), kPagesPerBlock, entry->readContext, true);
        entry = blockTable_[slot];
      }
      if (entry == &defaultEntry_) {
        // An array of one, because ReleaseBlocks frees with delete[].
        entry = new (std::nothrow) PageEntry[1];
        if (!entry) {
          ok = false;
          page += kPagesPerBlock;
          continue;
        }
        entry->flags = kHandlerMapping | kRead | kWrite | kReadHandler | kWriteHandler;
        blockTable_[slot] = entry;
      } else {
        entry->flags |= kHandlerMapping | kReadHandler | kWriteHandler;
      }
      entry->readContext = context;
      entry->read = read;
      entry->writeContext = context;
      entry->write = write;
      for (uint32_t i = 0; i < kPagesPerBlock; ++i) NotifyPage(static_cast<int32_t>(page + i));
      page += kPagesPerBlock;
      continue;
    }
    // This splits a whole-block mapping when the range covers it partly or perPage is set; the
    // pages outside the range keep the old mapping.
    PageEntry* entry = PageEntryForChange(page);
    if (!entry) {
      ok = false;
      ++page;
      continue;
    }
    if (entry->flags & kHandlerMapping) {
      if (!replace || !entry->readContext) {
        ok = false;
        ++page;
        continue;
      }
      // entry stays valid: the page has its own entry by now, and releasing it rewrites that entry
      // in place.
      Unmap(static_cast<uint32_t>(page), 1, entry->readContext, true);
    }
    // The read and write bits stay as they were.
    entry->flags |= kHandlerMapping | kReadHandler | kWriteHandler;
    entry->readContext = context;
    entry->read = read;
    entry->writeContext = context;
    entry->write = write;
    NotifyPage(static_cast<int32_t>(page));
    ++page;
  }
  return ok;
}

bool CMemoryMap::Unmap(uint32_t firstPage, uint32_t pageCount, void* context, bool force) {
  uint64_t end = 0;
  bool ok = CutRange(firstPage, pageCount, &end);
  // A mapping whose contexts advance through a buffer is recognised too.
  void* cursor = context;
  // cursor is captured by reference, so the test follows the loop. For a context of 10000h the
  // fourth page matches 10000h or 10C00h. A page whose read and write contexts differ, for example
  // after SetReadHandler, is not released without force.
  auto releasable = [&](const PageEntry* entry) {
    if (force) return true;
    return (entry->flags & kHandlerMapping) && entry->readContext == entry->writeContext &&
           (entry->readContext == context || entry->readContext == cursor);
  };
  uint64_t page = firstPage;
  while (page < end) {
    const uint32_t slot = static_cast<uint32_t>(page >> (kBlockShift - kPageShift));
    if (IsWholeBlockStep(page, end, false)) {
      PageEntry* entry = blockTable_[slot];
      if (entry == &defaultEntry_) {
        // Nothing is mapped there: nothing to release.
        if (!force) ok = false;
      } else if (releasable(entry)) {
        // The entry is kept and turned into a forwarder; with the mapping bit gone the block is
        // free for MapHandlers to reuse. The access bits stay.
        entry->flags = (entry->flags & ~kHandlerMapping) | kReadHandler | kWriteHandler;
        entry->readContext = &defaultEntry_;
        entry->read = ForwardRead;
        entry->writeContext = &defaultEntry_;
        entry->write = ForwardWrite;
        for (uint32_t i = 0; i < kPagesPerBlock; ++i) NotifyPage(static_cast<int32_t>(page + i));
      } else {
        ok = false;
      }
      // Moves on even when nothing was released, so cursor stays at context plus 1 KB for each
      // page passed.
      cursor = Advance(cursor, kBlockSize);
      page += kPagesPerBlock;
      continue;
    }
    if (page >= pageCount_ && page < kSpacePages && blockTable_[slot] == &defaultEntry_) {
      // An unmapped block is not split just to find nothing in it.
      if (!force) ok = false;
    } else if (PageEntry* entry = PageEntryForChange(page)) {
      if (releasable(entry)) {
        if (page < pageCount_) {
          uint8_t* bytes = ram_ + page * kPageSize;
          // Clearing the handler bits lets the page be served in place again. Access bits and
          // marks survive, unlike with MakeRamPage.
          entry->flags &= ~(kHandlerMapping | kReadHandler | kWriteHandler);
          entry->readContext = bytes;
          entry->read = RamPageRead;
          entry->writeContext = bytes;
          entry->write = RamPageWrite;
        } else {
          entry->flags = (entry->flags & ~kHandlerMapping) | kReadHandler | kWriteHandler;
          entry->readContext = &defaultEntry_;
          entry->read = ForwardRead;
          entry->writeContext = &defaultEntry_;
          entry->write = ForwardWrite;
        }
        NotifyPage(static_cast<int32_t>(page));
      } else {
        ok = false;
      }
    } else {
      ok = false;
    }
    cursor = Advance(cursor, kPageSize);
    ++page;
  }
  return ok;
}

// ---- Handler installation -----------------------------------------------------

bool CMemoryMap::SetReadHandler(uint32_t firstPage, uint32_t pageCount, void* context,
                                MemoryReadHandler handler) {
  uint64_t end = 0;
  const bool whole = CutRange(firstPage, pageCount, &end);
  for (uint64_t page = firstPage; page < end; ++page) {
    PageEntry* entry = PageEntryForChange(page);
    if (!entry) return false;
    // A null handler with a context removes just a read side that has that context; with a null
    // context it removes whichever is there. kHandlerMapping is not touched, so a mapped page
    // still belongs to its mapping.
    if (handler) {
      entry->flags |= kReadHandler;
      entry->readContext = context;
      entry->read = handler;
    } else if (!context || context == entry->readContext) {
      // The plain read again: a RAM page reads its bytes in place.
      if (page < pageCount_) {
        entry->flags &= ~kReadHandler;
        entry->readContext = ram_ + page * kPageSize;
        entry->read = RamPageRead;
      } else {
        entry->flags |= kReadHandler;
        entry->readContext = &defaultEntry_;
        entry->read = ForwardRead;
      }
    }
    NotifyPage(static_cast<int32_t>(page));
  }
  return whole;
}

bool CMemoryMap::SetWriteHandler(uint32_t firstPage, uint32_t pageCount, void* context,
                                 MemoryWriteHandler handler, bool mark) {
  uint64_t end = 0;
  const bool whole = CutRange(firstPage, pageCount, &end);
  for (uint64_t page = firstPage; page < end; ++page) {
    PageEntry* entry = PageEntryForChange(page);
    if (!entry) return false;
    // Kept to see at the end whether the flags changed, as when a plain RAM page gets its first
    // write handler.
    const PageEntry before = *entry;
    if (handler) {
      entry->flags |= kWriteHandler | (mark ? kMarked : 0);
      entry->writeContext = context;
      entry->write = handler;
    } else if (!context || context == entry->writeContext) {
      if (page < pageCount_) {
        entry->flags &= ~kWriteHandler;
        entry->writeContext = ram_ + page * kPageSize;
        entry->write = RamPageWrite;
      } else {
        entry->flags |= kWriteHandler;
        entry->writeContext = &defaultEntry_;
        entry->write = ForwardWrite;
      }
    }
    if (entry->flags != before.flags) NotifyPage(static_cast<int32_t>(page));
  }
  return whole;
}

bool CMemoryMap::SetPageAccess(int mode, uint32_t firstPage, uint32_t pageCount) {
  if (pageCount == 0) return true;
  if (mode < 0 || mode > 3) return false;
  uint64_t end = 0;
  const bool whole = CutRange(firstPage, pageCount, &end);
  for (uint64_t page = firstPage; page < end; ++page) {
    PageEntry* entry = PageEntryForChange(page);
    if (!entry) return false;
    // The modes equal the flag bits: mode 2 sets kWrite and clears kRead, so reads give FFh.
    // Contexts and handlers stay, and mode 3 later brings them back into use.
    entry->flags = (entry->flags & ~(kRead | kWrite)) | static_cast<uint32_t>(mode);
    NotifyPage(static_cast<int32_t>(page));
  }
  return whole;
}

int CMemoryMap::GetPageAccess(uint32_t page) {
  if (page >= kSpacePages) return -1;
  if (page < pageCount_) return static_cast<int>(pageTable_[page].flags & (kRead | kWrite));
  const PageEntry* slot = blockTable_[page >> (kBlockShift - kPageShift)];
  // Looks without splitting. An unsplit slot answers for all its pages, so a page in an unmapped
  // block gives 3, the default entry's bits.
  if (slot != &defaultEntry_ && (slot->flags & kSplitBlock)) {
    slot += (page & (kPagesPerBlock - 1)) + 1;
  }
  return static_cast<int>(slot->flags & (kRead | kWrite));
}

// ---- Buffers, copies and state marks -----------------------------------------

bool CMemoryMap::MapBuffer(uint32_t firstPage, uint32_t pageCount, uint8_t* buffer,
                           bool writable) {
  if (!buffer) return false;
  uint64_t end = 0;
  bool ok = CutRange(firstPage, pageCount, &end);
  for (uint64_t page = firstPage; page < end; ++page) {
    PageEntry* entry = PageEntryForChange(page);
    // A handler mapping keeps its pages.
    if (!entry || (entry->flags & kHandlerMapping)) {
      ok = false;
      continue;
    }
    // The offset comes from the page number, so a refused page leaves a gap and later pages still
    // show their own part of the buffer.
    uint8_t* bytes = buffer + (page - firstPage) * kPageSize;
    entry->flags = (entry->flags & (kMarked | kStateMarks | kWritten)) | kRead | kWrite |
                   (writable ? 0 : kWriteHandler);
    entry->readContext = bytes;
    entry->read = RamPageRead;
    entry->writeContext = bytes;
    // For a read-only buffer kWriteHandler keeps CPUs from storing in place, and the true answer
    // of DefaultWrite keeps WriteSlow from putting the byte in the RAM below.
    entry->write = writable ? RamPageWrite : DefaultWrite;
    NotifyPage(static_cast<int32_t>(page));
  }
  return ok;
}

bool CMemoryMap::ReleaseBuffer(uint32_t firstPage, uint32_t pageCount) {
  uint64_t end = 0;
  bool ok = CutRange(firstPage, pageCount, &end);
  for (uint64_t page = firstPage; page < end; ++page) {
    const uint32_t slot = static_cast<uint32_t>(page >> (kBlockShift - kPageShift));
    // An unmapped block counts as released and is not split for it.
    if (page >= pageCount_ && blockTable_[slot] == &defaultEntry_) continue;
    PageEntry* entry = PageEntryForChange(page);
    if (!entry || (entry->flags & kHandlerMapping)) {
      ok = false;
      continue;
    }
    // Taken before MakeRamPage, which overwrites the flags.
    const uint32_t kept = entry->flags & (kMarked | kStateMarks | kWritten);
    if (page < pageCount_) {
      MakeRamPage(static_cast<uint32_t>(page));
      entry->flags |= kept;
    } else {
      entry->flags = kept | kRead | kWrite | kReadHandler | kWriteHandler;
      entry->readContext = &defaultEntry_;
      entry->read = ForwardRead;
      entry->writeContext = &defaultEntry_;
      entry->write = ForwardWrite;
    }
    NotifyPage(static_cast<int32_t>(page));
  }
  return ok;
}

bool CMemoryMap::CopyPageEntries(uint32_t sourcePage, uint32_t destinationPage,
                                 uint32_t pageCount) {
  uint64_t sourceEnd = 0;
  uint64_t destinationEnd = 0;
  // A range past the space is refused whole here, where MapBuffer cuts it and carries on.
  if (!CutRange(sourcePage, pageCount, &sourceEnd) ||
      !CutRange(destinationPage, pageCount, &destinationEnd)) {
    return false;
  }
  // The contexts are copied as they are: a copied RAM page becomes a second view of the source
  // page's bytes, not a copy of them. The order is ascending, so in an overlap with the
  // destination higher, entries already overwritten are copied on.
  for (uint32_t i = 0; i < pageCount; ++i) {
    // A split only frees a whole-block entry, never an entry found before.
    PageEntry* destination = PageEntryForChange(uint64_t{destinationPage} + i);
    PageEntry* source = PageEntryForChange(uint64_t{sourcePage} + i);
    if (!destination || !source) return false;
    *destination = *source;
    NotifyPage(static_cast<int32_t>(destinationPage + i));
  }
  return true;
}

bool CMemoryMap::SetStateMarks(uint32_t firstPage, uint32_t pageCount, uint32_t marks) {
  if (marks & ~kStateMarks) return false;
  // The 64-bit sum cannot wrap, and once it passes this test the 32-bit sum in the loop cannot
  // either.
  if (uint64_t{firstPage} + pageCount > pageCount_) return false;
  for (uint32_t page = firstPage; page < firstPage + pageCount; ++page) {
    pageTable_[page].flags = (pageTable_[page].flags & ~kStateMarks) | marks;
  }
  return true;
}

}  // namespace emu
