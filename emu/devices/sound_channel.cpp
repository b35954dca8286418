/*
 * Turns time-stamped parameter changes into blocks of samples. LogChange appends records to one of
 * two logs; ConvertLog swaps the logs and walks the filled one, calling GenerateSamples up to each
 * change and ApplyChange at it. Each sound event renders the block handed over by the event before
 * it, then keeps its own block for the next, so sound runs one block behind. conversionLock_
 * guards the rendering state and logLock_ the logs; where both are held, conversionLock_ is taken
 * first.
 */
#include "emu/devices/sound_channel.h"

#include "common/value_map.h"
#include "emu/devices/sound_bytes.h"
#include "emu/devices/sound_math.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/machine_interface.h"

namespace emu {

int32_t SoundRateOfChoice(int32_t choice) {
  switch (choice) {
    case 1:
      return 44100;
    case 2:
      return 22050;
    case 3:
      return 16000;
    default:
      return 48000;
  }
}

CSoundChannel::CSoundChannel() {
  SetName("Sound Channel");
  SetShortId("SNDCH");
}

CSoundChannel::~CSoundChannel() { stopped_ = true; }

bool CSoundChannel::BindSettings(common::CValueMap* settings, bool userOnly) {
  if (settings && !userOnly) {
    settings->BindAtomicBool(common::CAnsiString("EnableChannel"), &enableChannel_);
  }
  return CDevice::BindSettings(settings, userOnly);
}

void CSoundChannel::SetSoundSwitch(const common::CAtomicBool* soundSwitch) {
  soundSwitch_ = soundSwitch ? soundSwitch : &constantOn_;
}

// Rounds up to a supported width: 12 gives 16, while 24 is refused. The width is handed to the
// event bus in Start, hence no change while running.
bool CSoundChannel::SetSampleBits(int32_t bits) {
  if (IsRunning()) return false;
  if (bits <= 8) {
    sampleBits_ = 8;
  } else if (bits <= 16) {
    sampleBits_ = 16;
  } else {
    return false;
  }
  return true;
}

void CSoundChannel::SetLevelRange(int32_t, int32_t) {}

bool CSoundChannel::GetRateRange(int32_t*, int32_t*) { return false; }

// ---- Start and stop ---------------------------------------------------------------

bool CSoundChannel::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  if (sampleBits_ < 8) sampleBits_ = 8;
  {
    common::CLockGuard conversion(&conversionLock_);
    common::CLockGuard log(&logLock_);
    for (common::CRingBufferStream& stream : logs_) {
      stream.Close();
      if (!stream.Open(0, -1)) return false;
    }
    writeIndex_ = 0;
    cursor_ = nullptr;
    blockLength_ = 0;
    minLevel_ = 0;
    maxLevel_ = 0;
    lastRecordTime_ = 0;
    conversionStart_ = 0;
    // All bits set means that no earlier record stamp is carried over.
    lastSampleOffset_ = ~0ull;
    appliedMin_ = 0;
    appliedMax_ = 0;
    logChanged_ = false;
  }
  // Without a choice variable the rate is 44100, but a choice outside 1..3 gives 48000.
  int32_t rate = rateChoice_ ? SoundRateOfChoice(*rateChoice_) : 44100;
  int32_t minRate = kDefaultMinRate;
  int32_t maxRate = kDefaultMaxRate;
  // An override may have written to the limits before returning false, so the defaults are set
  // again.
  if (!GetRateRange(&minRate, &maxRate)) {
    minRate = kDefaultMinRate;
    maxRate = kDefaultMaxRate;
  }
  if (rate < minRate) rate = minRate;
  if (rate > maxRate) rate = maxRate;
  sampleRate_ = rate;
  if (!eventBus_ ||
      !eventBus_->AddSoundStream(rate, sampleBits_, OnSoundEvent, this, "SoundEvent", 0)) {
    return false;
  }
  // Cleared only once the stream exists; until then PostChange drops changes and ConvertLog
  // returns at once.
  stopped_ = false;
  return true;
}

void CSoundChannel::Stop() {
  // Set before the locks are taken, so new changes are dropped while this waits for a running
  // conversion to end.
  stopped_ = true;
  {
    common::CLockGuard conversion(&conversionLock_);
    common::CLockGuard log(&logLock_);
    cursor_ = nullptr;
    blockLength_ = 0;
    logs_[0].Close();
    logs_[1].Close();
  }
  CDevice::Stop();
}

