/*
 * Drives the timer list with a counter moved by hand, so that periods, lateness and waiting times
 * can be checked to the tick. Adding a timer turns its rate per second into a period in ticks and
 * starts a countdown. A dispatch reads the counter, takes the elapsed ticks off the countdowns,
 * calls the timers that are due and reports the milliseconds to the next one, or -1 when no timer
 * is left. The later tests let callbacks add, remove and clear timers during a dispatch, and the
 * last one runs on the real counter.
 */
#include "common/timer_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/sysutil.h"

using common::CTimerEntry;
using common::CTimerList;

namespace {

// A counter the test moves by hand.
struct FakeCounter {
  // Ticks per second, which makes 10,000 ticks one millisecond. The expected numbers in the
  // fixture's tests follow from this.
  int64_t frequency = 10000000;
  int64_t value = 0;
  bool fail = false;
  static bool Read(void* context, int64_t* frequency, int64_t* counter) {
    auto* self = static_cast<FakeCounter*>(context);
    // Leaves both outputs untouched, so a caller that ignored the answer would work with whatever
    // they held before.
    if (self->fail) return false;
    *frequency = self->frequency;
    *counter = self->value;
    return true;
  }
};

// Counts calls; answers keep.
bool Count(void* calls, void*, void*, uint64_t*) {
  ++*static_cast<int*>(calls);
  return true;
}

// Answering false ends the timer after this call.
bool CountOnce(void* calls, void*, void*, uint64_t*) {
  ++*static_cast<int*>(calls);
  return false;
}

class TimerListTest : public ::testing::Test {
 protected:
  // Set before a timer is added, because Add reads the counter too.
  void SetUp() override { list_.SetCounterSource(FakeCounter::Read, &counter_); }
  // Dispatches at the counter value; answers outMs (777 when untouched).
  int32_t DispatchAt(int64_t value) {
    counter_.value = value;
    int32_t ms = 777;
    EXPECT_TRUE(list_.Dispatch(&ms));
    return ms;
  }
  // Declared before list_ and so destroyed after it, as the list holds its address.
  FakeCounter counter_;
  CTimerList list_;
};

TEST_F(TimerListTest, PeriodsOfA10MHzCounter) {
  int calls = 0;
  // The period is frequency / rate, rounded down: 10,000,000 / 7 gives 1,428,571. A rate of 0 or
  // less is stored as 0x7FFFFFFF. The division then gives 0, which is raised to 1, so a period is
  // at least one tick.
  struct Case {
    int32_t rate, storedRate;
    int64_t period;
  } cases[] = {{50, 50, 200000}, {3, 3, 3333333}, {20, 20, 500000}, {7, 7, 1428571},
               {0, 0x7FFFFFFF, 1}, {-4, 0x7FFFFFFF, 1}};
  for (const Case& c : cases) {
    CTimerEntry* entry = list_.Add(c.rate, Count, &calls, nullptr, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->active);
    EXPECT_EQ(entry->rate, c.storedRate) << c.rate;
    EXPECT_EQ(entry->period, c.period) << c.rate;
    EXPECT_EQ(entry->due, c.period);
    EXPECT_EQ(entry->fireCount, 0u);
  }
  EXPECT_EQ(list_.Add(50, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(TimerListTest, FiresOnePeriodAfterAddAndOnceWhenLate) {
  int calls = 0;
  counter_.value = 1000;
  CTimerEntry* entry = list_.Add(50, Count, &calls, nullptr, nullptr);  // period 200000
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(DispatchAt(1000 + 199999), 1);  // 1 tick left: at least 1 ms
  EXPECT_EQ(calls, 0);
  DispatchAt(1000 + 200000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(entry->fireCount, 1u);
  // 2.5 periods late: one call, then due one period after that dispatch.
  const int64_t late = 1000 + 200000 + 500000;
  // The missed periods are not made up for. The next call is a full period after this dispatch,
  // 200,000 ticks or 20 ms, so lateness shifts the timer's later calls.
  EXPECT_EQ(DispatchAt(late), 20);
  EXPECT_EQ(calls, 2);
  DispatchAt(late + 199999);
  EXPECT_EQ(calls, 2);
  DispatchAt(late + 200000);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(entry->fireCount, 3u);
}

TEST_F(TimerListTest, MillisecondsToTheNextEvent) {
  int fast = 0, slow = 0;
  std::vector<int32_t> told;
  list_.SetNotification([](void* v, int32_t ms) { static_cast<std::vector<int32_t>*>(v)->push_back(ms); },
                        &told);
  list_.Add(50, Count, &fast, nullptr, nullptr);  // 20 ms
  list_.Add(20, Count, &slow, nullptr, nullptr);  // 50 ms
  // Rounded down: 199,999 ticks are 19.9999 ms.
  EXPECT_EQ(DispatchAt(1), 19);                   // 199,999 ticks
  EXPECT_EQ(DispatchAt(100000), 10);              // not walked: 100,000 ticks from the stored earliest
  // The fast timer starts again with 200,000 ticks while the slow one has 300,000 left, so the
  // smaller of the two gives 20 ms.
  EXPECT_EQ(DispatchAt(200000), 20);              // the fast one fired
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(slow, 0);
  EXPECT_EQ(told, (std::vector<int32_t>{19, 10, 20}));
  // With no ticks elapsed the dispatch succeeds but writes no time. A caller has to set the
  // variable beforehand to be able to tell.
  EXPECT_EQ(DispatchAt(200000), 777);  // same counter value: untouched, not told
  EXPECT_EQ(told.size(), 3u);
}

TEST_F(TimerListTest, TheOnlyTimerEndingReportsNone) {
  int calls = 0;
  list_.Add(50, CountOnce, &calls, nullptr, nullptr);
  EXPECT_EQ(DispatchAt(200000), -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DispatchAt(200000), -1);  // no timer: answered even at the same value
  EXPECT_EQ(DispatchAt(900000), -1);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerListTest, ACounterThatGoesBackMovesTheBase) {
  int calls = 0;
  counter_.value = 1000;
  list_.Add(50, Count, &calls, nullptr, nullptr);
  // The base moves from 1000 back to 500 and the timer keeps its whole period of 200,000 ticks, so
  // it falls due at 200,500.
  EXPECT_EQ(DispatchAt(500), 777);  // back: nothing called, nothing told
  EXPECT_EQ(calls, 0);
  DispatchAt(500 + 199999);
  EXPECT_EQ(calls, 0);
  DispatchAt(500 + 200000);  // the period counts from the moved base
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerListTest, SyncClockWaitsTheRemainderAgain) {
  int calls = 0;
  list_.Add(50, Count, &calls, nullptr, nullptr);
  EXPECT_EQ(DispatchAt(150000), 5);  // 50,000 ticks left
  counter_.value = 80000000;         // a pause of several seconds
  // Moves the base to the current counter value without taking the pause off the countdown, so the
  // 50,000 ticks left before it still have to pass. Without this call the next dispatch would see
  // the whole pause as elapsed and call the timer at once.
  list_.SyncClock();
  EXPECT_EQ(DispatchAt(80000000 + 49999), 1);
  EXPECT_EQ(calls, 0);
  DispatchAt(80000000 + 50000);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerListTest, AChangedFrequencyRescalesPeriodsAndDueTimes) {
  int calls = 0;
  CTimerEntry* entry = list_.Add(50, Count, &calls, nullptr, nullptr);
  DispatchAt(100000);  // half a period left: 100,000 ticks
  counter_.frequency = 20000000;
  // At twice the frequency a tick lasts half as long, so both numbers double to keep the same real
  // time: the period goes from 200,000 to 400,000, and the 100,000 ticks left become 200,000,
  // still 10 ms.
  EXPECT_EQ(DispatchAt(5000000), 777);  // re-based here; nothing elapsed yet
  EXPECT_EQ(entry->period, 400000);
  EXPECT_EQ(entry->due, 200000);
  DispatchAt(5000000 + 199999);
  EXPECT_EQ(calls, 0);
  DispatchAt(5000000 + 200000);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerListTest, CounterFailure) {
  int calls = 0;
  counter_.fail = true;
  // Without a counter value there is no point to count from, so no timer is made.
  EXPECT_EQ(list_.Add(50, Count, &calls, nullptr, nullptr), nullptr);
  counter_.fail = false;
  ASSERT_NE(list_.Add(50, Count, &calls, nullptr, nullptr), nullptr);
  counter_.fail = true;
  int32_t ms = 777;
  EXPECT_FALSE(list_.Dispatch(&ms));
  EXPECT_EQ(ms, 777);
  list_.SyncClock();  // does nothing
  counter_.fail = false;
  // The failed calls left the base at 0 and the timer in place, so it is due after its normal
  // 200,000 ticks.
  DispatchAt(200000);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerListTest, RemovedEntriesAreReusedAndRemovingTwiceIsHarmless) {
  int calls = 0;
  CTimerEntry* a = list_.Add(50, Count, &calls, nullptr, nullptr);
  CTimerEntry* b = list_.Add(50, Count, &calls, nullptr, nullptr);
  list_.Remove(a);
  EXPECT_FALSE(a->active);
  list_.Remove(a);
  list_.Remove(nullptr);
  CTimerEntry* c = list_.Add(20, Count, &calls, nullptr, nullptr);
  EXPECT_EQ(c, a);  // recycled
  CTimerEntry* d = list_.Add(20, Count, &calls, nullptr, nullptr);
  EXPECT_NE(d, a);  // removing twice did not put it on the free list twice
  EXPECT_NE(d, b);
  // At this point b is due. The timers added with rate 20 need 500,000 ticks, and a's first timer
  // was removed.
  DispatchAt(200000);
  EXPECT_EQ(calls, 1);  // only b
  list_.Clear();
  EXPECT_EQ(DispatchAt(900000), -1);
}

// ---- Callbacks that change the list ---------------------------------------

struct Scene {
  // Scene is passed as the callbacks' first argument, which gives them the list and the entries to
  // act on. The tests fill in self and other after Add returns and before the first dispatch.
  CTimerList* list;
  CTimerEntry* self = nullptr;
  CTimerEntry* other = nullptr;
  CTimerEntry* added = nullptr;
  int calls = 0;
  int otherCalls = 0;
};

bool CountOther(void* scene, void*, void*, uint64_t*) {
  ++static_cast<Scene*>(scene)->otherCalls;
  return true;
}

TEST_F(TimerListTest, ACallbackThatAddsATimerSeesItLaterNotEarly) {
  Scene s{&list_};
  auto addOnce = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    // Adds during the first call alone. The new timer joins in the middle of a dispatch that
    // covers 500,000 elapsed ticks, and these must not be taken off its own period of 200,000.
    if (scene->calls++ == 0) scene->added = scene->list->Add(50, CountOther, scene, nullptr, nullptr);
    return true;
  };
  list_.Add(20, addOnce, &s, nullptr, nullptr);  // 500,000 ticks
  EXPECT_EQ(DispatchAt(500000), 20);           // the new timer: one period from now
  ASSERT_NE(s.added, nullptr);
  EXPECT_EQ(s.otherCalls, 0);
  EXPECT_EQ(s.added->due, 200000);
  DispatchAt(500000 + 199999);
  EXPECT_EQ(s.otherCalls, 0);
  DispatchAt(500000 + 200000);
  EXPECT_EQ(s.otherCalls, 1);
}

TEST_F(TimerListTest, ACallbackThatRemovesItselfLeavesTheListSound) {
  Scene s{&list_};
  auto removeSelf = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    ++scene->calls;
    // The entry goes to the free list while the dispatch is still working on it. The dispatch
    // therefore can't rely on the entry's link to find the next timer, nor count this call in it.
    scene->list->Remove(scene->self);
    return true;  // says keep, but its entry is gone already
  };
  s.self = list_.Add(50, removeSelf, &s, nullptr, nullptr);
  s.other = list_.Add(50, CountOther, &s, nullptr, nullptr);
  EXPECT_EQ(DispatchAt(200000), 20);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.otherCalls, 1);  // the walk went on through the active list
  EXPECT_FALSE(s.self->active);
  EXPECT_EQ(s.self->fireCount, 0u);  // an ended entry is not touched again
  DispatchAt(400000);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.otherCalls, 2);
  // The free list holds the entry once.
  CTimerEntry* first = list_.Add(50, CountOther, &s, nullptr, nullptr);
  // If the entry had been put on the free list twice, this Add would hand out the same entry as
  // the one before.
  CTimerEntry* second = list_.Add(50, CountOther, &s, nullptr, nullptr);
  EXPECT_EQ(first, s.self);
  EXPECT_NE(second, s.self);
  EXPECT_NE(second, s.other);
}

TEST_F(TimerListTest, ACallbackThatRemovesItselfAndAnswersFalse) {
  Scene s{&list_};
  auto removeSelf = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    ++scene->calls;
    scene->list->Remove(scene->self);
    // The answer false asks for the end of a timer that has already been removed. The entry must
    // not be freed a second time.
    return false;
  };
  s.self = list_.Add(50, removeSelf, &s, nullptr, nullptr);
  s.other = list_.Add(50, CountOther, &s, nullptr, nullptr);
  DispatchAt(200000);
  EXPECT_EQ(s.otherCalls, 1);
  CTimerEntry* first = list_.Add(50, CountOther, &s, nullptr, nullptr);
  CTimerEntry* second = list_.Add(50, CountOther, &s, nullptr, nullptr);
  EXPECT_EQ(first, s.self);
  EXPECT_NE(second, first);
}

