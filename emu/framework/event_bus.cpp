#include "emu/framework/event_bus.h"

namespace emu {

CEventBus::CEventBus() { SetName("_BUS"); }

CEventBus::~CEventBus() = default;

int32_t CEventBus::SetFrequency(int32_t rate, ICpu*, bool fast) {
  tickCount_ = 0;
  if (fast) {
    frequency_ = 88200;
    return 1764;
  }
  static const int32_t kRates[] = {4000, 8000, 16000, 22050};
  frequency_ = 44100;
  for (int32_t step : kRates) {
    if (rate <= step) {
      frequency_ = step;
      break;
    }
  }
  // The nearest whole number of ticks per fiftieth.
  return (frequency_ + 25) / 50;
}

void CEventBus::Tick() { ++tickCount_; }

}  // namespace emu
