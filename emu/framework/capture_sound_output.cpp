/*
 * Records the blocks sent to a sound output and mixes them into one track at kTrackRate. Each
 * opened output has a stream in a shared CSoundCapture; WriteBlock passes its block to AddBlock,
 * which keeps the raw bytes and adds the samples to a sum and a count per track position. GetTrack
 * later divides the two. A stream begins where the track ends when it is opened, so streams used
 * in turn follow each other and streams open together overlap. The capture's methods hold its lock
 * throughout, so outputs and readers may be on different threads.
 */
#include "emu/framework/capture_sound_output.h"

#include <cstring>
#include <new>
#include <utility>

namespace emu {

// ---- The capture ----------------------------------------------------------------

int CSoundCapture::GetStreamCount() {
  common::CLockGuard guard(&lock_);
  return static_cast<int>(streams_.size());
}

// The caller gets a full copy, raw bytes included, and can use it after the lock is released. On
// false the target is left as it was.
bool CSoundCapture::GetStream(int index, CStream* stream) {
  common::CLockGuard guard(&lock_);
  if (index < 0 || index >= static_cast<int>(streams_.size())) return false;
  *stream = streams_[static_cast<size_t>(index)];
  return true;
}

// Overlapping streams are averaged: 1000 and 3000 at one position give 4000 / 2 = 2000. A position
// without samples stays 0.
std::vector<int16_t> CSoundCapture::GetTrack() {
  common::CLockGuard guard(&lock_);
  std::vector<int16_t> track(sums_.size(), 0);
  for (size_t i = 0; i < sums_.size(); ++i) {
    // An average of 16-bit values stays in range.
    if (counts_[i] != 0) track[i] = static_cast<int16_t>(sums_[i] / counts_[i]);
  }
  return track;
}

int64_t CSoundCapture::GetTrackLength() {
  common::CLockGuard guard(&lock_);
  return static_cast<int64_t>(sums_.size());
}

uint64_t CSoundCapture::GetBlockCount() {
  common::CLockGuard guard(&lock_);
  return blocks_;
}

// The stream entries stay, with their formats and open flags, because outputs still hold indexes
// into the list. Their next blocks start again at track position 0.
void CSoundCapture::Clear() {
  common::CLockGuard guard(&lock_);
  for (CStream& stream : streams_) {
    stream.bytes.clear();
    stream.samples = 0;
    stream.trackStart = 0;
  }
  sums_.clear();
  counts_.clear();
  blocks_ = 0;
}

int CSoundCapture::OpenStream(int32_t rate, int32_t bits) {
  common::CLockGuard guard(&lock_);
  CStream stream;
  stream.sampleRate = rate;
  stream.sampleBits = bits;
  stream.trackStart = static_cast<int64_t>(sums_.size());
  stream.open = true;
  streams_.push_back(std::move(stream));
  return static_cast<int>(streams_.size()) - 1;
}

void CSoundCapture::CloseStream(int index) {
  common::CLockGuard guard(&lock_);
  if (index >= 0 && index < static_cast<int>(streams_.size())) {
    streams_[static_cast<size_t>(index)].open = false;
  }
}

void CSoundCapture::AddBlock(int index, const uint8_t* bytes, int32_t size) {
  common::CLockGuard guard(&lock_);
  if (index < 0 || index >= static_cast<int>(streams_.size()) || !bytes || size <= 0) return;
  CStream& stream = streams_[static_cast<size_t>(index)];
  if (stream.sampleRate < 1) return;
  // Every sample width other than 8 bits is read as 16. A trailing odd byte is kept in the raw
  // bytes but makes no sample: 5 bytes give 2 samples.
  const int32_t width = stream.sampleBits == 8 ? 1 : 2;
  const int64_t count = size / width;
  stream.bytes.insert(stream.bytes.end(), bytes, bytes + size);
  ++blocks_;
  // Eight-bit samples are unsigned around 128 and are scaled to the 16-bit range: 0 becomes -32768
  // and 255 becomes 32512. The copy through memcpy allows for unaligned bytes.
  auto valueAt = [bytes, width](int64_t k) -> int32_t {
    if (width == 1) return (static_cast<int32_t>(bytes[k]) - 128) * 256;
    int16_t sample = 0;
    std::memcpy(&sample, bytes + 2 * k, 2);
    return sample;
  };
  // The track reaches the end of the block's last sample.
  const int64_t end =
      stream.trackStart + (stream.samples + count) * kTrackRate / stream.sampleRate;
  // The end comes from the stream's total sample count, so rounding does not build up over blocks.
  // At 1.5 times the track rate, three one-sample blocks end at 0, 1 and 2. The track only grows,
  // as another stream may reach further.
  if (end > static_cast<int64_t>(sums_.size())) {
    sums_.resize(static_cast<size_t>(end), 0);
    counts_.resize(static_cast<size_t>(end), 0);
  }
  if (stream.sampleRate == kTrackRate) {
    // One track sample per sample.
    const size_t from = static_cast<size_t>(stream.trackStart + stream.samples);
    // The pointers are taken after the resize above, which may move the data.
    int32_t* sums = sums_.data() + from;
    uint16_t* counts = counts_.data() + from;
    if (width == 1) {
      for (int64_t k = 0; k < count; ++k) sums[k] += (static_cast<int32_t>(bytes[k]) - 128) * 256;
    } else {
      for (int64_t k = 0; k < count; ++k) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes + 2 * k, 2);
        sums[k] += sample;
      }
    }
    for (int64_t k = 0; k < count; ++k) ++counts[k];
  } else if (stream.sampleRate > kTrackRate) {
    // The sample plays from its own start to the next one's, in track time:
    // sample n starts at track sample n x kTrackRate / rate (rounded down).
    // Faster than the track, each track sample j belongs to exactly one
    // sample: the last one starting at or before it, ((j + 1) x rate - 1) /
    // kTrackRate, stepped here as a quotient and a remainder.
    const int64_t rate = stream.sampleRate;
    // At 1.5 times the track rate, track samples 0, 1, 2 and 3 take samples 1, 2, 4 and 5; samples
    // 0 and 3 are passed over. A short block may give first equal to last and add nothing.
    const int64_t first = stream.samples * kTrackRate / rate;
    const int64_t last = (stream.samples + count) * kTrackRate / rate;
    const int64_t stepQuotient = rate / kTrackRate;
    const int64_t stepRemainder = rate % kTrackRate;
    const int64_t numerator = (first + 1) * rate - 1;
    // Subtracting the samples of earlier blocks makes the number relative to this block, as
    // valueAt needs.
    int64_t sample = numerator / kTrackRate - stream.samples;
    int64_t remainder = numerator % kTrackRate;
    int32_t* sums = sums_.data() + stream.trackStart;
    uint16_t* counts = counts_.data() + stream.trackStart;
    for (int64_t j = first; j < last; ++j) {
      sums[j] += valueAt(sample);
      ++counts[j];
      sample += stepQuotient;
      remainder += stepRemainder;
      if (remainder >= kTrackRate) {
        remainder -= kTrackRate;
        ++sample;
      }
    }
  } else {
    // Slower than the track, a sample covers one track sample or more:
    // stepped as a quotient and a remainder as well.
    const int64_t rate = stream.sampleRate;
    const int64_t stepQuotient = kTrackRate / rate;
    const int64_t stepRemainder = kTrackRate % rate;
    // Starting from the stream's total puts this block exactly where the previous one ended, with
    // no gap or overlap. At two thirds of the track rate the samples cover one and two track
    // samples in turn.
    int64_t quotient = stream.samples * kTrackRate / rate;
    int64_t remainder = stream.samples * kTrackRate % rate;
    int32_t* sums = sums_.data() + stream.trackStart;
    uint16_t* counts = counts_.data() + stream.trackStart;
    for (int64_t k = 0; k < count; ++k) {
      const int32_t value = valueAt(k);
      const int64_t from = quotient;
      quotient += stepQuotient;
      remainder += stepRemainder;
      if (remainder >= rate) {
        remainder -= rate;
        ++quotient;
      }
      for (int64_t j = from; j < quotient; ++j) {
        sums[j] += value;
        ++counts[j];
      }
    }
  }
  // The count moves on last, because all the positions above are worked out from the samples
  // before this block.
  stream.samples += count;
}