TEST_F(TimerListTest, ACallbackThatReplacesItselfStartsAFreshTimer) {
  Scene s{&list_};
  auto replaceSelf = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    ++scene->calls;
    scene->list->Remove(scene->self);
    // Remove frees the entry and Add takes the same one back at once, so after the callback it is
    // active again but belongs to another timer. Checking the active flag alone would not show
    // this. The answer true concerns the old timer and must not add to the new one's fire count or
    // change its due time.
    scene->added = scene->list->Add(20, CountOther, scene, nullptr, nullptr);  // reuses the entry
    return true;
  };
  s.self = list_.Add(50, replaceSelf, &s, nullptr, nullptr);
  s.other = list_.Add(50, Count, &s.calls, nullptr, nullptr);
  // The 20 ms come from the other timer. The replacement has 500,000 ticks, or 50 ms, to go.
  EXPECT_EQ(DispatchAt(200000), 20);
  EXPECT_EQ(s.added, s.self);
  EXPECT_EQ(s.calls, 2);  // replaceSelf once and the other timer once
  EXPECT_EQ(s.added->fireCount, 0u);
  EXPECT_EQ(s.added->period, 500000);
  EXPECT_EQ(s.added->due, 500000);  // one full period after the dispatch
  EXPECT_EQ(s.otherCalls, 0);
  DispatchAt(200000 + 500000);
  EXPECT_EQ(s.otherCalls, 1);
}

