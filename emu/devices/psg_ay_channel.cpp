#include "emu/devices/psg_ay_channel.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "emu/devices/sound_bytes.h"
#include "emu/devices/sound_math.h"

namespace emu {
namespace {

// The chip's 16 output levels and the YM2149F's 32 envelope levels, as
// fractions of 65535.
constexpr int32_t kAyLevels[16] = {0,     836,   1212,  1773,  2619,  3875,  5397,  8823,
                                   10392, 16706, 23339, 29292, 36969, 46421, 55195, 65535};
constexpr int32_t kYmLevels[32] = {0,     0,     248,   450,   670,   826,   1010,  1239,
                                   1552,  1919,  2314,  2626,  3131,  3778,  4407,  5031,
                                   5968,  7161,  8415,  9622,  11421, 13689, 15957, 18280,
                                   21759, 26148, 30523, 34879, 41434, 49404, 57492, 65535};

// A restart request for shape 0, which cannot be told by its sign.
constexpr int32_t kRestartShapeZero = -16;

int32_t Level(int32_t minLevel, int32_t maxLevel, int32_t fraction) {
  const int64_t range = static_cast<int64_t>(maxLevel) - minLevel;
  return static_cast<int32_t>(minLevel + soundmath::RoundedRatio(range * fraction, 65535));
}

// floor(numerator / denominator + 0.5) samples for one step of a generator;
// at least 1.
int32_t Reload(int64_t numerator, int64_t denominator) {
  if (numerator <= 0) return 1;
  const int64_t rounded = soundmath::RoundedRatio(numerator, denominator);
  if (rounded < 1) return 1;
  return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

void Decode(const void* data, CPsgAyChannel::CRecord* record) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int32_t* fields[9] = {&record->tonePeriod,    &record->volume,     &record->noisePeriod,
                        &record->envelopePeriod, &record->envelopeShape, &record->toneOff,
                        &record->noiseOff,      &record->toneMarker, &record->envelopeMarker};
  for (int i = 0; i < 9; ++i) *fields[i] = soundbytes::GetI32(bytes + 4 * i);
}

}  // namespace

const char* const CPsgAyChannel::kPatterns[16] = {
    "\\___", "\\___", "\\___", "\\___", "/___", "/___", "/___", "/___",
    "\\\\\\\\", "\\___", "\\/\\/", "\\'''", "////", "/'''", "/\\/\\", "/___"};

int32_t CPsgAyChannel::PatternOf(int32_t shape) {
  // The first shape of each pattern of kPatterns.
  static constexpr int32_t kFirstShape[16] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 0, 10, 11, 12, 13, 14, 4};
  return shape >= 0 && shape < kNoPattern ? kFirstShape[shape] : kNoPattern;
}

CPsgAyChannel::CPsgAyChannel() {
  changeSize_ = kRecordSize;
  SetSampleBits(5);
}

CPsgAyChannel::~CPsgAyChannel() = default;

void CPsgAyChannel::SetChipFlags(const bool* yamahaMode,
                                 const common::CAtomicBool* disableNoise) {
  yamahaMode_ = yamahaMode ? yamahaMode : &ownFalse_;
  disableNoise_ = disableNoise ? disableNoise : &ownNoNoise_;
}

bool CPsgAyChannel::Start(int32_t* busRate) {
  if (!CSoundChannel::Start(busRate)) return false;
  record_ = CRecord();
  tone_ = CTone();
  noise_ = CNoise();
  envelope_ = CEnvelope();
  appliedVolume_ = 0;
  offLevel_ = 0;
  onLevel_ = 0;
  std::memset(fixedLevels_, 0, sizeof(fixedLevels_));
  std::memset(envelopeLevels_, 0, sizeof(envelopeLevels_));
  noise_.shift = 1;
  noise_.bit = 1;
  maxLevelIndex_ = *yamahaMode_ ? 31 : 15;
  toneHeld_ = false;
  envelopeHeld_ = false;
  return true;
}

// ---- Setters ----------------------------------------------------------------------

void CPsgAyChannel::LogRecord() {
  uint8_t bytes[kRecordSize];
  const int32_t fields[9] = {record_.tonePeriod,    record_.volume,     record_.noisePeriod,
                             record_.envelopePeriod, record_.envelopeShape, record_.toneOff,
                             record_.noiseOff,      record_.toneMarker, record_.envelopeMarker};
  for (int i = 0; i < 9; ++i) soundbytes::PutI32(bytes + 4 * i, fields[i]);
  PostChange(bytes, kRecordSize, 0);
}

void CPsgAyChannel::SetTonePeriod(int32_t period, int32_t marker, bool force) {
  if (period == record_.tonePeriod && !force) return;
  record_.tonePeriod = period;
  record_.toneMarker = marker;
  LogRecord();
  record_.toneMarker = 0;
}

