// The external ROM: its contents from the drive's image, the address latch
// and the data reads, the saved state, the menu and the settings keys.
#include "emu/devices/external_rom.h"

#include <cstring>
#include <new>

#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/debug_switch_menu.h"
#include "emu/framework/drive.h"

namespace emu {

CExternalRom::CExternalRom() {
  SetName("External ROM");
  SetShortId("EXTROM");
}

CExternalRom::~CExternalRom() = default;

bool CExternalRom::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  if (busRate && *busRate < 100) *busRate = 100;
  return LoadImage();
}

void CExternalRom::Stop() {
  Free();
  CDevice::Stop();
}

// A size of -1 is below every latch value, so ReadData never touches the missing buffer.
void CExternalRom::Free() {
  buffer_.reset();
  bufferSize_ = -1;
}

bool CExternalRom::LoadImage() {
  Free();
  address_ = 0;
  // Having no drive is a success with an empty ROM, so the device still starts.
  if (!drive_) return true;
  const int64_t size = drive_->image.GetSize();
  drive_->examined = true;
  drive_->changed = false;
  // An oversized image is marked as not accepted but does not stop the start either.
  if (size > kMaxImageSize) {
    drive_->accepted = false;
    drive_->MarkAccessed();
    return true;
  }
  drive_->accepted = true;
  if (!drive_->latched || !drive_->image.IsOpen() || size < 0) {
    drive_->accepted = false;
    return true;
  }
  imageSize_ = static_cast<int32_t>(size);
  // Rounds up to whole 2000h blocks: 1F00h bytes give 3FFFh / 2000h = 1 block, 1F01h give 2. The
  // largest image gives 8000h, just what the 15-bit latch can reach.
  const int32_t bufferSize = static_cast<int32_t>((size + kImageOffset + 0x1FFF) / 0x2000 * 0x2000);
  buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bufferSize)]);
  if (!buffer_) return false;
  bufferSize_ = bufferSize;
  std::memset(buffer_.get(), 0, static_cast<size_t>(bufferSize));
  // The tail goes in before the image is read, so that a full-length image overwrites it.
  buffer_[bufferSize - 2] = 0x55;
  buffer_[bufferSize - 1] = 0xAA;
  const int64_t read = size > 0 ? drive_->image.ReadAt(buffer_.get() + kImageOffset, 0, size) : 0;
  if (read > 0) drive_->readActivity = true;
  // A short read drops the whole buffer rather than leave part of an image readable. An empty
  // image passes, as 0 equals 0.
  if (read != size) {
    Free();
    return false;
  }
  drive_->MarkAccessed();
  return true;
}

uint8_t CExternalRom::ReadData(bool quiet) {
  // With a 2000h buffer, latch 1FFFh reads its last byte and 2000h already reads 0.
  if (address_ < bufferSize_) {
    const uint8_t value = buffer_[address_];
    TraceRead(traceReadData, breakReadData, quiet, "<=DATA[%.4Xh] = %.2Xh", address_, value);
    return value;
  }
  TraceRead(traceReadData, breakReadData, quiet, "<=DATA[%.4Xh] = %.2Xh (address too big)",
            address_, 0);
  return 0;
}

bool CExternalRom::SaveStateData(common::CTaggedArchive& archive) {
  return CDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteInt32(bufferSize_, "RDSZ") && archive.WriteUInt16(address_, "RDAR");
}

bool CExternalRom::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  int32_t size = 0;
  uint16_t address = 0;
  if (!archive.ReadUInt8(version, "VER") || version != 0 || !archive.ReadInt32(size, "RDSZ")) {
    return false;
  }
  // Only the rounded buffer size is compared, so another image of the same block count passes. A
  // saved -1 matches an empty ROM.
  if (!LoadImage() || bufferSize_ != size) return false;
  if (!archive.ReadUInt16(address, "RDAR") || (address & 0x8000)) return false;
  // The latch is set last because LoadImage puts it back to 0.
  address_ = address;
  return true;
}

void CExternalRom::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  debugmenu::AddSwitchPairMenu(menu, "Trace Read DATA", &traceReadData, "Break On Read DATA",
                               &breakReadData);
}

bool CExternalRom::BindSettings(common::CValueMap* settings, bool basicOnly) {
  if (settings && !basicOnly) {
    settings->BindAtomicBool(common::CAnsiString("TraceReadData"), &traceReadData);
    settings->BindAtomicBool(common::CAnsiString("BreakReadData"), &breakReadData);
  }
  return CDevice::BindSettings(settings, basicOnly);
}

}  // namespace emu
