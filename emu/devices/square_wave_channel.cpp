/*
 * Keeps two sets of values apart: the tone and volume last asked for, and the wave fields that
 * sound. The setters store a request and log a copy of the whole change block; a subclass later
 * turns logged blocks into half period and levels. Rendering reads only the wave fields and
 * carries countdown and phase from one call to the next, so the wave runs on unbroken across
 * buffers. A saved state holds both sets, because either may be ahead of the other.
 */
#include "emu/devices/square_wave_channel.h"

#include "common/tagged_archive.h"
#include "emu/devices/sound_bytes.h"

namespace emu {
namespace {

// Four 32-bit values of 4 bytes each, which LogBlock puts at offsets 0, 4, 8 and 12.
constexpr int32_t kChangeBlockSize = 16;
// The order here is that of the value arrays in SaveStateData and LoadStateData; a new item must
// go to the same index in all three.
constexpr const char* kItemTags[11] = {"CDTN", "CDVL", "CDTT", "CDVT", "TDVA", "TDCN",
                                       "TDTO", "TDVL", "VDVA", "VDL0", "VDL1"};

}  // namespace

CSquareWaveChannel::CSquareWaveChannel() { changeSize_ = kChangeBlockSize; }

CSquareWaveChannel::~CSquareWaveChannel() = default;

bool CSquareWaveChannel::Start(int32_t* busRate) {
  if (!CSoundChannel::Start(busRate)) return false;
  // With a half period of 0 the channel gives level 0 until a subclass sets one. The flip hook is
  // not touched, so one that is set stays over a restart.
  change_ = CChangeBlock();
  toneExtra_ = 0;
  halfPeriod_ = 0;
  countdown_ = 0;
  phase_ = 0;
  volumeExtra_ = 0;
  level0_ = 0;
  level1_ = 0;
  return true;
}

void CSquareWaveChannel::LogBlock() {
  // The setter has already stored the value by now, so setting the same value again after a stop
  // logs nothing unless force is given.
  if (IsStopped()) return;
  uint8_t block[kChangeBlockSize];
  soundbytes::PutI32(block, change_.tone);
  soundbytes::PutI32(block + 4, change_.volume);
  soundbytes::PutI32(block + 8, change_.toneTrigger);
  soundbytes::PutI32(block + 12, change_.volumeTrigger);
  LogChange(block, kChangeBlockSize, 0);
}

void CSquareWaveChannel::SetTone(int32_t value, int32_t trigger, bool force) {
  if (value == change_.tone && !force) return;
  change_.tone = value;
  change_.toneTrigger = trigger;
  LogBlock();
  // The trigger belongs to one block only: cleared here, it is not sent again with the next volume
  // change, which logs the tone as well.
  change_.toneTrigger = 0;
}

void CSquareWaveChannel::SetVolume(int32_t value, int32_t trigger, bool force) {
  if (value == change_.volume && !force) return;
  change_.volume = value;
  change_.volumeTrigger = trigger;
  LogBlock();
  change_.volumeTrigger = 0;
}

// Writes runs of equal samples up to the next flip. With half period 3, countdown 1, phase 0 and
// count 5 it writes one sample of level 0, three of level 1 and one of level 0, and leaves
// countdown 2 for the next call.
void CSquareWaveChannel::GenerateSamples(int32_t* out, int32_t count) {
  int32_t mask = IsAudible() ? 1 : 0;
  if (halfPeriod_ <= 0) {
    // Without a wave one run fills the whole buffer. The countdown then ends at 0 or less, so the
    // first call with a half period starts a full one.
    countdown_ = count;
    mask = 0;
  } else if (countdown_ <= 0) {
    // A countdown that ran out (or came so from a state) starts a new half
    // period before anything is written.
    countdown_ = halfPeriod_;
  }
  while (count > 0) {
    const int32_t n = count < countdown_ ? count : countdown_;
    const int32_t level = (phase_ & mask) ? level1_ : level0_;
    for (int32_t i = 0; i < n; ++i) out[i] = level;
    out += n;
    countdown_ -= n;
    count -= n;
    if (countdown_ <= 0) {
      countdown_ = halfPeriod_;
      if (flipHook_) {
        // The hook replaces the inversion altogether: if it leaves the phase as it is, the next
        // half period has the same level.
        flipHook_(this, &phase_);
      } else {
        phase_ ^= 1;
      }
    }
  }
}

bool CSquareWaveChannel::SaveStateData(common::CTaggedArchive& archive) {
  if (!CSoundChannel::SaveStateData(archive)) return false;
  const int32_t values[11] = {change_.tone,  change_.volume, change_.toneTrigger,
                              change_.volumeTrigger, toneExtra_, halfPeriod_,
                              countdown_,    phase_,         volumeExtra_,
                              level0_,       level1_};
  if (!archive.BeginGroup("_SQSNDCH") || !archive.WriteUInt8(0, "VER")) return false;
  for (int i = 0; i < 11; ++i) {
    if (!archive.WriteInt32(values[i], kItemTags[i])) return false;
  }
  return archive.EndGroup("_SQSNDCH");
}

bool CSquareWaveChannel::LoadStateData(common::CTaggedArchive& archive,
                                       common::CAnsiString* context) {
  CChannelChunk chunk;
  if (!ReadChannelChunk(archive, context, &chunk)) return false;
  uint8_t version = 0xFF;
  if (!archive.ReadHeader("_SQSNDCH", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0) {
    return false;
  }
  int32_t values[11] = {};
  for (int i = 0; i < 11; ++i) {
    if (!archive.ReadInt32(values[i], kItemTags[i])) return false;
  }
  // The base's part is taken over only after the end of the group was read, and nothing after it
  // can fail, so base and wave fields change together.
  if (!archive.ReadHeader("_SQSNDCH", common::CTaggedArchive::kGroupEnd, nullptr) ||
      !TakeChannelChunk(chunk)) {
    return false;
  }
  change_.tone = values[0];
  change_.volume = values[1];
  change_.toneTrigger = values[2];
  change_.volumeTrigger = values[3];
  toneExtra_ = values[4];
  halfPeriod_ = values[5];
  countdown_ = values[6];
  phase_ = values[7];
  volumeExtra_ = values[8];
  level0_ = values[9];
  level1_ = values[10];
  return true;
}

}  // namespace emu