void CPsgAyChannel::SetVolume(int32_t value, bool force) {
  if (value == record_.volume && !force) return;
  record_.volume = value;
  LogRecord();
}

void CPsgAyChannel::SetNoisePeriod(int32_t period, bool force) {
  if (period == record_.noisePeriod && !force) return;
  record_.noisePeriod = period;
  LogRecord();
}

void CPsgAyChannel::SetEnvelopePeriod(int32_t period, int32_t marker, bool force) {
  if (period == record_.envelopePeriod && !force) return;
  record_.envelopePeriod = period;
  record_.envelopeMarker = marker;
  LogRecord();
  record_.envelopeMarker = 0;
}

void CPsgAyChannel::SetEnvelopeShape(int32_t shape, bool) {
  shape &= 15;
  record_.envelopeShape = shape == 0 ? kRestartShapeZero : -shape;
  LogRecord();
  record_.envelopeShape = shape;
}

void CPsgAyChannel::SetMixer(int32_t toneOff, int32_t noiseOff, bool force) {
  if (toneOff == record_.toneOff && noiseOff == record_.noiseOff && !force) return;
  record_.toneOff = toneOff;
  record_.noiseOff = noiseOff;
  LogRecord();
}

void CPsgAyChannel::Prime(const CRecord& record) {
  record_ = record;
  record_.toneMarker = 0;
  record_.envelopeMarker = 0;
  tone_.applied = record.tonePeriod;
  appliedVolume_ = record.volume;
  envelope_.mode = (record.volume >> 4) & 1;
  noise_.applied = record.noisePeriod;
  envelope_.applied = record.envelopePeriod;
  envelope_.shape = record.envelopeShape & 15;
  tone_.off = record.toneOff & 1;
  noise_.off = record.noiseOff & 1;
}

// ---- Levels -------------------------------------------------------------------------

void CPsgAyChannel::SetLevelRange(int32_t minLevel, int32_t maxLevel) {
  if (minLevel == maxLevel) {
    for (int32_t& level : fixedLevels_) level = minLevel;
    for (int32_t& level : envelopeLevels_) level = minLevel;
    return;
  }
  for (int i = 0; i < 16; ++i) fixedLevels_[i] = Level(minLevel, maxLevel, kAyLevels[i]);
  if (*yamahaMode_) {
    for (int i = 0; i < 32; ++i) envelopeLevels_[i] = Level(minLevel, maxLevel, kYmLevels[i]);
  } else {
    for (int i = 0; i < 16; ++i) envelopeLevels_[i] = fixedLevels_[i];
  }
}

// ---- Taking a record over ---------------------------------------------------------

bool CPsgAyChannel::HoldsBack(const CRecord* record, const CRecord* next,
                              int32_t CRecord::*marker, bool held, uint64_t time,
                              uint64_t nextTime, int64_t cpuFrequency,
                              int32_t sampleRate) const {
  if (!record || !next || held || record->*marker == next->*marker) return false;
  const uint64_t gap = nextTime - time;
  if (cpuFrequency <= 0 || gap >= static_cast<uint64_t>(cpuFrequency >> 12)) return false;
  // Less than two samples of CPU time: gap / F x S < 2.
  return gap * static_cast<uint64_t>(sampleRate > 0 ? sampleRate : 0) <
         2 * static_cast<uint64_t>(cpuFrequency);
}

