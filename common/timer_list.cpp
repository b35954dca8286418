/*
 * Runs many periodic callbacks from one caller-driven tick, with times kept in counter ticks
 * relative to a moving base. Add appends an entry whose due counts from base_; a Dispatch walk
 * subtracts the ticks passed since base_, calls the timers that reach zero, then moves base_ up.
 * nextDue_ caches the earliest due so that an early tick can skip the walk, and 0 in it forces
 * one. Removed entries go to a free list instead of being deleted, because a callback may end
 * timers the walk still holds.
 */
#include "common/timer_list.h"

#include <cmath>

#include "common/sysutil.h"

namespace common {

namespace {

constexpr int32_t kFastestRate = 0x7FFFFFFF;

// Rounds to the nearest tick: frequency 1000 and rate 3 give 333. The floor of 1 matters for
// kFastestRate, which would round to 0 here, and Rescale divides by the period.
int64_t PeriodOf(int64_t frequency, int32_t rate) {
  int64_t period = static_cast<int64_t>(std::floor(static_cast<double>(frequency) / rate + 0.5));
  return period < 1 ? 1 : period;
}

}  // namespace

CTimerList::CTimerList() = default;

CTimerList::~CTimerList() {
  // With this flag set, Clear would only move the entries to the free list, so it is dropped
  // first.
  dispatching_ = false;
  Clear();
}

void CTimerList::SetNotification(TimerNotifyCallback callback, void* userValue) {
  notify_ = callback;
  notifyValue_ = userValue;
}

void CTimerList::SetCounterSource(CounterSource source, void* context) {
  counterSource_ = source;
  counterContext_ = context;
}

bool CTimerList::ReadCounter(int64_t* frequency, int64_t* counter) const {
  if (counterSource_ != nullptr) return counterSource_(counterContext_, frequency, counter);
  return GetPerformanceFrequency(frequency) && GetPerformanceCounter(counter);
}

CTimerEntry* CTimerList::Add(int32_t rate, TimerCallback callback, void* value1, void* value2,
                             void* value3) {
  if (callback == nullptr) return nullptr;
  int64_t frequency = 0, now = 0;
  if (!ReadCounter(&frequency, &now) || frequency <= 0) return nullptr;
  // During a dispatch the walk's base and frequency stay as they are.
  if (!dispatching_) {
    if (activeHead_ == nullptr) {
      frequency_ = frequency;
      base_ = now;
    } else if (frequency != frequency_) {
      Rescale(frequency, now);
    }
  }
  CTimerEntry* entry = freeHead_;
  if (entry != nullptr) {
    freeHead_ = entry->next;
    *entry = CTimerEntry();
  } else {
    entry = new CTimerEntry();
  }
  entry->active = true;
  entry->rate = rate > 0 ? rate : kFastestRate;
  entry->period = PeriodOf(frequency_, entry->rate);
  entry->value1 = value1;
  entry->value2 = value2;
  entry->value3 = value3;
  entry->callback = callback;
  entry->fireCount = 0;
  entry->visit = 0;
  // With base_ 1000, now 1040 and period 100 this is 140, which means counter value 1140. An entry
  // added by a callback is still reached by the running walk, which takes off the elapsed ticks
  // like for the others.
  entry->due = entry->period + (now - base_);
  entry->previous = activeTail_;
  entry->next = nullptr;
  if (activeTail_ != nullptr) {
    activeTail_->next = entry;
  } else {
    activeHead_ = entry;
  }
  activeTail_ = entry;
  nextDue_ = 0;
  return entry;
}

void CTimerList::Remove(CTimerEntry* entry) {
  if (entry == nullptr || !entry->active) return;
  if (entry->previous != nullptr) {
    entry->previous->next = entry->next;
  } else {
    activeHead_ = entry->next;
  }
  if (entry->next != nullptr) {
    entry->next->previous = entry->previous;
  } else {
    activeTail_ = entry->previous;
  }
  entry->active = false;
  entry->previous = nullptr;
  // From here on next leads into the free list, so a walk must not follow it.
  entry->next = freeHead_;
  freeHead_ = entry;
}

void CTimerList::Rescale(int64_t frequency, int64_t counter) {
  for (CTimerEntry* entry = activeHead_; entry != nullptr; entry = entry->next) {
    int64_t period = PeriodOf(frequency, entry->rate);
    // Keeps the share of the period still to wait: due 40 of 100 becomes 80 of 200 when the
    // frequency doubles. This needs the old period, so that is replaced afterwards.
    entry->due = static_cast<int64_t>(
        std::floor(static_cast<double>(entry->due) * period / entry->period + 0.5));
    entry->period = period;
  }
  nextDue_ = 0;
  frequency_ = frequency;
  base_ = counter;
}

void CTimerList::SyncClock() {
  if (activeHead_ == nullptr || dispatching_) return;
  int64_t frequency = 0, now = 0;
  if (!ReadCounter(&frequency, &now) || frequency <= 0) return;
  Rescale(frequency, now);
}

CTimerEntry* CTimerList::FirstUnvisited(uint64_t walk) const {
  // Entries are only appended or unlinked, so the visited ones form the
  // front of the list.
  CTimerEntry* entry = activeHead_;
  while (entry != nullptr && entry->visit == walk) entry = entry->next;
  return entry;
}

bool CTimerList::Dispatch(int32_t* outMs) {
  if (dispatching_) return true;  // not from inside a callback
  int64_t remaining = 0;
  if (activeHead_ == nullptr) {
    nextDue_ = 0;
  } else {
    int64_t frequency = 0, now = 0;
    if (!ReadCounter(&frequency, &now) || frequency <= 0) return false;
    // Rescale sets base_ to now, so elapsed becomes 0 and this call fires nothing and leaves outMs
    // alone.
    if (frequency != frequency_) Rescale(frequency, now);
    int64_t elapsed = now - base_;
    if (elapsed == 0) return true;
    if (elapsed < 0) {  // the counter went back: absorbed, nothing fires
      base_ = now;
      return true;
    }
    // base_ must stay, as no due has been reduced: nextDue_ 100 and elapsed 30 leave 70.
    if (elapsed < nextDue_) {
      remaining = nextDue_ - elapsed;
    } else {
      dispatching_ = true;
      const uint64_t walk = ++walk_;
      int64_t earliest = 0;
      auto candidate = [&earliest](int64_t due) {
        if (earliest == 0 || due < earliest) earliest = due;
      };
      CTimerEntry* entry = activeHead_;
      while (entry != nullptr) {
        // Add resets visit to 0 and walk numbers start at 1, so an entry reused during its own
        // callback is recognised.
        entry->visit = walk;
        entry->due -= elapsed;
        if (entry->due > 0) {
          candidate(entry->due);
          entry = entry->next;
          continue;
        }
        bool keep = entry->callback(entry->value1, entry->value2, entry->value3, &entry->fireCount);
        if (!entry->active || entry->visit != walk) {
          // The callback ended its own timer (and the entry may be on the
          // free list or already serve a new timer): leave it alone.
          entry = FirstUnvisited(walk);
          continue;
        }
        // Read after the callback, which may have changed the neighbours, and before Remove, which
        // overwrites the link.
        CTimerEntry* next = entry->next;
        if (keep) {
          ++entry->fireCount;
          // Missed periods are not made up: with period 100 and elapsed 250 the timer is called
          // once and then waits 100.
          entry->due = entry->period;  // one period after this dispatch
          candidate(entry->due);
        } else {
          Remove(entry);
        }
        entry = next;
      }
      dispatching_ = false;
      // now was read before the callbacks ran, so the time they took counts towards the next
      // elapsed.
      base_ = now;
      nextDue_ = earliest;
      remaining = earliest;
    }
  }
  int32_t ms = -1;
  if (remaining > 0) {
    // Rounds down, but to no less than 1: at 10000 ticks per second, 25 ticks give 2 and 5 ticks
    // give 1.
    double value = std::floor(static_cast<double>(remaining) / frequency_ * 1000.0);
    ms = value < 1.0 ? 1 : value > 2147483647.0 ? 0x7FFFFFFF : static_cast<int32_t>(value);
  }
  if (notify_ != nullptr) notify_(notifyValue_, ms);
  if (outMs != nullptr) *outMs = ms;
  return true;
}

void CTimerList::FreeSpare() {
  if (dispatching_) return;  // a callback's own entry may be among them
  while (freeHead_ != nullptr) {
    CTimerEntry* entry = freeHead_;
    freeHead_ = entry->next;
    delete entry;
  }
}

void CTimerList::Clear() {
  if (dispatching_) {
    // From a callback: the walk still looks at the entries, so they are only
    // ended here and freed later.
    while (activeHead_ != nullptr) Remove(activeHead_);
    nextDue_ = 0;
    return;
  }
  while (activeHead_ != nullptr) {
    CTimerEntry* entry = activeHead_;
    activeHead_ = entry->next;
    delete entry;
  }
  activeTail_ = nullptr;
  FreeSpare();
  nextDue_ = 0;
}

}  // namespace common
