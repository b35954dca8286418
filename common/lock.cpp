#include "common/lock.h"

#include "common/system.h"

namespace common {

CLock::CLock() : lock_(sys::LockCreate()) {}

CLock::~CLock() { sys::LockDestroy(lock_); }

void CLock::Lock() {
  if (lock_ == nullptr) return;
  sys::LockEnter(lock_);
  entries_.fetch_add(1, std::memory_order_relaxed);
}

void CLock::Unlock() {
  if (lock_ == nullptr) return;
  // Only the holder changes the count, so reading and writing it is not a race
  // among holders; a count of 0 means nobody entered through Lock.
  int32_t entries = entries_.load(std::memory_order_relaxed);
  if (entries <= 0) return;
  entries_.store(entries - 1, std::memory_order_relaxed);
  sys::LockLeave(lock_);
}

}  // namespace common
