// The floppy drive's timed seek and timed read: one step per tick of a
// 1000 Hz bus event, reported to the host through the calls it installed.
// A tag in the event's value ties each event to the move that started it;
// an event whose tag is no longer current ends itself.
#include <algorithm>

#include "emu/devices/floppy_drive.h"
#include "emu/framework/event_bus.h"

namespace emu {

namespace {
constexpr int32_t kTimedRate = 1000;
}  // namespace

void CFloppyDrive::RegisterEventNames() {
  if (!eventBus_) return;
  eventBus_->RegisterEventName("SeekEvent", OnSeekEvent, this);
  eventBus_->RegisterEventName("ReadEvent", OnReadEvent, this);
}

bool CFloppyDrive::StartSeek(uint64_t cylinder) {
  // Also a finished seek that no host was told of holds its outcome.
  if (seekState_ != kSeekIdle || !eventBus_) return false;
  seekTarget_ = cylinder;
  seekState_ = cylinder < cylinder_ ? kSeekOutwards : kSeekInwards;
  ++seekTag_;
  return eventBus_->AddEvent(kTimedRate, OnSeekEvent, this, "SeekEvent", seekTag_, false) != 0;
}

bool CFloppyDrive::StartRead(uint64_t bytes) {
  if (readSize_ != 0 || !eventBus_) return false;
  readSize_ = bytes;
  readDelivered_ = 0;
  ++readTag_;
  return eventBus_->AddEvent(kTimedRate, OnReadEvent, this, "ReadEvent", readTag_, false) != 0;
}

bool CFloppyDrive::OnSeekEvent(CComponent* owner, CBusEvent* event) {
  return static_cast<CFloppyDrive*>(owner)->SeekTick(event);
}

bool CFloppyDrive::OnReadEvent(CComponent* owner, CBusEvent* event) {
  return static_cast<CFloppyDrive*>(owner)->ReadTick(event);
}

bool CFloppyDrive::SeekTick(CBusEvent* event) {
  if (event->value != seekTag_) return false;
  bufferPosition_ = 0;
  bool moved = true;
  if (cylinder_ != seekTarget_) {
    moved = Position(cylinder_ < seekTarget_ ? cylinder_ + 1 : cylinder_ - 1, head_, sector_);
    if (moved && cylinder_ != seekTarget_) return true;
  }
  if (seekComplete_) {
    seekComplete_(callContext_, number_, moved);
    ++seekTag_;
    seekState_ = kSeekIdle;
  } else {
    seekState_ = moved ? kSeekDone : kSeekFailed;
  }
  return false;
}

bool CFloppyDrive::ReadTick(CBusEvent* event) {
  if (event->value != readTag_) return false;
  uint64_t offered = 0;
  if (ready_ && readDelivered_ < readSize_) {
    bool atSector = true;
    if (static_cast<uint64_t>(bufferPosition_) >= sectorSize_) atSector = NextSector();
    if (atSector && (loaded_ || LoadSector())) {
      offered = std::min(readSize_ - readDelivered_,
                         sectorSize_ - static_cast<uint64_t>(bufferPosition_));
    }
  }
  if (offered > 0) {
    const int64_t count = static_cast<int64_t>(offered);
    const int64_t taken =
        readData_ ? readData_(callContext_, number_, buffer_.get() + bufferPosition_, count,
                              readSize_, readDelivered_)
                  : count;
    if (taken > 0) {
      const uint64_t n = std::min(static_cast<uint64_t>(taken), offered);
      readDelivered_ += n;
      bufferPosition_ += static_cast<int32_t>(n);
    }
    return true;
  }
  const int64_t answer =
      readData_ ? readData_(callContext_, number_, nullptr, 0, readSize_, readDelivered_) : 0;
  if (answer != 0) return true;
  ++readTag_;
  readSize_ = 0;
  return false;
}

}  // namespace emu
