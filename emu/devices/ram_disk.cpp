// The RAM disk: its buffer and image, the MODE port, the window pages and
// the stack hooks.
#include "emu/devices/ram_disk.h"

#include <cstring>
#include <new>

#include "emu/framework/drive.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/renderer.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

CRamDisk::CRamDisk() {
  SetName("RAM Disk (EDD)");
  SetShortId("EDD");
  bindings_->AddPorts("MODE", 1, 1, kModePort, 1, &CRamDisk::OnModeWrite);
}

CRamDisk::~CRamDisk() = default;

// The order matters: the buffer is filled before the image is read over it, and the mode is set
// before the window handlers are mapped, so that they start with a valid windowBase_.
bool CRamDisk::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // Only raises a rate that is too low: 50 becomes 100, 200 stays.
  if (busRate && *busRate < 100) *busRate = 100;
  buffer_.reset(new (std::nothrow) uint8_t[kSize]);
  if (!buffer_) return false;
  // This fill is what remains when there is no drive, when the image has another size or when the
  // drive is not latched.
  std::memset(buffer_.get(), kFill, kSize);
  if (!LoadImage()) return false;
  mode_ = 0;
  // Clears both base pointers and the CPU's stack hooks. Without trace no break can stop it.
  WriteMode(0, false);
  return MapWindow();
}

// False means only that a fitting image was read short, which makes Start fail. A missing drive,
// another size or an unlatched drive count as success with an empty disk.
bool CRamDisk::LoadImage() {
  if (!drive_) return true;
  const int64_t size = drive_->image.GetSize();
  drive_->examined = true;
  drive_->changed = false;
  if (size != static_cast<int64_t>(kSize)) {
    // Another size is no RAM disk image: the disk starts empty.
    drive_->accepted = false;
    drive_->MarkAccessed();
    return true;
  }
  drive_->accepted = true;
  if (!drive_->latched) {
    drive_->accepted = false;
    return true;
  }
  const int64_t read = drive_->image.ReadAt(buffer_.get(), 0, size);
  if (read > 0) drive_->readActivity = true;
  // A short read has already overwritten part of the fill, so the mixed contents are refused
  // instead of used.
  if (read != size) return false;
  drive_->MarkAccessed();
  return true;
}

void CRamDisk::Stop() {
  // Nothing may reach the buffer once it is gone: the CPU's stack and the
  // window pages are given back first.
  if (stackBase_ && machine_) {
    if (ICpu* cpu = machine_->GetCpu()) cpu->SetStackHooks(nullptr, nullptr, nullptr);
  }
  stackBase_ = nullptr;
  UnmapWindow();
  windowBase_ = nullptr;
  windowEnabled_ = false;
  buffer_.reset();
  CDevice::Stop();
}

// Remembers the write handler of each window page before the RAM disk takes the page, so that
// WriteWindow can forward to it and UnmapWindow can put it back.
bool CRamDisk::MapWindow() {
  if (!memoryMap_) return false;
  CMemoryMap::PageEntry* pages = memoryMap_->GetPageTable();
  for (uint32_t i = 0; i < kWindowPages; ++i) {
    const uint32_t page = kWindowFirstPage + i;
    earlier_[i] = CEarlierWrite();
    // Only a page with both flags has a handler worth keeping. The RAM disk's own handler is left
    // out: remembered as the earlier one, it would make WriteWindow call itself without end.
    if (pages && page < memoryMap_->GetPageCount() &&
        (pages[page].flags & (CMemoryMap::kWrite | CMemoryMap::kWriteHandler)) ==
            (CMemoryMap::kWrite | CMemoryMap::kWriteHandler) &&
        pages[page].write != &CRamDisk::WriteWindow) {
      earlier_[i].context = pages[page].writeContext;
      earlier_[i].write = pages[page].write;
    }
  }
  windowMapped_ = memoryMap_->MapHandlers(kWindowFirstPage, kWindowPages, this,
                                          &CRamDisk::ReadWindow, &CRamDisk::WriteWindow, false,
                                          true);
  return windowMapped_;
}

// Does nothing unless the window is mapped, so a second call is harmless. The earlier handlers go
// back after Unmap, which has to release the pages first.
void CRamDisk::UnmapWindow() {
  if (!windowMapped_ || !memoryMap_) return;
  windowMapped_ = false;
  memoryMap_->Unmap(kWindowFirstPage, kWindowPages, this, false);
  for (uint32_t i = 0; i < kWindowPages; ++i) {
    if (earlier_[i].write) {
      memoryMap_->SetWriteHandler(kWindowFirstPage + i, 1, earlier_[i].context, earlier_[i].write,
                                  false);
    }
    earlier_[i] = CEarlierWrite();
  }
}

