/*
 * Offers the sample rates within the bounds as radio items that keep their choice numbers: for
 * 16000 to 44100 Hz, choice 0 is skipped and 1 to 3 use texts 90 to 92.
 */
#include "emu/devices/sound_menu.h"

#include "emu/devices/sound_channel.h"

namespace emu {
namespace soundmenu {
void AddRateItems(common::CMenu* menu, int32_t* choice, bool* running, int32_t minRate,
                  int32_t maxRate) {
  if (!menu) return;
  for (int32_t value = 0; value < 4; ++value) {
    const int32_t rate = SoundRateOfChoice(value);
    if (rate < minRate || rate > maxRate) continue;
    menu->AddRadioItemById(kTextRate48000 + value, choice, value, running, false);
  }
}

}  // namespace soundmenu
}  // namespace emu
