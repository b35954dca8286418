#include "common/worker_thread.h"

#include <mutex>
#include <new>
#include <vector>

#include "common/system.h"

namespace common {

namespace {

// What the new thread needs, handed over whole so that it reads nothing of
// the worker before its wake-up.
struct StartBlock {
  CWorkerThread* worker;
  WorkerFunction function;
  void* userValue;
  sys::Event* wakeEvent;
};

constexpr uint32_t kFailedExit = 0xFFFFFFFFu;

// Where a kill is only a mark, the killed thread may still wait on its wake
// event: the event is kept, unsignalled, for the life of the process (one
// small object per kill, and kills are the last resort).
void KeepForKilledThread(sys::Event* event) {
  static std::mutex guard;
  static auto* kept = new std::vector<sys::Event*>();
  std::lock_guard<std::mutex> hold(guard);
  kept->push_back(event);
}

bool ApplyPriority(sys::Thread* thread, int priority) {
  switch (priority) {
    case 1: return sys::ThreadSetPriority(thread, -15);
    case 2: return sys::ThreadSetPriority(thread, -1);
    case 3: return sys::ThreadSetPriority(thread, 0);
    case 4: return sys::ThreadSetPriority(thread, 1);
    case 5: return sys::ThreadSetPriority(thread, 15);
    default: return true;  // left as created
  }
}

}  // namespace

CWorkerThread::CWorkerThread(WorkerFunction function, void* userValue)
    : function_(function), userValue_(userValue) {}

CWorkerThread::~CWorkerThread() {
  if (!Stop(-1)) Kill();
}

void CWorkerThread::CloseHandles() {
  if (thread_ != nullptr) {
    // Called only when the function has returned: the thread has left our
    // lock for good and ends in a moment, so waiting for it is short and safe,
    // and nothing of ours is released while it still runs.
    sys::ThreadWait(thread_, -1);
    uint32_t code = 0;
    if (sys::ThreadGetExitCode(thread_, &code)) {
      exitCode_ = code;
      hasExitCode_ = true;
    }
    sys::ThreadClose(thread_);
    thread_ = nullptr;
  }
  if (wakeEvent_ != nullptr) {
    sys::EventDestroy(wakeEvent_);
    wakeEvent_ = nullptr;
  }
}

bool CWorkerThread::Start(bool startPaused, int priority) {
  CLockGuard guard(&lock_);
  if (running_ || function_ == nullptr) return false;
  result_ = 1;
  CloseHandles();
  pauseRequested_ = false;
  wakePending_ = false;
  hasExitCode_ = false;
  wakeEvent_ = sys::EventCreate(true, !startPaused);
  if (wakeEvent_ == nullptr) return false;
  StartBlock* block = new (std::nothrow) StartBlock{this, function_, userValue_, wakeEvent_};
  thread_ = block != nullptr ? sys::ThreadStart(ThreadProc, block) : nullptr;
  if (thread_ == nullptr) {
    delete block;
    sys::EventDestroy(wakeEvent_);
    wakeEvent_ = nullptr;
    parked_ = false;
    return false;
  }
  ApplyPriority(thread_, priority);
  running_ = true;
  parked_ = startPaused;
  return true;
}

uint32_t CWorkerThread::ThreadProc(void* argument) {
  if (argument == nullptr) return kFailedExit;
  StartBlock start = *static_cast<StartBlock*>(argument);
  delete static_cast<StartBlock*>(argument);
  if (start.worker == nullptr || start.function == nullptr) return kFailedExit;

  // A paused start waits here until Resume (or Stop).
  int32_t result = 1;
  if (sys::EventWait(start.wakeEvent, -1) == sys::WaitResult::Signalled) {
    result = start.function(start.userValue);
  }
  // Killed meanwhile (possible only where a kill is a mark): the worker may
  // be gone already.
  if (!sys::ThreadBeginExit()) return kFailedExit;
  CLockGuard guard(&start.worker->lock_);
  start.worker->result_ = result;
  start.worker->parked_ = false;
  start.worker->running_ = false;
  return result != 0 ? kFailedExit : 0;
}

void CWorkerThread::RequestPause() {
  CLockGuard guard(&lock_);
  pauseRequested_ = true;
  wakePending_ = false;
}

bool CWorkerThread::PauseHere(bool onlyIfRequested) {
  sys::Event* event;
  {
    CLockGuard guard(&lock_);
    if (onlyIfRequested && !pauseRequested_) return false;
    pauseRequested_ = false;
    if (!running_ || wakeEvent_ == nullptr) return false;
    if (parked_) return true;
    // Woken before it got here: the wake is used now instead of being lost
    // behind the reset of the event.
    if (wakePending_) {
      wakePending_ = false;
      return true;
    }
    if (!sys::EventReset(wakeEvent_)) return false;
    parked_ = true;
    event = wakeEvent_;
  }
  // The event outlives this wait: it is closed only after the thread ended.
  return sys::EventWait(event, -1) == sys::WaitResult::Signalled;
}

bool CWorkerThread::Resume() {
  CLockGuard guard(&lock_);
  pauseRequested_ = false;
  if (!running_ || wakeEvent_ == nullptr) return false;
  if (parked_) {
    parked_ = false;
    if (!sys::EventSet(wakeEvent_)) {
      parked_ = true;
      return false;
    }
  } else {
    wakePending_ = true;
  }
  return true;
}

bool CWorkerThread::Stop(int32_t timeoutMs) {
  sys::Thread* thread;
  {
    CLockGuard guard(&lock_);
    if (!running_) {
      CloseHandles();
      return true;
    }
    pauseRequested_ = false;
    if (parked_ && wakeEvent_ != nullptr && sys::EventSet(wakeEvent_)) parked_ = false;
    // A thread on its way to park must not park after the stop.
    if (!parked_) wakePending_ = true;
    if (thread_ == nullptr) return false;
    thread = thread_;
  }
  sys::ThreadWait(thread, timeoutMs);
  CLockGuard guard(&lock_);
  if (running_) return false;
  CloseHandles();
  parked_ = false;
  return true;
}

bool CWorkerThread::Kill() {
  CLockGuard guard(&lock_);
  if (!running_) {
    CloseHandles();
    return true;
  }
  if (thread_ == nullptr) return false;
  if (!sys::ThreadTerminate(thread_, kFailedExit)) return false;
  pauseRequested_ = false;
  wakePending_ = false;
  // The killed thread needs no lock of ours, so the short wait for its end
  // can be made while holding it.
  sys::ThreadWait(thread_, 1);
  if (sys::ThreadTerminateStops()) {
    if (parked_) sys::EventSet(wakeEvent_);
    sys::EventDestroy(wakeEvent_);
  } else {
    KeepForKilledThread(wakeEvent_);  // a parked thread never wakes
  }
  wakeEvent_ = nullptr;
  parked_ = false;
  running_ = false;
  sys::ThreadClose(thread_);
  thread_ = nullptr;
  exitCode_ = kFailedExit;
  hasExitCode_ = true;
  return true;
}

bool CWorkerThread::IsRunning() const {
  CLockGuard guard(&lock_);
  return running_;
}

bool CWorkerThread::IsParked() const {
  CLockGuard guard(&lock_);
  return parked_;
}

int32_t CWorkerThread::GetResult() const {
  CLockGuard guard(&lock_);
  return result_;
}

bool CWorkerThread::GetExitCode(uint32_t* code) const {
  CLockGuard guard(&lock_);
  if (!hasExitCode_) return false;
  if (code != nullptr) *code = exitCode_;
  return true;
}

}  // namespace common