// ---- Logging ----------------------------------------------------------------------

uint64_t CSoundChannel::ReadCycles() const {
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return cpu ? static_cast<uint64_t>(cpu->GetCycles()) : 0;
}

int64_t CSoundChannel::ReadFrequency() const {
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return cpu ? static_cast<int64_t>(cpu->GetFrequency()) : 0;
}

// A change posted while stopped is dropped and still reported as success.
bool CSoundChannel::PostChange(const void* data, int32_t size, int32_t tag) {
  if (stopped_) return true;
  return LogChange(data, size, tag);
}

// Appends a header (time at 0, size at 8, tag at 12) and the payload. The clock is read under the
// lock, so records enter the log in the order of their stamps.
bool CSoundChannel::LogChange(const void* data, int32_t size, int32_t tag) {
  if (size < 0 || (size > 0 && !data)) return false;
  common::CLockGuard guard(&logLock_);
  uint8_t header[kRecordHeaderSize];
  soundbytes::PutU64(header, ReadCycles());
  soundbytes::PutI32(header + 8, size);
  soundbytes::PutI32(header + 12, tag);
  common::CRingBufferStream& log = logs_[writeIndex_];
  if (log.Append(header, kRecordHeaderSize) != kRecordHeaderSize ||
      (size > 0 && log.Append(data, size) != size)) {
    // Half a record would make the rest of the log unreadable, so the whole log is emptied.
    log.Discard(-1);
    return false;
  }
  logChanged_ = true;
  return true;
}

// ---- Conversion -------------------------------------------------------------------

bool CSoundChannel::OnSoundEvent(CComponent* owner, int32_t* block, int32_t count,
                                 int32_t minLevel, int32_t maxLevel, int32_t blocksPerSecond,
                                 int64_t*) {
  CSoundChannel* self = static_cast<CSoundChannel*>(owner);
  common::CLockGuard guard(&self->conversionLock_);
  // Must run before the fields below change, as it renders into the previous event's block with
  // that event's levels. The rate is samples per second: 960 samples at 50 blocks give 48000.
  self->ConvertLog(count * blocksPerSecond);
  self->cursor_ = block;
  self->blockLength_ = block && count > 0 ? count : 0;
  self->minLevel_ = minLevel;
  self->maxLevel_ = maxLevel;
  return true;
}

// Checks a record's bounds before use. The payload is a pointer into the log, not a copy, and
// holds only until the log is discarded.
bool CSoundChannel::ParseRecord(const uint8_t* bytes, int64_t size, int64_t offset,
                                CRecord* record) const {
  if (!bytes || offset < 0 || size - offset < kRecordHeaderSize) return false;
  const uint8_t* at = bytes + offset;
  const int32_t length = soundbytes::GetI32(at + 8);
  // Subtracting from the size, instead of adding to the offset, keeps a huge length from
  // overflowing the test.
  if (length < 0 || length > size - offset - kRecordHeaderSize) return false;
  if (changeSize_ > 0 && length != changeSize_) return false;
  record->time = soundbytes::GetU64(at);
  record->size = length;
  record->payload = at + kRecordHeaderSize;
  record->end = offset + kRecordHeaderSize + length;
  return true;
}

// An empty log is valid. The loop ends because each record moves the offset on by at least its
// header.
bool CSoundChannel::IsValidLog(const std::vector<uint8_t>& bytes) const {
  const int64_t size = static_cast<int64_t>(bytes.size());
  int64_t offset = 0;
  while (offset < size) {
    CRecord record;
    if (!ParseRecord(bytes.data(), size, offset, &record)) return false;
    offset = record.end;
  }
  return true;
}

