#include "common/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/system.h"

using common::CWorkerThread;

namespace {

template <typename Predicate>
bool WaitUntil(Predicate predicate, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; ++waited) {
    if (predicate()) return true;
    common::sys::SleepMs(1);
  }
  return predicate();
}

double MsSince(int64_t start) {
  return (common::sys::PerformanceCounter() - start) * 1000.0 / common::sys::PerformanceFrequency();
}

// The owner's side of a worker: its stop state and what the function saw.
struct Control {
  CWorkerThread* worker = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::atomic<int> pausedAndWoken{0};
  std::atomic<int> notPaused{0};
  int32_t returnValue = 0;
};

// Loops until told to stop, pausing where requested.
int32_t PausingLoop(void* value) {
  auto* c = static_cast<Control*>(value);
  c->calls++;
  while (!c->stop) {
    if (c->worker->PauseHere(true)) {
      c->pausedAndWoken++;
    } else {
      c->notPaused++;
    }
    common::sys::SleepMs(1);
  }
  return c->returnValue;
}

// Parks unconditionally until woken, then checks its stop state.
int32_t ParkingLoop(void* value) {
  auto* c = static_cast<Control*>(value);
  c->calls++;
  while (!c->stop) {
    if (c->worker->PauseHere(false)) c->pausedAndWoken++;
  }
  return 0;
}

int32_t ReturnAtOnce(void* value) {
  auto* c = static_cast<Control*>(value);
  c->calls++;
  return c->returnValue;
}

TEST(WorkerThread, PausedStartWaitsForResume) {
  Control c;
  CWorkerThread worker(PausingLoop, &c);
  c.worker = &worker;
  ASSERT_TRUE(worker.Start(true, 3));
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_TRUE(worker.IsParked());
  EXPECT_FALSE(worker.Start(false, 0));  // already running: refused, nothing changes
  common::sys::SleepMs(30);
  EXPECT_EQ(c.calls.load(), 0);
  EXPECT_TRUE(worker.Resume());
  EXPECT_TRUE(WaitUntil([&] { return c.calls.load() == 1; }));
  EXPECT_FALSE(worker.IsParked());
  EXPECT_TRUE(worker.Resume());  // not parked: nothing to do
  EXPECT_EQ(c.calls.load(), 1);
  c.stop = true;
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.GetResult(), 0);
  uint32_t code = 1;
  EXPECT_TRUE(worker.GetExitCode(&code));
  EXPECT_EQ(code, 0u);
}

