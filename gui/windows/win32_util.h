#pragma once
// Small helpers shared by the Win32 classes of the toolkit.
#include <windows.h>

#include "common/string.h"

namespace gui {
namespace Windows {

// Our wide strings are 16-bit on every build, as wchar_t is on Windows.
static_assert(sizeof(wchar_t) == sizeof(common::WideChar), "wide characters are 16-bit");

inline const wchar_t* WideText(const common::CWideString& text) {
  return reinterpret_cast<const wchar_t*>(text.GetWide());
}

inline common::CWideString FromWideText(const wchar_t* text) {
  return common::CWideString(reinterpret_cast<const common::WideChar*>(text));
}

// Runs a body that Windows called back into (a window, dialog, hook or
// timer procedure): no exception may unwind through the system's frames, so
// one that escapes the body is swallowed and the fallback is answered.
template <typename Result, typename Body>
Result Guarded(Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// Keeps a flag set for the length of a scope, however the scope ends.
class CFlagScope {
 public:
  explicit CFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~CFlagScope() { flag_ = false; }
  CFlagScope(const CFlagScope&) = delete;
  CFlagScope& operator=(const CFlagScope&) = delete;

 private:
  bool& flag_;
};

template <typename Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace Windows
}  // namespace gui