void CPsgAyChannel::ApplyChange(const void* data, const void* nextData, uint64_t time,
                                uint64_t nextTime, int64_t cpuFrequency, int32_t sampleRate) {
  CRecord current;
  CRecord following;
  const CRecord* r = nullptr;
  const CRecord* n = nullptr;
  if (data) {
    Decode(data, &current);
    r = &current;
  }
  if (nextData) {
    Decode(nextData, &following);
    n = &following;
  }
  // Steps are timed in periods of the chip's divided clock B: a step of n
  // periods lasts S x n / B samples.
  const int64_t base = GetBaseFrequency() > 0 ? GetBaseFrequency() : 1;
  const int64_t rate = sampleRate;

  if (!r || r->volume != appliedVolume_) {
    if (r) appliedVolume_ = r->volume;
    envelope_.mode = (appliedVolume_ >> 4) & 1;
    onLevel_ = fixedLevels_[appliedVolume_ & 15];
    offLevel_ = fixedLevels_[0];
  }

  // The tone output flips every period / (2 B) seconds: one cycle of the
  // tone lasts period / B.
  if (!r || r->tonePeriod != tone_.applied) {
    if (HoldsBack(r, n, &CRecord::toneMarker, toneHeld_, time, nextTime, cpuFrequency,
                  sampleRate)) {
      toneHeld_ = true;
      tone_.applied = ~r->tonePeriod;  // the next record differs in any case
    } else {
      // Without a record a held-back change is taken over now.
      const int32_t period = r ? r->tonePeriod : toneHeld_ ? ~tone_.applied : tone_.applied;
      toneHeld_ = false;
      tone_.applied = period;
      tone_.reload = Reload(rate * period, 2 * base);
    }
  }

  // The noise register shifts every period / B seconds.
  if (!r || r->noisePeriod != noise_.applied) {
    if (r) noise_.applied = r->noisePeriod;
    noise_.reload = Reload(rate * noise_.applied, base);
  }

  // One ramp of the envelope lasts 16 x period / B seconds.
  if (!r || r->envelopePeriod != envelope_.applied) {
    if (HoldsBack(r, n, &CRecord::envelopeMarker, envelopeHeld_, time, nextTime, cpuFrequency,
                  sampleRate)) {
      envelopeHeld_ = true;
      envelope_.applied = ~r->envelopePeriod;
    } else {
      const int32_t period =
          r ? r->envelopePeriod : envelopeHeld_ ? ~envelope_.applied : envelope_.applied;
      envelopeHeld_ = false;
      envelope_.applied = period;
      const int64_t steps = 16 * static_cast<int64_t>(period);
      const int32_t reload = Reload(rate * (steps > 1 ? steps : 1), base);
      if (reload != envelope_.reload) {
        envelope_.reload = reload;
        envelope_.countdown = reload;
      }
    }
  }

  const bool restart = r && r->envelopeShape < 0;
  // A restart request is the negated shape; negated unsigned, so that no
  // logged value overflows.
  const int32_t shape =
      !r        ? envelope_.shape
      : restart ? static_cast<int32_t>((0u - static_cast<uint32_t>(r->envelopeShape)) & 15)
                : r->envelopeShape & 15;
  if (!r || restart || shape != envelope_.shape) {
    envelope_.shape = shape;
    RestartEnvelope();
  }

  if (r) {
    tone_.off = r->toneOff & 1;
    noise_.off = r->noiseOff & 1;
  }
}

// ---- Generators ---------------------------------------------------------------------

void CPsgAyChannel::SetRamp(char c) {
  switch (c) {
    case '/':
      envelope_.start = 0;
      envelope_.end = maxLevelIndex_;
      break;
    case '\\':
      envelope_.start = maxLevelIndex_;
      envelope_.end = 0;
      break;
    case '\'':
      envelope_.start = maxLevelIndex_;
      envelope_.end = maxLevelIndex_;
      break;
    default:
      envelope_.start = 0;
      envelope_.end = 0;
      break;
  }
}

void CPsgAyChannel::RestartEnvelope() {
  envelope_.countdown = envelope_.reload;
  envelope_.position = 0;
  envelope_.pattern = PatternOf(envelope_.shape);
  SetRamp(kPatterns[envelope_.pattern][0]);
}

void CPsgAyChannel::StepEnvelope() {
  envelope_.countdown = envelope_.reload;
  envelope_.position = (envelope_.position + 1) & 3;
  const char c = envelope_.pattern < kNoPattern ? kPatterns[envelope_.pattern][envelope_.position]
                                                : '\0';
  // '_' and '\'' hold: the next step comes back to the same character.
  if (c == '_' || c == '\'') envelope_.position = (envelope_.position + 3) & 3;
  SetRamp(c);
}

void CPsgAyChannel::StepNoise() {
  noise_.countdown = noise_.reload;
  const int32_t shift = noise_.shift;
  if ((shift + 1) & 2) noise_.bit ^= 1;
  noise_.shift = (shift >> 1) | (((shift ^ (shift >> 2)) & 1) << 16);
}

namespace {

// A countdown from *countdown, reloaded with reload (above 0) each time it
// runs out, over samples: the times it runs out.
int64_t RunOuts(int32_t* countdown, int32_t reload, int64_t samples) {
  if (samples < *countdown) {
    *countdown -= static_cast<int32_t>(samples);
    return 0;
  }
  const int64_t after = samples - *countdown;
  *countdown = static_cast<int32_t>(reload - after % reload);
  return 1 + after / reload;
}

}  // namespace