// ---- The output -----------------------------------------------------------------

CCaptureSoundOutput::CCaptureSoundOutput() : capture_(std::make_shared<CSoundCapture>()) {}

// A null capture is replaced by a new one, so the other methods use capture_ without a test.
CCaptureSoundOutput::CCaptureSoundOutput(std::shared_ptr<CSoundCapture> capture)
    : capture_(capture ? std::move(capture) : std::make_shared<CSoundCapture>()) {}

CCaptureSoundOutput::~CCaptureSoundOutput() { CCaptureSoundOutput::Close(); }

bool CCaptureSoundOutput::Open(int32_t rate, int32_t bits, int32_t blocks) {
  if (!CSoundOutputDevice::Open(rate, bits, blocks)) return false;
  queueControl_ = false;
  stream_ = capture_->OpenStream(rate, bits);
  return true;
}

// The index of -1 keeps a second Close, such as the destructor's, from touching the capture again.
void CCaptureSoundOutput::Close() {
  if (stream_ >= 0) capture_->CloseStream(stream_);
  stream_ = -1;
  CSoundOutputDevice::Close();
}

bool CCaptureSoundOutput::WriteBlock(int32_t index) {
  const uint8_t* block = GetBlock(index);
  if (!block || stream_ < 0) return false;
  capture_->AddBlock(stream_, block, blockSize_);
  // Nothing is queued, so a block counts as written and played at once.
  blocksWritten_.fetch_add(1);
  blocksPlayed_.fetch_add(1);
  return true;
}

// The clone shares the capture but not the stream; its own Open adds another one to the same
// track.
CSoundOutput* CCaptureSoundOutput::Clone() {
  return new (std::nothrow) CCaptureSoundOutput(capture_);
}

const char* CCaptureSoundOutput::GetName() { return "Capture"; }

}  // namespace emu
