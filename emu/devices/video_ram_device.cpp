/*
 * Gives the CPU a block of bytes behind memory handlers and carries that block through start,
 * reset, stop and saved states. An access is turned into an offset, checked against the size, and
 * then passed to the virtual ReadMemory or WriteMemory, where a derived device can step in. Size
 * and mask are set while the device is stopped, because Start allocates the block from them. Start
 * also replaces an existing block with a cleared one, so contents loaded from a state remain only
 * if loading follows it.
 */
#include "emu/devices/video_ram_device.h"

#include <cstring>

#include "common/sysutil.h"
#include "common/tagged_archive.h"
#include "emu/framework/renderer.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

CVideoRamDevice::CVideoRamDevice() = default;

CVideoRamDevice::~CVideoRamDevice() { FreeBlock(); }

void CVideoRamDevice::RequestFullRedraw() {
  if (renderer_) renderer_->RequestFullRedraw();
}

// The size is widened to 64 bits before the spare kilobyte is added: the largest size SetSize
// accepts, 0x1FFFFF KB, is 2147482624 bytes, and 1024 more would overflow 32 bits.
bool CVideoRamDevice::AllocateBlock() {
  // One spare kilobyte behind the block, as the page allocator hands it out.
  const int64_t bytes = static_cast<int64_t>(size_) + 1024;
  block_ = static_cast<uint8_t*>(common::AllocatePages(bytes, false));
  if (!block_) {
    blockOwned_ = false;
    return false;
  }
  blockOwned_ = true;
  // The allocated length is kept apart from size_, which SetSize may change while a block still
  // exists; FreePages must get the length that was allocated.
  allocationSize_ = bytes;
  std::memset(block_, 0, static_cast<size_t>(size_));
  return true;
}

void CVideoRamDevice::FreeBlock() {
  // A block the device does not own is only let go. Clearing the pointer afterwards makes a second
  // call do nothing.
  if (block_ && blockOwned_) {
    common::FreePages(block_, allocationSize_);
    allocationSize_ = 0;
  }
  block_ = nullptr;
}

bool CVideoRamDevice::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  FreeBlock();
  if (size_ >= 1 && !AllocateBlock()) return false;
  return true;
}

void CVideoRamDevice::Stop() {
  FreeBlock();
  CDevice::Stop();
}

bool CVideoRamDevice::Reset(uint32_t flags) {
  if (!CDevice::Reset(flags)) return false;
  // Pages are 1 KB, so first page 48 gives base 0xC000. SetMemoryMapping leaves the base alone, so
  // offsets count from the old one until such a reset.
  if ((flags & 0x80) && mappingEnabled_) baseAddress_ = firstPage_ * 1024;
  return true;
}

bool CVideoRamDevice::WriteMemory(uint8_t* block, uint32_t offset, uint8_t value) {
  block[offset] = value;
  if (redrawOnWrite_) RequestFullRedraw();
  return true;
}

bool CVideoRamDevice::ReadMemory(const uint8_t* block, uint32_t offset, uint8_t* out, int) {
  *out = block[offset];
  return true;
}

bool CVideoRamDevice::OnMemoryWrite(void* context, uint32_t address, uint32_t size,
                                    const void* source) {
  if (size != 1) return false;
  CVideoRamDevice* device = static_cast<CVideoRamDevice*>(static_cast<CDevice*>(context));
  // With base 0xC000 and a full mask, address 0xC010 gives offset 0x10. An address below the base
  // wraps round, 0xBFFF to 0xFFFFFFFF, and so fails the size check too.
  const uint32_t offset = device->OffsetOf(address);
  // Nothing lies beyond the block: the write is taken and dropped.
  if (!device->block_ || offset >= static_cast<uint32_t>(device->size_)) return true;
  return device->WriteMemory(device->block_, offset, *static_cast<const uint8_t*>(source));
}

bool CVideoRamDevice::OnMemoryRead(void* context, uint32_t address, uint32_t size,
                                   void* destination, bool peek) {
  if (size != 1) return false;
  CVideoRamDevice* device = static_cast<CVideoRamDevice*>(static_cast<CDevice*>(context));
  const uint32_t offset = device->OffsetOf(address);
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (!device->block_ || offset >= static_cast<uint32_t>(device->size_)) {
    *out = 0xFF;
    return true;
  }
  // An override can tell a peek by the flag 1; the base version ignores it, since its read changes
  // nothing.
  return device->ReadMemory(device->block_, offset, out, peek ? 1 : 0);
}

bool CVideoRamDevice::SetMemoryMapping(int32_t firstPage, int32_t pageCount, bool enabled,
                                       uint8_t kind) {
  // The old binding goes first, so a page count of 0 or less ends here with none, and with the
  // mapping off Reset no longer moves the base.
  if (!bindings_->Remove("MEMORY")) return false;
  mappingEnabled_ = false;
  if (pageCount <= 0) return true;
  firstPage_ = firstPage;
  pageCount_ = pageCount;
  mappingEnabled_ = enabled;
  // The binding is given the addresses of the three fields, not their values, so they are filled
  // in beforehand.
  return bindings_->AddMemoryHandlers("MEMORY", kind, &mappingEnabled_, &firstPage_, &pageCount_,
                                      OnMemoryRead, OnMemoryWrite);
}

bool CVideoRamDevice::SetSize(int32_t sizeKb, uint32_t mask) {
  // The size in bytes must stay a positive 32-bit number.
  if (running_ || sizeKb < 0 || sizeKb > 0x1FFFFF) return false;
  size_ = sizeKb * 1024;
  mask_ = mask;
  return true;
}

// ---- State ------------------------------------------------------------------

bool CVideoRamDevice::SaveStateData(common::CTaggedArchive& archive) {
  if (!CDevice::SaveStateData(archive)) return false;
  // An owned block must exist exactly when the size is positive; any other combination is refused
  // before the group is begun.
  if (blockOwned_ && (size_ < 0 || (size_ > 0 && !block_) || (size_ == 0 && block_))) {
    return false;
  }
  if (!archive.BeginGroup("_VIDP") || !archive.WriteUInt8(1, "VER") ||
      !archive.WriteInt32(size_, "MSZ") ||
      !archive.WriteInt32(static_cast<int32_t>(mask_), "MSK")) {
    return false;
  }
  if (blockOwned_ && size_ > 0 && !archive.WriteBlob(block_, size_, "MEM")) return false;
  return archive.EndGroup("_VIDP");
}

bool CVideoRamDevice::LoadStateData(common::CTaggedArchive& archive,
                                    common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0;
  int32_t size = 0;
  int32_t mask = 0;
  if (!archive.ReadHeader("_VIDP", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 1 || !archive.ReadInt32(size, "MSZ") ||
      !archive.ReadInt32(mask, "MSK")) {
    return false;
  }
  // The block's size is the device's own; a state of another size belongs
  // to another device.
  if (size != size_) return false;
  mask_ = static_cast<uint32_t>(mask);
  if (size_ > 0) {
    // A state may arrive while there is no block yet, so one is made here to receive the bytes.
    if (!block_ && !AllocateBlock()) return false;
    if (blockOwned_ && !archive.ReadBlob(block_, size_, "MEM")) return false;
  }
  return archive.ReadHeader("_VIDP", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