bool CPsgAyChannel::GenerateSteadyLevel(int32_t* out, int32_t count, bool open) {
  if (envelope_.mode != 0 || (open && onLevel_ != offLevel_) || tone_.reload <= 0 ||
      noise_.reload <= 0 || envelope_.reload <= 0 || tone_.countdown <= 0 ||
      noise_.countdown <= 0 || envelope_.countdown <= 0) {
    return false;
  }
  if (count <= 0) return true;
  std::fill(out, out + count, offLevel_);
  tone_.bit ^= static_cast<int32_t>(RunOuts(&tone_.countdown, tone_.reload, count) & 1);
  int32_t countdown = noise_.countdown;
  int64_t steps = RunOuts(&countdown, noise_.reload, count);
  // Eight steps of the 17-bit register at once: the bits fed back are bit k
  // XOR bit k + 2 of the register before them, and the output bit flips
  // once for every k where bits k and k + 1 differ (an odd number of times
  // exactly when bits 0 and 8 differ).
  for (; steps >= 8 && noise_.shift >= 0 && noise_.shift < (1 << 17); steps -= 8) {
    const int32_t shift = noise_.shift;
    noise_.bit ^= (shift ^ (shift >> 8)) & 1;
    noise_.shift = (shift >> 8) | (((shift ^ (shift >> 2)) & 0xFF) << 9);
  }
  for (; steps > 0; --steps) StepNoise();
  noise_.countdown = countdown;
  countdown = envelope_.countdown;
  steps = RunOuts(&countdown, envelope_.reload, count);
  // The envelope's position runs through four places: after four steps
  // that come back to where they began, every four more do.
  if (steps >= 8) {
    const int32_t position = envelope_.position;
    const int32_t start = envelope_.start;
    const int32_t end = envelope_.end;
    for (int i = 0; i < 4; ++i) StepEnvelope();
    steps -= 4;
    if (envelope_.position == position && envelope_.start == start && envelope_.end == end) {
      steps %= 4;
    }
  }
  for (; steps > 0; --steps) {
    const int32_t position = envelope_.position;
    const int32_t start = envelope_.start;
    const int32_t end = envelope_.end;
    StepEnvelope();
    // A step that changed nothing holds: so do all after it.
    if (envelope_.position == position && envelope_.start == start && envelope_.end == end) {
      break;
    }
  }
  envelope_.countdown = countdown;
  return true;
}

void CPsgAyChannel::GenerateSamples(int32_t* out, int32_t count) {
  const bool open = IsAudible();
  const int32_t mask = open ? maxLevelIndex_ : 0;
  // A generator without a reload yet cannot run out within this call; a
  // countdown that ran out (or came so from a state) starts a new step.
  int32_t* countdowns[3] = {&tone_.countdown, &noise_.countdown, &envelope_.countdown};
  const int32_t reloads[3] = {tone_.reload, noise_.reload, envelope_.reload};
  for (int i = 0; i < 3; ++i) {
    if (reloads[i] <= 0) {
      *countdowns[i] = count;
    } else if (*countdowns[i] <= 0) {
      *countdowns[i] = reloads[i];
    }
  }
  if (GenerateSteadyLevel(out, count, open)) return;
  const bool noiseDisabled = disableNoise_->Get() || noise_.off != 0;
  while (count > 0) {
    const bool on = (noiseDisabled || noise_.bit != 0) && (tone_.off != 0 || tone_.bit != 0);
    int32_t run = count;
    if (tone_.countdown < run) run = tone_.countdown;
    if (noise_.countdown < run) run = noise_.countdown;
    if (envelope_.countdown < run) run = envelope_.countdown;
    if (on && envelope_.mode) {
      const int64_t span = envelope_.end - envelope_.start;
      const int32_t reload = envelope_.reload;
      for (int32_t i = 0; i < run; ++i) {
        // Wide enough for a countdown beyond its reload (a loaded state).
        int64_t index = envelope_.start;
        if (reload > 0 && span != 0) {
          const int64_t done = reload - (envelope_.countdown - i);
          // trunc(span x done / reload + 0.5), exactly.
          index += (2 * span * done + reload) / (2 * static_cast<int64_t>(reload));
        }
        out[i] = envelopeLevels_[index & mask];
      }
    } else {
      const int32_t level = on && open ? onLevel_ : offLevel_;
      for (int32_t i = 0; i < run; ++i) out[i] = level;
    }
    out += run;
    count -= run;
    // The envelope runs on every sample; the mixer only chooses the level.
    tone_.countdown -= run;
    noise_.countdown -= run;
    envelope_.countdown -= run;
    if (tone_.countdown == 0) {
      tone_.bit ^= 1;
      tone_.countdown = tone_.reload > 0 ? tone_.reload : count;
    }
    if (noise_.countdown == 0) {
      StepNoise();
      if (noise_.reload <= 0) noise_.countdown = count;
    }
    if (envelope_.countdown == 0) {
      StepEnvelope();
      if (envelope_.reload <= 0) envelope_.countdown = count;
    }
  }
}

}  // namespace emu
