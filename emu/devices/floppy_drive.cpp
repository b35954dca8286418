/*
 * Gives a drive host byte access to a disk image through a buffer of one sector. AttachImage
 * settles the geometry with the host and ComputeAccess derives from it whether bytes may be read
 * or written. Moves only change the position and mark the buffer as not loaded; the next byte
 * access fetches the sector through LoadSector. Changed bytes stay in the buffer until FlushSector
 * writes them back, so code that moves, replaces the image or stops has to flush before the
 * position or the buffer goes.
 */
#include "emu/devices/floppy_drive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "emu/devices/drive_host.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_kinds.h"
#include "emu/framework/drive_manager.h"

namespace emu {

CFloppyDrive::CFloppyDrive(CDrive* media, CDriveHost* host, int32_t number)
    : host_(host), number_(number) {
  // This runs while the host is normally still building the drive, so an image refused here is
  // neither reported nor marked as rejected.
  AttachImage(media);
}

CFloppyDrive::~CFloppyDrive() {
  // A write just before the program closes must reach the image. No line is
  // printed: the console may be gone already.
  FlushSector();
  DropSector();
}

// ---- Attaching --------------------------------------------------------------------

int64_t CFloppyDrive::CurrentImageSize() const {
  if (!media_) return 0;
  const int64_t size = media_->image.GetSize();
  // A size below zero counts as empty, so callers can convert the result to an unsigned value.
  return size > 0 ? size : 0;
}

void CFloppyDrive::AttachImage(CDrive* media) {
  // The buffer is discarded, not written back. A caller that wants to keep a modified sector has
  // to flush it before attaching.
  DropSector();
  motor_ = false;
  geometryAccepted_ = false;
  fixed_ = false;
  ready_ = false;
  writable_ = false;
  geometryKnown_ = false;
  cylinders_ = heads_ = sectors_ = sectorSize_ = 0;
  cylinder_ = head_ = sector_ = 0;
  bufferPosition_ = 0;
  imageSize_ = 0;
  media_ = media;
  if (media_) {
    imageSize_ = static_cast<uint64_t>(CurrentImageSize());
    Geometry declared;
    geometryKnown_ = media_->image.GetGeometry(&declared.cylinders, &declared.heads,
                                               &declared.sectors, &declared.sectorSize);
    // An image that can tell its own geometry is read and written by cylinder, head and sector;
    // any other image is addressed by byte offset.
    fixed_ = geometryKnown_;
    // Clears whatever the failed query may have left, so that the host starts from zeros.
    if (!geometryKnown_) declared = Geometry();
    // The host gets a copy that it may fill in or alter, while the declared values stay at hand
    // for the comparison below. Without a host only an image that knows its own geometry is
    // accepted.
    Geometry granted = declared;
    bool accepted = host_ ? host_->GetGeometry(number_, geometryKnown_, &granted.cylinders,
                                               &granted.heads, &granted.sectors,
                                               &granted.sectorSize)
                          : geometryKnown_;
    // An image that addresses its own sectors must keep its own geometry.
    if (accepted && fixed_ && !(granted == declared)) accepted = false;
    // Until the drive is in its host's list the host cannot look at it.
    const bool listed = host_ && host_->GetDrive(number_) == this;
    media_->examined = true;
    media_->changed = false;
    media_->accepted = accepted;
    // Before the drive is listed a refusal is not final: the image is then neither accepted nor
    // rejected.
    media_->rejected = !accepted && listed;
    if (accepted) {
      geometryAccepted_ = true;
      geometryKnown_ = true;
      cylinders_ = granted.cylinders;
      heads_ = granted.heads;
      sectors_ = granted.sectors;
      sectorSize_ = granted.sectorSize;
      // Must follow the assignment of geometryAccepted_, without which it leaves the drive not
      // ready.
      ComputeAccess();
    } else if (listed && media_->image.IsOpen()) {
      // The host looked at the image and found no format of its size.
      common::CAnsiString what;
      what.Format("has a size that fits no disk format (%I64d bytes)",
                  static_cast<int64_t>(imageSize_));
      PrintDriveError(what.GetAnsi());
    }
  }
  // A running host is told in every case, also when the media drive was removed or its image
  // refused.
  if (host_ && host_->IsRunning()) host_->OnDriveChanged(number_);
}

void CFloppyDrive::ComputeAccess() {
  ready_ = false;
  writable_ = false;
  // Both flags are a copy of the media drive's condition at this moment. They do not follow a
  // later change of latched or writeProtected until this runs again.
  if (!media_ || !geometryAccepted_ || !media_->latched) return;
  ready_ = true;
  writable_ = !media_->writeProtected && media_->image.CanWrite();
}

bool CFloppyDrive::HasUsableImage() const {
  return media_ && geometryAccepted_ && media_->latched;
}

void CFloppyDrive::PrintDriveError(const char* what) {
  if (!media_) return;
  // The message uses the media drive's place in the manager's floppy list and falls back to the
  // host's number when it is not found there. A drive with number 0 that is attached to the third
  // floppy slot is therefore reported with index 2.
  int32_t index = number_;
  if (media_->owner) {
    const std::vector<CDrive*>& drives = media_->owner->kinds[kDriveFdd].drives;
    const auto found = std::find(drives.begin(), drives.end(), media_);
    if (found != drives.end()) index = static_cast<int32_t>(found - drives.begin());
  }
  common::CAnsiString line;
  line.Format("[%s_%ld ERROR] Disk image \"%s\" %s!", kDriveKindNames[kDriveFdd].messageName,
              index, media_->path.GetAnsi(), what);
  PrintError("%s", line.GetAnsi());
}

// ---- Start, stop and media changes ----------------------------------------------

bool CFloppyDrive::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // Raises a lower bus rate to 50 and leaves a higher one alone: 18 becomes 50, 100 stays 100.
  if (busRate && *busRate < 50) *busRate = 50;
  seekState_ = kSeekIdle;
  seekTag_ = 0;
  readSize_ = 0;
  readTag_ = 0;
  motor_ = false;
  RegisterEventNames();
  // Catches a media change made while the drive was stopped. A media drive about to be deleted is
  // replaced by none, so that its pointer is not kept.
  if (driveManager_ && media_ && media_->changed) {
    AttachImage(media_->destroying ? nullptr : media_);
  }
  return true;
}

