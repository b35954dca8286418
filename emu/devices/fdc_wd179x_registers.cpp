// The controller's register file and command engine.
//
// Status register as read: 80h never (Not Ready shows as 08h with a busy bit
// that flickers on 7 of every 16 reads), 40h write protected (after a write
// command refused for it, until the next command or drive select), 20h head
// loaded when idle, 10h seek error / record not found, 04h track 0 after a
// positioning command, 02h index (sector 1) after a positioning command or
// data request during a transfer, 01h busy.
//
// Commands (only the multiple-sector bit and the force-interrupt mask are
// decoded): 00h restore, 10h seek to DATA, 20h step, 40h step in, 60h step
// out, 80h read sector, A0h write sector, D0h force interrupt; the rest is
// ignored. Sector commands work on the sector the drive is positioned on.
#include <cstdlib>

#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/floppy_drive.h"
#include "emu/framework/drive.h"

namespace emu {

namespace {

// Carries out the register accesses that the port handlers pass on. WriteDrive chooses current_
// and positions it, WriteCommand sets commandState_ and loads the sector and byte counts, and
// ReadData and WriteData then move one byte per access through the drive's buffer. ReadStatus is
// more than a getter: a consuming call clears the interrupt request and moves a finished command
// back to idle. The write methods and ReadData call it internally, so the order of register
// accesses decides what a program sees. A drive has to be selected before a command is accepted.
constexpr int32_t kBusy = 0x01;
constexpr int32_t kNotReadyFlag = 0x08;
constexpr int32_t kSeekError = 0x10;
constexpr int32_t kWriteProtect = 0x40;
// Lives only in the stored status_; ReadStatus strips it and works out readiness afresh.
constexpr int32_t kNotReady = 0x80;

}  // namespace

void CFdcWd179x::MarkAccessed(CFloppyDrive* drive) {
  CDrive* media = drive ? drive->GetMediaDrive() : nullptr;
  if (media) media->MarkAccessed();
}

// Both evaluations consume. After a seek or a drive select the first one reports busy, so a
// command written straight away is ignored unless STATUS was read in between. The second catches
// an unready drive whose busy bit was flickered off in the first. No interrupt request is left
// pending afterwards.
bool CFdcWd179x::IsBusy() {
  if (ReadStatus(false, true) & kBusy) return true;
  return (ReadStatus(false, true) & kNotReadyFlag) != 0;
}

// ---- Status ----------------------------------------------------------------------------------

int32_t CFdcWd179x::ReadStatus(bool peek, bool internal) {
  const bool consuming = !peek;
  const bool quiet = peek || internal;
  // A break leaves everything unconsumed: the interrupt request and the command state stay as they
  // were.
  if (!quiet && BreakNow(breakRead[kCommand], "<=STATUS")) return status_;
  int32_t s = status_;
  // Must come before the switch, or the request raised there by a finished positioning command
  // would be lost.
  if (consuming) intrq_ = false;
  const int32_t state = commandState_;
  switch (state) {
    case kIdle:
      s = (s & ~0x17) | 0x20;
      break;
    case kReading:
    case kWriting:
      // ReadData sets the count to 3 with each byte it delivers. Internal evaluations do not
      // count, which also keeps the ReadData call below from coming back into this branch through
      // its own status checks.
      if (!quiet && state == kReading && statusReadsLeft_ > 0 && bytesToDo_ > 0) {
        // The third status read without a data read overruns the data
        // register: the byte is taken and lost.
        if (--statusReadsLeft_ == 0) ReadData(false);
      }
      // Tested after the overrun above, which may just have taken the last byte. The local state
      // still says reading then, although commandState_ is already idle. A peek gets the same 0
      // but changes nothing.
      if (sectorsToDo_ == 1 && bytesToDo_ == 0) {
        if (consuming) {
          commandState_ = kIdle;
          status_ = 0;
        }
        if (!quiet) {
          TraceRead(traceRead[kCommand], false, false, "<=STATUS = %.2Xh (%s)", 0u, "ready to cmd");
        }
        return 0;
      }
      s = (s & ~0x34) | 0x03;
      break;
    case kPositioning:
      // The stored busy bit remembers which of two reads this is. After a restore with SECTOR 1 on
      // a ready drive, the first read gives 07h, the second 26h and goes idle, and the third gives
      // 20h. After a refused seek with TRACK 5 and SECTOR 3 the reads are 11h, 30h and 20h. Peeks
      // do not store the bit, so they repeat the same answer.
      if (s & kBusy) {
        s = (s & ~0x07) | 0x20;
        if (consuming) {
          commandState_ = kIdle;
          if (interfaceMode_ == 2) RaiseIntrq();
        }
      } else {
        s = (s & ~0x26) | kBusy;
      }
      if (track_ == 0) s |= 0x04;
      if (sector_ == 1) s |= 0x02;
      break;
    default:
      break;
  }
  s &= ~(kNotReadyFlag | kNotReady);
  if (!IsCurrentDriveReady()) {
    s |= kBusy | kNotReadyFlag;
    // Counts 0 to 6 keep busy set and 7 to 15 clear it, so a loop waiting for either level ends.
    if ((statusPolls_ & 15) > 6) s &= ~kBusy;
    if (consuming) ++statusPolls_;
  }
  // Write protection is reported only by an idle controller.
  if (state != kIdle) s &= ~kWriteProtect;
  // The controller's own evaluations are many and never print.
  if (!quiet) {
    TraceRead(traceRead[kCommand], false, false, "<=STATUS = %.2Xh (%s)",
              static_cast<unsigned>(s), (s & kBusy) ? "exec cmd" : "ready to cmd");
  }
  if (consuming) status_ = s;
  return s;
}

// ---- DRIVE -------------------------------------------------------------------------------------

void CFdcWd179x::DecodeDrive(int32_t value, int32_t* number, int32_t* head) const {
  // This layout always names a drive, and its head bit is inverted: 04h is drive 0, head 0, and
  // 01h is drive 1, head 1.
  if (interfaceMode_ == 1) {
    *number = value & 1;
    *head = (value & 4) ? 0 : 1;
    return;
  }
  *head = (value >> 4) & 1;
  *number = -1;
  // One bit per drive, the lowest set bit winning: in mode 0, 16h selects drive 1 with head 1.
  // With no drive bit set the number stays -1.
  const int bits = interfaceMode_ == 2 ? 2 : 4;
  for (int bit = 0; bit < bits; ++bit) {
    if (value & (1 << bit)) {
      *number = bit;
      break;
    }
  }
}

void CFdcWd179x::TraceDriveWrite(int32_t value, int32_t number, int32_t head, bool* abandoned) {
  // When no drive is decoded, the text shows the raw select bits instead of a number.
  const bool trace = traceWrite[kDrive], brk = breakWrite[kDrive];
  const unsigned byte = static_cast<unsigned>(value);
  const char* which = number >= 0 ? "drive=" : "drives ";
  if (interfaceMode_ == 1) {
    *abandoned = TraceWrite(trace, brk, false, "=>DRIVE = %.2Xh (drive=%d, head=%d, motor=on)",
                            byte, number, head);
  } else if (interfaceMode_ == 2) {
    *abandoned = TraceWrite(trace, brk, false, "=>DRIVE = %.2Xh (%s%d, head=%d)", byte, which,
                            number >= 0 ? number : value & 3, head);
  } else {
    *abandoned = TraceWrite(trace, brk, false, "=>DRIVE = %.2Xh (%s%d, head=%d, motor=%s)", byte,
                            which, number >= 0 ? number : value & 0x0F, head,
                            (value & 0x20) ? "on" : "off");
  }
}

void CFdcWd179x::WriteDrive(int32_t value) {
  int32_t number = -1, head = 0;
  DecodeDrive(value, &number, &head);
  bool abandoned = false;
  TraceDriveWrite(value, number, head, &abandoned);
  // An abandoned write leaves the selection, the registers and any running command untouched.
  if (abandoned) return;
  drive_ = value;
  commandState_ = kIdle;
  status_ &= ~kWriteProtect;
  CFloppyDrive* drive = number < GetDriveCount() ? GetDrive(number) : nullptr;
  MarkAccessed(drive);
  if (drive && drive->IsReady()) {
    head_ = head;
    // Selecting the same drive again outside mode 2 only switches the head, so TRACK, SECTOR and
    // the drive's position survive. Mode 2 falls through and starts again at track 0, sector 1.
    if (interfaceMode_ != 2 && drive == current_) {
      if (!drive->SetHead(static_cast<uint64_t>(head))) status_ = kSeekError;
      return;
    }
    current_ = drive;
    track_ = 0;
    sector_ = 1;
    // The drive counts sectors from 0 while SECTOR counts from 1, so index 0 here matches sector_
    // = 1.
    if (drive->Position(0, static_cast<uint64_t>(head), 0)) {
      status_ &= ~kBusy;
      commandState_ = kPositioning;  // reads like a finished positioning command
    } else {
      status_ |= kNotReady;
    }
    // The selection may have changed readiness, which can satisfy an interrupt condition armed
    // earlier by a D0h command.
    CheckIntrqConditions();
    return;
  }
  head_ = head;
  // Outside mode 2 a missing or unready drive does not deselect the old one: current_ stays and
  // only its head follows the new value.
  if (interfaceMode_ != 2) {
    if (current_ && !current_->SetHead(static_cast<uint64_t>(head))) status_ = kSeekError;
    return;
  }
  // From here until a ready drive is selected, WriteCommand ignores commands, while WriteTrack and
  // WriteSector only store their values.
  current_ = nullptr;
  track_ = 0;
  sector_ = 1;
  status_ |= kNotReady;
  CheckIntrqConditions();
}

int32_t CFdcWd179x::ReadDrive(bool peek) {
  TraceRead(traceRead[kDrive], breakRead[kDrive], peek,
            "<=DRIVE = %.2Xh (drives %d, head=%d, motor=%s)", static_cast<unsigned>(drive_),
            drive_ & 0x0F, (drive_ >> 4) & 1, (drive_ & 0x20) ? "on" : "off");
  return drive_;
}

// ---- COMMAND -----------------------------------------------------------------------------------

void CFdcWd179x::WriteCommand(int32_t value) {
  const unsigned byte = static_cast<unsigned>(value);
  if (BreakNow(breakWrite[kCommand], "=>COMMAND = %.2Xh", byte)) return;
  // The request is cleared even when the command is then ignored.
  intrq_ = false;
  const bool trace = traceWrite[kCommand];
  if (!current_ || IsBusy()) {
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (unready, ignored)", byte);
    return;
  }
  command_ = value & 0xFF;
  status_ &= ~kWriteProtect;
  const int32_t sectors = static_cast<int32_t>(current_->GetSectors());
  const int32_t sectorSize = static_cast<int32_t>(current_->GetSectorSize());
  if ((value & 0xE0) == 0x80 || (value & 0xE0) == 0xA0) {
    const bool write = (value & 0xE0) == 0xA0;
    MarkAccessed(current_);
    if (write && !current_->IsWritable()) {
      // The command ends at once with Write Protect.
      TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (write protected, ignored)", byte);
      status_ = kWriteProtect;
      commandState_ = kIdle;
      if (interfaceMode_ == 2) RaiseIntrq();
      return;
    }
    // A multi-sector command runs from SECTOR to the end of the track: with 5 sectors and SECTOR 3
    // that is 5 - 3 + 1 = 3. A register beyond the last sector could give a negative count, hence
    // the clamp to 0.
    sectorsToDo_ = (value & 0x10) ? sectors - sector_ + 1 : 1;
    if (sectorsToDo_ < 0) sectorsToDo_ = 0;
    // Only the counts are loaded here; the bytes move later, in ReadData and WriteData.
    bytesToDo_ = sectorSize;
    if (write) {
      TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Write %d sectors)", byte, sectorsToDo_);
      commandState_ = kWriting;
    } else {
      TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Read %d sectors from sector=%d)", byte,
                 sectorsToDo_, static_cast<int32_t>(current_->GetSector()) + 1);
      commandState_ = kReading;
    }
    return;
  }
  // The positioning commands: a move the drive refuses is a seek error.
  int32_t target = -1;
  // Held locally and committed only after the drive accepts the move, so a refused seek keeps both
  // the step direction and TRACK.
  int32_t direction = stepDirection_;
  if ((value & 0xF0) == 0x00) {
    commandState_ = kPositioning;
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Seek to zero track)", byte);
    target = 0;
    direction = -1;
  } else if ((value & 0xF0) == 0x10) {
    commandState_ = kPositioning;
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Seek to track %d)", byte, data_);
    target = data_;
    direction = data_ >= track_ ? 1 : -1;
  } else if ((value & 0xE0) == 0x20) {
    commandState_ = kPositioning;
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Seek to current track %c%d)", byte,
               stepDirection_ < 0 ? '-' : '+', std::abs(stepDirection_));
    // The direction is 0 after a reset, so a step before any other move stays on the current
    // track.
    target = track_ + stepDirection_;
  } else if ((value & 0xE0) == 0x40) {
    commandState_ = kPositioning;
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Seek to current track +1)", byte);
    target = track_ + 1;
    direction = 1;
  } else if ((value & 0xE0) == 0x60) {
    commandState_ = kPositioning;
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Seek to current track -1)", byte);
    target = track_ - 1;
    direction = -1;
  } else if ((value & 0xF0) == 0xD0) {
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (Set interrupt mask=%d%s)", byte,
               value & 7, (value & 8) ? ", raise IRQ now" : "");
    // Bit 3 acts at once and is dropped, so D8h raises the request and leaves a mask of 0. The low
    // bits stay armed for CheckIntrqConditions.
    interruptMask_ = command_ & 0x0F;
    if (interruptMask_ & 8) {
      RaiseIntrq();
      interruptMask_ &= ~8;
    }
    return;
  } else {
    TraceWrite(trace, false, false, "=>COMMAND = %.2Xh (unknown command, ignored)", byte);
    return;
  }
  // The sign is tested before the cast: stepping out from track 0 gives -1, which would turn into
  // a huge unsigned track number.
  if (target < 0 || !current_->SeekTrack(static_cast<uint64_t>(target))) {
    status_ = kSeekError;
    return;
  }
  stepDirection_ = direction;
  track_ = target;
  // Busy starts out clear, so the first status read shows the busy phase and the second the
  // finished command.
  status_ &= ~kBusy;
}

