#pragma once
// One function running on a thread of its own, which other threads may
// pause, resume, stop and, as a last resort, kill.
//
// The function loops until its owner's own "stop" state tells it to finish
// and calls PauseHere where a pause may take effect. Stop does not tell the
// function anything: the owner sets its stop state first and then calls Stop,
// usually with growing time-outs and Kill as the fallback.
//
// Kill on Windows ends the thread at once. POSIX has no safe way to do that:
// the thread is marked ended and left to run. If it is parked it never wakes
// again; if it is inside its function it goes on until the function returns
// and then ends without touching this object. Whatever the function uses
// (its user value, and this object when it calls PauseHere) is not freed for
// it, so the owner must keep such objects alive after a kill.
#include <cstdint>

#include "common/lock.h"

namespace common {

namespace sys {
struct Event;
struct Thread;
}  // namespace sys

using WorkerFunction = int32_t (*)(void* userValue);

class CWorkerThread {
 public:
  CWorkerThread(WorkerFunction function, void* userValue);
  // Stop without a time-out, then Kill if that failed.
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // priority: 0 as created, 1 idle, 2 below normal, 3 normal, 4 above normal,
  // 5 time critical; other values leave it as created. False while running,
  // without a function and when the event or the thread cannot be created.
  bool Start(bool startPaused, int priority);
  // Sets the pause request and returns at once; it also cancels a wake that
  // the thread has not used yet (the later of the two counts).
  void RequestPause();
  // On the worker thread only: parks until Resume or Stop when a pause was
  // requested (or always with onlyIfRequested false). True when it parked
  // (or was parked already) and was woken; false when nothing was requested.
  // A Resume or Stop that came while the thread was not parked yet is not
  // lost: the next PauseHere that would park answers true at once instead.
  // Callers therefore test their own state again after it returns.
  bool PauseHere(bool onlyIfRequested);
  // Wakes a parked thread, or leaves the wake for its next PauseHere.
  bool Resume();
  // Waits for the function to return, up to timeoutMs (< 0 without limit);
  // a parked thread is woken first. False on time-out (nothing is closed).
  bool Stop(int32_t timeoutMs);
  bool Kill();

  bool IsRunning() const;
  bool IsParked() const;
  // The function's return value; 1 until it has returned.
  int32_t GetResult() const;
  // The exit code of the last thread once it has ended and been stopped,
  // killed or restarted: 0 when the function returned 0, 0xFFFFFFFF when it
  // returned anything else or the thread was killed. False before that.
  bool GetExitCode(uint32_t* code) const;

  static uint32_t ThreadProc(void* startBlock);

 private:
  void CloseHandles();

  sys::Thread* thread_ = nullptr;
  sys::Event* wakeEvent_ = nullptr;
  mutable CLock lock_;
  WorkerFunction function_;
  void* userValue_;
  int32_t result_ = 1;
  bool running_ = false;
  bool parked_ = false;
  bool pauseRequested_ = false;
  // A wake that came while the thread was not parked.
  bool wakePending_ = false;
  bool hasExitCode_ = false;
  uint32_t exitCode_ = 0;
};

}  // namespace common
