#include "emu/framework/sound_output.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace emu {

CSoundOutput::CSoundOutput() = default;

CSoundOutput::~CSoundOutput() { CSoundOutput::Close(); }

bool CSoundOutput::WriteBlock(int32_t) { return false; }

bool CSoundOutput::ReservedQuery(int32_t) { return false; }

bool CSoundOutput::ReservedQuery(int32_t, int32_t) { return false; }

CSoundOutput* CSoundOutput::Clone() { return new (std::nothrow) CSoundOutput(); }

bool CSoundOutput::IsNull() { return true; }

const char* CSoundOutput::GetName() { return "No Sound"; }

// ---- Opening and closing ----------------------------------------------------

bool CSoundOutput::Open(int32_t rate, int32_t bits, int32_t blocks) {
  // An output that is open already is refused untouched: it keeps playing.
  if (blockCount_ > 0) return false;
  blocksWritten_.store(0);
  blocksPlayed_.store(0);
  blockSize_ = 0;
  if (rate < 1 || (bits != 8 && bits != 16) || blocks < 1 || blocks > rate) {
    return false;
  }
  const int32_t samples = rate / blocks;
  const int32_t bytes = bits == 8 ? samples : 2 * samples;
  blocks_ = new (std::nothrow) uint8_t*[static_cast<size_t>(blocks)]();
  stagingA_ = new (std::nothrow) int32_t[static_cast<size_t>(samples)];
  stagingB_ = new (std::nothrow) int32_t[static_cast<size_t>(samples)];
  bool ok = blocks_ && stagingA_ && stagingB_;
  for (int32_t i = 0; ok && i < blocks; ++i) {
    blocks_[i] = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    ok = blocks_[i] != nullptr;
  }
  if (!ok) {
    blockCount_ = blocks;  // so that FreeBuffers sees every slot
    FreeBuffers();
    return false;
  }
  sampleRate_ = rate;
  sampleBits_ = bits;
  blockCount_ = blocks;
  currentBlock_ = 0;
  stagingToggle_ = true;
  samplesPerBlock_ = samples;
  for (int32_t i = 0; i < samples; ++i) stagingA_[i] = stagingB_[i] = kNoSample;
  // A range an output set before opening is kept; Close goes back to it, so
  // that opening again with another sample width takes that width's range.
  presetMin_ = minSample_;
  presetMax_ = maxSample_;
  if (bits == 8) {
    if (maxSample_ == 0) maxSample_ = 255;
  } else {
    if (minSample_ == 0) minSample_ = -32768;
    if (maxSample_ == 0) maxSample_ = 32767;
  }
  if (minSample_ > maxSample_) {
    const int32_t swap = minSample_;
    minSample_ = maxSample_;
    maxSample_ = swap;
  }
  // Every block starts as the lowest sample (silence of an unsigned 8-bit
  // device, the floor of a 16-bit one).
  for (int32_t i = 0; i < blocks; ++i) {
    if (bits == 8) {
      std::memset(blocks_[i], static_cast<uint8_t>(minSample_), static_cast<size_t>(bytes));
    } else {
      const int16_t value = static_cast<int16_t>(minSample_);
      for (int32_t k = 0; k < samples; ++k) std::memcpy(blocks_[i] + 2 * k, &value, 2);
    }
  }
  blockSize_ = bytes;
  lastSample_ = minSample_;
  busy_.store(false);
  queueControl_ = true;
  resetPending_.store(false);
  return true;
}

void CSoundOutput::FreeBuffers() {
  if (blocks_) {
    for (int32_t i = 0; i < blockCount_; ++i) delete[] blocks_[i];
  }
  delete[] blocks_;
  blocks_ = nullptr;
  delete[] stagingA_;
  stagingA_ = nullptr;
  delete[] stagingB_;
  stagingB_ = nullptr;
  blockCount_ = 0;
}

void CSoundOutput::Close() {
  resetPending_.store(true);
  blockSize_ = 0;
  if (blocks_) {
    minSample_ = presetMin_;
    maxSample_ = presetMax_;
  }
  FreeBuffers();
}

void CSoundOutput::Reset() {
  resetPending_.store(true);
  if (!blocks_) return;
  for (int32_t i = 0; i < blockCount_; ++i) {
    std::memset(blocks_[i], 0, static_cast<size_t>(blockSize_));
  }
}

const uint8_t* CSoundOutput::GetBlock(int32_t index) const {
  if (!blocks_ || index < 0 || index >= blockCount_) return nullptr;
  return blocks_[index];
}

// ---- Staging and conversion -------------------------------------------------

