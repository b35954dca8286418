#pragma once
// A sound channel that renders a square wave between two levels with a half
// period counted in samples. It leaves ApplyChange to a subclass: the
// subclass turns the logged tone and volume values into the wave fields.
//
// Its part of a saved state, after the channel base's "_SNDCH":
//   F0 "_SQSNDCH" F8 "VER" 00 00  then 43 (Int32) items CDTN CDVL CDTT CDVT
//   TDVA TDCN TDTO TDVL VDVA VDL0 VDL1  FF "_SQSNDCH"
#include <cstdint>

#include "emu/devices/sound_channel.h"

namespace emu {

class CSquareWaveChannel : public CSoundChannel {
 public:
  // Called at every flip with the channel and its phase, in place of the
  // plain inversion of phase bit 0.
  using FlipHook = void (*)(CSquareWaveChannel* channel, int32_t* phase);

  // The change block that SetTone and SetVolume log (16 bytes).
  struct CChangeBlock {
    int32_t tone = 0;
    int32_t volume = 0;
    int32_t toneTrigger = 0;
    int32_t volumeTrigger = 0;
  };

  CSquareWaveChannel();
  ~CSquareWaveChannel() override;

  // The base's start; then the change block and the wave fields are 0.
  bool Start(int32_t* busRate) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // Level 0 or 1 by the phase, level 0 while a switch is off or without a
  // half period; the countdown and the phase run on in any case.
  void GenerateSamples(int32_t* out, int32_t count) override;

  // A value that differs from the stored one (or any with force) is stored
  // with its trigger and logged unless the channel is stopped; the trigger
  // is 0 again afterwards.
  void SetTone(int32_t value, int32_t trigger, bool force);
  void SetVolume(int32_t value, int32_t trigger, bool force);

  const CChangeBlock& GetChangeBlock() const { return change_; }

 protected:
  CChangeBlock change_;
  int32_t toneExtra_ = 0;
  int32_t halfPeriod_ = 0;  // samples per half period; 0 or less: no wave
  int32_t countdown_ = 0;   // samples left in the current half period
  int32_t phase_ = 0;       // bit 0 selects the level
  int32_t volumeExtra_ = 0;
  int32_t level0_ = 0;
  int32_t level1_ = 0;
  FlipHook flipHook_ = nullptr;

 private:
  void LogBlock();
};

}  // namespace emu