TEST_F(TimerListTest, ACallbackThatRemovesTheNextTimer) {
  Scene s{&list_};
  auto removeOther = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    ++scene->calls;
    // Removes the entry the walk would reach next. The walk has to skip it and still get to the
    // third timer, so a next pointer saved before the callback would not do.
    scene->list->Remove(scene->other);
    return true;
  };
  list_.Add(50, removeOther, &s, nullptr, nullptr);
  s.other = list_.Add(50, CountOther, &s, nullptr, nullptr);
  int third = 0;
  list_.Add(50, Count, &third, nullptr, nullptr);
  DispatchAt(200000);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.otherCalls, 0);
  EXPECT_EQ(third, 1);
}

TEST_F(TimerListTest, ACallbackThatClearsTheList) {
  Scene s{&list_};
  auto clear = [](void* v, void*, void*, uint64_t*) {
    auto* scene = static_cast<Scene*>(v);
    ++scene->calls;
    scene->list->Clear();
    return true;
  };
  list_.Add(50, clear, &s, nullptr, nullptr);
  list_.Add(50, CountOther, &s, nullptr, nullptr);
  // After Clear the walk has to stop: the second timer was due as well, yet it is not called, and
  // -1 reports an empty list.
  EXPECT_EQ(DispatchAt(200000), -1);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.otherCalls, 0);
  EXPECT_EQ(DispatchAt(900000), -1);
}

TEST(TimerList, RunsOnThePerformanceCounter) {
  CTimerList list;
  int calls = 0;
  ASSERT_NE(list.Add(1000, Count, &calls, nullptr, nullptr), nullptr);  // every 1 ms
  int32_t ms = 777;
  // The loop ends after three calls. The cap of 5000 turns lets the test fail instead of hanging
  // if the timer is not called.
  for (int i = 0; i < 5000 && calls < 3; ++i) {
    ASSERT_TRUE(list.Dispatch(&ms));
    common::SleepMs(1);
  }
  EXPECT_GE(calls, 3);
  EXPECT_EQ(ms, 1);
}

}  // namespace
