/*
 * Supplies the base stream's positioned access, built from the derived stream's Seek, Read and
 * Write, and a text helper.
 */
#include "common/stream.h"

#include <cstring>

namespace common {

CStream::~CStream() = default;

int64_t CStream::ReadAt(void* buffer, int64_t position, int64_t count) {
  if (!Seek(position)) return 0;
  return Read(buffer, count);
}

int64_t CStream::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (!Seek(position)) return 0;
  return Write(buffer, count);
}

bool CStream::Flush() { return true; }

bool WriteText(CStream& stream, const char* text) {
  // Null or empty text succeeds without touching the stream.
  if (text == nullptr || *text == '\0') return true;
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  // A short write counts as failure.
  return stream.Write(text, length) == length;
}

}  // namespace common
