#pragma once
// Whole-number forms of the sound devices' proportions and roundings. They
// give the exact result of the rational they stand for, so that the 32-bit
// build (whose x87 arithmetic keeps more digits than a double) places and
// times every sample exactly as the 64-bit build does.
#include <cstdint>

namespace emu {
namespace soundmath {

// floor(value x numerator / denominator) for denominator > 0.
inline uint64_t ScaleDown(uint64_t value, uint64_t numerator, uint64_t denominator) {
  if (numerator == 0 || value <= UINT64_MAX / numerator) return value * numerator / denominator;
  // Only spans of centuries of CPU cycles come here.
  return static_cast<uint64_t>(static_cast<long double>(value) * numerator / denominator);
}

// numerator / denominator rounded half away from zero, for denominator > 0.
inline int64_t RoundedRatio(int64_t numerator, int64_t denominator) {
  return numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                        : -((-2 * numerator + denominator) / (2 * denominator));
}

}  // namespace soundmath
}  // namespace emu