// ---- TRACK and SECTOR ----------------------------------------------------------------------

void CFdcWd179x::WriteTrack(int32_t value) {
  if (TraceWrite(traceWrite[kTrack], breakWrite[kTrack], false, "=>TRACK = %.2Xh (track=%d)",
                 static_cast<unsigned>(value), value)) {
    return;
  }
  // Without a drive there is nothing to move, so only the register takes the value.
  if (!current_) {
    track_ = value;
    return;
  }
  if (IsBusy()) return;
  if (!current_->SeekTrack(static_cast<uint64_t>(value & 0xFF))) {
    status_ = kSeekError;
    return;
  }
  // Compared with the old TRACK, so this must come before the assignment below. The move happens
  // at once and, unlike a seek command, starts no positioning phase.
  stepDirection_ = value >= track_ ? 1 : -1;
  track_ = value;
}

int32_t CFdcWd179x::ReadTrack(bool peek) {
  TraceRead(traceRead[kTrack], breakRead[kTrack], peek, "<=TRACK = %.2Xh (track %d)",
            static_cast<unsigned>(track_), track_);
  return track_;
}

void CFdcWd179x::WriteSector(int32_t value) {
  if (TraceWrite(traceWrite[kSector], breakWrite[kSector], false,
                 "=>SECTOR = %.2Xh (sector=%d)", static_cast<unsigned>(value), value)) {
    return;
  }
  if (!current_) {
    sector_ = value;
    return;
  }
  if (IsBusy()) return;
  // SECTOR counts from 1 and the drive from 0. Zero is refused first, because value - 1 would
  // become a huge unsigned index. A refused value leaves SECTOR as it was.
  if (value == 0 || !current_->SetSector(static_cast<uint64_t>(value - 1))) {
    status_ = kSeekError;
    return;
  }
  sector_ = value;
}

