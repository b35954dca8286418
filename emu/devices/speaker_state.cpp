// The speaker's items after the device base's items.
#include "common/tagged_archive.h"
#include "emu/devices/sound_bytes.h"
#include "emu/devices/speaker.h"

namespace emu {

bool CSpeaker::SaveStateData(common::CTaggedArchive& archive) {
  if (!CDevice::SaveStateData(archive)) return false;
  // Taken after the base has saved, and held to the last write, so that level, periods and block
  // start all come from one moment.
  common::CLockGuard guard(&lock_);
  uint8_t cycles[24];
  uint8_t samples[12];
  for (int i = 0; i < 3; ++i) {
    // Kind i takes bytes 8 * i to 8 * i + 7 here and 4 * i to 4 * i + 3 below: the current period
    // (2) lies at 16 to 23 and at 8 to 11.
    soundbytes::PutU64(cycles + 8 * i, periodCycles_[i]);
    soundbytes::PutU32(samples + 4 * i, periodSamples_[i]);
  }
  return archive.WriteUInt8(0, "VER") && archive.WriteBool(level_, "SNDA") &&
         archive.WriteBlob(cycles, sizeof(cycles), "PERC") &&
         archive.WriteBlob(samples, sizeof(samples), "PERS") &&
         archive.WriteUInt64(blockStart_, "SCYC") && archive.WriteBool(outputState_, "SNDS");
}

bool CSpeaker::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  // The bus may replace the stream's output while the state loads: the
  // pending block goes, whatever the outcome.
  {
    common::CLockGuard guard(&lock_);
    pending_ = CBlock();
    ring_.Discard(-1);
  }
  uint8_t version = 0xFF;
  bool level = false;
  uint8_t cycles[24];
  uint8_t samples[12];
  uint64_t blockStart = 0;
  bool outputState = false;
  // Everything is read into locals, in the order SaveStateData wrote it, so a failure at any item
  // returns before a member is assigned below.
  if (!CDevice::LoadStateData(archive, context) || !archive.ReadUInt8(version, "VER") ||
      version != 0 || !archive.ReadBool(level, "SNDA") ||
      !archive.ReadBlob(cycles, sizeof(cycles), "PERC") ||
      !archive.ReadBlob(samples, sizeof(samples), "PERS") ||
      !archive.ReadUInt64(blockStart, "SCYC") || !archive.ReadBool(outputState, "SNDS")) {
    return false;
  }
  // The lock was free during the reading; it is taken again so that whoever else takes it sees
  // either the old values or the loaded ones, not a mixture.
  common::CLockGuard guard(&lock_);
  level_ = level;
  for (int i = 0; i < 3; ++i) {
    periodCycles_[i] = soundbytes::GetU64(cycles + 8 * i);
    periodSamples_[i] = soundbytes::GetU32(samples + 4 * i);
  }
  blockStart_ = blockStart;
  outputState_ = outputState;
  return true;
}

}  // namespace emu
