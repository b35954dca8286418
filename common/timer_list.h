#pragma once
// Periodic software timers multiplexed onto one host tick. The owner calls
// Dispatch often; every timer whose time has come is called. Periods and due
// times are held in performance-counter ticks, so the timers do not drift
// with the host tick's jitter. No lock inside: the owner serialises calls.
#include <cstdint>

namespace common {

// Called as callback(value1, value2, value3, &fireCount); true keeps the
// timer, false removes it.
using TimerCallback = bool (*)(void* value1, void* value2, void* value3, uint64_t* fireCount);
// Told the milliseconds to the next event after each dispatch (-1: none).
using TimerNotifyCallback = void (*)(void* userValue, int32_t msToNext);

// One timer; the entry pointer is its handle. It must not be used after a
// later Add may have reused it.
struct CTimerEntry {
  bool active = false;
  int32_t rate = 0;      // events per second
  int64_t period = 0;    // ticks between two events
  int64_t due = 0;       // ticks from the list's base to the next event
  CTimerEntry* next = nullptr;
  CTimerEntry* previous = nullptr;
  void* value1 = nullptr;
  void* value2 = nullptr;
  void* value3 = nullptr;
  TimerCallback callback = nullptr;
  uint64_t fireCount = 0;  // events whose callback returned true
  uint64_t visit = 0;      // the dispatch walk that last reached it
};

class CTimerList {
 public:
  // Reads the counter's ticks per second and its value; false on failure.
  using CounterSource = bool (*)(void* context, int64_t* frequency, int64_t* counter);

  CTimerList();
  ~CTimerList();
  CTimerList(const CTimerList&) = delete;
  CTimerList& operator=(const CTimerList&) = delete;

  // A timer firing rate times per second (0 or less: as often as possible),
  // first one period from now; null when the counter cannot be read or the
  // callback is null.
  CTimerEntry* Add(int32_t rate, TimerCallback callback, void* value1, void* value2, void* value3);
  // Ends a timer; null and inactive entries are ignored.
  void Remove(CTimerEntry* entry);
  // Calls the due timers; stores the milliseconds to the next event (-1 when
  // none) in outMs unless nothing was looked at. False when the counter
  // cannot be read.
  bool Dispatch(int32_t* outMs);
  // Re-bases the list on the counter's current value: each timer waits again
  // what it had left at the last dispatch.
  void SyncClock();
  // Frees every entry (from a callback: ends every timer instead).
  void Clear();
  // Frees the entries kept for reuse.
  void FreeSpare();
  // Whether any timer is active.
  bool HasTimers() const { return activeHead_ != nullptr; }

  void SetNotification(TimerNotifyCallback callback, void* userValue);
  // Tests point the list at a counter of their own; null restores the
  // performance counter.
  void SetCounterSource(CounterSource source, void* context);

 protected:
  void Rescale(int64_t frequency, int64_t counter);

 private:
  bool ReadCounter(int64_t* frequency, int64_t* counter) const;
  CTimerEntry* FirstUnvisited(uint64_t walk) const;

  CTimerEntry* activeHead_ = nullptr;
  CTimerEntry* activeTail_ = nullptr;
  CTimerEntry* freeHead_ = nullptr;
  int64_t frequency_ = 0;
  int64_t base_ = 0;
  TimerNotifyCallback notify_ = nullptr;
  void* notifyValue_ = nullptr;
  int64_t nextDue_ = 0;
  CounterSource counterSource_ = nullptr;
  void* counterContext_ = nullptr;
  uint64_t walk_ = 0;
  bool dispatching_ = false;
};

}  // namespace common
