#pragma once
// The sound-options menu items that the sound devices and the speaker share:
// the text ids of their texts and the rate choice.
#include <cstdint>

#include "common/menu.h"

namespace emu {
namespace soundmenu {

// The menu kind of the sound options.
constexpr int32_t kMenuSound = 4;

constexpr int32_t kTextEnableChannel0 = 69;  // "Enable Channel 0" .. 73 "Enable Channel 4"
constexpr int32_t kEnableChannelTexts = 5;
constexpr int32_t kTextEnableSound = 74;
constexpr int32_t kTextEnableNoise = 75;
constexpr int32_t kTextYamahaMode = 76;
constexpr int32_t kTextSelectAll = 86;
constexpr int32_t kTextClearAll = 87;
constexpr int32_t kTextRate48000 = 89;  // then 44100, 22050 and 16000 Hz

// The radio items of the "SoundFreq" choices 0..3 whose rate lies within
// minRate..maxRate, in the order 48000, 44100, 22050, 16000 Hz, each enabled
// while *running is false.
void AddRateItems(common::CMenu* menu, int32_t* choice, bool* running, int32_t minRate,
                  int32_t maxRate);

}  // namespace soundmenu
}  // namespace emu
