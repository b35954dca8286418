#pragma once
// The recursive lock that shared objects embed, and its scoped guard.
#include <atomic>
#include <cstdint>

namespace common {

namespace sys {
struct Lock;
}

class CLock {
 public:
  CLock();
  ~CLock();
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

  // The same thread may lock again while it holds the lock.
  void Lock();
  // Leaves one entry. An unlock without a matching Lock does nothing, so the
  // count never goes below 0 and the system lock is never left unowned.
  void Unlock();
  // Entries made through Lock that have not been left yet.
  int32_t GetEntryCount() const { return entries_.load(std::memory_order_relaxed); }

 private:
  sys::Lock* lock_;
  std::atomic<int32_t> entries_{0};
};

// Holds a lock for the length of a scope; a null lock makes it do nothing.
class CLockGuard {
 public:
  explicit CLockGuard(CLock* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~CLockGuard() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

 private:
  CLock* lock_;
};

}  // namespace common
