#pragma once
// Heap blocks of the memory streams: allocation that answers null instead of
// throwing, and a copy that moves the common item sizes (1, 2, 4 and 8 bytes)
// as single loads and stores.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace common {

// Null for a size of 0 or less, for a size the address space cannot hold,
// and when the allocation fails.
inline uint8_t* AllocateBlock(int64_t size) {
  if (size <= 0) return nullptr;
  if (static_cast<uint64_t>(size) >
      static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    return nullptr;
  }
  try {
    return new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  } catch (...) {
    return nullptr;
  }
}

inline void FreeBlock(uint8_t* block) { delete[] block; }

inline void CopyBlock(void* destination, const void* source, int64_t count) {
  switch (count) {
    case 1: std::memcpy(destination, source, 1); break;
    case 2: std::memcpy(destination, source, 2); break;
    case 4: std::memcpy(destination, source, 4); break;
    case 8: std::memcpy(destination, source, 8); break;
    default: std::memcpy(destination, source, static_cast<size_t>(count)); break;
  }
}

}  // namespace common
