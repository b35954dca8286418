#pragma once
// The base of a sound chip made of several sound channels. The device owns
// its channels as children, names them after itself, gives them its base
// frequency and shares with them two settings: the sound switch
// "EnableSound" and the sample-rate choice "SoundFreq" (0 48000, 1 44100,
// 2 22050, 3 16000 Hz). It builds the chip's sub-menu of the sound options.
//
// Its part of a saved state, after the device base's items:
//   F0 "_SNDD" F8 "VER" 00 00  F8 "BFRQ" 43 base frequency  FF "_SNDD"
// A subclass writes its own items after it; the channels save themselves as
// children.
#include <cstdint>
#include <vector>

#include "common/atomic_bool.h"
#include "emu/devices/sound_channel.h"
#include "emu/framework/device.h"

namespace emu {

class CSoundDevice : public CDevice {
 public:
  CSoundDevice();
  ~CSoundDevice() override;

  // "EnableSound" and "SoundFreq" unless userOnly; then the device base's.
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
  // The base's check first; then a "SoundFreq" outside 0..3 becomes 0. The
  // answer is the base's.
  bool ValidateSettings(bool userOnly) override;
  // Starts the channels; false when one fails or a channel was refused.
  bool Start(int32_t* busRate) override;
  // For the sound options (kind 4) the device's sub-menu: "Enable Sound",
  // the rates the device offers and, with two channels or more, a switch
  // per channel.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // ---- Sound device operations (in this order) ------------------------------
  // The sample rates the device offers in its menu; false stands for 16000
  // to 48000 Hz.
  virtual bool GetRateRange(int32_t* minRate, int32_t* maxRate);
  // hz below 1 is refused; otherwise it becomes the base frequency of the
  // device and of every channel.
  virtual bool SetClock(int32_t hz);

  // ---- Plain operations -----------------------------------------------------
  // Adopts channel as a child (nothing while running or for null). Null
  // names become "<name> CH<n>" and "<id>_CH<n>", n counting from 0. A
  // channel the device refuses as a child is deleted and marks the device
  // failed for good.
  void AddChannel(CSoundChannel* channel, const char* displayName, const char* id);
  int GetChannelCount() const { return static_cast<int>(channels_.size()); }
  CSoundChannel* GetChannel(int index) const {
    return index >= 0 && index < GetChannelCount() ? channels_[static_cast<size_t>(index)]
                                                   : nullptr;
  }
  int32_t GetBaseFrequency() const { return baseFrequency_; }
  // The sound switch, set from the menu on the GUI thread and read by the
  // channels while they render.
  common::CAtomicBool& EnableSound() { return enableSound_; }
  int32_t GetSoundFreq() const { return soundFreq_; }
  void SetSoundFreq(int32_t choice) { soundFreq_ = choice; }

 protected:
  // The device's sub-menu of the sound options, made by the latest
  // BuildMenu of kind 4 (null otherwise), for the items of a subclass.
  common::CMenu* soundMenu_ = nullptr;

 private:
  int32_t baseFrequency_ = 1;
  int32_t soundFreq_ = 0;
  std::vector<CSoundChannel*> channels_;  // children: not owned here
  bool addFailed_ = false;
  common::CAtomicBool enableSound_{true};
};

}  // namespace emu