void CFloppyDrive::Stop() {
  ++seekTag_;
  seekState_ = kSeekIdle;
  ++readTag_;
  readSize_ = 0;
  motor_ = false;
  // The write-back comes before DropSector, which would throw the changed bytes away.
  FlushOrReport();
  DropSector();
  CDevice::Stop();
}

bool CFloppyDrive::Reset(uint32_t flags) {
  // This has to come first, because AttachImage below drops the buffer and moves on to the new
  // media.
  if (flags & 0x200) FlushOrReport();
  if (media_ && media_->destroying) {
    AttachImage(nullptr);  // a media drive that goes is forgotten also before a start
  } else if (driveManager_ && media_ && media_->changed) {
    AttachImage(media_);
  }
  return CDevice::Reset(flags);
}

void CFloppyDrive::FlushOrReport() {
  if (!FlushSector()) PrintDriveError("could not be written: a changed sector is lost");
}

// ---- Moves --------------------------------------------------------------------------

uint64_t CFloppyDrive::SectorOffset() const {
  // With 2 heads, 9 sectors and 512 bytes, cylinder 1, head 1, sector 2 is sector (1 * 2 + 1) * 9
  // + 2 = 29 of the image, at offset 14848.
  return ((cylinder_ * heads_ + head_) * sectors_ + sector_) * sectorSize_;
}

bool CFloppyDrive::Position(uint64_t cylinder, uint64_t head, uint64_t sector) {
  if (cylinder >= cylinders_ || head >= heads_ || sector >= sectors_) return false;
  // Staying on the same sector only rewinds the buffer position. The buffer and its changes are
  // kept, and nothing is written.
  if (cylinder == cylinder_ && head == head_ && sector == sector_) {
    bufferPosition_ = 0;
    return true;
  }
  if (modified_) {
    if (writable_) {
      // Must run while the old position is still set: an image addressed by sector is written at
      // cylinder_, head_ and sector_.
      if (!FlushSector()) {
        // The sector held takes and gives no more bytes until the drive
        // moves: those meant for the next sector must not land in it.
        bufferPosition_ = static_cast<int32_t>(sectorSize_);
        return false;
      }
    } else {
      modified_ = false;  // nowhere to write it
    }
  }
  bufferPosition_ = 0;
  cylinder_ = cylinder;
  head_ = head;
  sector_ = sector;
  // Nothing is read here. The next byte access loads the sector, so passing over several sectors
  // costs no reads.
  loaded_ = false;
  modified_ = false;
  return true;
}

