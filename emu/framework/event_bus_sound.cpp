// Sound streams: 50 Hz events of the bus that fill and submit one block of
// the stream's own sound output each.
#include <cmath>
#include <new>

#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"

namespace emu {
namespace {

constexpr int32_t kBlocksPerSecond = 50;

int32_t NearestPositive(double x) {
  const double rounded = std::floor(x + 0.5);
  return rounded >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(rounded);
}

}  // namespace

bool CEventBus::AddSoundStream(int32_t sampleRate, int32_t bits, SoundStreamCallback callback,
                               CComponent* owner, const char* name, int64_t value) {
  if (!soundOutputPrototype) return false;
  CSoundOutput* output = soundOutputPrototype->Clone();
  if (!output || !output->Open(sampleRate, bits, kBlocksPerSecond)) {
    // The host cannot play this stream (no device, no handle, no memory): the
    // source stays silent on a "No Sound" output and its device still starts.
    // A rate or width that no output takes fails here too.
    delete output;
    output = new (std::nothrow) CSoundOutput();
    if (!output || !output->Open(sampleRate, bits, kBlocksPerSecond)) {
      delete output;
      return false;
    }
  }
  CBusEvent* event = TakeRecord();
  if (!event) {
    delete output;
    return false;
  }
  event->kind = CBusEvent::kStream;
  event->value = value;
  event->output = output;
  event->deviceCallback = callback;
  event->deviceOwner = owner;
  event->sampleRate = sampleRate;
  event->bits = bits;
  event->name = name;
  event->requestedRate = kBlocksPerSecond;
  event->countdown = kBlocksPerSecond;
  event->fireCount = 0;
  event->callback = OnSoundStreamTick;
  event->owner = owner;
  // A stream added before the first tick fills its first block on it.
  event->armed = tickCount_ != 0 ? this : nullptr;
  if (frequency_ > 0) {
    const int32_t served = kBlocksPerSecond < frequency_ ? kBlocksPerSecond : frequency_;
    int32_t divider = NearestPositive(static_cast<double>(frequency_) / served);
    if (divider < 1) divider = 1;
    event->divider = divider;
    event->countdown = 0;
    event->servedRate = NearestPositive(static_cast<double>(frequency_) / divider);
  } else {
    event->divider = 0;
    event->servedRate = 0;
  }
  Append(event);
  if (recording) return RegisterStreamName(name, callback, owner);
  return true;
}

bool CEventBus::OnSoundStreamTick(CComponent*, CBusEvent* event) {
  CSoundOutput* output = event->output;
  if (!output || !event->deviceCallback) return false;
  int32_t samples = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t* buffer = output->GetStagingBuffer(&samples, &minimum, &maximum);
  if (!buffer || samples <= 0) return false;
  if (!event->deviceCallback(event->deviceOwner, buffer, samples, minimum, maximum,
                             event->servedRate, &event->value)) {
    return false;
  }
  if (!event->armed || !event->armed->IsMuted()) output->Submit();
  return true;
}

void CEventBus::SetMute(bool mute) {
  if (mute == muted_) return;
  muted_ = mute;
  if (!mute) return;
  for (CBusEvent* event = head_; event; event = event->next) {
    if (event->kind == CBusEvent::kStream && event->output) event->output->Reset();
  }
}

}  // namespace emu
