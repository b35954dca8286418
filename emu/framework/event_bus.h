#pragma once
// The machine's event bus, the standard part "_BUS": the clock of everything
// that is not the CPU. It ticks at a fixed rate (the bus frequency); devices
// register periodic events on it, each served by a whole divider of the bus
// frequency (it fires once every divider ticks), and sound streams, 50 Hz
// events that fill one block of a clone of the machine's sound output each.
//
// The run loop calls SetFrequency once per run, which gives every event its
// divider, and then Tick between CPU slices. Events are saved by their
// owner's dotted path and their name in the "_EVT" chunk and attached again
// to the live callbacks through the name bindings, which the events, streams
// and CPU-timed events added while the recording flag is set enter.
//
//   F0 "_EVT"  F8 "VER" 00 00  F8 "CRFRQ" 43 frequency  F8 "CNFRQ" 43 ticks
//   F8 "CNEVT" 03 n   then per event i: F8 "DVEVTi" 80 owner path,
//   F8 "NMEVTi" 80 name, F8 "DTEVTi" C0 40 bytes:
//     0 kind (1 periodic, 2 stream) + 100h while not armed, 4 served rate,
//     8 divider, 12 countdown, 16 requested rate, 20 stream: bits << 24 |
//     sample rate (0 for a periodic event), 24 fire count (64-bit), 32 value
//   FF "_EVT"
//
// Everything runs on the emulation thread; the bus has no lock.
#include <climits>
#include <cstdint>
#include <memory>

#include "common/list.h"
#include "emu/framework/component.h"
#include "emu/framework/cpu_interface.h"

namespace emu {

class CEventBus;
class CSoundOutput;
struct CBusEvent;

// A periodic event: true keeps it, false ends it. owner is the component
// that added it (the device owner for a sound stream).
using BusEventCallback = bool (*)(CComponent* owner, CBusEvent* event);
// A sound stream's device callback: fills buffer (samples slots between
// minimum and maximum, CSoundOutput::kNoSample where it has no sample) with
// the interval just ended; rate is the stream's served rate. false ends the
// stream.
using SoundStreamCallback = bool (*)(CComponent* owner, int32_t* buffer, int32_t samples,
                                     int32_t minimum, int32_t maximum, int32_t rate,
                                     int64_t* value);

// One record of the bus's event list, handed to every callback.
struct CBusEvent {
  static constexpr int32_t kPeriodic = 1;
  static constexpr int32_t kStream = 2;

  int32_t kind = 0;
  int32_t servedRate = 0;
  int32_t divider = 0;  // bus ticks per firing, at least 1 once the bus has a frequency
  int32_t countdown = 0;  // ticks left before the next firing
  CBusEvent* next = nullptr;
  CBusEvent* previous = nullptr;
  CComponent* owner = nullptr;  // handed to the callback
  BusEventCallback callback = nullptr;
  uint64_t fireCount = 0;
  const char* name = nullptr;  // not owned
  int32_t requestedRate = 0;
  int64_t value = 0;  // the owner's datum: stored, saved and restored
  // The bus once the event is armed; null for an event that fires on the
  // first tick after SetFrequency.
  CEventBus* armed = nullptr;
  // ---- Sound streams ----
  CSoundOutput* output = nullptr;  // owned
  CComponent* deviceOwner = nullptr;
  SoundStreamCallback deviceCallback = nullptr;
  int32_t sampleRate = 0;
  int32_t bits = 0;
  // The bus's own: the tick on which the event falls due, while the bus
  // keeps that in place of the countdown.
  int64_t dueTick = 0;
};

class IEventBus {
 public:
  // Registers a periodic event at rate Hz (0 or less: as often as the bus
  // ticks). startNow makes it fire on the next tick. Answers the served rate,
  // -1 while the bus has no frequency yet, 0 on failure (the event runs even
  // then).
  virtual int32_t AddEvent(int32_t rate, BusEventCallback callback, CComponent* owner,
                           const char* name, int64_t value, bool startNow) = 0;
  // Registers a sound stream: a clone of the machine's sound output opened
  // at sampleRate with bits bits and 50 blocks a second, filled by the device
  // callback and submitted at every firing. When the clone cannot be made or
  // opened the stream plays into a "No Sound" output instead, so the source
  // stays silent and its device starts. False without a prototype, for a
  // rate or width that no output opens, or when memory runs out.
  virtual bool AddSoundStream(int32_t sampleRate, int32_t bits, SoundStreamCallback callback,
                              CComponent* owner, const char* name, int64_t value) = 0;
  virtual int32_t GetFrequency() = 0;
  virtual int32_t GetTickCount() = 0;

 protected:
  ~IEventBus() = default;
};

class CEventBus : public IEventBus, public CComponent {
 public:
  using CBusEvent = emu::CBusEvent;

  // Kinds of name bindings.
  static constexpr int32_t kBindEvent = 0;
  static constexpr int32_t kBindStream = 1;
  static constexpr int32_t kBindCpuEvent = 2;

  // What a name is bound to; the callback of the binding's kind is set.
  struct CEventBinding {
    CComponent* owner = nullptr;
    int32_t kind = kBindEvent;
    BusEventCallback event = nullptr;
    SoundStreamCallback stream = nullptr;
    CpuEventCallback cpuEvent = nullptr;
  };

  CEventBus();
  ~CEventBus() override;

