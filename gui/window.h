#pragma once
// Windows: a window is a top-level container with a title that may own a
// menu bar; a frame window also runs software timers, which its native
// partner drives from one native 1 ms timer.
#include <atomic>
#include <cstdint>
#include <thread>

#include "common/lock.h"
#include "common/string.h"
#include "common/timer_list.h"
#include "gui/container.h"

namespace gui {

class CMenuBar;

// Called as (the frame window's CWidget part, the data given to AddTimer);
// true keeps the timer, false ends it.
using FrameTimerCallback = bool (*)(CWidget* window, void* data);

class CWindowBase : public virtual CContainerBase {
 public:
  // Called by the native frame while its window is being created, before the
  // window exists: the place to build children, menus and limits.
  virtual bool OnCreate() = 0;
  virtual common::CWideString GetTitle() const = 0;
  virtual void SetTitle(const common::CWideString& text) = 0;
  virtual CMenuBar* GetMenuBar() const = 0;
  // Takes ownership of the menu bar (the old one is deleted); false, with
  // nothing changed, once the window is created.
  virtual bool SetMenuBar(CMenuBar* menuBar) = 0;
};

class CFrameWindowBase : public virtual CWindowBase {
 public:
  // A timer every periodMs (1 to 1000) milliseconds, first due one period
  // from now. The period becomes a whole rate per second.
  virtual bool AddTimer(int periodMs, FrameTimerCallback callback, void* data) = 0;
  // The handle is a timer entry's address; 0 does nothing.
  virtual void RemoveTimer(uint64_t timer) = 0;
};

class CTitledWindowImpl : public virtual CWindowBase {
 public:
  CTitledWindowImpl() = default;
  // Deletes the menu bar.
  ~CTitledWindowImpl() override;

  common::CWideString GetTitle() const override { return title_; }
  void SetTitle(const common::CWideString& text) override;
  CMenuBar* GetMenuBar() const override { return menuBar_; }
  bool SetMenuBar(CMenuBar* menuBar) override;

  // The window is its own top-level window; its frame is its parent's.
  CWindowBase* GetTopLevelWindow() override { return this; }
  CFrameWindowBase* GetFrameWindow() override;

 protected:
  const common::CWideString& TitleText() const { return title_; }

 private:
  CMenuBar* menuBar_ = nullptr;  // owned
  common::CWideString title_;
};

class CFrameWindowImpl : public virtual CFrameWindowBase {
 public:
  // The bounds are applied by the native frame that completes this class;
  // showState is its start-up show state.
  CFrameWindowImpl(int x, int y, int width, int height, int showState);
  // Frees every timer.
  ~CFrameWindowImpl() override;

  bool AddTimer(int periodMs, FrameTimerCallback callback, void* data) override;
  void RemoveTimer(uint64_t timer) override;
  // Here only checks that a timer exists (and re-reads the counter's
  // frequency with resync); the native frame starts its timer.
  virtual bool StartNativeTimer(bool resync);

  CFrameWindowBase* GetFrameWindow() override { return this; }

  // Runs the due timers; the native timer calls it on the GUI thread. A
  // dispatch that another thread started is waited for; one started by this
  // thread (a timer callback that runs a message loop) returns at once.
  void DispatchTimers();
  bool IsDispatching() const { return dispatching_.load(std::memory_order_acquire); }
  int GetShowState() const { return showState_; }
  void SetShowState(int showState) { showState_ = showState; }

 protected:
  common::CTimerList& Timers() { return timers_; }
  common::CLock& TimerLock() { return timerLock_; }

 private:
  static bool TimerEntry(void* frame, void* data, void* callback, uint64_t* fireCount);
  // Claims the dispatch for this thread; false when this thread already runs it.
  bool BeginDispatch();
  void EndDispatch();
  bool DispatchingOnThisThread() const;
  // Takes the lock once no other thread dispatches.
  void LockTimerList();

  common::CTimerList timers_;
  common::CLock timerLock_;
  std::atomic<bool> dispatching_{false};
  std::atomic<std::thread::id> dispatchThread_{};
  int32_t showState_;
};

}  // namespace gui
