#pragma once
// Little-endian numbers in the byte records of the sound devices (change
// logs, level tables, period statistics), the same on every host.
#include <cstdint>

namespace emu {
namespace soundbytes {

inline void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutU64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutI32(uint8_t* at, int32_t value) { PutU32(at, static_cast<uint32_t>(value)); }

inline uint32_t GetU32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
inline uint64_t GetU64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
inline int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }

}  // namespace soundbytes
}  // namespace emu
