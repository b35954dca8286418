#pragma once
// Small helpers for tests of the stream formats: bytes in, bytes out.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/stream.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A growable memory stream, empty and ready for writing.
inline void OpenEmpty(common::CMemoryStream& stream) { stream.Open(0, -1); }

// A growable memory stream holding bytes, positioned at the start.
inline void OpenWith(common::CMemoryStream& stream, const Bytes& bytes) {
  stream.Open(0, -1);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0);
}

// Everything the stream holds.
inline Bytes Contents(const common::CMemoryStream& stream) {
  const uint8_t* data = stream.GetBuffer();
  if (!data) return {};
  return Bytes(data, data + stream.GetSize());
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace testsupport
