#pragma once
// The machine's event bus, the standard part "_BUS": a fixed-rate tick
// source on which devices register periodic events and sound streams.
//
// Only what the machine base forwards to it is here so far: the frequency,
// the tick and the mute switch, and the sound-output prototype.
#include <cstdint>

#include "emu/framework/component.h"

namespace emu {

class CSoundOutput;
class ICpu;

class IEventBus {
 public:
  virtual int32_t GetFrequency() = 0;
  virtual int32_t GetTickCount() = 0;

 protected:
  ~IEventBus() = default;
};

class CEventBus : public IEventBus, public CComponent {
 public:
  // The name binding of a saved event: plain data that the binding list
  // stores and hands back without looking into it.
  struct CEventBinding {
    CComponent* owner;
    void* callback;
    int32_t kind;
  };

  CEventBus();
  ~CEventBus() override;

  int32_t GetFrequency() override { return frequency_; }
  int32_t GetTickCount() override { return tickCount_; }

  // Snaps the rate up to 4000, 8000, 16000, 22050 or 44100 Hz (88200 Hz when
  // fast) and answers the ticks per fiftieth of a second.
  int32_t SetFrequency(int32_t rate, ICpu* cpu, bool fast);
  void Tick();
  void SetMute(bool mute) { muted_ = mute; }
  bool IsMuted() const { return muted_; }

  // The machine's sound output, cloned per sound stream (null allowed).
  CSoundOutput* soundOutputPrototype = nullptr;

 private:
  int32_t frequency_ = 0;
  int32_t tickCount_ = 0;
  bool muted_ = false;
};

}  // namespace emu
