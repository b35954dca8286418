// The event list of the bus: rates and dividers, the tick, and the records.
#include "emu/framework/event_bus.h"

#include <climits>
#include <cmath>
#include <new>

#include "emu/framework/sound_output.h"

#if defined(__GNUC__)
#define QEL_BUS_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define QEL_BUS_UNLIKELY(x) (x)
#endif

namespace emu {
namespace {

// x to the nearest whole number, halves away from zero, kept in range.
int32_t Nearest(double x) {
  const double rounded = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
  if (!(rounded > double{INT32_MIN})) return INT32_MIN;
  if (rounded >= double{INT32_MAX}) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

int32_t Floor(double x) {
  const double rounded = std::floor(x);
  if (!(rounded > double{INT32_MIN})) return INT32_MIN;
  if (rounded >= double{INT32_MAX}) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

}  // namespace

CEventBus::CEventBus() { SetName("_BUS"); }

CEventBus::~CEventBus() {
  DeleteActive();
  DeleteFree();
}

// ---- Records ------------------------------------------------------------------

CBusEvent* CEventBus::TakeRecord() {
  CBusEvent* event = free_;
  if (event) {
    free_ = event->next;
    *event = CBusEvent();
    return event;
  }
  return new (std::nothrow) CBusEvent();
}

void CEventBus::Settle() const {
  if (duesValid_) {
    for (CBusEvent* event = head_; event; event = event->next) {
      const int64_t left = event->dueTick - clock_;
      event->countdown = left < INT32_MIN   ? INT32_MIN
                         : left > INT32_MAX ? INT32_MAX
                                            : static_cast<int32_t>(left);
    }
  }
  duesValid_ = false;
  quietTicks_ = 0;
}

void CEventBus::Append(CBusEvent* event) {
  if (duesValid_) {
    // A countdown of n falls due on the n-th tick from now; during a walk
    // the running tick is the first of them.
    event->dueTick = clock_ + event->countdown - (ticking_ ? 1 : 0);
    const int64_t gap = event->dueTick - clock_ - 1;
    if (gap < quietTicks_) quietTicks_ = gap > 0 ? static_cast<int32_t>(gap) : 0;
  }
  event->next = nullptr;
  event->previous = tail_;
  if (tail_) {
    tail_->next = event;
  } else {
    head_ = event;
  }
  tail_ = event;
}

void CEventBus::Unlink(CBusEvent* event) {
  if (event->previous) {
    event->previous->next = event->next;
  } else {
    head_ = event->next;
  }
  if (event->next) {
    event->next->previous = event->previous;
  } else {
    tail_ = event->previous;
  }
  event->next = nullptr;
  event->previous = nullptr;
}

void CEventBus::Retire(CBusEvent* event) {
  Unlink(event);
  ReleaseOutput(event);
  event->next = free_;
  free_ = event;
}

void CEventBus::ReleaseOutput(CBusEvent* event) {
  delete event->output;
  event->output = nullptr;
}

void CEventBus::DeleteActive() {
  while (head_) {
    CBusEvent* event = head_;
    head_ = event->next;
    ReleaseOutput(event);
    delete event;
  }
  tail_ = nullptr;
}

void CEventBus::DeleteFree() {
  while (free_) {
    CBusEvent* event = free_;
    free_ = event->next;
    delete event;
  }
}

int CEventBus::GetEventCount() const {
  int count = 0;
  for (const CBusEvent* event = head_; event; event = event->next) ++count;
  return count;
}

// ---- Lifecycle ----------------------------------------------------------------

bool CEventBus::Start(int32_t*) {
  Settle();
  tickCount_ = 0;
  muted_ = false;
  return RegisterCpuEventName("_BusFreqEvent", OnBusFreqEvent, this);
}

void CEventBus::Stop() {
  Settle();
  DeleteActive();
  DeleteFree();
  frequency_ = 0;
  tickCount_ = 0;
}

// ---- Rates --------------------------------------------------------------------

int32_t CEventBus::SetFrequency(int32_t rate, ICpu* cpu, bool fast) {
  Settle();
  tickCount_ = 0;
  int32_t ticks = 0;
  if (fast) {
    frequency_ = 88200;
    ticks = 1764;
  } else {
    static const int32_t kRates[] = {4000, 8000, 16000, 22050};
    frequency_ = 44100;
    for (int32_t step : kRates) {
      if (rate <= step) {
        frequency_ = step;
        break;
      }
    }
    ticks = Nearest(frequency_ / 50.0);
  }
  for (CBusEvent* event = head_; event; event = event->next) {
    // The served rate is never below the requested one.
    const int32_t served = event->requestedRate < frequency_ ? event->requestedRate : frequency_;
    event->divider = served > 0 ? Floor(static_cast<double>(frequency_) / served) : 1;
    if (event->divider < 1) event->divider = 1;
    event->countdown = event->armed ? event->divider : 0;
    event->servedRate = Nearest(static_cast<double>(frequency_) / event->divider);
  }
  if (cpu) {
    // The bus is clocked by the CPU instead: one tick every n cycles, the
    // first one at once.
    const int32_t n = Nearest(static_cast<double>(cpu->GetFrequency()) / frequency_);
    cpu->AddEvent(-n, OnBusFreqEvent, this, "_BusFreqEvent", 0);
    return 2;
  }
  return ticks;
}

bool CEventBus::OnBusFreqEvent(CComponent* owner, int32_t*, int64_t*, ICpu*) {
  static_cast<CEventBus*>(owner)->Tick();
  return true;
}

int32_t CEventBus::AddEvent(int32_t rate, BusEventCallback callback, CComponent* owner,
                            const char* name, int64_t value, bool startNow) {
  CBusEvent* event = TakeRecord();
  if (!event) return 0;
  event->kind = CBusEvent::kPeriodic;
  event->value = value;
  event->callback = callback;
  event->name = name;
  event->owner = owner;
  event->requestedRate = rate > 0 ? rate : INT32_MAX;
  event->fireCount = 0;
  event->armed = startNow && tickCount_ == 0 ? nullptr : this;
  if (frequency_ <= 0) {
    // SetFrequency works both out later.
    event->divider = 0;
    event->countdown = event->requestedRate;
    event->servedRate = 0;
  } else {
    const int32_t served =
        frequency_ < event->requestedRate ? frequency_ : event->requestedRate;
    int32_t divider = Nearest(static_cast<double>(frequency_) / served);
    if (divider < 1) divider = 1;
    int32_t servedRate = Nearest(static_cast<double>(frequency_) / divider);
    // Rounding the divider up would serve less than was asked for.
    if (servedRate < served && divider > 1) {
      --divider;
      servedRate = Nearest(static_cast<double>(frequency_) / divider);
    }
    event->divider = divider;
    event->countdown = startNow ? 0 : divider;
    event->servedRate = servedRate;
  }
  Append(event);
  if (recording && !RegisterEventName(name, callback, owner)) return 0;
  return event->servedRate != 0 ? event->servedRate : -1;
}

// ---- The tick -----------------------------------------------------------------

void CEventBus::ForgetOwner(const CComponent* owner) {
  if (!owner) return;
  if (!ticking_) Settle();
  CBusEvent* event = head_;
  while (event) {
    CBusEvent* next = event->next;
    if (event->owner == owner || event->deviceOwner == owner) {
      // An event without a callback ends at its next firing.
      event->callback = nullptr;
      event->deviceCallback = nullptr;
      event->deviceOwner = nullptr;
      event->owner = nullptr;
      if (ticking_) {
        sweepPending_ = true;
      } else {
        Retire(event);
      }
    }
    event = next;
  }
  for (int i = bindings_.GetCount() - 1; i >= 0; --i) {
    const CEventBinding* entry = bindings_.GetValueAt(i);
    if (entry && entry->owner == owner) bindings_.RemoveRange(i, 1);
  }
}

bool CEventBus::Fire(CBusEvent** at) {
  CBusEvent* event = *at;
  const bool keep = event->callback && event->callback(event->owner, event);
  ++event->fireCount;
  // Taken after the callback, so that events it appended run in this tick.
  *at = event->next;
  if (keep) {
    event->countdown = event->divider;
  } else {
    Retire(event);
  }
  return keep;
}

void CEventBus::Walk() {
  const int64_t now = ++clock_;
  ticking_ = true;
  int64_t nearest = INT64_MAX;
  CBusEvent* event = head_;
  if (duesValid_) {
    while (event) {
      if (event->dueTick > now) {
        if (event->dueTick - now < nearest) nearest = event->dueTick - now;
        event = event->next;
        continue;
      }
      CBusEvent* const fired = event;
      if (Fire(&event)) {
        fired->dueTick = now + fired->divider;
        if (fired->divider < nearest) nearest = fired->divider;
      }
    }
  } else {
    const bool firstTick = tickCount_ == 0;
    while (event) {
      bool due = true;
      if (QEL_BUS_UNLIKELY(firstTick)) {
        if (event->armed) {
          due = false;  // armed events count from the first tick on
        } else {
          event->armed = this;
        }
      }
      if (due) {
        if (event->countdown > INT32_MIN) --event->countdown;
        due = event->countdown <= 0;
      }
      if (!due) {
        event = event->next;
        continue;
      }
      Fire(&event);
    }
    // From here on the due ticks stand for the countdowns.
    for (CBusEvent* e = head_; e; e = e->next) {
      e->dueTick = now + e->countdown;
      if (e->countdown < nearest) nearest = e->countdown;
    }
    duesValid_ = true;
  }
  // An event due on the n-th tick from now leaves n - 1 quiet ticks.
  quietTicks_ = nearest > INT32_MAX ? INT32_MAX - 1 : nearest > 1 ? static_cast<int32_t>(nearest - 1) : 0;
  // After 2^31 - 1 ticks the count stays where it is rather than turning
  // back to the first tick.
  if (tickCount_ < INT32_MAX) ++tickCount_;
  ticking_ = false;
  // Events whose owner went away during the tick leave the list now.
  if (sweepPending_) {
    sweepPending_ = false;
    for (CBusEvent* e = head_; e;) {
      CBusEvent* following = e->next;
      if (!e->callback && !e->owner) {
        Retire(e);
      }
      e = following;
    }
  }
}

}  // namespace emu