bool CFloppyDrive::SeekTrack(uint64_t cylinder) {
  // This shortcut skips the range check of Position. Without a geometry, SeekTrack(0) therefore
  // succeeds although Position(0, 0, 0) fails.
  if (cylinder == cylinder_) {
    bufferPosition_ = 0;
    return true;
  }
  return Position(cylinder, head_, sector_);
}

bool CFloppyDrive::SetHead(uint64_t head) {
  if (head == head_) {
    bufferPosition_ = 0;
    return true;
  }
  return Position(cylinder_, head, sector_);
}

bool CFloppyDrive::SetSector(uint64_t sector) {
  if (sector == sector_) {
    bufferPosition_ = 0;
    return true;
  }
  return Position(cylinder_, head_, sector);
}

// With 2 heads and 9 sectors, the sector after cylinder 0, head 0, sector 8 is sector 0 of head 1,
// and after sector 8 of head 1 comes cylinder 1, head 0, sector 0. False can also mean that a
// modified sector could not be written back.
bool CFloppyDrive::NextSector() {
  if (sector_ + 1 < sectors_) return Position(cylinder_, head_, sector_ + 1);
  if (head_ + 1 < heads_) return Position(cylinder_, head_ + 1, 0);
  if (cylinder_ + 1 < cylinders_) return Position(cylinder_ + 1, 0, 0);
  return false;
}

// ---- Bytes --------------------------------------------------------------------------

bool CFloppyDrive::ResolvePosition(uint64_t position, uint64_t* at) {
  if (position == kAtBuffer) {
    // After the last byte the position equals the sector size, so further accesses fail until a
    // move rewinds it or an explicit position is given.
    if (bufferPosition_ < 0 || static_cast<uint64_t>(bufferPosition_) >= sectorSize_) {
      return false;
    }
    *at = static_cast<uint64_t>(bufferPosition_);
    return true;
  }
  if (position >= sectorSize_) {
    // An explicit position outside the sector also puts the buffer position at the end, so that a
    // following kAtBuffer access fails as well.
    bufferPosition_ = static_cast<int32_t>(sectorSize_);
    return false;
  }
  *at = position;
  return true;
}

bool CFloppyDrive::ReadByte(uint8_t* out, uint64_t position) {
  return ReadBytes(out, 1, position) == 1;
}

bool CFloppyDrive::WriteByte(uint8_t value, uint64_t position) {
  return WriteBytes(&value, 1, position) == 1;
}

int64_t CFloppyDrive::ReadBytes(uint8_t* out, int64_t count, uint64_t position) {
  if (!out || count <= 0 || !ready_) return 0;
  if (!loaded_ && !LoadSector()) return 0;
  uint64_t at = 0;
  if (!ResolvePosition(position, &at)) return 0;
  // ResolvePosition guarantees that at is below the sector size, so the subtraction cannot wrap.
  // In a 512-byte sector, 20 bytes asked for at 500 give 12 and leave the buffer position at 512.
  const uint64_t n = std::min(static_cast<uint64_t>(count), sectorSize_ - at);
  std::memcpy(out, buffer_.get() + at, static_cast<size_t>(n));
  bufferPosition_ = static_cast<int32_t>(at + n);
  return static_cast<int64_t>(n);
}

int64_t CFloppyDrive::WriteBytes(const uint8_t* in, int64_t count, uint64_t position) {
  if (!in || count <= 0 || !writable_) return 0;
  // The sector is read before it is changed.
  if (!loaded_ && !LoadSector()) return 0;
  uint64_t at = 0;
  if (!ResolvePosition(position, &at)) return 0;
  const uint64_t n = std::min(static_cast<uint64_t>(count), sectorSize_ - at);
  std::memcpy(buffer_.get() + at, in, static_cast<size_t>(n));
  // The bytes reach only the buffer here; this flag is what makes FlushSector write them to the
  // image.
  modified_ = true;
  bufferPosition_ = static_cast<int32_t>(at + n);
  return static_cast<int64_t>(n);
}

