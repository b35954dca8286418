#pragma once
// One tone/noise/envelope channel of the AY-3-891X (three per chip). The
// chip calls the parameter setters on its register writes; each updates the
// channel's parameter record and logs a copy of it with the CPU time. At
// every stream tick the sound channel base replays the records at their
// sample positions, and the channel renders 8-bit levels from its tone,
// noise and envelope generators, which count in output samples:
//   tone: the output flips every period / (2 B) seconds (B = chip clock / 16),
//   noise: the 17-bit register shifts every period / B seconds,
//   envelope: one ramp of its pattern lasts 16 x period / B seconds.
//
// The parameter record (9 little-endian 32-bit values, 36 bytes): tone
// period, volume (bits 0..3, bit 4 envelope mode), noise period, envelope
// period, envelope shape (negative in a logged copy: a restart request),
// tone off, noise off, tone byte marker, envelope byte marker (-1 after a
// low-byte write, +1 after a high-byte write, else 0).
//
// Its items, after the channel base's "_SNDCH" (all Int32 unless said):
//   "VER" (UInt8 0), "TNSK" "ENSK" (Bool), the record "CDPR" "CDVL" "CDNP"
//   "CDEP" "CDEM" "CDDS" "CDND" "CDTT" "CDET", the tone "TDVA" "TDCN" "TDTO"
//   "TDVL" "TDDI", the noise "NDVA" "NDCN" "NDTO" "NDVL" "NDDI" "NDML", the
//   envelope "ENVP" "ENVS" "ENCN" "ENTO" "ENFL" "ENTL" "ENSP" "ENAC", its
//   pattern "ENSH", the volume "VDVA" "VDL0" "VDL1", and "LVLD" (Blob of
//   192 bytes: the 16 fixed levels, then the 32 envelope levels).
#include <cstdint>

#include "common/atomic_bool.h"
#include "emu/devices/sound_channel.h"

namespace emu {

class CPsgAyChannel : public CSoundChannel {
 public:
  static constexpr int32_t kRecordSize = 36;
  // The pattern index of a channel that has none yet.
  static constexpr int32_t kNoPattern = 16;

  struct CRecord {
    int32_t tonePeriod = 0;
    int32_t volume = 0;
    int32_t noisePeriod = 0;
    int32_t envelopePeriod = 0;
    int32_t envelopeShape = 0;
    int32_t toneOff = 0;
    int32_t noiseOff = 0;
    int32_t toneMarker = 0;
    int32_t envelopeMarker = 0;
  };

  // The envelope patterns by shape: '/' a rising ramp, '\' a falling one,
  // '_' stay low, '\'' stay at the maximum.
  static const char* const kPatterns[16];
  // The first shape whose pattern is the one of shape; kNoPattern outside
  // 0..15.
  static int32_t PatternOf(int32_t shape);

  CPsgAyChannel();
  ~CPsgAyChannel() override;

  // The channel base's start; then the record, the generators and the level
  // tables are cleared, the noise register is 1.
  bool Start(int32_t* busRate) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  void SetLevelRange(int32_t minLevel, int32_t maxLevel) override;
  void ApplyChange(const void* data, const void* nextData, uint64_t time, uint64_t nextTime,
                   int64_t cpuFrequency, int32_t sampleRate) override;
  void GenerateSamples(int32_t* out, int32_t count) override;

  // ---- Parameter setters (the chip's register writes) -------------------------
  // A value equal to the record's is ignored unless forced; otherwise the
  // record takes it and a copy is logged.
  void SetTonePeriod(int32_t period, int32_t marker, bool force);
  void SetVolume(int32_t value, bool force);
  void SetNoisePeriod(int32_t period, bool force);
  void SetEnvelopePeriod(int32_t period, int32_t marker, bool force);
  // Every call is logged as a restart request, also for an unchanged shape.
  void SetEnvelopeShape(int32_t shape, bool force);
  void SetMixer(int32_t toneOff, int32_t noiseOff, bool force);
  // After the chip's start: record and applied values alike, nothing logged.
  void Prime(const CRecord& record);
  // The chip's YM2149F mode and noise switch (null: an own false flag).
  void SetChipFlags(const bool* yamahaMode, const common::CAtomicBool* disableNoise);

  // ---- Views for the chip's dump and for tests ----------------------------------
  const CRecord& GetRecord() const { return record_; }
  int32_t GetAppliedTonePeriod() const { return tone_.applied; }
  int32_t GetToneReload() const { return tone_.reload; }
  int32_t GetNoiseReload() const { return noise_.reload; }
  int32_t GetEnvelopeReload() const { return envelope_.reload; }
  int32_t GetNoiseRegister() const { return noise_.shift; }
  int32_t GetNoiseBit() const { return noise_.bit; }
  int32_t GetLevel(int index) const { return index >= 0 && index < 16 ? fixedLevels_[index] : 0; }
  int32_t GetEnvelopeLevel(int index) const {
    return index >= 0 && index < 32 ? envelopeLevels_[index] : 0;
  }

 private:
  struct CTone {
    int32_t applied = 0;
    int32_t reload = 0;
    int32_t countdown = 0;
    int32_t bit = 0;
    int32_t off = 0;
  };
  struct CNoise {
    int32_t applied = 0;
    int32_t reload = 0;
    int32_t countdown = 0;
    int32_t bit = 0;
    int32_t off = 0;
    int32_t shift = 0;
  };
  struct CEnvelope {
    int32_t applied = 0;  // period
    int32_t shape = 0;
    int32_t reload = 0;
    int32_t countdown = 0;
    int32_t start = 0;  // level indexes of the running ramp
    int32_t end = 0;
    int32_t position = 0;  // in the pattern, 0..3
    int32_t mode = 0;      // volume bit 4
    int32_t pattern = kNoPattern;  // the first shape with the running pattern
  };
  struct CChannelItems;

  void LogRecord();
  void RestartEnvelope();
  void StepEnvelope();
  void StepNoise();
  // A block whose level cannot change (no envelope, and the channel shut
  // or its tone level that of silence): the level, and every generator
  // stepped as the sample loop steps it. False (nothing done) otherwise.
  bool GenerateSteadyLevel(int32_t* out, int32_t count, bool open);
  void SetRamp(char c);
  // A change that is the first half of a two-register update closely
  // followed by its second half is held back.
  bool HoldsBack(const CRecord* record, const CRecord* next, int32_t CRecord::*marker,
                 bool held, uint64_t time, uint64_t nextTime, int64_t cpuFrequency,
                 int32_t sampleRate) const;
  void SaveItems(CChannelItems* items) const;
  void TakeItems(const CChannelItems& items);

  CRecord record_;
  bool ownFalse_ = false;
  common::CAtomicBool ownNoNoise_{false};
  const bool* yamahaMode_ = &ownFalse_;
  const common::CAtomicBool* disableNoise_ = &ownNoNoise_;
  bool toneHeld_ = false;
  bool envelopeHeld_ = false;
  int32_t maxLevelIndex_ = 15;
  CTone tone_;
  CNoise noise_;
  CEnvelope envelope_;
  int32_t appliedVolume_ = 0;
  int32_t offLevel_ = 0;
  int32_t onLevel_ = 0;
  int32_t fixedLevels_[16] = {};
  int32_t envelopeLevels_[32] = {};
};

}  // namespace emu