int32_t CFdcWd179x::ReadSector(bool peek) {
  int32_t value = sector_;
  if (forcedSectorReads_ > 0) {
    --forcedSectorReads_;
    value = 0xFF;
  }
  TraceRead(traceRead[kSector], breakRead[kSector], peek, "<=SECTOR = %.2Xh (sector %d)",
            static_cast<unsigned>(value), value);
  return value;
}

// ---- DATA ----------------------------------------------------------------------------------------

void CFdcWd179x::AdvanceSector() {
  // Runs when the next byte is asked for, not when the previous sector ends. On the last sector of
  // the track the counts are still updated, but SECTOR and the drive stay where they are; there is
  // no wrap to the next track.
  --sectorsToDo_;
  bytesToDo_ = static_cast<int32_t>(current_->GetSectorSize());
  if (sector_ < static_cast<int32_t>(current_->GetSectors())) {
    ++sector_;
    current_->NextSector();
    MarkAccessed(current_);
  }
}

int32_t CFdcWd179x::BytePosition() const {
  const int32_t size = static_cast<int32_t>(current_->GetSectorSize());
  // Counts from 1: with 1024-byte sectors, 1024 bytes left is position 1 and 1 left is position
  // 1024. A count of 0 also shows 1024.
  return bytesToDo_ == 0 ? size : size - bytesToDo_ + 1;
}