// ---- The sector buffer ----------------------------------------------------------------

bool CFloppyDrive::LoadSector() {
  if (loaded_) return true;
  if (!HasUsableImage() || sectorSize_ == 0) return false;
  if (!buffer_ || bufferSize_ != sectorSize_) {
    // A failed allocation gives a null pointer instead of an exception, and the caller sees a
    // plain read failure.
    buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(sectorSize_)]);
    bufferSize_ = buffer_ ? sectorSize_ : 0;
    if (!buffer_) return false;
  }
  const int64_t size = static_cast<int64_t>(sectorSize_);
  if (fixed_) {
    const uint64_t got =
        media_->image.ReadSector(buffer_.get(), cylinder_, head_, sector_, sectorSize_);
    if (got > 0) media_->readActivity = true;
    // After a short read loaded_ stays false, so the partly filled buffer is never handed out and
    // the next access tries again.
    if (got < sectorSize_) return false;
  } else {
    // Past the end of a short image the sector reads as zero bytes.
    const uint64_t offset = SectorOffset();
    const uint64_t imageSize = static_cast<uint64_t>(CurrentImageSize());
    // For a 512-byte sector at offset 1024 of a 1200-byte image, 176 bytes are present and the
    // other 336 are zeroed below.
    const int64_t present =
        imageSize > offset ? static_cast<int64_t>(std::min(sectorSize_, imageSize - offset)) : 0;
    const int64_t got =
        present > 0 ? media_->image.ReadAt(buffer_.get(), static_cast<int64_t>(offset), present)
                    : 0;
    if (got > 0) media_->readActivity = true;
    if (got < present) return false;
    std::memset(buffer_.get() + present, 0, static_cast<size_t>(size - present));
    // Remembered for FlushSector, so that the sector goes back to the place it came from.
    bufferOffset_ = offset;
  }
  modified_ = false;
  loaded_ = true;
  return true;
}

bool CFloppyDrive::FlushSector() {
  if (!buffer_ || !modified_ || !loaded_) return true;
  // The media drive's flags are tested afresh, because write protection may have been set since
  // writable_ was computed.
  if (!HasUsableImage() || media_->writeProtected || !media_->image.CanWrite()) return false;
  const int64_t size = static_cast<int64_t>(sectorSize_);
  int64_t put = 0;
  if (fixed_) {
    put = static_cast<int64_t>(
        media_->image.WriteSector(buffer_.get(), cylinder_, head_, sector_, sectorSize_));
  } else {
    // A sector wholly past the end of a short image: the gap before it is
    // filled with zeros first.
    const int64_t offset = static_cast<int64_t>(bufferOffset_);
    const int64_t before = CurrentImageSize();
    const bool placed = offset <= before || media_->image.SetSize(offset);
    if (placed) put = media_->image.WriteAt(buffer_.get(), offset, size);
    const int64_t after = CurrentImageSize();
    // A changed size counts as a modification even if the write itself failed, since SetSize may
    // already have extended the image.
    if (after != before) {
      imageSize_ = static_cast<uint64_t>(after);
      media_->modified = true;
      media_->writeActivity = true;
    }
  }
  if (put > 0) {
    media_->modified = true;
    media_->writeActivity = true;
  }
  // A short write leaves modified_ set, so a later flush tries the sector again. The same holds
  // when the image's Flush fails below.
  if (put < size) return false;
  // Handed to the system at once, so that a crash of the program after the
  // write-back cannot lose the sector.
  if (!media_->image.Flush()) return false;
  modified_ = false;
  return true;
}

void CFloppyDrive::DropSector() {
  loaded_ = false;
  buffer_.reset();
  bufferSize_ = 0;
  bufferOffset_ = 0;
  modified_ = false;
}

void CFloppyDrive::SetCalls(SeekCompleteCall seekComplete, ReadDataCall readData,
                            void* context) {
  seekComplete_ = seekComplete;
  readData_ = readData;
  callContext_ = context;
}

}  // namespace emu
