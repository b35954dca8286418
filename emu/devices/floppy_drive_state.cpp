// The floppy drive's state group "_DDRV" and the checks a loaded one passes.
#include "common/tagged_archive.h"
#include "emu/devices/drive_host.h"
#include "emu/devices/floppy_drive.h"
#include "emu/framework/drive.h"

namespace emu {

// Receives the whole group before any member changes, so CheckLoaded can refuse it while the drive
// still has its old position and buffer.
struct CFloppyDrive::Loaded {
  uint64_t imageSize = 0;
  bool known = false, accepted = false, fixed = false;
  Geometry geometry;
  uint64_t head = 0, cylinder = 0, sector = 0;
  int32_t bufferPosition = 0;
  bool motor = false;
  uint8_t seekState = 0;
  uint64_t seekTarget = 0;
  int64_t seekTag = 0;
  uint64_t readSize = 0, readDelivered = 0;
  int64_t readTag = 0;
};

namespace {

// a * b, false when it does not fit.
bool Multiply(uint64_t a, uint64_t b, uint64_t* out) {
  // Dividing first detects the overflow without causing it. For a = 2^33 and b = 2^31 the quotient
  // is 2^31 - 1, so b is too large and the product 2^64 is refused.
  if (a != 0 && b > ~uint64_t{0} / a) return false;
  *out = a * b;
  return true;
}

// A power of two has a single bit set, which the mask removes: 512 & 511 is 0, but 768 & 767 is
// 512. Zero would pass the mask and is excluded separately.
bool IsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

bool CFloppyDrive::SaveStateData(common::CTaggedArchive& archive) {
  // A sector that cannot be written back stays modified; the state is
  // written all the same.
  FlushSector();
  // imageSize_ is stored after the flush because writing back a sector past the end can enlarge
  // the image. The buffer's bytes are not part of the state, only the position in them.
  return CDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.BeginGroup("_DDRV") && archive.WriteUInt64(imageSize_, "DSZ") &&
         archive.WriteBool(geometryKnown_, "DTCT") &&
         archive.WriteBool(geometryAccepted_, "SPRT") && archive.WriteBool(fixed_, "FXED") &&
         archive.WriteUInt64(heads_, "HDS") && archive.WriteUInt64(cylinders_, "CYS") &&
         archive.WriteUInt64(sectors_, "SES") && archive.WriteUInt64(sectorSize_, "SSZ") &&
         archive.WriteUInt64(head_, "HDI") && archive.WriteUInt64(cylinder_, "CYI") &&
         archive.WriteUInt64(sector_, "SEI") && archive.WriteInt32(bufferPosition_, "SCP") &&
         archive.WriteBool(motor_, "MTON") &&
         archive.WriteUInt8(static_cast<uint8_t>(seekState_), "SEKS") &&
         archive.WriteUInt64(seekTarget_, "SEKT") && archive.WriteInt64(seekTag_, "SKTG") &&
         archive.WriteUInt64(readSize_, "SRDS") && archive.WriteUInt64(readDelivered_, "DRDS") &&
         archive.WriteInt64(readTag_, "RDTG") && archive.EndGroup("_DDRV");
}

bool CFloppyDrive::CheckLoaded(const Loaded& state) const {
  // Compared with the size of the image as it is now, not with imageSize_, which dates from the
  // last attach, load or growing write.
  if (state.imageSize != static_cast<uint64_t>(CurrentImageSize())) return false;
  const Geometry& g = state.geometry;
  const bool noGeometry = g == Geometry();
  if (!noGeometry) {
    if (!IsPowerOfTwo(g.sectorSize) || g.sectorSize < 128 || g.sectorSize > kMaxSectorSize ||
        g.cylinders == 0 || g.heads == 0 || g.sectors == 0) {
      return false;
    }
    // Within the image, or the geometry the host grants it (a short image
    // whose missing end reads as zeros). A geometry the drive works with
    // must be the host's: the same size in another layout would put every
    // sector at another offset of the user's disk.
    uint64_t bytes = 0;
    // Each product feeds the next, and the chain ends at the first overflow. For 80 cylinders, 2
    // heads, 9 sectors and 512 bytes it reaches 737280, which must not exceed the image size.
    const bool fits = Multiply(g.cylinders, g.heads, &bytes) && Multiply(bytes, g.sectors, &bytes) &&
                      Multiply(bytes, g.sectorSize, &bytes) && bytes <= state.imageSize;
    // A geometry larger than the image needs a host that grants exactly the same one. One that
    // fits is also put to the host if the state calls it accepted and there is a host.
    if (!fits || (state.accepted && host_)) {
      Geometry granted;
      CDriveHost* host = host_;
      if (!host || !host->GetGeometry(number_, false, &granted.cylinders, &granted.heads,
                                      &granted.sectors, &granted.sectorSize) ||
          !(granted == g)) {
        return false;
      }
    }
  } else if (state.accepted) {
    return false;
  }
  // The start position is allowed on its own because without a geometry all limits are 0 and no
  // position can lie inside.
  const bool atStart = state.cylinder == 0 && state.head == 0 && state.sector == 0;
  const bool inside =
      state.cylinder < g.cylinders && state.head < g.heads && state.sector < g.sectors;
  if (!atStart && !inside) return false;
  // A position equal to the sector size is valid: it is where the drive stands after the last
  // byte. Without a geometry only 0 passes.
  if (state.bufferPosition < 0 || static_cast<uint64_t>(state.bufferPosition) > g.sectorSize) {
    return false;
  }
  if (state.seekState > kSeekInwards || state.readDelivered > state.readSize) return false;
  return true;
}

bool CFloppyDrive::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  Loaded s;
  const bool read =
      archive.ReadUInt8(version, "VER") && version == 0 &&
      archive.ReadHeader("_DDRV", common::CTaggedArchive::kGroupBegin, nullptr) &&
      archive.ReadUInt64(s.imageSize, "DSZ") && archive.ReadBool(s.known, "DTCT") &&
      archive.ReadBool(s.accepted, "SPRT") && archive.ReadBool(s.fixed, "FXED") &&
      archive.ReadUInt64(s.geometry.heads, "HDS") &&
      archive.ReadUInt64(s.geometry.cylinders, "CYS") &&
      archive.ReadUInt64(s.geometry.sectors, "SES") &&
      archive.ReadUInt64(s.geometry.sectorSize, "SSZ") && archive.ReadUInt64(s.head, "HDI") &&
      archive.ReadUInt64(s.cylinder, "CYI") && archive.ReadUInt64(s.sector, "SEI") &&
      archive.ReadInt32(s.bufferPosition, "SCP") && archive.ReadBool(s.motor, "MTON") &&
      archive.ReadUInt8(s.seekState, "SEKS") && archive.ReadUInt64(s.seekTarget, "SEKT") &&
      archive.ReadInt64(s.seekTag, "SKTG") && archive.ReadUInt64(s.readSize, "SRDS") &&
      archive.ReadUInt64(s.readDelivered, "DRDS") && archive.ReadInt64(s.readTag, "RDTG") &&
      archive.ReadHeader("_DDRV", common::CTaggedArchive::kGroupEnd, nullptr);
  // Up to here only the base class has taken anything over; the drive's own members are still
  // untouched.
  if (!read || !CheckLoaded(s)) return false;

