#pragma once
// A one-bit speaker. The machine reports every change of the speaker line
// with SetLevel; the speaker stamps it with the CPU's cycle counter in a
// locked ring. Fifty times a second its sound stream hands over a block,
// and the speaker turns the stamps of the interval just ended into samples
// of the block handed over at the previous tick, each change at the sample
// its CPU time takes: high is the middle of the output's range, low its
// minimum (127 and 0 for the 8-bit stream).
//
// It also keeps the lengths of the last low and high periods and of the
// current one, in cycles and in samples.
//
// Its items, after the device base's items:
//   F8 "VER" 00 00  F8 "SNDA" 40 level  F8 "PERC" C0 24 bytes: the cycle
//   counts (64-bit) of the last low, last high and current period
//   F8 "PERS" C0 12 bytes: their sample counts (32-bit)
//   F8 "SCYC" 07 block start  F8 "SNDS" 40 output state
// The stamps in the ring are not saved.
#include <cstdint>

#include "common/atomic_bool.h"
#include "common/lock.h"
#include "common/ring_buffer_stream.h"
#include "emu/framework/device.h"

namespace emu {

class CSpeaker : public CDevice {
 public:
  static constexpr int kLow = 0;
  static constexpr int kHigh = 1;
  static constexpr int kCurrent = 2;

  CSpeaker();
  ~CSpeaker() override;

  // "EnableSound" and "SoundFreq" unless userOnly; then the device base's.
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
  // A "SoundFreq" outside 0..3 becomes 0 (48000 Hz); the answer is the
  // device base's.
  bool ValidateSettings(bool userOnly) override;
  // Opens the ring and registers the 8-bit stream "SoundEvent" at the
  // chosen rate; the answer is that of the registration.
  bool Start(int32_t* busRate) override;
  void Stop() override;
  // Kind 4: the speaker's sub-menu with "Enable Sound" and the rates.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Clears the pending block and the ring first; a refused chunk leaves the
  // rest as it was.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // The speaker line; a change is stamped with the CPU's cycle counter.
  void SetLevel(bool level);
  // The stream callback: fills the block of the previous tick and keeps
  // this one. Always true.
  static bool OnSoundEvent(CComponent* owner, int32_t* buffer, int32_t count, int32_t minimum,
                           int32_t maximum, int32_t rate, int64_t* value);

  bool GetLevel() const { return level_; }
  // The sound switch, set from the menu on the GUI thread and read while
  // the speaker renders.
  common::CAtomicBool& EnableSound() { return enableSound_; }
  int32_t GetSoundFreq() const { return soundFreq_; }
  void SetSoundFreq(int32_t choice) { soundFreq_ = choice; }
  // kLow, kHigh or kCurrent.
  uint64_t GetPeriodCycles(int kind) const { return periodCycles_[kind]; }
  uint32_t GetPeriodSamples(int kind) const { return periodSamples_[kind]; }

 private:
  struct CBlock {
    int32_t* buffer = nullptr;
    int32_t count = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t rate = 0;
  };

  void GenerateBlock();
  // The current period ends at cycle until (not before mark): it becomes the
  // last one of the output state's kind, with extra samples.
  void EndPeriod(uint64_t until, uint64_t* mark, uint32_t extraSamples);
  uint64_t ReadCycles() const;

  common::CRingBufferStream ring_;
  common::CLock lock_;
  bool level_ = false;
  bool outputState_ = false;
  uint64_t blockStart_ = 0;
  CBlock pending_;
  uint64_t periodCycles_[3] = {};
  uint32_t periodSamples_[3] = {};
  common::CAtomicBool enableSound_{true};
  int32_t soundFreq_ = 0;
};

}  // namespace emu
