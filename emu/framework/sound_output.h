#pragma once
// The interface of every sound output and, by itself, the output "No Sound",
// which accepts blocks and plays nothing.
//
// An open output holds a ring of blocks in its sample format (unsigned 8-bit
// or signed 16-bit) and two staging buffers of 32-bit integer samples. The
// event bus opens one output per sound stream with 50 blocks a second; at
// every tick the stream's owner receives a fresh staging buffer, fills the
// one it received at the previous tick, and Submit converts exactly that one
// into the next ring block and hands it to the host device.
//
// Staged samples lie between GetMinimum and GetMaximum; kNoSample marks a
// slot without a sample, and a slot without a valid sample repeats the last
// valid one. The queue of blocks handed to the device (blocks written minus
// blocks played) is kept between 5 and 8 blocks deep: Submit tops an
// underrun up with copies of the new block and drops a block over the limit,
// and every block the device reports as played refills a queue that is about
// to run dry with copies of the last block.
//
// Threads: everything runs on the emulation thread except OnBlockPlayed and
// RefillQueue, which a host output calls from its device's notification
// thread. Submit and RefillQueue claim the busy mark with one atomic
// test-and-set, so they never write the ring and the counters at once; a
// Submit that finds the mark taken returns without writing, and a refill that
// finds it taken does nothing.
#include <atomic>
#include <cstdint>

namespace emu {

class CSoundOutput {
 public:
  // A staged slot that holds no sample.
  static constexpr int32_t kNoSample = 0x7FFFFFFF;

  CSoundOutput();
  CSoundOutput(const CSoundOutput&) = delete;
  CSoundOutput& operator=(const CSoundOutput&) = delete;

  // ---- Virtual interface (in this order) ----------------------------------
  // Hands ring block index to the host device; true when the device took it.
  // "No Sound" takes nothing.
  virtual bool WriteBlock(int32_t index);
  virtual ~CSoundOutput();
  // rate samples a second of bits (8 or 16) bits, in blocks blocks a second.
  // False, with nothing allocated, when the output is open already, rate < 1,
  // bits is neither 8 nor 16, blocks < 1 or blocks > rate, or memory runs out.
  virtual bool Open(int32_t rate, int32_t bits, int32_t blocks);
  virtual void Close();
  // Nothing calls these two; every output answers false.
  virtual bool ReservedQuery(int32_t value);
  virtual bool ReservedQuery(int32_t value1, int32_t value2);
  // A new, closed output of the same kind (the caller owns it).
  virtual CSoundOutput* Clone();
  virtual bool IsNull();
  // Silences every block and holds the refill back until the next Submit.
  virtual void Reset();
  virtual const char* GetName();

  // ---- Plain operations -----------------------------------------------------
  // Hands out the staging buffers A and B in turn (null while closed).
  int32_t* GetStagingBuffer(int32_t* samples, int32_t* minimum, int32_t* maximum);
  // Converts the buffer handed out before the latest one and writes it.
  void Submit();
  // The host device finished a block.
  void OnBlockPlayed();
  void RefillQueue();

  bool IsOpen() const { return blockCount_ > 0; }
  int32_t GetSampleRate() const { return sampleRate_; }
  int32_t GetSampleBits() const { return sampleBits_; }
  int32_t GetBlockCount() const { return blockCount_; }
  int32_t GetBlockSize() const { return blockSize_; }
  int32_t GetSamplesPerBlock() const { return samplesPerBlock_; }
  int32_t GetCurrentBlock() const { return currentBlock_; }
  int32_t GetMinimum() const { return minSample_; }
  int32_t GetMaximum() const { return maxSample_; }
  // The bytes of ring block index (GetBlockSize of them); null outside the ring.
  const uint8_t* GetBlock(int32_t index) const;
  uint64_t GetBlocksWritten() const { return blocksWritten_.load(); }
  uint64_t GetBlocksPlayed() const { return blocksPlayed_.load(); }
  bool IsResetPending() const { return resetPending_.load(); }

 protected:
  // Frees what Open allocated.
  void FreeBuffers();
  void AdvanceBlock() { currentBlock_ = currentBlock_ + 1 < blockCount_ ? currentBlock_ + 1 : 0; }
  // Queue depth: blocks written minus blocks played.
  int64_t GetQueueDepth() const;
  // Copies ring block source into ring block target.
  void CopyBlock(int32_t source, int32_t target);
  // One pass over a staging buffer into a ring block; every slot taken goes
  // back to kNoSample.
  void ConvertStaged(int32_t* staged, uint8_t* block);

  int32_t sampleRate_ = 0;
  int32_t sampleBits_ = 0;
  int32_t blockCount_ = 0;
  uint8_t** blocks_ = nullptr;
  int32_t blockSize_ = 0;
  int32_t currentBlock_ = 0;
  int32_t* stagingA_ = nullptr;
  int32_t* stagingB_ = nullptr;
  bool stagingToggle_ = true;
  int32_t minSample_ = 0;
  int32_t maxSample_ = 0;
  int32_t presetMin_ = 0;  // the range before Open filled in the defaults
  int32_t presetMax_ = 0;
  int32_t lastSample_ = 0;
  int32_t samplesPerBlock_ = 0;
  std::atomic<uint64_t> blocksWritten_{0};
  std::atomic<uint64_t> blocksPlayed_{0};
  std::atomic<bool> busy_{false};
  // An output that paces its device by itself clears it in its own Open.
  bool queueControl_ = false;
  std::atomic<bool> resetPending_{false};
};

}  // namespace emu