void CFdcWd179x::WriteData(int32_t value) {
  const bool trace = traceWrite[kData], brk = breakWrite[kData];
  const unsigned byte = static_cast<unsigned>(value);
  if (!current_ || (ReadStatus(false, true) & kNotReadyFlag)) {
    TraceWrite(trace, brk, false, "=>DATA = %.2Xh (not ready, ignored)", byte);
    return;
  }
  // Outside a write command the byte only goes to the DATA register, where a later seek command
  // finds its target track.
  if (commandState_ != kWriting) {
    if (!TraceWrite(trace, brk, false, "=>DATA = %.2Xh (1/1, buffer)", byte)) {
      data_ = value & 0xFF;
    }
    return;
  }
  if (TraceWrite(trace, brk, false, "=>DATA = %.2Xh (%d/%d, head=%d, track=%d, sector=%d,)", byte,
                 BytePosition(), static_cast<int32_t>(current_->GetSectorSize()),
                 static_cast<int32_t>(current_->GetHead()),
                 static_cast<int32_t>(current_->GetCylinder()),
                 static_cast<int32_t>(current_->GetSector()) + 1)) {
    return;
  }
  bool last = false;
  // With two sectors to do, the last byte of the first leaves the counts at 2 and 0. The next byte
  // advances to 1 and 1024 and is stored as the first of the new sector. The command ends on the
  // byte written at 1 and 1.
  if (sectorsToDo_ == 1 && bytesToDo_ == 1) {
    commandState_ = kIdle;
    last = true;
  } else if (bytesToDo_ == 0) {
    AdvanceSector();
    if (sectorsToDo_ <= 0) return;
  } else if (sectorsToDo_ <= 0) {
    return;
  }
  // The count falls only when the drive takes the byte.
  if (current_->WriteByte(static_cast<uint8_t>(value), CFloppyDrive::kAtBuffer)) --bytesToDo_;
  // The finished command's sector goes to the image at once.
  if (last) current_->FlushSector();
}