TEST(WorkerThread, ExitCodeFollowsTheResult) {
  struct Case {
    int32_t result;
    uint32_t exitCode;
  } cases[] = {{0, 0}, {5, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    Control c;
    c.returnValue = k.result;
    CWorkerThread worker(ReturnAtOnce, &c);
    EXPECT_EQ(worker.GetResult(), 1);
    EXPECT_FALSE(worker.GetExitCode(nullptr));
    ASSERT_TRUE(worker.Start(false, 0));
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(worker.GetResult(), k.result);
    EXPECT_TRUE(worker.Stop(0));  // finished: closes the handles
    uint32_t code = 12345;
    EXPECT_TRUE(worker.GetExitCode(&code));
    EXPECT_EQ(code, k.exitCode) << k.result;
  }
}

TEST(WorkerThread, RestartsAfterTheFunctionReturned) {
  Control c;
  c.returnValue = 3;
  CWorkerThread worker(ReturnAtOnce, &c);
  for (int priority = 0; priority <= 6; ++priority) {  // every priority, valid or not
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    ASSERT_TRUE(worker.Start(false, priority)) << priority;
    EXPECT_TRUE(WaitUntil([&] { return c.calls.load() == priority + 1; }));
  }
  EXPECT_TRUE(worker.Stop(-1));
}

// Ignores every request; lives as long as the process because, where a kill
// is only a mark (POSIX), the killed thread runs on until released.
std::atomic<bool> releaseStubborn{false};
std::atomic<int> stubbornCalls{0};

int32_t Stubborn(void*) {
  stubbornCalls++;
  while (!releaseStubborn) common::sys::SleepMs(1);
  return 0;
}

TEST(WorkerThread, StopTimesOutOnAStubbornFunctionAndKillEndsIt) {
  releaseStubborn = false;  // the test may run more than once
  stubbornCalls = 0;
  {
    CWorkerThread worker(Stubborn, nullptr);
    ASSERT_TRUE(worker.Start(false, 0));
    ASSERT_TRUE(WaitUntil([] { return stubbornCalls.load() == 1; }));
    int64_t start = common::sys::PerformanceCounter();
    EXPECT_FALSE(worker.Stop(100));
    double waited = MsSince(start);
    EXPECT_GE(waited, 80.0);  // loose bounds: about the time-out, not forever
    EXPECT_LT(waited, 3000.0);
    EXPECT_TRUE(worker.IsRunning());  // the time-out changed nothing
    EXPECT_TRUE(worker.Kill());
    EXPECT_FALSE(worker.IsRunning());
    uint32_t code = 0;
    EXPECT_TRUE(worker.GetExitCode(&code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    EXPECT_TRUE(worker.Kill());     // nothing left to kill
    EXPECT_TRUE(worker.Stop(-1));
  }
  // The worker is gone; a thread that ran on must not touch it on its way out
  // (the sanitizer build watches this).
  releaseStubborn = true;
  common::sys::SleepMs(20);
}

TEST(WorkerThread, KillOfAParkedStartNeverRunsTheFunction) {
  Control c;
  {
    CWorkerThread worker(ReturnAtOnce, &c);
    ASSERT_TRUE(worker.Start(true, 0));
    EXPECT_TRUE(worker.Kill());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.Resume());
  }
  common::sys::SleepMs(20);
  EXPECT_EQ(c.calls.load(), 0);
}

TEST(WorkerThread, StopWakesAParkedThread) {
  Control c;
  CWorkerThread worker(ParkingLoop, &c);
  c.worker = &worker;
  ASSERT_TRUE(worker.Start(false, 0));
  ASSERT_TRUE(WaitUntil([&] { return worker.IsParked(); }));
  EXPECT_EQ(c.pausedAndWoken.load(), 0);
  c.stop = true;  // the owner's own stop state first, then Stop
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_EQ(c.pausedAndWoken.load(), 1);  // PauseHere answered true
  EXPECT_FALSE(worker.IsParked());
}

TEST(WorkerThread, DestructorWakesAndStopsAParkedThread) {
  Control c;
  {
    CWorkerThread worker(ParkingLoop, &c);
    c.worker = &worker;
    ASSERT_TRUE(worker.Start(false, 0));
    ASSERT_TRUE(WaitUntil([&] { return worker.IsParked(); }));
    c.stop = true;
  }
  EXPECT_EQ(c.pausedAndWoken.load(), 1);
}

TEST(WorkerThread, PauseTakesEffectOnlyWhenRequested) {
  Control c;
  CWorkerThread worker(PausingLoop, &c);
  c.worker = &worker;
  ASSERT_TRUE(worker.Start(false, 0));
  ASSERT_TRUE(WaitUntil([&] { return c.notPaused.load() >= 3; }));  // no request: false at once
  EXPECT_FALSE(worker.IsParked());
  worker.RequestPause();
  ASSERT_TRUE(WaitUntil([&] { return worker.IsParked(); }));
  int passes = c.notPaused.load();
  common::sys::SleepMs(20);
  EXPECT_EQ(c.notPaused.load(), passes);  // parked: the loop stands still
  EXPECT_TRUE(worker.Resume());
  EXPECT_TRUE(WaitUntil([&] { return c.pausedAndWoken.load() == 1 && c.notPaused.load() > passes; }));
  // Resume clears a request that has not taken effect yet.
  worker.RequestPause();
  EXPECT_TRUE(worker.Resume());
  common::sys::SleepMs(10);
  EXPECT_FALSE(worker.IsParked());
  c.stop = true;
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_EQ(worker.GetResult(), 0);
}

// The thread checks its state, is about to park, and the wake comes in
// between: the gate holds it at exactly that point while the owner resumes.
struct Gate {
  CWorkerThread* worker = nullptr;
  std::atomic<bool> atGate{false};
  std::atomic<bool> open{false};
  std::atomic<int> parks{0};  // PauseHere calls that answered true
  bool pauseFirst = false;    // park on a request (PauseHere(true)) instead
};

int32_t ParkBehindTheGate(void* value) {
  auto* g = static_cast<Gate*>(value);
  g->atGate = true;
  WaitUntil([&] { return g->open.load(); }, 60000);
  if (g->worker->PauseHere(g->pauseFirst)) g->parks++;
  return 0;
}

TEST(WorkerThread, AResumeBeforeTheParkIsNotLost) {
  Gate g;
  CWorkerThread worker(ParkBehindTheGate, &g);
  g.worker = &worker;
  ASSERT_TRUE(worker.Start(false, 0));
  ASSERT_TRUE(WaitUntil([&] { return g.atGate.load(); }));
  EXPECT_TRUE(worker.Resume());  // not parked yet
  g.open = true;
  // The park uses the wake at once: the function returns by itself.
  EXPECT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, 30000));
  EXPECT_EQ(g.parks.load(), 1);
  EXPECT_TRUE(worker.Stop(-1));  // wakes it, should the wake have been lost
}

TEST(WorkerThread, APauseRequestedAfterAnUnusedWakeStillParks) {
  Gate g;
  g.pauseFirst = true;
  CWorkerThread worker(ParkBehindTheGate, &g);
  g.worker = &worker;
  ASSERT_TRUE(worker.Start(false, 0));
  ASSERT_TRUE(WaitUntil([&] { return g.atGate.load(); }));
  EXPECT_TRUE(worker.Resume());  // an early wake ...
  worker.RequestPause();         // ... overtaken by a pause
  g.open = true;
  ASSERT_TRUE(WaitUntil([&] { return worker.IsParked(); }, 30000));
  EXPECT_EQ(g.parks.load(), 0);
  EXPECT_TRUE(worker.Resume());
  EXPECT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, 30000));
  EXPECT_EQ(g.parks.load(), 1);
  EXPECT_TRUE(worker.Stop(-1));
}

TEST(WorkerThread, AStopBeforeTheParkIsNotLost) {
  Gate g;
  CWorkerThread worker(ParkBehindTheGate, &g);
  g.worker = &worker;
  ASSERT_TRUE(worker.Start(false, 0));
  ASSERT_TRUE(WaitUntil([&] { return g.atGate.load(); }));
  EXPECT_FALSE(worker.Stop(0));  // still running: a time-out, but the wake stays
  g.open = true;
  EXPECT_TRUE(worker.Stop(30000));
  EXPECT_EQ(g.parks.load(), 1);
}

TEST(WorkerThread, IdleWorkerAnswers) {
  Control c;
  CWorkerThread worker(ReturnAtOnce, &c);
  EXPECT_TRUE(worker.Stop(0));
  EXPECT_TRUE(worker.Kill());
  EXPECT_FALSE(worker.Resume());
  EXPECT_FALSE(worker.PauseHere(false));
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.GetExitCode(nullptr));

  CWorkerThread empty(nullptr, nullptr);
  EXPECT_FALSE(empty.Start(false, 0));
  EXPECT_FALSE(empty.IsRunning());
}

}  // namespace
