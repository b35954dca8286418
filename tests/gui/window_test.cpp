/*
 * Checks titled and frame windows through fake elements, without a real native window. The first
 * tests cover who deletes a menu bar, which window an element finds above it, and how visibility
 * depends on its ancestors. The timer tests share one hand-moved clock: FakeCounter reports it,
 * Run moves it and calls DispatchTimers after each step, and the callbacks count into Fired or
 * Nesting records. The clock globals outlive a single test, so the fixture resets them before each
 * one and hands the counter to a fresh frame before a timer is added. The last tests dispatch from
 * inside a callback and add timers from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fake_elements.h"
#include "gui/menu.h"

namespace {

// Counts its own destruction in the caller's integer, so a test sees exactly when a bar is
// deleted. The integer must outlive each bar that points to it.
class CountedBar : public gui::CMenuBar {
 public:
  explicit CountedBar(int* deaths) : deaths_(deaths) {}
  ~CountedBar() override { ++*deaths_; }

 private:
  int* deaths_;
};

}  // namespace

TEST(TitledWindow, MenuBarBelongsToTheWindowAndIsFixedOnceCreated) {
  int deaths = 0;
  {
    // The inner scope ends the window before the last check, while deaths is still alive to be
    // counted in.
    fake::TitledWindow window("w");
    EXPECT_EQ(window.GetMenuBar(), nullptr);
    CountedBar* first = new CountedBar(&deaths);
    EXPECT_TRUE(window.SetMenuBar(first));
    // Setting the bar that is already set must not delete it. Otherwise deaths would be 2 after
    // the replacement below, and the window would hold a dangling pointer.
    EXPECT_TRUE(window.SetMenuBar(first));
    CountedBar* second = new CountedBar(&deaths);
    EXPECT_TRUE(window.SetMenuBar(second));  // the first one goes
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(window.SetMenuBar(nullptr));
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(window.GetMenuBar(), nullptr);
    CountedBar* third = new CountedBar(&deaths);
    EXPECT_TRUE(window.SetMenuBar(third));
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.SetMenuBar(third));  // the same bar: still true
    // This bar lives on the stack, so a refusal must leave ownership with the caller: a window
    // that took it would later delete an object that never came from new. At the end of the scope
    // kept dies first, then the window with third, which brings deaths from 2 to 4.
    CountedBar kept(&deaths);
    EXPECT_FALSE(window.SetMenuBar(&kept));  // the caller keeps it
    EXPECT_EQ(window.GetMenuBar(), third);
    EXPECT_FALSE(window.SetMenuBar(nullptr));
    EXPECT_EQ(deaths, 2);
  }
  EXPECT_EQ(deaths, 4);  // the window's bar and the caller's
}

TEST(TitledWindow, Title) {
  fake::TitledWindow window("w");
  EXPECT_TRUE(window.GetTitle().IsEmpty());
  window.SetTitle(common::CWideString(u"Vector-06C"));
  EXPECT_EQ(window.GetTitle().CompareAnsi("Vector-06C"), 0);
}

TEST(TitledWindow, TopLevelAndFrameWindows) {
  fake::FrameWindow frame("frame");
  fake::Control* button = new fake::Control("button");
  fake::ControlContainer* panel = new fake::ControlContainer("panel");
  ASSERT_TRUE(frame.AddChild(panel));
  ASSERT_TRUE(panel->AddChild(button));
  // Both sides of the comparisons are brought to gui::CWidget pointers first; the frame gets there
  // by way of CWidgetImpl.
  gui::CWidget* frameWidget = static_cast<gui::CWidgetImpl*>(&frame);
  EXPECT_EQ(static_cast<gui::CWidget*>(button->GetTopLevelWindow()), frameWidget);
  EXPECT_EQ(static_cast<gui::CWidget*>(button->GetFrameWindow()), frameWidget);

  // A window without a parent (a dialog) has no frame window; its controls
  // find the dialog as their top-level window and no frame either.
  fake::TitledWindow dialog("dialog");
  fake::Control* ok = new fake::Control("ok");
  ASSERT_TRUE(dialog.AddChild(ok));
  EXPECT_EQ(dialog.GetFrameWindow(), nullptr);
  EXPECT_EQ(ok->GetFrameWindow(), nullptr);
  EXPECT_EQ(static_cast<gui::CWidget*>(ok->GetTopLevelWindow()),
            static_cast<gui::CWidget*>(static_cast<gui::CWidgetImpl*>(&dialog)));
  fake::Element loose;
  EXPECT_EQ(loose.GetFrameWindow(), nullptr);
}

TEST(TitledWindow, VisibleWithAncestorsUpToTheTopLevelWindow) {
  fake::TitledWindow window("w");
  fake::ControlContainer* panel = new fake::ControlContainer("panel");
  fake::Control* button = new fake::Control("button");
  ASSERT_TRUE(window.AddChild(panel));
  ASSERT_TRUE(panel->AddChild(button));
  // With false the element answers for its own flag alone; with true each ancestor up to the
  // top-level window must be visible as well.
  EXPECT_TRUE(button->IsVisible(false));
  EXPECT_FALSE(button->IsVisible(true));  // the window is hidden
  window.SetVisible(true);
  EXPECT_TRUE(button->IsVisible(true));
  panel->SetVisible(false);
  EXPECT_FALSE(button->IsVisible(true));
  EXPECT_TRUE(button->IsVisible(false));
  panel->SetVisible(true);
  button->SetVisible(false);
  EXPECT_FALSE(button->IsVisible(true));
  // Without a parent there is no ancestor to ask, so the element's own flag decides even with
  // true.
  fake::Element alone;
  alone.SetVisible(true);
  EXPECT_TRUE(alone.IsVisible(true));
}

namespace {

// A performance counter (1 MHz unless a test says otherwise) that the test
// moves by hand.
std::atomic<int64_t> g_now{0};
int64_t g_frequency = 1000000;
bool g_counterWorks = true;
// Fills both outputs even when it reports failure, so code under test has to go by the return
// value. The counter is atomic because AddTimer may read it on another thread while the test moves
// it.
bool FakeCounter(void*, int64_t* frequency, int64_t* counter) {
  *frequency = g_frequency;
  *counter = g_now.load();
  return g_counterWorks;
}

struct Fired {
  int count = 0;
  int limit = 1 << 30;  // fires before the callback ends its timer
};

// Returning true keeps the timer and false ends it. With a limit of 1 the first call raises count
// to 1, 1 < 1 is false, and the timer is gone after one firing.
bool CountFiring(gui::CWidget*, void* data) {
  Fired* fired = static_cast<Fired*>(data);
  ++fired->count;
  return fired->count < fired->limit;
}

class FrameTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_now = 0;
    g_frequency = 1000000;
    g_counterWorks = true;
    frame.TimerList().SetCounterSource(FakeCounter, nullptr);
  }
  // Advances the clock in steps of microseconds, dispatching after each.
  void Run(int64_t total, int64_t step) {
    // Makes one dispatch per step: 50000 in steps of 1000 is 50 dispatches. A total that is no
    // multiple of the step is overshot by the last one.
    for (int64_t done = 0; done < total; done += step) {
      g_now += step;
      frame.DispatchTimers();
    }
  }

  fake::FrameWindow frame{"frame"};
};

}  // namespace

TEST_F(FrameTimerTest, PeriodsOutsideOneToThousandAreRefused) {
  Fired fired;
  EXPECT_FALSE(frame.AddTimer(0, CountFiring, &fired));
  EXPECT_FALSE(frame.AddTimer(-5, CountFiring, &fired));
  EXPECT_FALSE(frame.AddTimer(1001, CountFiring, &fired));
  EXPECT_FALSE(frame.TimerList().HasTimers());
  // There is neither a timer in the list nor a created window here, so the start is turned down.
  EXPECT_FALSE(frame.StartNativeTimer(false));
}

TEST_F(FrameTimerTest, PeriodsBecomeWholeRatesPerSecond) {
  struct Case {
    int periodMs;
    int firesPerSecond;
  };
  // The rate is 1000 / period rounded to the nearest whole number: 666 ms gives 1.502 and so 2,
  // while 667 ms gives 1.499 and so 1. For 3 ms the rate is 333, one firing every 3 ticks, and the
  // 333rd comes at tick 999.
  const Case cases[] = {{1, 1000}, {3, 333}, {20, 50}, {666, 2}, {667, 1}, {700, 1}, {1000, 1}};
  // A counter of 1000 ticks a second, dispatched at every tick for a
  // second: a timer of rate r fires every round(1000 / r) ticks.
  g_frequency = 1000;
  for (const Case& c : cases) {
    fake::FrameWindow window("w");
    window.TimerList().SetCounterSource(FakeCounter, nullptr);
    // The clock goes back before the timer is added, so that each case gets its full 1000 ticks
    // from the moment of adding.
    g_now = 0;
    Fired fired;
    ASSERT_TRUE(window.AddTimer(c.periodMs, CountFiring, &fired));
    for (int i = 0; i < 1000; ++i) {
      ++g_now;
      window.DispatchTimers();
    }
    EXPECT_EQ(fired.count, c.firesPerSecond) << c.periodMs;
  }
}

TEST_F(FrameTimerTest, AOneMillisecondTimerFiresAtEveryNativeTick) {
  Fired fired;
  ASSERT_TRUE(frame.AddTimer(1, CountFiring, &fired));
  Run(50000, 1000);
  EXPECT_EQ(fired.count, 50);
}

TEST_F(FrameTimerTest, ATimerEndsWhenItsCallbackSaysSo) {
  Fired once;
  once.limit = 1;
  Fired again;
  ASSERT_TRUE(frame.AddTimer(10, CountFiring, &once));
  ASSERT_TRUE(frame.AddTimer(10, CountFiring, &again));
  // 100 ms at a period of 10 ms makes ten firings. The first timer ends during the same dispatch
  // in which the second is due, and must not make it miss its turn.
  Run(100000, 1000);
  EXPECT_EQ(once.count, 1);
  EXPECT_EQ(again.count, 10);
}

bool ThrowingTimer(gui::CWidget*, void* data) {
  ++static_cast<Fired*>(data)->count;
  throw std::runtime_error("timer callback failed");
}

TEST_F(FrameTimerTest, ACallbackThatThrowsLeavesTheDispatchFinishedAndKeepsRunning) {
  Fired throwing;
  Fired other;
  ASSERT_TRUE(frame.AddTimer(10, ThrowingTimer, &throwing));
  ASSERT_TRUE(frame.AddTimer(10, CountFiring, &other));
  // A throw does not count as returning false: the timer stays and fires at 10, 20 and 30 ms, and
  // the timer behind it still gets its turn each time.
  EXPECT_NO_THROW(Run(30000, 1000));
  EXPECT_FALSE(frame.IsDispatching());
  EXPECT_EQ(throwing.count, 3);
  EXPECT_EQ(other.count, 3);
}

TEST_F(FrameTimerTest, ATimerWithoutCallbackIsDroppedWhenDue) {
  // A null callback is accepted when the timer is added; the entry goes only once its 10 ms have
  // passed.
  ASSERT_TRUE(frame.AddTimer(10, nullptr, nullptr));
  EXPECT_TRUE(frame.TimerList().HasTimers());
  Run(10000, 1000);
  EXPECT_FALSE(frame.TimerList().HasTimers());
}

TEST_F(FrameTimerTest, TheNativeTimerStartsOnlyOnceTheWindowIsCreated) {
  Fired fired;
  ASSERT_TRUE(frame.AddTimer(5, CountFiring, &fired));
  // Before Create the timer is merely kept in the list, with no native timer behind it.
  EXPECT_EQ(frame.nativeTimerStarts, 0);
  ASSERT_TRUE(frame.Create());
  ASSERT_TRUE(frame.AddTimer(5, CountFiring, &fired));
  EXPECT_EQ(frame.nativeTimerStarts, 1);
  EXPECT_TRUE(frame.StartNativeTimer(true));
  frame.RemoveTimer(0);  // nothing
  EXPECT_TRUE(frame.TimerList().HasTimers());
}

TEST_F(FrameTimerTest, AnUnreadableCounterAddsNothing) {
  g_counterWorks = false;
  Fired fired;
  EXPECT_FALSE(frame.AddTimer(5, CountFiring, &fired));
  EXPECT_FALSE(frame.TimerList().HasTimers());
}

TEST_F(FrameTimerTest, ShowStateIsKept) {
  fake::FrameWindow window("w", 3);
  EXPECT_EQ(window.GetShowState(), 3);
  window.SetShowState(1);
  EXPECT_EQ(window.GetShowState(), 1);
}

namespace {

struct Nesting {
  fake::FrameWindow* frame = nullptr;
  Fired added;
  int outer = 0;
  bool dispatchingInside = false;
};

// Adds a timer from inside a dispatch, then dispatches again, as a callback
// that runs a modal message loop would.
bool AddAndDispatchAgain(gui::CWidget*, void* data) {
  Nesting* nesting = static_cast<Nesting*>(data);
  ++nesting->outer;
  nesting->dispatchingInside = nesting->frame->IsDispatching();
  EXPECT_TRUE(nesting->frame->AddTimer(1, CountFiring, &nesting->added));
  g_now += 5000;
  nesting->frame->DispatchTimers();  // returns at once
  return false;
}

}  // namespace

TEST_F(FrameTimerTest, ACallbackAddsAndDispatchesOnItsOwnThreadWithoutWaiting) {
  Nesting nesting;
  nesting.frame = &frame;
  ASSERT_TRUE(frame.AddTimer(1, AddAndDispatchAgain, &nesting));
  Run(1000, 1000);
  EXPECT_EQ(nesting.outer, 1);
  EXPECT_TRUE(nesting.dispatchingInside);
  EXPECT_FALSE(frame.IsDispatching());
  // The nested dispatch ran nothing; the new timer runs from the next one.
  EXPECT_EQ(nesting.added.count, 0);
  Run(3000, 1000);
  EXPECT_GT(nesting.added.count, 0);
}

TEST_F(FrameTimerTest, AnotherThreadAddsTimersWhileTheWindowDispatches) {
  constexpr int kTimers = 200;
  // Sized in full beforehand, because the timers keep pointers to the elements and a growing
  // vector would move them.
  std::vector<Fired> fired(kTimers);
  std::atomic<bool> adding{true};
  std::atomic<int> added{0};
  std::thread other([&] {
    for (int i = 0; i < kTimers; ++i) {
      if (frame.AddTimer(1, CountFiring, &fired[static_cast<size_t>(i)])) ++added;
    }
    adding = false;
  });
  while (adding.load()) {
    g_now += 1000;
    frame.DispatchTimers();
  }
  other.join();
  EXPECT_EQ(added.load(), kTimers);
  // A timer added after the loop's last dispatch has not fired yet. One more millisecond makes it
  // due, so each count reaches at least 1, while early timers may have fired many times.
  g_now += 1000;
  frame.DispatchTimers();
  for (const Fired& f : fired) EXPECT_GE(f.count, 1);
}
