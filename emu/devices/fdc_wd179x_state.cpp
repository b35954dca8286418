// The controller's state items and the checks a loaded state passes.
#include "common/tagged_archive.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/floppy_drive.h"

namespace emu {

// Holds a state while it is read. Its items reach the controller's members only after CheckLoaded
// accepts them all together, so a value refused late in the list cannot leave half of the
// registers changed.
struct CFdcWd179x::Loaded {
  uint8_t drive = 0;
  uint8_t state = 0;
  int32_t driveRegister = 0, command = 0, status = 0, track = 0, sector = 0, data = 0;
  int32_t mask = 0, head = 0, direction = 0, sectorsToDo = 0, bytesToDo = 0;
  bool intrq = false;
  int32_t statusReadsLeft = 0, forcedSectorReads = 0;
};

bool CFdcWd179x::SaveStateData(common::CTaggedArchive& archive) {
  // The selected drive is stored by number, since a pointer means nothing in a later run. The
  // number is one higher than the drive's index so that 0 can stand for no drive: with GetDrive(1)
  // selected, "DIDX" holds 2.
  int32_t index = 0;
  for (int32_t n = 0; n < GetDriveCount(); ++n) {
    if (GetDrive(n) == current_) index = n + 1;
  }
  return CDriveHost::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteUInt8(static_cast<uint8_t>(current_ ? index : 0), "DIDX") &&
         archive.WriteUInt8(static_cast<uint8_t>(commandState_), "WMOD") &&
         archive.WriteInt32(drive_, "DRVR") && archive.WriteInt32(command_, "CMDR") &&
         archive.WriteInt32(status_, "STSR") && archive.WriteInt32(track_, "TRKR") &&
         archive.WriteInt32(sector_, "SECR") && archive.WriteInt32(data_, "DATR") &&
         archive.WriteInt32(interruptMask_, "IMSK") && archive.WriteInt32(head_, "HIDX") &&
         archive.WriteInt32(stepDirection_, "TSTP") &&
         archive.WriteInt32(sectorsToDo_, "SCTD") && archive.WriteInt32(bytesToDo_, "BYTD") &&
         archive.WriteBool(intrq_, "WIRQ") && archive.WriteInt32(statusReadsLeft_, "RSSB") &&
         archive.WriteInt32(forcedSectorReads_, "IRDS");
}

// Tests the items against each other and against the drives the host has now. It changes nothing,
// so LoadStateData can call it before it commits.
bool CFdcWd179x::CheckLoaded(const Loaded& s) const {
  // The number counts from 1, so one equal to the drive count is still valid. With two drives 0, 1
  // and 2 can pass and 3 is refused; a number whose slot is empty is refused too.
  if (s.drive > GetDriveCount() || (s.drive > 0 && !GetDrive(s.drive - 1))) return false;
  if (s.state > kPositioning) return false;
  // These are kept as 32-bit integers but must fit in one byte.
  for (int32_t value : {s.driveRegister, s.command, s.status, s.track, s.sector, s.data}) {
    if (value < 0 || value > 0xFF) return false;
  }
  if (s.mask < 0 || s.mask > 0x0F) return false;
  if (s.head < 0 || s.head > 1 || s.direction < -1 || s.direction > 1) return false;
  if (s.sectorsToDo < 0 || s.statusReadsLeft < 0 || s.forcedSectorReads < 0) return false;
  // A sector never holds more bytes than the largest sector; during a
  // transfer not more than the selected drive's.
  int64_t limit = static_cast<int64_t>(CFloppyDrive::kMaxSectorSize);
  const CFloppyDrive* drive = s.drive > 0 ? GetDrive(s.drive - 1) : nullptr;
  // If the selected drive has 512-byte sectors, 600 bytes left are refused while reading or
  // writing, yet pass in another state, where the limit is 8192.
  if (drive && (s.state == kReading || s.state == kWriting)) {
    limit = static_cast<int64_t>(drive->GetSectorSize());
  }
  return s.bytesToDo >= 0 && s.bytesToDo <= limit;
}

bool CFdcWd179x::LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) {
  // What the controller and its drives hold now, to go back to when a later
  // item of the state is refused.
  common::CMemoryStream snapshot;
  bool saved = snapshot.Open(0, -1);
  if (saved) {
    common::CTaggedArchive out(&snapshot, false);
    saved = SaveState(out);
  }
  // The base class is named explicitly because a plain LoadState call here would call this method
  // again.
  if (CDriveHost::LoadState(archive, context)) return true;
  // Writing left the snapshot's position behind the saved items, so it is rewound before reading.
  // The result stays false even after the old state is back, because the requested one was not
  // loaded.
  if (saved && snapshot.Seek(0)) {
    common::CTaggedArchive in(&snapshot, false);
    CDriveHost::LoadState(in, nullptr);
  }
  return false;
}

bool CFdcWd179x::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  // The base's items come first in the archive, as SaveStateData writes them, so they must be read
  // first.
  if (!CDriveHost::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  Loaded s;
  // The reads follow the exact order of SaveStateData. The chain stops at the first item that
  // fails, and a version other than 0 ends it before any further item is read.
  const bool read =
      archive.ReadUInt8(version, "VER") && version == 0 && archive.ReadUInt8(s.drive, "DIDX") &&
      archive.ReadUInt8(s.state, "WMOD") && archive.ReadInt32(s.driveRegister, "DRVR") &&
      archive.ReadInt32(s.command, "CMDR") && archive.ReadInt32(s.status, "STSR") &&
      archive.ReadInt32(s.track, "TRKR") && archive.ReadInt32(s.sector, "SECR") &&
      archive.ReadInt32(s.data, "DATR") && archive.ReadInt32(s.mask, "IMSK") &&
      archive.ReadInt32(s.head, "HIDX") && archive.ReadInt32(s.direction, "TSTP") &&
      archive.ReadInt32(s.sectorsToDo, "SCTD") && archive.ReadInt32(s.bytesToDo, "BYTD") &&
      archive.ReadBool(s.intrq, "WIRQ") && archive.ReadInt32(s.statusReadsLeft, "RSSB") &&
      archive.ReadInt32(s.forcedSectorReads, "IRDS");
  if (!read || !CheckLoaded(s)) return false;
  // Turns the stored number back into a pointer; CheckLoaded has already made sure that the slot
  // is filled.
  current_ = s.drive > 0 ? GetDrive(s.drive - 1) : nullptr;
  commandState_ = s.state;
  drive_ = s.driveRegister;
  command_ = s.command;
  status_ = s.status;
  track_ = s.track;
  sector_ = s.sector;
  data_ = s.data;
  interruptMask_ = s.mask;
  head_ = s.head;
  stepDirection_ = s.direction;
  sectorsToDo_ = s.sectorsToDo;
  bytesToDo_ = s.bytesToDo;
  intrq_ = s.intrq;
  statusReadsLeft_ = s.statusReadsLeft;
  forcedSectorReads_ = s.forcedSectorReads;
  return true;
}

}  // namespace emu
