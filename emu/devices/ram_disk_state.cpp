// The RAM disk's saved state, its debugger menu and its settings keys.
#include <new>

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/debug_switch_menu.h"
#include "emu/devices/ram_disk.h"

namespace emu {

// A stopped RAM disk has no buffer to save, so the save fails before anything is written.
bool CRamDisk::SaveStateData(common::CTaggedArchive& archive) {
  if (!buffer_) return false;
  return CDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteBlob(buffer_.get(), kSize, "RDDA") && archive.WriteUInt8(mode_, "RDMO");
}

// The device base loads first, so its items may already be taken when a later check here refuses
// the state.
bool CRamDisk::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0 || !buffer_) return false;
  // Read aside, so that a state cut short inside the contents changes nothing.
  std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[kSize]);
  uint8_t mode = 0;
  if (!contents || !archive.ReadBlob(contents.get(), kSize, "RDDA") ||
      !archive.ReadUInt8(mode, "RDMO")) {
    return false;
  }
  // The old buffer now belongs to the local and is freed on return, while windowBase_ and
  // stackBase_ still point into it.
  buffer_.swap(contents);
  // Moves both pointers to the new buffer, so it must follow the swap. Trace stays off because a
  // granted break would return early and leave them on the freed one.
  WriteMode(mode, false);
  return true;
}

void CRamDisk::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  debugmenu::AddSwitchPairMenu(menu, "Trace Write MODE", &traceWriteMode, "Break On Write MODE",
                               &breakWriteMode);
}

// The two switches are bound only for a full binding with settings present; the base is called in
// either case.
bool CRamDisk::BindSettings(common::CValueMap* settings, bool basicOnly) {
  if (settings && !basicOnly) {
    settings->BindAtomicBool(common::CAnsiString("TraceWriteMODE"), &traceWriteMode);
    settings->BindAtomicBool(common::CAnsiString("BreakWriteMODE"), &breakWriteMode);
  }
  return CDevice::BindSettings(settings, basicOnly);
}

}  // namespace emu