  // The sector in the buffer belongs to the image, not to the state.
  FlushOrReport();
  // The old sector is flushed and dropped before the assignments below, since the write-back needs
  // the old position and sector size.
  DropSector();
  imageSize_ = s.imageSize;
  geometryKnown_ = s.known;
  geometryAccepted_ = s.accepted;
  fixed_ = s.fixed;
  heads_ = s.geometry.heads;
  cylinders_ = s.geometry.cylinders;
  sectors_ = s.geometry.sectors;
  sectorSize_ = s.geometry.sectorSize;
  head_ = s.head;
  cylinder_ = s.cylinder;
  sector_ = s.sector;
  bufferPosition_ = s.bufferPosition;
  motor_ = s.motor;
  if (media_) {
    media_->examined = true;
    // Clearing this keeps a following Start or Reset from attaching the image again, which would
    // set the loaded position back to 0.
    media_->changed = false;
    media_->accepted = geometryAccepted_;
    media_->rejected = !geometryAccepted_;
  }
  // ready_ and writable_ are not stored. They are derived from the loaded acceptance and the media
  // drive's present flags, so a disk that is write-protected now stays so whatever the state was
  // saved with.
  ComputeAccess();
  seekState_ = s.seekState;
  seekTarget_ = s.seekTarget;
  seekTag_ = s.seekTag;
  readSize_ = s.readSize;
  readDelivered_ = s.readDelivered;
  readTag_ = s.readTag;
  return true;
}

}  // namespace emu
