/*
 * Joins several channels into one device that switches, clocks and starts them together. A channel
 * receives the addresses of the sound switch and the rate choice when it is added, so later
 * changes from the menu or the settings reach it without another call. The base frequency is
 * copied instead, which is why a clock change is passed on to each channel. A saved state carries
 * that frequency as a check, so the clock must be set before a state is loaded.
 */
#include "emu/devices/sound_device.h"

#include <cstdio>

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/sound_menu.h"

namespace emu {

CSoundDevice::CSoundDevice() {
  SetName("Sound Device");
  SetShortId("SND");
}

CSoundDevice::~CSoundDevice() = default;

// Takes ownership of channel unless it returns at the first test, where the caller keeps it. After
// a refusal the pointer is dead, so a caller can't go on using it unchecked. The default number is
// the count of channels accepted so far: the first is CH0, and a refused one uses up no number.
void CSoundDevice::AddChannel(CSoundChannel* channel, const char* displayName, const char* id) {
  if (IsRunning() || !channel) return;
  const long number = static_cast<long>(channels_.size());
  // Both buffers live outside the if blocks because displayName and id may point into them until
  // AddChild has returned.
  char nameText[160];
  char idText[160];
  if (!displayName) {
    std::snprintf(nameText, sizeof(nameText), "%s CH%ld", GetName(), number);
    displayName = nameText;
  }
  if (!id) {
    std::snprintf(idText, sizeof(idText), "%s_CH%ld", GetShortId().GetAnsi(), number);
    id = idText;
  }
  if (!AddChild(channel, displayName, id)) {
    addFailed_ = true;
    delete channel;
    return;
  }
  channel->SetSoundSwitch(&enableSound_);
  channel->SetRateChoice(&soundFreq_);
  if (baseFrequency_ > 0) channel->SetBaseFrequency(baseFrequency_);
  channels_.push_back(channel);
}

// A state saved under the earlier frequency no longer loads after a change here.
bool CSoundDevice::SetClock(int32_t hz) {
  if (hz < 1) return false;
  baseFrequency_ = hz;
  for (CSoundChannel* channel : channels_) channel->SetBaseFrequency(hz);
  return true;
}

bool CSoundDevice::GetRateRange(int32_t*, int32_t*) { return false; }

bool CSoundDevice::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // AddChannel returns nothing, so a refused channel first shows here. The flag is not cleared
  // again, and each later start fails too.
  return !addFailed_;
}

// ---- Settings ---------------------------------------------------------------------

bool CSoundDevice::BindSettings(common::CValueMap* settings, bool userOnly) {
  if (settings && !userOnly) {
    settings->BindAtomicBool(common::CAnsiString("EnableSound"), &enableSound_);
    settings->BindInt32(common::CAnsiString("SoundFreq"), &soundFreq_);
  }
  return CDevice::BindSettings(settings, userOnly);
}

bool CSoundDevice::ValidateSettings(bool userOnly) {
  const bool answer = CDevice::ValidateSettings(userOnly);
  // The unsigned cast catches negative values as well: -1 becomes 4294967295 and falls back to
  // choice 0, 48000 Hz.
  if (static_cast<uint32_t>(soundFreq_) > 3) soundFreq_ = 0;
  return answer;
}

// ---- Menu -------------------------------------------------------------------------

void CSoundDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  // Cleared before the tests, so a call for another menu kind leaves no pointer to an earlier
  // sub-menu.
  soundMenu_ = nullptr;
  if (!menu || kind != soundmenu::kMenuSound) return;
  common::CMenu* sub = menu->AddItem(GetNameString());
  if (!sub) return;
  soundMenu_ = sub;
  common::CMenu* enable = sub->AddAtomicCheckItemById(soundmenu::kTextEnableSound, &enableSound_);
  if (enable) sub->BindCheckToItem(enable, true);
  sub->AddSeparator();
  int32_t minRate = CSoundChannel::kDefaultMinRate;
  int32_t maxRate = CSoundChannel::kDefaultMaxRate;
  // An override may have written to the bounds before answering false, so the defaults are put
  // back.
  if (!GetRateRange(&minRate, &maxRate)) {
    minRate = CSoundChannel::kDefaultMinRate;
    maxRate = CSoundChannel::kDefaultMaxRate;
  }
  soundmenu::AddRateItems(sub, &soundFreq_, &running_, minRate, maxRate);
  if (channels_.size() < 2) return;
  sub->AddSeparator();
  // Texts exist for the first five channels; a device with more offers no
  // switch for the rest.
  const int count = GetChannelCount() < soundmenu::kEnableChannelTexts
                        ? GetChannelCount()
                        : soundmenu::kEnableChannelTexts;
  for (int i = 0; i < count; ++i) {
    common::CMenu* item = sub->AddAtomicCheckItemById(
        soundmenu::kTextEnableChannel0 + i, &channels_[static_cast<size_t>(i)]->EnableChannel());
    // A channel sounds only with both switches on, so its own switch has no effect while the
    // device's is off.
    if (item) item->BindEnableToAtomic(&enableSound_, true);
  }
}

// ---- State ------------------------------------------------------------------------

bool CSoundDevice::SaveStateData(common::CTaggedArchive& archive) {
  return CDevice::SaveStateData(archive) && archive.BeginGroup("_SNDD") &&
         archive.WriteUInt8(0, "VER") && archive.WriteInt32(baseFrequency_, "BFRQ") &&
         archive.EndGroup("_SNDD");
}

bool CSoundDevice::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  int32_t frequency = 0;
  // The reads must follow the order of SaveStateData. Version and frequency are compared and not
  // stored, and the first mismatch ends the load.
  return CDevice::LoadStateData(archive, context) &&
         archive.ReadHeader("_SNDD", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadInt32(frequency, "BFRQ") && frequency == baseFrequency_ &&
         archive.ReadHeader("_SNDD", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
