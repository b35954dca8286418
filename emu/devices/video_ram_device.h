#pragma once
// A device that owns a block of video memory. The block is allocated at
// Start (when the device has a size), reached by the CPU through the
// "MEMORY" binding, whose handlers turn an address into an offset with a
// base and a mask, and saved as the "_VIDP" chunk:
//
//   F0 "_VIDP"  F8 "VER" 00 01  F8 "MSZ" 43 size  F8 "MSK" 43 mask
//   [F8 "MEM" C0 size bytes, when the block is the device's own and size > 0]
//   FF "_VIDP"
//
// A device without a size (the Vector-06C video, whose picture lies in main
// RAM) has no block and no binding; its chunk holds MSZ 0 and MSK -1.
//
// Everything runs on the emulation thread: the handlers inside CPU memory
// accesses, the rest at the run loop's safe points.
#include <cstdint>

#include "emu/framework/device.h"

namespace emu {

class CVideoRamDevice : public CDevice {
 public:
  CVideoRamDevice();
  ~CVideoRamDevice() override;

  // The device base's start, then a cleared block of the size (none for
  // size 0); false when the block cannot be had.
  bool Start(int32_t* busRate) override;
  // Frees the own block, then the device base's stop.
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Refuses a chunk whose size differs from the device's: the block keeps
  // the size it was made with.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // After the device base's reset: with flag 80h and the mapping enabled the
  // base address becomes the first mapped page's address.
  bool Reset(uint32_t flags) override;

  // block[offset] := value; with redraw on write the renderer gets a full
  // redraw request. The offset is below the size (the callers check it).
  virtual bool WriteMemory(uint8_t* block, uint32_t offset, uint8_t value);
  virtual bool ReadMemory(const uint8_t* block, uint32_t offset, uint8_t* out, int flags);

  // Replaces the "MEMORY" binding by one over the page range (none for a
  // page count of 0); false when the old binding cannot be removed.
  bool SetMemoryMapping(int32_t firstPage, int32_t pageCount, bool enabled, uint8_t kind);
  // Only while stopped and for sizeKb >= 0; takes effect at the next start.
  bool SetSize(int32_t sizeKb, uint32_t mask);

  // The handlers of the "MEMORY" binding (context: the device). Single-byte
  // accesses only; an offset at or beyond the size reads FFh and drops the
  // write.
  static bool OnMemoryRead(void* context, uint32_t address, uint32_t size, void* destination,
                           bool peek);
  static bool OnMemoryWrite(void* context, uint32_t address, uint32_t size, const void* source);

  // The offset of an address in the block: (address - base) & mask.
  uint32_t OffsetOf(uint32_t address) const {
    return (address - static_cast<uint32_t>(baseAddress_)) & mask_;
  }
  uint8_t* GetBlock() const { return block_; }
  int32_t GetSize() const { return size_; }
  uint32_t GetMask() const { return mask_; }
  int64_t GetBaseAddress() const { return baseAddress_; }
  bool IsMappingEnabled() const { return mappingEnabled_; }
  int64_t GetFirstPage() const { return firstPage_; }
  int64_t GetPageCount() const { return pageCount_; }
  bool GetRedrawOnWrite() const { return redrawOnWrite_; }
  void SetRedrawOnWrite(bool redraw) { redrawOnWrite_ = redraw; }

 protected:
  // Sets the renderer's redraw countdown to its frame height.
  void RequestFullRedraw();
  // A cleared block of size + 1 KB; false when it cannot be had.
  bool AllocateBlock();
  void FreeBlock();

  bool mappingEnabled_ = false;
  int64_t firstPage_ = 0;
  int64_t pageCount_ = 0;
  int64_t baseAddress_ = 0;
  int32_t size_ = 0;
  uint32_t mask_ = 0xFFFFFFFFu;
  bool redrawOnWrite_ = false;
  uint8_t* block_ = nullptr;
  bool blockOwned_ = false;
  int64_t allocationSize_ = 0;
};

}  // namespace emu