  int32_t AddEvent(int32_t rate, BusEventCallback callback, CComponent* owner, const char* name,
                   int64_t value, bool startNow) override;
  bool AddSoundStream(int32_t sampleRate, int32_t bits, SoundStreamCallback callback,
                      CComponent* owner, const char* name, int64_t value) override;
  int32_t GetFrequency() override { return frequency_; }
  int32_t GetTickCount() override { return tickCount_; }

  // Tick count 0, unmuted, and "_BusFreqEvent" bound as a CPU-timed event.
  bool Start(int32_t* busRate) override;
  // Releases every event (and stream output); frequency and tick count 0.
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Replaces the events by those of the chunk, attached by name. The whole
  // chunk is read and checked first: a refused chunk leaves the bus as it was.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // Snaps the rate up to 4000, 8000, 16000, 22050 or 44100 Hz (88200 Hz when
  // fast), gives every event its divider and answers the ticks per fiftieth
  // of a second. With a CPU the bus is then clocked by a CPU-timed event
  // ("_BusFreqEvent") and the answer is 2.
  int32_t SetFrequency(int32_t rate, ICpu* cpu, bool fast);
  // Runs one tick: every event's countdown, and the callbacks that are due.
  void Tick() {
    if (quietTicks_ > 0) {
      // No event falls due on this tick.
      --quietTicks_;
      ++clock_;
      if (tickCount_ < INT32_MAX) ++tickCount_;
      return;
    }
    Walk();
  }
  // Muting resets every stream's output once; nothing is submitted while
  // muted, though the streams keep firing.
  void SetMute(bool mute);
  bool IsMuted() const { return muted_; }

  // ---- Name bindings --------------------------------------------------------
  // Enters name (copied) for the binding's owner. False when another owner of
  // the same component name has bindings, or the name is bound to another
  // kind or callback; true when it is new or bound alike already.
  bool AddEventName(const char* name, const CEventBinding& binding);
  // False when the name (null or empty), the callback or the owner is missing.
  bool RegisterEventName(const char* name, BusEventCallback callback, CComponent* owner);
  bool RegisterStreamName(const char* name, SoundStreamCallback callback, CComponent* owner);
  bool RegisterCpuEventName(const char* name, CpuEventCallback callback, CComponent* owner);
  // The binding of the owner path and name, and the bus's own copy of the
  // name (which lives as long as the bus).
  bool FindEventName(const common::CAnsiString& ownerPath, const common::CAnsiString& name,
                     CEventBinding* binding, const char** storedName);
  // FindEventName, and the binding is a CPU-timed event's.
  bool IsCpuEventName(const common::CAnsiString& ownerPath, const common::CAnsiString& name,
                      CEventBinding* binding, const char** storedName);
  int GetBindingCount() const { return bindings_.GetCount(); }

  // Forgets a component that goes away: its events and streams end and its
  // name bindings are removed, so that nothing later reaches the deleted
  // owner. During a tick the events are only ended; the tick unlinks them.
  void ForgetOwner(const CComponent* owner);
  // Expires when the bus is deleted, so that a device bound to it can tell
  // whether the bus is still there when the device itself goes away.
  std::weak_ptr<const void> GetLifeToken() const { return lifeToken_; }

  // The CPU-timed event that ticks the bus when a CPU clocks it.
  static bool OnBusFreqEvent(CComponent* owner, int32_t* period, int64_t* value, ICpu* cpu);
  // The bus callback of every sound stream.
  static bool OnSoundStreamTick(CComponent* owner, CBusEvent* event);

  // The events in list order (tests and the debugger look at them).
  CBusEvent* GetFirstEvent() const {
    Settle();
    return head_;
  }
  int GetEventCount() const;

  // The machine's sound output, cloned per sound stream (not owned; null:
  // no streams).
  CSoundOutput* soundOutputPrototype = nullptr;
  // Set by the emulation core around the machine's start: every event,
  // stream and CPU-timed event added meanwhile enters its name.
  bool recording = false;

 private:
  CBusEvent* TakeRecord();
  void Append(CBusEvent* event);
  void Unlink(CBusEvent* event);
  // Unlinks an ended event, releases its stream output and keeps the record
  // for reuse.
  void Retire(CBusEvent* event);
  // Deletes the record's stream output, if any.
  static void ReleaseOutput(CBusEvent* event);
  // Deletes every record of the active list (and their outputs).
  void DeleteActive();
  void DeleteFree();
  // Writes every countdown from its due tick and goes back to counting
  // down: before anything outside the tick looks at or changes the records.
  void Settle() const;
  // The tick that walks the list.
  void Walk();
  // Runs the due event at *at and moves *at to the next one; true when the
  // event goes on (its countdown starts again), false when it ended.
  bool Fire(CBusEvent** at);

  CBusEvent* head_ = nullptr;
  CBusEvent* tail_ = nullptr;
  CBusEvent* free_ = nullptr;
  int32_t frequency_ = 0;
  int32_t tickCount_ = 0;
  bool muted_ = false;
  bool ticking_ = false;
  bool sweepPending_ = false;
  // After one walk that counts every countdown down, the bus keeps each
  // event's due tick instead (dues valid): a walk then only compares, and
  // the ticks before the nearest due one (quiet ticks) skip the walk.
  // Ticks run since construction.
  int64_t clock_ = 0;
  mutable bool duesValid_ = false;
  mutable int32_t quietTicks_ = 0;
  std::shared_ptr<const void> lifeToken_ = std::make_shared<int>(0);
  common::CListT<CEventBinding> bindings_;
};

}  // namespace emu