int32_t CFdcWd179x::ReadData(bool peek) {
  if (!peek && BreakNow(breakRead[kData], "<=DATA (todo=%d bytes)", bytesToDo_)) return 0;
  const bool trace = traceRead[kData];
  if (!current_ || (ReadStatus(peek, true) & kNotReadyFlag) ||
      (ReadStatus(peek, true) & kNotReadyFlag)) {
    TraceRead(trace, false, peek, "<=DATA = %.2Xh (ignored)", 0u);
    return 0;
  }
  if (commandState_ != kReading) {
    TraceRead(trace, false, peek, "<=DATA = %.2Xh (1/1, buffer)", static_cast<unsigned>(data_));
    return data_;
  }
  // A real read would move the buffer position and the counts, so a peek during a transfer answers
  // 0 instead.
  if (peek) return 0;
  // The state goes idle before the last byte is fetched; the fetch below depends only on the
  // counts, so the byte is still delivered. The request is raised after the status checks above,
  // which would have cleared it.
  if (sectorsToDo_ == 1 && bytesToDo_ == 1) {
    commandState_ = kIdle;
    if (interfaceMode_ == 2) RaiseIntrq();
  }
  if (bytesToDo_ == 0) AdvanceSector();
  int32_t result = 0;
  uint8_t byte = 0;
  if (sectorsToDo_ > 0 && current_->ReadByte(&byte, CFloppyDrive::kAtBuffer)) {
    // Restarts the overrun count that ReadStatus runs down.
    statusReadsLeft_ = 3;
    --bytesToDo_;
    result = byte;
  }
  TraceRead(trace, false, false, "<=DATA = %.2Xh (todo=%d bytes)", static_cast<unsigned>(result),
            bytesToDo_);
  return result;
}

// ---- IRQSTS (seven-port layout) ------------------------------------------------------------

int32_t CFdcWd179x::ReadIrqStatus(bool peek, uint8_t* wait) {
  if (!peek && commandState_ == kReading && (sectorsToDo_ > 0 || bytesToDo_ > 0)) {
    RaiseIntrq();  // a running read always presents its data as an interrupt
  } else if (!intrq_) {
    // Evaluating the status lets a positioning command finish. After a seek in mode 2 the first
    // IRQSTS read finds it busy and asks for a wait; the second completes it, which raises the
    // request.
    ReadStatus(peek, true);
  }
  // 1 means that data is ready. A 0 without a wait means that the request came from something
  // else, such as a finished command.
  const int32_t value = intrq_ && commandState_ == kReading ? 1 : 0;
  const bool stop = TraceRead(traceRead[kDrive], breakRead[kDrive], peek,
                              "<=IRQSTS = %.2Xh (%s)", static_cast<unsigned>(value),
                              intrq_ ? "active IRQ" : "no IRQ");
  // A peek or a break keeps the request pending and leaves wait as the caller set it; any other
  // read acknowledges the request.
  if (!peek && !stop) {
    if (wait) *wait = intrq_ ? 0 : 1;
    intrq_ = false;
  }
  return value;
}

}  // namespace emu
