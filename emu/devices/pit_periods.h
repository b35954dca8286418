#pragma once
// Where a periodic count stands: the whole periods of length master ticks
// that elapsed ticks hold, the ticks into the running one and the clocks of
// it left, as the doubles give them (std::fmod, a rounded division and
// clocks - floor(into * clocks / length)).
#include <cstdint>

namespace emu {

struct CPeriodPosition {
  int64_t whole = 0;  // periods completed
  int64_t into = 0;   // ticks into the running period
  int64_t left = 0;   // clocks of the running period left
};

// Whole numbers of ticks (a length below 2^31, an elapsed time below 2^53)
// give the position with integer division, exactly as the doubles would:
// the remainder and the quotient are exact in both, and into * clocks stays
// below 2^47, where a rounded quotient cannot reach the next whole number.
// False (nothing set) for any other value: the doubles are used then.
inline bool WholePeriodPosition(double elapsed, double length, uint32_t clocks,
                                CPeriodPosition* position) {
  if (!(length >= 1.0 && length < 2147483648.0 && elapsed >= 0.0 &&
        elapsed < 9007199254740992.0 && clocks <= 0xFFFFu)) {
    return false;
  }
  const int64_t ticks = static_cast<int64_t>(length);
  const int64_t time = static_cast<int64_t>(elapsed);
  if (static_cast<double>(ticks) != length || static_cast<double>(time) != elapsed) return false;
  position->whole = time / ticks;
  position->into = time % ticks;
  position->left = static_cast<int64_t>(clocks) - position->into * clocks / ticks;
  return true;
}

}  // namespace emu
