#include "gui/window.h"

#include <cmath>

#include "gui/menu.h"

namespace gui {

// ---- Titled window ----------------------------------------------------------

CTitledWindowImpl::~CTitledWindowImpl() { delete menuBar_; }

void CTitledWindowImpl::SetTitle(const common::CWideString& text) { title_.AssignWideString(text); }

bool CTitledWindowImpl::SetMenuBar(CMenuBar* menuBar) {
  if (menuBar == menuBar_) return true;
  if (IsCreated()) return false;
  delete menuBar_;
  menuBar_ = menuBar;
  return true;
}

CFrameWindowBase* CTitledWindowImpl::GetFrameWindow() {
  CWidget* parent = GetParent();
  return parent != nullptr ? parent->GetFrameWindow() : nullptr;
}

// ---- Frame window -----------------------------------------------------------

CFrameWindowImpl::CFrameWindowImpl(int, int, int, int, int showState) : showState_(showState) {}

CFrameWindowImpl::~CFrameWindowImpl() { timers_.Clear(); }

bool CFrameWindowImpl::TimerEntry(void* frame, void* data, void* callback, uint64_t*) {
  if (callback == nullptr) return false;
  CFrameWindowImpl* window = static_cast<CFrameWindowImpl*>(frame);
  FrameTimerCallback function = reinterpret_cast<FrameTimerCallback>(callback);
  // The native timer procedure runs the list; an exception from one
  // callback must not leave the dispatch unfinished (the list and the
  // frame would stay marked as dispatching, and every timer would stop).
  // The timer keeps running.
  try {
    return function(window, data);
  } catch (...) {
    return true;
  }
}

bool CFrameWindowImpl::DispatchingOnThisThread() const {
  return dispatching_.load() && dispatchThread_.load() == std::this_thread::get_id();
}

void CFrameWindowImpl::LockTimerList() {
  // A dispatch on another thread is waited for; during this thread's own
  // dispatch (a timer callback) the list takes changes at once. The flag is
  // looked at under the lock: a dispatch that starts later waits for the
  // lock before it touches the list.
  timerLock_.Lock();
  while (dispatching_.load() && !DispatchingOnThisThread()) {
    timerLock_.Unlock();
    std::this_thread::yield();
    timerLock_.Lock();
  }
}

namespace {

struct ListUnlock {
  common::CLock& lock;
  ~ListUnlock() { lock.Unlock(); }
};

}  // namespace

bool CFrameWindowImpl::AddTimer(int periodMs, FrameTimerCallback callback, void* data) {
  if (periodMs < 1 || periodMs > 1000) return false;
  int32_t rate = static_cast<int32_t>(std::floor(1000.0 / periodMs + 0.5));
  if (rate < 1) rate = 1;
  LockTimerList();
  ListUnlock unlock{timerLock_};
  // The timer list passes its three values back to TimerEntry.
  common::CTimerEntry* entry =
      timers_.Add(rate, &CFrameWindowImpl::TimerEntry, static_cast<void*>(this), data,
                  reinterpret_cast<void*>(callback));
  if (entry == nullptr) return false;
  return IsCreated() ? StartNativeTimer(false) : true;
}

void CFrameWindowImpl::RemoveTimer(uint64_t timer) {
  if (timer == 0) return;
  LockTimerList();
  ListUnlock unlock{timerLock_};
  timers_.Remove(reinterpret_cast<common::CTimerEntry*>(static_cast<uintptr_t>(timer)));
}

bool CFrameWindowImpl::StartNativeTimer(bool resync) {
  if (!timers_.HasTimers()) return false;
  if (resync) timers_.SyncClock();
  return true;
}

bool CFrameWindowImpl::BeginDispatch() {
  bool expected = false;
  while (!dispatching_.compare_exchange_weak(expected, true)) {
    if (DispatchingOnThisThread()) return false;
    expected = false;
    std::this_thread::yield();
  }
  dispatchThread_.store(std::this_thread::get_id());
  return true;
}

void CFrameWindowImpl::EndDispatch() {
  dispatchThread_.store(std::thread::id());
  dispatching_.store(false);
}

void CFrameWindowImpl::DispatchTimers() {
  if (!BeginDispatch()) return;
  {
    // A thread that is changing the list finishes first; the callbacks run
    // without the lock.
    common::CLockGuard guard(&timerLock_);
  }
  timers_.Dispatch(nullptr);
  EndDispatch();
}

}  // namespace gui
