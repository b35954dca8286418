#pragma once
// The base of a sound source whose output follows the register writes of an
// emulated sound chip. The chip side logs every change of the channel's
// register block, stamped with the CPU's cycle counter; fifty times a second
// the channel's sound stream hands over a block of sample slots, and the
// channel replays the changes logged since the previous block at the sample
// positions their cycle stamps take within it, letting the subclass render
// the samples between two changes.
//
// Two change logs alternate: the CPU side appends to the write log under the
// log lock while the stream tick renders the other one (the read log) under
// the conversion lock; the tick swaps them when something was logged.
//
// A log record, little-endian and packed:
//   0 time stamp (64-bit CPU cycle count)   8 payload length n (32-bit)
//   12 tag (32-bit, stored as given)         16 n payload bytes
//
// Its part of a saved state, after the device base's items:
//   F0 "_SNDCH" F8 "VER" 00 00  F8 "BFRQ" 43 base frequency  F8 "BFID" 43 write index
//   F8 "BFS0" 43 bytes of log 0  [F8 "BFD0" C0 log 0, when not empty]
//   F8 "BFS1" 43 bytes of log 1  [F8 "BFD1" C0 log 1, when not empty]
//   F8 "CSTR" 07 conversion start  F8 "CLSP" 07 last record time
//   F8 "CLSC" 07 last sample offset  F8 "BCHN" 40 log changed  FF "_SNDCH"
#include <atomic>
#include <cstdint>
#include <vector>

#include "common/atomic_bool.h"
#include "common/lock.h"
#include "common/ring_buffer_stream.h"
#include "emu/framework/device.h"

namespace emu {

// The sample rate of a "SoundFreq" choice: 1 44100, 2 22050, 3 16000 Hz,
// any other value 48000 Hz.
int32_t SoundRateOfChoice(int32_t choice);

class CSoundChannel : public CDevice {
 public:
  static constexpr int32_t kRecordHeaderSize = 16;
  static constexpr int32_t kDefaultMinRate = 16000;
  static constexpr int32_t kDefaultMaxRate = 48000;

  CSoundChannel();
  ~CSoundChannel() override;

  // Binds "EnableChannel" unless userOnly; then the device base's binding.
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
  // Opens both logs empty and registers the stream "SoundEvent" at the rate
  // of the owner's choice (44100 Hz without an owner) within GetRateRange.
  bool Start(int32_t* busRate) override;
  // Closes both logs (under both locks), then the device base's stop.
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Clears the pending block and both logs first; a chunk that is refused
  // leaves every other field as it was.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // ---- Channel operations (in this order) -----------------------------------
  // Only while the device does not run: up to 8 bits gives 8-bit samples,
  // up to 16 gives 16-bit ones; more is refused.
  virtual bool SetSampleBits(int32_t bits);
  // The sample range of the stream, before the first samples and whenever
  // it changes; the subclass builds its level table from it.
  virtual void SetLevelRange(int32_t minLevel, int32_t maxLevel);
  // The subclass takes over the register block data, which took effect at
  // CPU cycle time. nextData is the payload of the record that follows in
  // the same conversion (null when none does) and nextTime its stamp, or
  // the conversion end. After every SetLevelRange it is called with both
  // payloads null and both times at the conversion end.
  virtual void ApplyChange(const void* data, const void* nextData, uint64_t time,
                           uint64_t nextTime, int64_t cpuFrequency, int32_t sampleRate) = 0;
  // count samples from the current state; the generators advance by count.
  virtual void GenerateSamples(int32_t* out, int32_t count) = 0;
  // A subclass that limits its sample rate writes the bounds and answers
  // true; false stands for kDefaultMinRate to kDefaultMaxRate.
  virtual bool GetRateRange(int32_t* minRate, int32_t* maxRate);

  // ---- Plain operations -------------------------------------------------------
  // The subclass's entry for a change of its register block: nothing (and
  // true) while stopped, else LogChange.
  bool PostChange(const void* data, int32_t size, int32_t tag);
  // Appends one record stamped with the CPU's cycle counter to the write
  // log; a short append empties the write log and answers false.
  bool LogChange(const void* data, int32_t size, int32_t tag);
  // The stream callback: fills the block handed over at the previous tick
  // and keeps this one for the next. Always true.
  static bool OnSoundEvent(CComponent* owner, int32_t* block, int32_t count, int32_t minLevel,
                           int32_t maxLevel, int32_t blocksPerSecond, int64_t* value);

