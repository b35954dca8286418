#pragma once
// The Vector-06C's external ROM "External ROM" ("EXTROM"): up to 32 KB that
// the CPU reads a byte at a time through the second PPI, by latching a
// 15-bit address (the low 8 bits from one PPI port, the high 7 from
// another) and reading a data port.
//
// The ROM is built from the drive's image at start: a buffer of the
// smallest multiple of 8 KB that holds the image at offset 100h (2000h for
// up to 1F00h bytes, ... 8000h for up to 7F00h), zero but for the image and
// the tail bytes 55h AAh at its last two offsets, which an image reaching
// the end replaces. An image above 7F00h bytes, or none, leaves the ROM
// empty: every address reads 0.
//
// Its items, after the device base's items (the contents are rebuilt from
// the drive's image, never saved):
//   F8 "VER" 00 00  F8 "RDSZ" 43 buffer size (-1 none)  F8 "RDAR" 01 latch
//
// Everything runs on the emulation thread; the switches may be flipped from
// the GUI thread.
#include <cstdint>
#include <memory>

#include "emu/framework/device.h"

namespace emu {

class CDrive;

class CExternalRom : public CDevice {
 public:
  static constexpr int64_t kMaxImageSize = 0x7F00;
  static constexpr int32_t kImageOffset = 0x100;

  CExternalRom();
  ~CExternalRom() override;

  // "TraceReadData" and "BreakReadData" (not with basicOnly), then the
  // group's keys.
  bool BindSettings(common::CValueMap* settings, bool basicOnly) override;
  // The device start, then LoadImage; the bus rate is then at least 100 Hz.
  bool Start(int32_t* busRate) override;
  // Frees the ROM: every address reads 0.
  void Stop() override;
  // Kind 7: the data read's trace and break switches.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Rebuilds the ROM from the drive's image; refused when its buffer size
  // differs from the saved one or the latch has bit 15 set.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // The drive whose image the ROM holds (the machine's).
  void SetDrive(CDrive* drive) { drive_ = drive; }
  CDrive* GetDrive() const { return drive_; }
  // (Re)builds the ROM from the drive's image, the latch back at 0; false
  // when the image cannot be read whole (the ROM is then empty).
  bool LoadImage();

  // ---- The board's accesses ----------------------------------------------------
  // Address bits 0-7, and bits 8-14 from bits 0-6 of the value.
  void SetAddressLow(uint8_t value) { address_ = static_cast<uint16_t>((address_ & 0x7F00) | value); }
  void SetAddressHigh(uint8_t value) {
    address_ = static_cast<uint16_t>((address_ & 0x00FF) | (value & 0x7F) << 8);
  }
  // The byte at the latch, 0 beyond the buffer; traced as a data read.
  uint8_t ReadData(bool quiet);

  uint16_t GetAddress() const { return address_; }
  void SetAddress(uint16_t address) { address_ = static_cast<uint16_t>(address & 0x7FFF); }
  // -1 without a buffer.
  int32_t GetBufferSize() const { return bufferSize_; }
  const uint8_t* GetBuffer() const { return buffer_.get(); }
  int32_t GetImageSize() const { return imageSize_; }

  CDebugSwitch traceReadData;
  CDebugSwitch breakReadData;

 private:
  void Free();

  CDrive* drive_ = nullptr;
  int32_t imageSize_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t bufferSize_ = -1;
  uint16_t address_ = 0;
};

}  // namespace emu
