#include "common/ring_buffer_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace common {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kSlack = 1024;

// a + b, or -1 when it would pass the largest position (both not negative).
int64_t CheckedAdd(int64_t a, int64_t b) { return b > kMax - a ? -1 : a + b; }

}  // namespace

CRingBufferStream::CRingBufferStream() = default;

CRingBufferStream::~CRingBufferStream() { CRingBufferStream::Close(); }

int64_t CRingBufferStream::GetSize() const { return fillCount_; }

bool CRingBufferStream::Open(int64_t size, int64_t growthStep) {
  if (!CMemoryStream::Open(size, growthStep)) return false;
  fillCount_ = 0;
  head_ = 0;
  return true;
}

bool CRingBufferStream::Attach(void* buffer, int64_t size) {
  if (!CMemoryStream::Attach(buffer, size)) return false;
  fillCount_ = 0;
  head_ = 0;
  return true;
}

void CRingBufferStream::Close() {
  fillCount_ = 0;
  head_ = 0;
  CMemoryStream::Close();
}

void CRingBufferStream::CopyOut(void* buffer, int64_t index, int64_t count) const {
  if (count <= 0) return;
  const int64_t ring = dataSize_;
  const int64_t start = (head_ + index) % ring;
  const int64_t first = std::min(count, ring - start);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, buffer_ + start, static_cast<size_t>(first));
  if (count > first) std::memcpy(out + first, buffer_, static_cast<size_t>(count - first));
}

void CRingBufferStream::CopyIn(int64_t index, const void* buffer, int64_t count) {
  if (count <= 0) return;
  const int64_t ring = dataSize_;
  const int64_t start = (head_ + index) % ring;
  const int64_t first = std::min(count, ring - start);
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  std::memcpy(buffer_ + start, in, static_cast<size_t>(first));
  if (count > first) std::memcpy(buffer_, in + first, static_cast<size_t>(count - first));
}

bool CRingBufferStream::Linearize(int64_t extra) {
  if (buffer_ == nullptr) return false;
  const int64_t ring = dataSize_;
  const int64_t target = extra < 0 ? ring : CheckedAdd(fillCount_, extra);
  if (target < 0) return false;
  bool resized;
  if (fillCount_ == 0) {
    head_ = 0;
    resized = CMemoryStream::SetSize(target);
  } else {
    // Rotating the whole storage in place puts the oldest byte at offset 0
    // and keeps the rest in order; no temporary block is needed.
    if (head_ != 0) {
      std::rotate(buffer_, buffer_ + head_, buffer_ + ring);
      head_ = 0;
    }
    // The target is never below the fill count, so a resize keeps every
    // queued byte; a failed one leaves the (now ordered) ring as it was.
    resized = CMemoryStream::SetSize(target);
  }
  SetPositionTo(std::min(position_, fillCount_));
  return resized;
}

int64_t CRingBufferStream::ReadFront(void* buffer, int64_t count, bool consume) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  count = std::min(count, fillCount_);
  if (count == 0) return 0;
  CopyOut(buffer, 0, count);
  if (consume) {
    fillCount_ -= count;
    head_ = (head_ + count) % dataSize_;
    SetPositionTo(std::min(position_, fillCount_));
  }
  return count;
}

int64_t CRingBufferStream::Append(const void* buffer, int64_t count) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  const int64_t needed = CheckedAdd(fillCount_, count);
  if (needed < 0) return 0;
  const int64_t ring = dataSize_;
  if (needed > ring) {
    int64_t extra = CheckedAdd(needed - ring, ring / 4 + kSlack);
    if (extra < 0) return 0;
    extra = std::max(extra, count);
    if (!Linearize(extra)) return 0;
  }
  CopyIn(fillCount_, buffer, count);
  fillCount_ += count;
  return count;
}

int64_t CRingBufferStream::Discard(int64_t count) {
  if (count < 0 || count > fillCount_) count = fillCount_;
  if (count == 0) return 0;
  head_ += count;
  if (head_ >= dataSize_) head_ -= dataSize_;
  fillCount_ -= count;
  if (fillCount_ == 0) head_ = 0;
  SetPositionTo(std::min(position_, fillCount_));
  return count;
}

bool CRingBufferStream::Seek(int64_t position) {
  if (position < 0 || position > fillCount_) return false;
  SetPositionTo(position);
  return true;
}

int64_t CRingBufferStream::Read(void* buffer, int64_t count) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  count = std::min(count, fillCount_ - position_);
  if (count <= 0) return 0;
  CopyOut(buffer, position_, count);
  SetPositionTo(position_ + count);
  return count;
}

int64_t CRingBufferStream::Write(const void* buffer, int64_t count) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  const int64_t end = CheckedAdd(position_, count);
  if (end < 0 || CheckedAdd(end, head_) < 0) return 0;
  const int64_t ring = dataSize_;
  int64_t written;
  if (head_ + end <= ring) {
    // The target range lies in one piece of the storage.
    std::memcpy(buffer_ + head_ + position_, buffer, static_cast<size_t>(count));
    SetPositionTo(end);
    written = count;
  } else {
    int64_t extra = -1;
    if (end > ring) {
      extra = CheckedAdd(end - ring, ring / 4 + kSlack);
      if (extra < 0) return 0;
      // Room for the whole write, so the storage never shrinks here.
      extra = std::max(extra, end - fillCount_);
    }
    // A failed resize still leaves the bytes in order; the memory stream's
    // write then grows the storage when it may and cuts the write otherwise.
    Linearize(extra);
    written = CMemoryStream::WriteAt(buffer, position_, count);
  }
  if (position_ > fillCount_) fillCount_ = position_;
  return written;
}

int64_t CRingBufferStream::ReadAt(void* buffer, int64_t position, int64_t count) {
  if (position < 0) return 0;
  SetPositionTo(std::min(position, fillCount_));
  return CRingBufferStream::Read(buffer, count);
}

int64_t CRingBufferStream::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (position < 0) return 0;
  if (position > fillCount_) {
    SetPositionTo(fillCount_);
    return 0;
  }
  SetPositionTo(position);
  return Write(buffer, count);
}

bool CRingBufferStream::SetSize(int64_t size) {
  if (buffer_ == nullptr || size < 0) return false;
  Linearize(-1);
  const int64_t oldFill = fillCount_;
  if (!CMemoryStream::SetSize(size)) return false;
  // Bytes behind the old queue end may be stale storage; the stream shows
  // them as zero like a grown memory stream.
  if (size > oldFill) {
    std::memset(buffer_ + oldFill, 0, static_cast<size_t>(size - oldFill));
  }
  fillCount_ = size;
  SetPositionTo(std::min(position_, fillCount_));
  return true;
}

uint8_t* CRingBufferStream::GetBuffer() const {
  if (buffer_ == nullptr) return nullptr;
  if (head_ + fillCount_ <= dataSize_) return buffer_ + head_;
  // Putting the bytes in order changes no content the stream shows.
  if (!const_cast<CRingBufferStream*>(this)->Linearize(-1)) return nullptr;
  return buffer_;
}

}  // namespace common
