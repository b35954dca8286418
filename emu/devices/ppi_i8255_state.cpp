// The 8255's saved state: the control word and the three latches.
#include "common/tagged_archive.h"
#include "emu/devices/ppi_i8255.h"

namespace emu {

bool CPpiI8255::SaveStateData(common::CTaggedArchive& archive) {
  return CDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteInt32(static_cast<int32_t>(ctrl_), "CTRL") &&
         archive.WriteInt32(static_cast<int32_t>(a_), "A") &&
         archive.WriteInt32(static_cast<int32_t>(b_), "B") &&
         archive.WriteInt32(static_cast<int32_t>(c_), "C");
}

bool CPpiI8255::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  int32_t ctrl = 0;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  if (!archive.ReadUInt8(version, "VER") || version != 0 || !archive.ReadInt32(ctrl, "CTRL") ||
      !archive.ReadInt32(a, "A") || !archive.ReadInt32(b, "B") || !archive.ReadInt32(c, "C")) {
    return false;
  }
  // The registers are 8 bits wide, and the control register holds the last
  // mode word (bit 7 set) or the 0 of a start: anything else is no state of
  // this chip.
  for (const int32_t value : {ctrl, a, b, c}) {
    if (value < 0 || value > 0xFF) return false;
  }
  if (ctrl != 0 && !(ctrl & 0x80)) return false;
  ctrl_ = static_cast<uint32_t>(ctrl);
  a_ = static_cast<uint32_t>(a);
  b_ = static_cast<uint32_t>(b);
  c_ = static_cast<uint32_t>(c);
  // The control register holds the last mode word (0 after a start, which
  // decodes as every port an output in mode 0): the directions follow it.
  DecodeMode(ctrl_);
  return true;
}

}  // namespace emu
