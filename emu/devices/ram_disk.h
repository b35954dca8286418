#pragma once
// The Vector-06C's 256 KB RAM disk "RAM Disk (EDD)" ("EDD"): four 64 KB
// pages, of which the MODE port (10h) maps one into the address window
// A000h-DFFFh and, independently, one under every stack access of the CPU.
//
// MODE bits: 1-0 the page the window shows, 3-2 the page of the stack, 4 the
// stack goes to the RAM disk, 5 the window shows the RAM disk, 7-6 unused.
// Both views address a page by the CPU address: the window shows offsets
// A000h-DFFFh of its page, the stack the whole page, so a byte pushed at
// A000h reads back at A000h through the window.
//
// While the window shows main memory, a write there goes to RAM (video
// memory) and reaches the write handler that the page had before the RAM
// disk took it (the video's observer); without one the renderer is asked
// for a full redraw.
//
// At start the buffer is filled with E5h and, when the drive holds an
// image of exactly 262,144 bytes, loaded from it; the RAM disk never writes
// the image back.
//
// Its items, after the device base's items:
//   F8 "VER" 00 00  F8 "RDDA" C0 00 00 04 00 <262,144 bytes>  F8 "RDMO" 00 mode
//
// Everything runs on the emulation thread; the switches may be flipped from
// the GUI thread.
#include <cstdint>
#include <memory>

#include "emu/framework/cpu_interface.h"
#include "emu/framework/device.h"
#include "emu/framework/memory_map.h"

namespace emu {

class CDrive;

class CRamDisk : public CDevice {
 public:
  static constexpr uint32_t kPageSize = 0x10000;
  static constexpr uint32_t kPageCount = 4;
  static constexpr uint32_t kSize = kPageSize * kPageCount;
  static constexpr uint8_t kFill = 0xE5;
  static constexpr uint32_t kWindowStart = 0xA000;
  static constexpr uint32_t kWindowFirstPage = kWindowStart / CMemoryMap::kPageSize;
  static constexpr uint32_t kWindowPages = 16;
  static constexpr int64_t kModePort = 0x10;

  CRamDisk();
  ~CRamDisk() override;

  // "TraceWriteMODE" and "BreakWriteMODE" (not with basicOnly), then the
  // group's keys.
  bool BindSettings(common::CValueMap* settings, bool basicOnly) override;
  // The buffer (from the drive's image), MODE 0, the window handlers; the
  // bus rate is then at least 100 Hz. False when the buffer cannot be had,
  // a fitting image cannot be read whole, or the window cannot be mapped.
  bool Start(int32_t* busRate) override;
  // The stack hooks and the window handlers go, then the buffer.
  void Stop() override;
  // Kind 7: the MODE port's trace and break switches.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Needs a started RAM disk; a refused load leaves the contents and the
  // mode as they were.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // The drive whose image fills the RAM disk at start (the machine's).
  void SetDrive(CDrive* drive) { drive_ = drive; }
  CDrive* GetDrive() const { return drive_; }

  // Applies a MODE value; with trace it is first traced, and a granted
  // break leaves the mapping as it was.
  void WriteMode(uint8_t value, bool trace);

  uint8_t GetMode() const { return mode_; }
  bool IsWindowEnabled() const { return windowEnabled_; }
  bool IsStackEnabled() const { return stackBase_ != nullptr; }
  // Null while the RAM disk is stopped.
  uint8_t* GetBuffer() const { return buffer_.get(); }

  static bool OnModeWrite(void* context, uint32_t port, uint32_t size, const void* source);
  static bool ReadWindow(void* context, uint32_t address, uint32_t size, void* destination,
                         bool peek);
  static bool WriteWindow(void* context, uint32_t address, uint32_t size, const void* source);
  static bool ReadStack(void* context, ICpu* cpu, uint16_t address, int32_t size,
                        uint32_t* value, bool* handled, int32_t mode);
  static bool WriteStack(void* context, ICpu* cpu, uint16_t address, int32_t size,
                         uint32_t value, bool* handled);

  CDebugSwitch traceWriteMode;
  CDebugSwitch breakWriteMode;

 private:
  struct CEarlierWrite {
    void* context = nullptr;
    MemoryWriteHandler write = nullptr;
  };
  // Fills the buffer from the drive's image; false when a fitting image
  // cannot be read whole.
  bool LoadImage();
  bool MapWindow();
  // Gives the window pages back to RAM and their earlier write handlers.
  void UnmapWindow();

  std::unique_ptr<uint8_t[]> buffer_;
  bool windowEnabled_ = false;
  // Address 0 of the 64 KB page the window shows; null while it shows main
  // memory (the memory map then serves the access).
  uint8_t* windowBase_ = nullptr;
  uint8_t* stackBase_ = nullptr;
  uint8_t mode_ = 0;
  CDrive* drive_ = nullptr;
  bool windowMapped_ = false;
  CEarlierWrite earlier_[kWindowPages];
};

}  // namespace emu
