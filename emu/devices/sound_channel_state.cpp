// The sound channel's "_SNDCH" chunk.
#include <climits>
#include <new>

#include "common/tagged_archive.h"
#include "emu/devices/sound_channel.h"

namespace emu {
namespace {

constexpr const char* kSizeTags[2] = {"BFS0", "BFS1"};
constexpr const char* kDataTags[2] = {"BFD0", "BFD1"};

// The bytes left in the archive's stream: no blob can be longer.
int64_t RemainingBytes(common::CTaggedArchive& archive) {
  // A missing stream counts as nothing left, so a log size above 0 is then refused.
  common::CStream* stream = archive.GetStream();
  if (!stream) return 0;
  const int64_t left = stream->GetSize() - stream->GetPosition();
  return left > 0 ? left : 0;
}

}  // namespace

// Holding both locks, conversion before log, keeps the write index, the stamps and the two logs in
// step with one another. The logs are stored by their fixed number, 0 and 1, and the write index
// tells which of them was being appended to.
bool CSoundChannel::SaveStateData(common::CTaggedArchive& archive) {
  if (!CDevice::SaveStateData(archive)) return false;
  common::CLockGuard conversion(&conversionLock_);
  common::CLockGuard log(&logLock_);
  if (!archive.BeginGroup("_SNDCH") || !archive.WriteUInt8(0, "VER") ||
      !archive.WriteInt32(baseFrequency_, "BFRQ") || !archive.WriteInt32(writeIndex_, "BFID")) {
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    const int64_t size = logs_[i].GetFillCount();
    if (size > INT32_MAX) return false;
    if (!archive.WriteInt32(static_cast<int32_t>(size), kSizeTags[i])) return false;
    // An empty log writes its size alone. The reader skips the blob when it meets size 0, so both
    // sides must keep this rule.
    if (size > 0) {
      const uint8_t* bytes = logs_[i].GetBuffer();
      if (!bytes || !archive.WriteBlob(bytes, size, kDataTags[i])) return false;
    }
  }
  return archive.WriteUInt64(conversionStart_, "CSTR") &&
         archive.WriteUInt64(lastRecordTime_, "CLSP") &&
         archive.WriteUInt64(lastSampleOffset_, "CLSC") &&
         archive.WriteBool(logChanged_, "BCHN") && archive.EndGroup("_SNDCH");
}

// Fills chunk alone after the clearing step and leaves the other channel fields untouched. On
// false the chunk may be half filled and must not be taken over.
bool CSoundChannel::ReadChannelChunk(common::CTaggedArchive& archive,
                                     common::CAnsiString* context, CChannelChunk* chunk) {
  // The bus may replace the stream's output while the state loads: nothing
  // may point into the old one afterwards, whatever the load's outcome.
  {
    common::CLockGuard conversion(&conversionLock_);
    common::CLockGuard log(&logLock_);
    cursor_ = nullptr;
    blockLength_ = 0;
    logs_[0].Discard(-1);
    logs_[1].Discard(-1);
    logChanged_ = false;
  }
  if (!CDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  int32_t frequency = 0;
  // The base frequency is compared, not restored: a state saved at 1000000 Hz is refused by a
  // channel set to 2000000 Hz. The write index must be 0 or 1 because it selects one of two logs.
  if (!archive.ReadHeader("_SNDCH", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0 ||
      !archive.ReadInt32(frequency, "BFRQ") || frequency != baseFrequency_ ||
      !archive.ReadInt32(chunk->writeIndex, "BFID") ||
      (chunk->writeIndex != 0 && chunk->writeIndex != 1)) {
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    int32_t size = -1;
    // The size is checked before memory is reserved for it: a stored size of 2000000000 with 500
    // bytes left ends here.
    if (!archive.ReadInt32(size, kSizeTags[i]) || size < 0 || size > RemainingBytes(archive)) {
      return false;
    }
    if (size == 0) {
      chunk->logs[i].clear();
      continue;
    }
    try {
      chunk->logs[i].resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return false;
    }
    // Whole records are required. With changeSize_ 14 a record takes 16 + 14 = 30 bytes, so a log
    // of 60 bytes can pass while one of 50 cannot.
    if (!archive.ReadBlob(chunk->logs[i].data(), size, kDataTags[i]) ||
        !IsValidLog(chunk->logs[i])) {
      return false;
    }
  }
  return archive.ReadUInt64(chunk->conversionStart, "CSTR") &&
         archive.ReadUInt64(chunk->lastRecordTime, "CLSP") &&
         archive.ReadUInt64(chunk->lastSampleOffset, "CLSC") &&
         archive.ReadBool(chunk->logChanged, "BCHN") &&
         archive.ReadHeader("_SNDCH", common::CTaggedArchive::kGroupEnd, nullptr);
}

bool CSoundChannel::TakeChannelChunk(const CChannelChunk& chunk) {
  common::CLockGuard conversion(&conversionLock_);
  common::CLockGuard log(&logLock_);
  // The locks were free between reading and taking over, so a stream tick may have handed over a
  // new block; it is dropped again here.
  cursor_ = nullptr;
  blockLength_ = 0;
  writeIndex_ = chunk.writeIndex;
  conversionStart_ = chunk.conversionStart;
  lastRecordTime_ = chunk.lastRecordTime;
  lastSampleOffset_ = chunk.lastSampleOffset;
  logChanged_ = chunk.logChanged;
  for (int i = 0; i < 2; ++i) {
    logs_[i].Discard(-1);
    const int64_t size = static_cast<int64_t>(chunk.logs[i].size());
    if (size == 0) continue;
    // A stopped channel keeps its logs closed; a state loaded into it still
    // keeps its records until the next start.
    if (!logs_[i].IsOpen() && !logs_[i].Open(0, -1)) return false;
    // A short append could leave a cut record behind, so both logs are emptied. The index and
    // stamps set above keep their new values.
    if (logs_[i].Append(chunk.logs[i].data(), size) != size) {
      logs_[0].Discard(-1);
      logs_[1].Discard(-1);
      return false;
    }
  }
  return true;
}

bool CSoundChannel::LoadStateData(common::CTaggedArchive& archive,
                                  common::CAnsiString* context) {
  CChannelChunk chunk;
  return ReadChannelChunk(archive, context, &chunk) && TakeChannelChunk(chunk);
}

}  // namespace emu
