// The sound of a timer channel. The update event takes a snapshot of the
// wave shape for one sample slot of the coming block at every tick (the
// ticks of one block fill its slots from the last to the first); the stream
// tick turns the snapshots into runs of two levels in the block that the bus
// submits at that tick. A shape change costs a few operations once; a block
// is one pass of runs.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "emu/devices/pit_channel.h"
#include "emu/framework/event_bus.h"

namespace emu {
namespace {

// A sample count from a double, kept inside the int64 range (not a number: 0).
int64_t ToSamples(double value) {
  constexpr double kLimit = 9.0e18;
  if (value != value) return 0;
  if (value >= kLimit) return INT64_MAX;
  if (value <= -kLimit) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// The samples of a phase that lasts fraction of a period of period samples;
// a negative fraction is a phase that never ends, however short the period.
int64_t FirstPhase(double period, double fraction) {
  return fraction < 0.0 ? -1 : ToSamples(std::floor(period * fraction + 0.5));
}

int64_t LaterPhase(double period, double fraction) {
  return fraction < 0.0 ? -1 : ToSamples(std::ceil(period * fraction));
}

}  // namespace

void CPitChannel::FreeRecords() {
  std::vector<CWaveRecord>().swap(records_);
  recordsValid_ = false;
  lastRecordTick_ = ~0ull;
}

void CPitChannel::ResetSound() {
  samplesPerBlock_ = 0;
  FreeRecords();
  sampleBuffer_ = nullptr;
  SNDX = false;
  SNDH = 0;
  SNDL = 0;
  SNDR = 0;
  UEFR = 0;
  CER = true;
}

void CPitChannel::RecordWave(int32_t rate, uint64_t tick) {
  if (!SNDG || !sampleBuffer_ || records_.empty()) return;
  UEFR = rate;
  if (blockRate_ <= 0) return;
  if (rate != lastRecordRate_ || blockRate_ != lastRecordBlockRate_) {
    lastRecordRate_ = rate;
    lastRecordBlockRate_ = blockRate_;
    lastRecordTick_ = ~0ull;
    recordTicks_ = rate / blockRate_;
  }
  const int64_t ticks = recordTicks_;
  if (ticks < 1) return;
  // The slot of the tick after the last one is the one before the last
  // slot, or the block's last after its first.
  int64_t slot;
  if (tick == lastRecordTick_ + 1 && lastRecordTick_ != ~0ull) {
    slot = lastRecordSlot_ > 0 ? lastRecordSlot_ - 1 : ticks - 1;
  } else {
    slot = ticks - 1 - static_cast<int64_t>(tick % static_cast<uint64_t>(ticks));
  }
  lastRecordTick_ = tick;
  lastRecordSlot_ = slot;
  if (slot < 0 || slot >= samplesPerBlock_ || slot >= static_cast<int64_t>(records_.size())) {
    return;
  }
  CWaveRecord& record = records_[static_cast<size_t>(slot)];
  record.changed = CER;
  if (CER) {
    CER = false;
    // The period in samples.
    const double seconds = BFRQ > 0 && CETM > 0.0 ? CETM / BFRQ : 0.0;
    const double period = seconds * (static_cast<double>(samplesPerBlock_) * blockRate_);
    if (!CECO) {
      SNDH = FirstPhase(period, CEH);
      SNDL = FirstPhase(period, CEL);
    } else {
      const int64_t length = ToSamples(std::floor(period + 0.5));
      SNDL = length / 2;
      SNDH = length - SNDL;
    }
    if (SNDH == 0 && SNDL == 0) SNDH = SNDL = -1;
    SNDR = CES ? SNDH : SNDL;
    if (!CECO) {
      SNDH = LaterPhase(period, CEHX);
      SNDL = LaterPhase(period, CELX);
      if (SNDH == 0 && SNDL == 0) SNDH = SNDL = -1;
    }
    record.level = CES;
  } else {
    record.level = SNDX;
  }
  record.high = SNDH;
  record.low = SNDL;
  record.remaining = SNDR;
  record.enabled = OUTP;
  recordsValid_ = true;
}

void CPitChannel::RenderWave() {
  if (!SNDG || !sampleBuffer_ || !recordsValid_ || blockRate_ <= 0) return;
  const int64_t slots = std::min<int64_t>(
      std::min<int64_t>(UEFR / blockRate_, samplesPerBlock_), static_cast<int64_t>(records_.size()));
  if (slots < 1) return;
  // The block always starts from the values of its earliest record.
  records_[static_cast<size_t>(slots - 1)].changed = true;
  int64_t left = samplesPerBlock_;
  int64_t next = 0;
  // left / i, with the share of the slot before as the first guess (slots
  // and samples usually match one to one).
  int64_t guess = 1;
  auto shareOf = [&guess](int64_t samples, int64_t slotsLeft) {
    if (guess * slotsLeft > samples || (guess + 1) * slotsLeft <= samples) {
      guess = samples / slotsLeft;
    }
    return guess;
  };
  for (int64_t i = slots; i >= 1;) {
    const CWaveRecord& record = records_[static_cast<size_t>(i - 1)];
    if (record.changed) {
      SNDX = record.level;
      SNDH = record.high;
      SNDL = record.low;
      SNDR = record.remaining;
    }
    const bool enabled = record.enabled;
    int64_t share = shareOf(left, i);
    left -= share;
    int64_t end = next + share;
    // The slots after it that change nothing continue the same wave: one
    // span of runs for all of them.
    for (--i; i >= 1; --i) {
      const CWaveRecord& more = records_[static_cast<size_t>(i - 1)];
      if (more.changed || more.enabled != enabled) break;
      share = shareOf(left, i);
      left -= share;
      end += share;
    }
    // Lengths count down as unsigned numbers: a negative one never ends.
    uint64_t remaining = static_cast<uint64_t>(SNDR);
    while (next < end) {
      const int32_t value = LLTCH || (SNDX && enabled) ? minSample_ : maxSample_;
      if (remaining != 0) {
        const uint64_t run = std::min<uint64_t>(remaining, static_cast<uint64_t>(end - next));
        std::fill(sampleBuffer_ + next, sampleBuffer_ + next + static_cast<int64_t>(run), value);
        next += static_cast<int64_t>(run);
        remaining -= run;
      }
      if (remaining == 0) {
        SNDX = !SNDX;
        remaining = static_cast<uint64_t>(SNDX ? SNDH : SNDL);
        if (remaining == 0) remaining = 1;
      }
    }
    SNDR = static_cast<int64_t>(remaining);
  }
}

bool CPitChannel::OnUpdateEvent(CComponent* owner, CBusEvent* event) {
  CPitChannel* self = static_cast<CPitChannel*>(owner);
  if (!self) return true;
  self->RaiseIrq();
  if (self->SNDG && event) self->RecordWave(event->servedRate, event->fireCount);
  return true;
}

bool CPitChannel::OnSoundEvent(CComponent* owner, int32_t* buffer, int32_t samples,
                               int32_t minimum, int32_t maximum, int32_t blockRate, int64_t*) {
  CPitChannel* self = static_cast<CPitChannel*>(owner);
  if (!self || !self->SNDG) return false;
  self->RenderWave();
  if (samples != self->samplesPerBlock_) {
    self->FreeRecords();
    if (samples > 0) self->records_.assign(static_cast<size_t>(samples), CWaveRecord());
  }
  self->sampleBuffer_ = buffer;
  self->samplesPerBlock_ = samples;
  self->minSample_ = minimum;
  self->maxSample_ = maximum;
  self->blockRate_ = blockRate;
  self->Update();
  return true;
}

}  // namespace emu
