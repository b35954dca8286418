/*
 * Turns a two-state level into sample blocks. SetLevel logs the CPU cycle of each flip in a ring,
 * and each stream tick replays the flips since the previous tick into the block handed over then,
 * so the output runs one block behind. The renderer also measures how long the output stayed high
 * and low, in cycles and in samples. One lock guards the ring and the block between the side that
 * sets the level and the stream tick.
 */
#include "emu/devices/speaker.h"

#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/sound_bytes.h"
#include "emu/devices/sound_math.h"
#include "emu/devices/sound_channel.h"
#include "emu/devices/sound_menu.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/machine_interface.h"

namespace emu {

CSpeaker::CSpeaker() {
  SetName("Sound Speaker");
  SetShortId("SPEAKER");
}

CSpeaker::~CSpeaker() = default;

// Without a CPU the count stays 0, so no time passes between ticks and a block is filled with the
// current level.
uint64_t CSpeaker::ReadCycles() const {
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return cpu ? static_cast<uint64_t>(cpu->GetCycles()) : 0;
}

// ---- Settings and menu ------------------------------------------------------------

bool CSpeaker::BindSettings(common::CValueMap* settings, bool userOnly) {
  if (settings && !userOnly) {
    settings->BindAtomicBool(common::CAnsiString("EnableSound"), &enableSound_);
    settings->BindInt32(common::CAnsiString("SoundFreq"), &soundFreq_);
  }
  return CDevice::BindSettings(settings, userOnly);
}

bool CSpeaker::ValidateSettings(bool userOnly) {
  if (static_cast<uint32_t>(soundFreq_) > 3) soundFreq_ = 0;
  return CDevice::ValidateSettings(userOnly);
}

void CSpeaker::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != soundmenu::kMenuSound) return;
  common::CMenu* sub = menu->AddItem(GetNameString());
  if (!sub) return;
  sub->AddAtomicCheckItemById(soundmenu::kTextEnableSound, &enableSound_);
  sub->AddSeparator();
  soundmenu::AddRateItems(sub, &soundFreq_, &running_, CSoundChannel::kDefaultMinRate,
                          CSoundChannel::kDefaultMaxRate);
}

// ---- Start and stop ---------------------------------------------------------------

bool CSpeaker::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // A bus rate of 50 becomes 1000; one of 2000 stays.
  if (busRate && *busRate < 1000) *busRate = 1000;
  {
    common::CLockGuard guard(&lock_);
    ring_.Close();
    if (!ring_.Open(0, -1)) return false;
    pending_ = CBlock();
    for (int i = 0; i < 3; ++i) {
      periodCycles_[i] = 0;
      periodSamples_[i] = 0;
    }
    level_ = false;
    outputState_ = false;
    blockStart_ = 0;
  }
  // Registered last, so that the first tick finds the ring open and the counters reset.
  return eventBus_ && eventBus_->AddSoundStream(SoundRateOfChoice(soundFreq_), 8, OnSoundEvent,
                                                this, "SoundEvent", 0);
}

void CSpeaker::Stop() {
  {
    // Dropping the pending block under the lock keeps a later tick from writing into its buffer.
    common::CLockGuard guard(&lock_);
    ring_.Discard(-1);
    ring_.Close();
    pending_ = CBlock();
  }
  CDevice::Stop();
}

// ---- Level changes and blocks -------------------------------------------------------

void CSpeaker::SetLevel(bool level) {
  // A repeated level is not logged. The stamps carry no level, and the renderer takes each one as
  // a flip.
  if (level == level_) return;
  common::CLockGuard guard(&lock_);
  level_ = level;
  uint8_t stamp[8];
  soundbytes::PutU64(stamp, ReadCycles());
  // A partly written stamp would shift the 8-byte steps of the reader, so the whole ring is
  // dropped. GenerateBlock then brings the output back to the level at the block's end.
  if (ring_.Append(stamp, 8) != 8) ring_.Discard(-1);
}

