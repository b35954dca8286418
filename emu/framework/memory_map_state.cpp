// The memory map's RAM in a saved state and from files.
//
// "_MEMS" chunk:
//   F0 "_MEMS"
//   F8 "VER"  00 00
//   F8 "MSZ"  07 <RAM size, 8 bytes>
//   F8 "MLM"  07 <address mask, 8 bytes>
//   per run k of saved pages:
//     F8 "MDTk"  40 01
//     F8 "MDTSk" 07 <first page (low 4 bytes), page count (high 4 bytes)>
//     F8 "MDTAk" C0 <length, 4 bytes> <page count x 1024 bytes>
//   F8 "MDTn" 40 00          (n = number of runs)
//   FF "_MEMS"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/memory_map.h"

namespace emu {

namespace {

const char kChunk[] = "_MEMS";

common::CAnsiString Tag(const char* format, uint32_t index) {
  common::CAnsiString tag;
  tag.Format(format, static_cast<int>(index));
  return tag;
}

}  // namespace

bool CMemoryMap::SaveStateData(common::CTaggedArchive& archive) {
  if (!archive.BeginGroup(kChunk) || !archive.WriteUInt8(0, "VER") ||
      !archive.WriteUInt64(ramSize_, "MSZ") || !archive.WriteUInt64(addressMask_, "MLM")) {
    return false;
  }
  // The maximal runs of pages that are not left out of the state.
  auto saved = [this](uint32_t page) {
    return (pageTable_[page].flags & kStateMarks) != kStateSkipped;
  };
  uint32_t run = 0;
  uint32_t page = 0;
  while (page < pageCount_) {
    if (!saved(page)) {
      ++page;
      continue;
    }
    const uint32_t first = page;
    while (page < pageCount_ && saved(page)) ++page;
    const uint32_t count = page - first;
    if (!archive.WriteBool(true, Tag("MDT%d", run)) ||
        !archive.WriteUInt64(first | (uint64_t{count} << 32), Tag("MDTS%d", run)) ||
        !archive.WriteBlob(ram_ + uint64_t{first} * kPageSize,
                           static_cast<int64_t>(uint64_t{count} * kPageSize), Tag("MDTA%d", run))) {
      return false;
    }
    ++run;
  }
  return archive.WriteBool(false, Tag("MDT%d", run)) && archive.EndGroup(kChunk);
}

bool CMemoryMap::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString*) {
  uint8_t version = 0xFF;
  if (!archive.ReadHeader(kChunk, common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0) {
    return false;
  }
  uint64_t size = 0;
  uint64_t mask = 0;
  if (!archive.ReadUInt64(size, "MSZ") || !archive.ReadUInt64(mask, "MLM")) return false;
  if (mask != 0 && mask >= size) return false;
  // The machine has its fixed RAM: a state of another size or mask is not
  // this machine's, and a state never decides how much memory is allocated.
  if (size != ramSize_ || mask != addressMask_) return false;
  for (uint32_t run = 0;; ++run) {
    bool more = false;
    if (!archive.ReadBool(more, Tag("MDT%d", run))) return false;
    if (!more) break;
    uint64_t position = 0;
    if (!archive.ReadUInt64(position, Tag("MDTS%d", run))) return false;
    const uint32_t first = static_cast<uint32_t>(position);
    const uint32_t count = static_cast<uint32_t>(position >> 32);
    if (first >= pageCount_ || static_cast<int32_t>(count) <= 0 ||
        uint64_t{first} + count > pageCount_) {
      return false;
    }
    for (uint32_t page = first; page < first + count; ++page) {
      if ((pageTable_[page].flags & kStateMarks) == kStateSkipped) return false;
    }
    // Straight into the RAM: no handler runs and no page is marked written.
    if (!archive.ReadBlob(ram_ + uint64_t{first} * kPageSize,
                          static_cast<int64_t>(uint64_t{count} * kPageSize), Tag("MDTA%d", run))) {
      return false;
    }
  }
  return archive.ReadHeader(kChunk, common::CTaggedArchive::kGroupEnd, nullptr);
}

bool CMemoryMap::LoadRam(common::CStream* stream, uint32_t address, int elementSize, int stride) {
  if (!stream || elementSize < 1 || elementSize > 8 || stride < 1 || address >= ramSize_) {
    return false;
  }
  for (uint64_t at = address; at + static_cast<uint64_t>(elementSize) <= ramSize_;
       at += static_cast<uint64_t>(stride)) {
    if (stream->Read(ram_ + at, elementSize) < elementSize) break;
  }
  return true;
}

}  // namespace emu
