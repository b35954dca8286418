// The AY-3-891X's items after the sound device's "_SNDD".
#include <cstring>

#include "common/tagged_archive.h"
#include "emu/devices/psg_ay3891x.h"

namespace emu {

bool CPsgAy3891x::SaveStateData(common::CTaggedArchive& archive) {
  return CSoundDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteInt32(registerIndex_, "REGI") &&
         archive.WriteBlob(registers_, kRegisterCount, "REGD") &&
         archive.WriteBool(dataWritten_, "WDAI");
}

bool CPsgAy3891x::LoadStateData(common::CTaggedArchive& archive,
                                common::CAnsiString* context) {
  uint8_t version = 0xFF;
  int32_t index = -1;
  uint8_t registers[kRegisterCount];
  bool written = false;
  // The registers are taken over without telling the channels, which load
  // their own state.
  if (!CSoundDevice::LoadStateData(archive, context) || !archive.ReadUInt8(version, "VER") ||
      version != 0 || !archive.ReadInt32(index, "REGI") || index < 0 ||
      index >= kRegisterCount || !archive.ReadBlob(registers, kRegisterCount, "REGD") ||
      !archive.ReadBool(written, "WDAI")) {
    return false;
  }
  registerIndex_ = index;
  std::memcpy(registers_, registers, sizeof(registers_));
  dataWritten_ = written;
  return true;
}

}  // namespace emu