bool CSpeaker::OnSoundEvent(CComponent* owner, int32_t* buffer, int32_t count, int32_t minimum,
                            int32_t maximum, int32_t rate, int64_t*) {
  CSpeaker* self = static_cast<CSpeaker*>(owner);
  common::CLockGuard guard(&self->lock_);
  // Must run before the fields below are replaced, as it still writes into the previous block.
  self->GenerateBlock();
  self->pending_.buffer = buffer;
  self->pending_.count = buffer && count > 0 ? count : 0;
  self->pending_.minimum = minimum;
  self->pending_.maximum = maximum;
  self->pending_.rate = rate;
  return true;
}

// Closes the running period and files it under the state that was being output, so it must be
// called before outputState_ flips. With 300 cycles carried over, a mark of 1000 and until 1500,
// it files 800. A stamp at or before the mark adds no cycles.
void CSpeaker::EndPeriod(uint64_t until, uint64_t* mark, uint32_t extraSamples) {
  if (until > *mark) {
    periodCycles_[kCurrent] += until - *mark;
    *mark = until;
  }
  const int kind = outputState_ ? kHigh : kLow;
  periodCycles_[kind] = periodCycles_[kCurrent];
  periodSamples_[kind] = periodSamples_[kCurrent] + extraSamples;
  periodCycles_[kCurrent] = 0;
  periodSamples_[kCurrent] = 0;
}

// The caller holds lock_, so no flip can be logged while the block is rendered.
void CSpeaker::GenerateBlock() {
  const uint64_t now = ReadCycles();
  if (!pending_.buffer) {
    // The first tick after a start or a load: generation starts from here.
    outputState_ = level_;
    periodCycles_[kCurrent] = 0;
    periodSamples_[kCurrent] = 0;
    blockStart_ = now;
    ring_.Discard(-1);
    return;
  }
  const int32_t n = pending_.count;
  int32_t* out = pending_.buffer;
  // With the sound off both levels become 0, while flips and periods are still followed. For a
  // range of 0 to 200, high is 100 and low is 0.
  const int32_t mask = enableSound_ ? -1 : 0;
  const int32_t high = ((pending_.minimum + pending_.maximum) / 2) & mask;
  const int32_t low = pending_.minimum & mask;
  // The cycle counter may have gone back; without this the unsigned span would wrap to a huge
  // value.
  if (now < blockStart_) blockStart_ = now;

  int32_t emitted = 0;
  uint64_t mark = blockStart_;
  // The first test also keeps the span above 0 for the division.
  if (now != blockStart_ && ring_.GetFillCount() > 0) {
    // A change at cycle t lands at sample floor((t - start) x n / (now - start)).
    const uint64_t span = now - blockStart_;
    uint8_t stamp[8];
    while (ring_.ReadFront(stamp, 8, true) == 8) {
      const uint64_t t = soundbytes::GetU64(stamp);
      const uint64_t offset = t > blockStart_ ? t - blockStart_ : 0;
      const int32_t position =
          offset >= span ? n
                         : static_cast<int32_t>(
                               soundmath::ScaleDown(offset, static_cast<uint64_t>(n), span));
      // At least one sample of the old level, never past the block.
      int32_t k = position - emitted;
      // With n 882 and a span of 20000, a flip at offset 5000 lands at 220, so 220 samples are
      // written. One at 5010 lands at 220 too and is given one sample. The upper limit comes
      // second, so once the block is full k is 0 and further flips still turn the state.
      if (k < 1) k = 1;
      if (k > n - emitted) k = n - emitted;
      EndPeriod(t, &mark, static_cast<uint32_t>(k));
      const int32_t value = outputState_ ? high : low;
      for (int32_t i = 0; i < k; ++i) out[emitted + i] = value;
      emitted += k;
      outputState_ = !outputState_;
    }
  }
  // A change whose stamp was lost: the output catches up with the level.
  if (outputState_ != level_) {
    EndPeriod(now, &mark, 0);
    outputState_ = level_;
  }
  // The unfinished period stays in the kCurrent slot, so one that spans several blocks is counted
  // whole.
  if (now > mark) periodCycles_[kCurrent] += now - mark;
  periodSamples_[kCurrent] += static_cast<uint32_t>(n - emitted);
  blockStart_ = now;
  // Flips left unplaced because no time had passed are dropped; level_ already holds their result.
  ring_.Discard(-1);
  const int32_t value = level_ ? high : low;
  for (int32_t i = emitted; i < n; ++i) out[i] = value;
}

}  // namespace emu
