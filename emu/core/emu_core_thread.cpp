// The emulation thread and the safe-point hold.
#include "common/sysutil.h"
#include "emu/core/emu_core.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/renderer.h"

namespace emu {

namespace {

// How long StartThread waits for the new thread to report alive, in 1 ms sleeps.
constexpr int kAliveWaits = 5000;
// The hold's busy wait before it sleeps a millisecond per look.
constexpr int kHoldYields = 100;

}  // namespace

bool CEmuCore::StartThread() {
  if (alive_.load()) return true;
  // A core that was shut down stays ended.
  if (shutDown_.load() || worker_.IsRunning()) return false;
  {
    common::CLockGuard guard(&threadLock_);
    stopped_.store(false);
    idleRequest_.store(true);
    if (!worker_.Start(false, 3)) {
      stopped_.store(true);
      return false;
    }
  }
  for (int i = 0; i < kAliveWaits && !alive_.load(); ++i) {
    if (!worker_.IsRunning()) break;  // the body gave up
    common::SleepMs(1);
  }
  if (alive_.load()) return true;
  // A thread that comes alive later finds the stopped flag and leaves.
  stopped_.store(true);
  idleRequest_.store(false);
  common::CLockGuard guard(&threadLock_);
  return false;
}

int32_t CEmuCore::ThreadProc(void* core) {
  if (!core) return 1;
  return static_cast<CEmuCore*>(core)->RunThreadBody() ? 0 : 1;
}

bool CEmuCore::RunThreadBody() {
  if (!idleRequest_.load()) return false;
  common::CLockGuard guard(&threadLock_);
  if (stopped_.load()) return false;
  active_.store(false);
  idleRequest_.store(true);
  alive_.store(true);
  // A wake that comes before the park is kept by the worker, and the flags
  // are looked at again after every wake: nothing parks after a shutdown.
  while (!stopped_.load()) {
    if (active_.load() || idleRequest_.load()) {
      if (!worker_.PauseHere(false)) common::SleepMs(1);
      continue;
    }
    if (machine_ && machine_->GetCpu(0)) {
      // No CPU of this system asks for the maximum-speed loop; a CPU that
      // did would run in real time all the same.
      RunLoop();
    } else {
      common::SleepMs(1);
    }
  }
  alive_.store(false);
  if (machine_) {
    if (!IsAgreementPending()) machine_->SaveSettings();
    machine_->DestroyParts();
  }
  return true;
}

bool CEmuCore::HoldAtSafePoint(bool hold) {
  if (!hold) {
    int32_t count = holdCount_.load();
    while (count > 0 && !holdCount_.compare_exchange_weak(count, count - 1)) {
    }
    checkRequests_.store(true);
    return true;
  }
  // The request is written before the flag that makes the loop look at it.
  holdCount_.fetch_add(1);
  checkRequests_.store(true);
  for (int i = 0;; ++i) {
    if (!inLoop_.load() || !alive_.load()) return !inLoop_.load();
    if (holdAck_.load()) return true;
    common::SleepMs(i < kHoldYields ? 0 : 1);
  }
}

void CEmuCore::Shutdown() {
  if (stopped_.load()) return;
  shutDown_.store(true);
  coreLock_.Lock();
  HoldAtSafePoint(true);  // never released: the thread ends
  idleRequest_.store(true);
  stopped_.store(true);
  checkRequests_.store(true);
  worker_.Resume();
  // The body holds the thread lock for its whole life: taking it waits
  // until the body has left.
  threadLock_.Lock();
  threadLock_.Unlock();
  if (screenRenderer_) {
    screenRenderer_->Reset();
    screenRenderer_->PresentIfNeeded(true);
    if (machine_) machine_->AttachRenderer(nullptr);
    SetRenderer(nullptr, false);
  }
  coreLock_.Unlock();
  if (!worker_.Stop(100) && !worker_.Stop(400) && !worker_.Stop(1500)) worker_.Kill();
}

}  // namespace emu