  // The owning sound device's switches (null: back to the channel's own
  // constant on and no choice).
  void SetSoundSwitch(const common::CAtomicBool* soundSwitch);
  void SetRateChoice(const int32_t* rateChoice) { rateChoice_ = rateChoice; }
  void SetBaseFrequency(int32_t hz) { baseFrequency_ = hz; }
  int32_t GetBaseFrequency() const { return baseFrequency_; }
  int32_t GetSampleBits() const { return sampleBits_; }
  // The rate the stream was registered with by the latest Start (0 before).
  int32_t GetSampleRate() const { return sampleRate_; }
  bool IsStopped() const { return stopped_; }
  // The channel's own switch ("EnableChannel"), read by the renderer while
  // the menu on the GUI thread sets it.
  common::CAtomicBool& EnableChannel() { return enableChannel_; }
  const common::CAtomicBool& EnableChannel() const { return enableChannel_; }

 protected:
  // A "_SNDCH" chunk that has been read but not yet taken over, so that a
  // subclass can read its own items first and take over all or nothing.
  struct CChannelChunk {
    int32_t writeIndex = 0;
    std::vector<uint8_t> logs[2];
    uint64_t conversionStart = 0;
    uint64_t lastRecordTime = 0;
    uint64_t lastSampleOffset = 0;
    bool logChanged = false;
  };

  // Both switches on: the subclass renders sound, else its silent level.
  bool IsAudible() const { return soundSwitch_->Get() && enableChannel_.Get(); }
  // Clears the pending block and both logs, then reads the device base's
  // items and "_SNDCH" into chunk.
  bool ReadChannelChunk(common::CTaggedArchive& archive, common::CAnsiString* context,
                        CChannelChunk* chunk);
  // Takes a chunk over; false only when a log cannot hold its bytes (the
  // logs are then empty).
  bool TakeChannelChunk(const CChannelChunk& chunk);

  // The payload size of every record this channel logs (0: any size). A
  // record of another size is dropped from a conversion and refused in a
  // state, so that ApplyChange never reads past a payload.
  int32_t changeSize_ = 0;

 private:
  struct CRecord {
    uint64_t time = 0;
    int32_t size = 0;
    const uint8_t* payload = nullptr;
    int64_t end = 0;  // offset just past the record
  };

  void ConvertLog(int32_t sampleRate);
  // The record at offset of a run of size bytes; false when it is incomplete
  // or its payload has the wrong size.
  bool ParseRecord(const uint8_t* bytes, int64_t size, int64_t offset, CRecord* record) const;
  // true when bytes hold whole, well-formed records only.
  bool IsValidLog(const std::vector<uint8_t>& bytes) const;
  // The CPU's cycle counter and frequency (0 without a CPU).
  uint64_t ReadCycles() const;
  int64_t ReadFrequency() const;

  int32_t* cursor_ = nullptr;
  int32_t blockLength_ = 0;
  int32_t minLevel_ = 0;
  int32_t maxLevel_ = 0;
  common::CRingBufferStream logs_[2];
  int32_t writeIndex_ = 0;
  uint64_t conversionStart_ = 0;
  uint64_t lastRecordTime_ = 0;
  // The stamp of the last record that had samples rendered before it, as an
  // offset from the conversion start; all ones for none.
  uint64_t lastSampleOffset_ = ~0ull;
  int32_t appliedMin_ = 0;
  int32_t appliedMax_ = 0;
  int32_t sampleBits_ = 0;
  int32_t sampleRate_ = 0;
  common::CLock conversionLock_;
  common::CLock logLock_;
  std::atomic<bool> stopped_{true};
  std::atomic<bool> logChanged_{false};
  common::CAtomicBool constantOn_{true};
  const common::CAtomicBool* soundSwitch_ = &constantOn_;
  common::CAtomicBool enableChannel_{true};
  const int32_t* rateChoice_ = nullptr;
  int32_t baseFrequency_ = 1;
};

}  // namespace emu