int32_t* CSoundOutput::GetStagingBuffer(int32_t* samples, int32_t* minimum, int32_t* maximum) {
  if (!IsOpen()) return nullptr;
  stagingToggle_ = !stagingToggle_;
  if (samples) *samples = samplesPerBlock_;
  if (minimum) *minimum = minSample_;
  if (maximum) *maximum = maxSample_;
  return stagingToggle_ ? stagingB_ : stagingA_;
}

void CSoundOutput::ConvertStaged(int32_t* staged, uint8_t* block) {
  // An out-of-range value is not clipped: the last valid sample stands in
  // for it and the value stays staged.
  const int32_t count = samplesPerBlock_;
  const int32_t minimum = minSample_;
  const int32_t maximum = maxSample_;
  int32_t last = lastSample_;
  if (count <= 0) return;
  // A block of valid samples only (the usual one) needs no sample carried
  // over: it converts and clears in straight passes.
  const uint32_t span = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
  uint32_t outside = 0;
  for (int32_t i = 0; i < count; ++i) {
    outside |= static_cast<uint32_t>(static_cast<uint32_t>(staged[i]) -
                                         static_cast<uint32_t>(minimum) > span);
  }
  if (minimum <= maximum && outside == 0) {
    if (sampleBits_ == 8) {
      for (int32_t i = 0; i < count; ++i) block[i] = static_cast<uint8_t>(staged[i]);
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const int16_t value = static_cast<int16_t>(staged[i]);
        std::memcpy(block + 2 * i, &value, 2);
      }
    }
    lastSample_ = staged[count - 1];
    std::fill(staged, staged + count, kNoSample);
    return;
  }
  if (sampleBits_ == 8) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = staged[i];
      if (v >= minimum && v <= maximum) {
        last = v;
        staged[i] = kNoSample;
      }
      block[i] = static_cast<uint8_t>(last);
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = staged[i];
      if (v >= minimum && v <= maximum) {
        last = v;
        staged[i] = kNoSample;
      }
      const int16_t value = static_cast<int16_t>(last);
      std::memcpy(block + 2 * i, &value, 2);
    }
  }
  lastSample_ = last;
}

int64_t CSoundOutput::GetQueueDepth() const {
  return static_cast<int64_t>(blocksWritten_.load() - blocksPlayed_.load());
}

void CSoundOutput::CopyBlock(int32_t source, int32_t target) {
  if (source != target) {
    std::memcpy(blocks_[target], blocks_[source], static_cast<size_t>(blockSize_));
  }
}

void CSoundOutput::Submit() {
  if (!IsOpen()) return;
  if (busy_.exchange(true, std::memory_order_acquire)) return;
  resetPending_.store(false);
  // The buffer handed out before the latest one: A while the toggle is true.
  ConvertStaged(stagingToggle_ ? stagingA_ : stagingB_, blocks_[currentBlock_]);
  if (!queueControl_) {
    WriteBlock(currentBlock_);
    AdvanceBlock();
  } else {
    int64_t depth = GetQueueDepth();
    const int64_t limit = blockCount_ / 6;
    if (depth < limit) {
      const int32_t converted = currentBlock_;
      if (WriteBlock(currentBlock_)) blocksWritten_.fetch_add(1);
      AdvanceBlock();
      // After an underrun the queue holds the new block and five copies.
      if (depth <= 4) {
        while (depth < 5) {
          CopyBlock(converted, currentBlock_);
          if (!WriteBlock(currentBlock_)) break;
          blocksWritten_.fetch_add(1);
          AdvanceBlock();
          ++depth;
        }
      }
    }
    // Over the limit the block is dropped and the ring index stays.
  }
  busy_.store(false, std::memory_order_release);
}

void CSoundOutput::OnBlockPlayed() {
  blocksPlayed_.fetch_add(1);
  RefillQueue();
}

void CSoundOutput::RefillQueue() {
  if (blockSize_ == 0) return;
  if (busy_.exchange(true, std::memory_order_acquire)) return;
  if (blockSize_ != 0) {
    int64_t depth = GetQueueDepth();
    // The block written last repeats until four blocks are queued again.
    const int32_t source = currentBlock_ == 0 ? blockCount_ - 1 : currentBlock_ - 1;
    while (depth <= 3) {
      CopyBlock(source, currentBlock_);
      if (resetPending_.load()) break;
      if (!WriteBlock(currentBlock_)) break;
      blocksWritten_.fetch_add(1);
      AdvanceBlock();
      ++depth;
    }
  }
  busy_.store(false, std::memory_order_release);
}

}  // namespace emu
