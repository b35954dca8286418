#include "emu/devices/sound_menu.h"

#include "common/text.h"
#include "emu/devices/sound_channel.h"

namespace emu {
namespace soundmenu {
namespace {

bool IsSwitchOn(void* variable) { return static_cast<common::CAtomicBool*>(variable)->Get(); }

}  // namespace

common::CMenu* AddSwitchItem(common::CMenu* menu, int32_t textId, common::CAtomicBool* variable,
                             bool value) {
  if (!menu) return nullptr;
  common::CMenu* item = menu->AddAtomicCheckItem(common::GetText(textId), variable, value);
  if (item) item->SetTextId(textId);
  return item;
}

bool BindEnableToSwitch(common::CMenu* item, common::CAtomicBool* variable, bool value) {
  return item && item->BindEnableToFunction(IsSwitchOn, variable, value);
}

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