void CSoundChannel::ConvertLog(int32_t sampleRate) {
  // Without a block nothing is consumed: the log keeps its records and conversionStart_ stays for
  // a later conversion.
  if (stopped_ || !cursor_) return;
  uint64_t start = conversionStart_;
  uint64_t end = 0;
  int64_t frequency = 0;
  if (logChanged_) {
    common::CLockGuard guard(&logLock_);
    logChanged_ = false;
    // The log just written becomes the one to read, and the other is emptied for new records.
    // Reading the end time under the same lock keeps later changes out of this block.
    writeIndex_ ^= 1;
    logs_[writeIndex_].Discard(-1);
    end = ReadCycles();
    frequency = ReadFrequency();
  } else {
    end = ReadCycles();
    frequency = ReadFrequency();
  }
  common::CRingBufferStream& readLog = logs_[writeIndex_ ^ 1];

  // New levels are applied before the block's first sample. ApplyChange gets null data here and
  // has to accept it.
  if (minLevel_ != appliedMin_ || maxLevel_ != appliedMax_) {
    appliedMin_ = minLevel_;
    appliedMax_ = maxLevel_;
    SetLevelRange(minLevel_, maxLevel_);
    ApplyChange(nullptr, nullptr, end, end, frequency, sampleRate);
  }

  const int64_t size = readLog.GetFillCount();
  const uint8_t* bytes = size > 0 ? readLog.GetBuffer() : nullptr;
  CRecord current;
  bool haveCurrent = bytes && ParseRecord(bytes, size, 0, &current);
  if (haveCurrent) {
    // Pulls the start back to an older first record; otherwise the unsigned offset below would
    // wrap to a huge number.
    if (current.time < start) start = current.time;
    lastRecordTime_ = current.time;
  }

  // The stamp of the last record that had samples rendered before it, kept
  // between conversions as an offset from the conversion start. Stamps are
  // compared, not offsets from different block starts: a record of this
  // block at the offset of the previous block's last one is a new time.
  bool lastValid = lastSampleOffset_ != ~0ull;
  uint64_t lastTime = conversionStart_ + lastSampleOffset_;

  // The block's samples are spread over the cycles from start to end: a
  // record at offset d lands at sample floor(d x length / (end - start)).
  const int32_t length = blockLength_;
  // A zero span skips the division below.
  const uint64_t span = end > start ? end - start : 0;
  int32_t pos = 0;
  while (haveCurrent) {
    // A record that is incomplete or older than its predecessor ends the
    // conversion's records; everything behind it is dropped with the log.
    CRecord next;
    const bool haveNext = ParseRecord(bytes, size, current.end, &next) &&
                          next.time >= lastRecordTime_;
    if (haveNext) lastRecordTime_ = next.time;

    const uint64_t offset = current.time - start;
    // Records with equal stamps get no samples between them, so register writes made at one time
    // take effect together.
    if (!lastValid || current.time != lastTime) {
      int32_t target = 0;
      if (span > 0) {
        // With 960 samples over 60000 cycles, a change at offset 15000 lands at sample 240.
        target = offset >= span ? length
                                : static_cast<int32_t>(soundmath::ScaleDown(
                                      offset, static_cast<uint64_t>(length), span));
      }
      int32_t count = target - pos;
      // A change at a new time always gets at least one sample.
      if (count <= 0) count = 1;
      // Keeps the forced sample inside the block. Once the block is full, count is 0 and further
      // changes are applied without samples.
      if (count > length - pos) {
        count = length - pos;
        pos = length;
      } else {
        pos += count;
      }
      if (count > 0) {
        GenerateSamples(cursor_, count);
        cursor_ += count;
      }
      lastTime = current.time;
      lastValid = true;
    }
    // Comes after the samples, which still belong to the old parameters. The next record is passed
    // along for look-ahead; for the last one the next time is the block's end.
    ApplyChange(current.payload, haveNext ? next.payload : nullptr, current.time,
                haveNext ? next.time : end, frequency, sampleRate);
    if (!haveNext) break;
    current = next;
  }
  // The rest of the block, or all of it when there were no records, uses the parameters now in
  // force.
  if (pos < length) GenerateSamples(cursor_, length - pos);

  // Kept only if the last stamp reaches the end: a record exactly at the end gives 0, and one with
  // the same stamp in the next block then gets no sample of its own.
  lastSampleOffset_ = lastValid && lastTime >= end ? lastTime - end : ~0ull;
  conversionStart_ = end;
  lastRecordTime_ = end;
  // Emptied so that a next conversion without new changes, which does not swap, finds no old
  // records to replay.
  readLog.Discard(-1);
}

}  // namespace emu
