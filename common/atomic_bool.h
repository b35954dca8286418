#pragma once
// A bool that one thread may set while another reads it, such as a device's
// trace and break switches: the GUI thread toggles them from menus and the
// emulation thread tests them on every traced access. Every access is a
// relaxed atomic load or store; the value orders nothing else.
//
// It reads and assigns like a plain bool; menus and settings dictionaries
// bind it through their atomic forms (CMenu::AddAtomicCheckItem,
// CValueMap::BindAtomicBool).
#include <atomic>

namespace common {

class CAtomicBool {
 public:
  CAtomicBool() = default;
  // Implicit on purpose: switches start as plain bool members do.
  CAtomicBool(bool value) : value_(value) {}  // NOLINT
  CAtomicBool(const CAtomicBool& other) : value_(other.Get()) {}
  CAtomicBool& operator=(const CAtomicBool& other) {
    Set(other.Get());
    return *this;
  }
  CAtomicBool& operator=(bool value) {
    Set(value);
    return *this;
  }

  operator bool() const { return Get(); }  // NOLINT
  bool Get() const { return value_.load(std::memory_order_relaxed); }
  void Set(bool value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<bool> value_{false};
};

}  // namespace common