// Derives both views from the mode byte. 39h, for example, sets bits 5 and 4, window page 1 and
// stack page 2: windowBase_ is buffer + 10000h and stackBase_ is buffer + 20000h.
void CRamDisk::WriteMode(uint8_t value, bool trace) {
  if (trace && Trace(traceWriteMode, breakWriteMode,
                     "=>MODE = %.2Xh (VRAM zone=%d %s, STACK zone=%d %s)", value, value & 3,
                     (value & 0x20) ? "ON" : "OFF", (value >> 2) & 3,
                     (value & 0x10) ? "ON" : "OFF")) {
    return;
  }
  // The whole byte is kept, unused bits included, and saved as it is.
  mode_ = value;
  uint8_t* buffer = buffer_.get();
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  // Without a buffer both views stay off, whatever the bits say.
  if ((value & 0x10) && buffer) {
    stackBase_ = buffer + ((value >> 2) & 3) * kPageSize;
    if (cpu) cpu->SetStackHooks(&CRamDisk::ReadStack, &CRamDisk::WriteStack, this);
  } else {
    stackBase_ = nullptr;
    if (cpu) cpu->SetStackHooks(nullptr, nullptr, this);
  }
  // A null windowBase_ is what ReadWindow and WriteWindow test to leave an access to main memory.
  windowEnabled_ = (value & 0x20) != 0 && buffer;
  windowBase_ = windowEnabled_ ? buffer + (value & 3) * kPageSize : nullptr;
}

bool CRamDisk::OnModeWrite(void* context, uint32_t, uint32_t size, const void* source) {
  if (size != 1 || !context || !source) return false;
  CRamDisk* self = static_cast<CRamDisk*>(static_cast<CDevice*>(context));
  // Port writes come with trace on, unlike the calls from Start and LoadStateData, so only these
  // can be halted by a break.
  self->WriteMode(*static_cast<const uint8_t*>(source), true);
  return true;
}

bool CRamDisk::ReadWindow(void* context, uint32_t address, uint32_t size, void* destination,
                          bool) {
  const CRamDisk* self = static_cast<const CRamDisk*>(context);
  // Main memory (or a wider access, which comes back byte by byte) is the
  // memory map's to serve.
  if (size != 1 || !self->windowBase_) return false;
  *static_cast<uint8_t*>(destination) = self->windowBase_[address & 0xFFFF];
  return true;
}

// False leaves the store to the memory map; true means the byte has been dealt with here or by the
// earlier handler.
bool CRamDisk::WriteWindow(void* context, uint32_t address, uint32_t size, const void* source) {
  CRamDisk* self = static_cast<CRamDisk*>(context);
  if (size != 1) return false;
  if (self->windowBase_) {
    self->windowBase_[address & 0xFFFF] = *static_cast<const uint8_t*>(source);
    return true;
  }
  // Video memory: whoever watched the page sees the write; the memory map
  // stores the byte.
  const uint32_t index = ((address & 0xFFFF) >> 10) - kWindowFirstPage;
  const CEarlierWrite& earlier = self->earlier_[index < kWindowPages ? index : 0];
  // The earlier handler's own result is passed on, so it decides whether the byte still has to be
  // stored.
  if (earlier.write) return earlier.write(earlier.context, address, size, source);
  if (self->renderer_) self->renderer_->RequestFullRedraw();
  return false;
}

bool CRamDisk::ReadStack(void* context, ICpu*, uint16_t address, int32_t size, uint32_t* value,
                         bool* handled, int32_t) {
  const CRamDisk* self = static_cast<const CRamDisk*>(context);
  const uint8_t* base = self->stackBase_;
  if (!base) {
    *handled = false;
    return true;
  }
  uint32_t result = base[address];
  // The cast wraps the second byte inside the 64 KB page: a word read at FFFFh takes its high byte
  // from 0000h and cannot run into the next page.
  if (size == 2) result |= uint32_t{base[static_cast<uint16_t>(address + 1)]} << 8;
  *value = result;
  *handled = true;
  return true;
}

bool CRamDisk::WriteStack(void* context, ICpu*, uint16_t address, int32_t size, uint32_t value,
                          bool* handled) {
  CRamDisk* self = static_cast<CRamDisk*>(context);
  uint8_t* base = self->stackBase_;
  if (!base) {
    *handled = false;
    return true;
  }
  // Low byte first, with the same wrap as in ReadStack: 1234h written at FFFFh puts 34h there and
  // 12h at 0000h.
  base[address] = static_cast<uint8_t>(value);
  if (size == 2) base[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(value >> 8);
  *handled = true;
  return true;
}

}  // namespace emu
