/*
 * Keeps a stream's bytes in one memory block and moves a position through it. Open allocates the
 * block and Attach borrows the caller's; both refuse while a block is held, and Close returns to
 * the unopened state. Reads and writes end in ReadBytes and WriteBytes, which copy at current_ and
 * advance through SetPositionTo. dataSize_ is the readable length and capacity_ the storage behind
 * it. A growthStep_ of 0 fixes the size, a positive one is the least step, and a negative one
 * scales the step with the data.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/memory_block.h"
#include "common/stream.h"

namespace common {

namespace {

// Storage in bytes behind a stream of size 0. A non-null buffer_ is what marks the stream open, so
// even an empty one needs a block.
constexpr int64_t kEmptyOpenSize = 1024;
constexpr int64_t kSmallData = 65536;
constexpr int64_t kMediumData = 1048576;
constexpr int64_t kLargeData = 10485760;

}  // namespace

CMemoryStream::CMemoryStream() = default;

// The qualified name says which Close runs: a virtual call in a destructor would not reach a
// derived override.
CMemoryStream::~CMemoryStream() { CMemoryStream::Close(); }

bool CMemoryStream::IsOpen() const { return buffer_ != nullptr; }
bool CMemoryStream::IsGrowable() const { return growthStep_ != 0; }
bool CMemoryStream::IsSeekable() const { return true; }
bool CMemoryStream::CanRead() const { return true; }
bool CMemoryStream::CanWrite() const { return true; }
int64_t CMemoryStream::GetSize() const { return dataSize_; }
int64_t CMemoryStream::GetPosition() const { return position_; }
uint8_t* CMemoryStream::GetBuffer() const { return buffer_; }

// Size 0 is accepted only with a growth step: Open(0, -1) gives 1024 bytes of storage and no
// readable data. The block is obtained before any field changes, so a failed allocation leaves the
// stream closed.
bool CMemoryStream::Open(int64_t size, int64_t growthStep) {
  if (buffer_ != nullptr || size < 0 || (size == 0 && growthStep == 0)) return false;
  const int64_t amount = size != 0 ? size : kEmptyOpenSize;
  uint8_t* block = AllocateBlock(amount);
  if (block == nullptr) return false;
  // Cleared, so that what a stream holds never depends on old heap contents.
  std::memset(block, 0, static_cast<size_t>(amount));
  buffer_ = block;
  owned_ = true;
  growthStep_ = growthStep;
  capacity_ = amount;
  dataSize_ = size;
  SetPositionTo(0);
  return true;
}

// The caller keeps ownership, and the buffer must outlive its use here. All of it counts as data
// at once, and with no growth step writes stop at its end.
bool CMemoryStream::Attach(void* buffer, int64_t size) {
  if (buffer == nullptr || buffer_ != nullptr || size < 0) return false;
  buffer_ = static_cast<uint8_t*>(buffer);
  owned_ = false;
  growthStep_ = 0;
  capacity_ = size;
  dataSize_ = size;
  SetPositionTo(0);
  return true;
}

void CMemoryStream::Close() {
  if (buffer_ == nullptr) return;
  if (owned_) FreeBlock(buffer_);
  buffer_ = nullptr;
  current_ = nullptr;
  owned_ = false;
  growthStep_ = 0;
  dataSize_ = 0;
  capacity_ = 0;
  position_ = 0;
}

// Raises the capacity only; dataSize_ stays as it is. The new capacity is counted from the data
// size, not from the old capacity.
bool CMemoryStream::Grow(int64_t count) {
  if (growthStep_ == 0 || buffer_ == nullptr || !owned_) return false;
  const int64_t size = dataSize_;
  int64_t step = growthStep_;
  // The share shrinks as the data grows: 300000 bytes get a step of 150000, while anything under
  // 65536 gets a full 65536.
  if (step < 0) {
    if (size < kSmallData) {
      step = kSmallData;
    } else if (size <= kMediumData) {
      step = size / 2;
    } else if (size <= kLargeData) {
      step = size / 3;
    } else {
      step = size / 4;
    }
  }
  // A single large write may need more than the regular step.
  step = std::max(step, count);
  if (step > std::numeric_limits<int64_t>::max() - size) return false;
  const int64_t newCapacity = size + step;
  // The storage already holds that much: nothing to move.
  if (newCapacity <= capacity_) return true;
  uint8_t* block = AllocateBlock(newCapacity);
  if (block == nullptr) return false;
  if (size > 0) std::memcpy(block, buffer_, static_cast<size_t>(size));
  FreeBlock(buffer_);
  buffer_ = block;
  capacity_ = newCapacity;
  // The block has moved, so current_ must be set anew even though the position is the same.
  SetPositionTo(position_);
  return true;
}

// Reallocates to the exact size, also when shrinking, and zeroes any added bytes. An unchanged
// size succeeds before the other checks, even on a fixed stream.
bool CMemoryStream::SetSize(int64_t size) {
  if (size == dataSize_) return true;
  if (growthStep_ == 0 || size < 0 || buffer_ == nullptr) return false;
  const int64_t amount = size != 0 ? size : kEmptyOpenSize;
  uint8_t* block = AllocateBlock(amount);
  if (block == nullptr) return false;
  const int64_t kept = std::min(size, dataSize_);
  if (kept > 0) std::memcpy(block, buffer_, static_cast<size_t>(kept));
  if (size > kept) std::memset(block + kept, 0, static_cast<size_t>(size - kept));
  if (owned_) FreeBlock(buffer_);
  buffer_ = block;
  owned_ = true;
  dataSize_ = size;
  capacity_ = amount;
  // A position past the new end is pulled back: 80 becomes 50 when the size drops to 50.
  SetPositionTo(std::min(position_, size));
  return true;
}

bool CMemoryStream::Seek(int64_t position) {
  // The position just after the last byte is allowed, so that a write there appends.
  if (position < 0 || position > dataSize_) return false;
  SetPositionTo(position);
  return true;
}

int64_t CMemoryStream::ReadBytes(void* buffer, int64_t count) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  // A read near the end is cut short: at position 90 of 100, asking for 20 gives 10.
  count = std::min(count, dataSize_ - position_);
  if (count <= 0) return 0;
  CopyBlock(buffer, current_, count);
  SetPositionTo(position_ + count);
  return count;
}

int64_t CMemoryStream::WriteBytes(const void* buffer, int64_t count) {
  if (buffer_ == nullptr || buffer == nullptr || count <= 0) return 0;
  // A count that would carry the end past the largest position is refused
  // whole rather than wrapped.
  if (count > std::numeric_limits<int64_t>::max() - position_) return 0;
  int64_t end = position_ + count;
  if (end > dataSize_) {
    // With size and capacity 100, 10 bytes at position 95 end at 105. A growable stream asks Grow
    // for 6 more; a fixed one stores 5 and answers 5.
    if (end > capacity_ && growthStep_ != 0) {
      // Through the virtual interface; a failed growth shows as a cut write.
      Grow(end - dataSize_ + 1);
    }
    if (end > capacity_) {
      dataSize_ = capacity_;
      count = capacity_ - position_;
      end = capacity_;
    } else {
      dataSize_ = end;
    }
  }
  // Growth may have replaced the block, so current_ is read only after it.
  if (count > 0) CopyBlock(current_, buffer, count);
  SetPositionTo(end);
  return std::max<int64_t>(count, 0);
}

int64_t CMemoryStream::Read(void* buffer, int64_t count) { return ReadBytes(buffer, count); }

int64_t CMemoryStream::Write(const void* buffer, int64_t count) {
  return WriteBytes(buffer, count);
}

// A negative position changes nothing, while one past the end moves the stream to its end and
// reads nothing.
int64_t CMemoryStream::ReadAt(void* buffer, int64_t position, int64_t count) {
  if (position < 0) return 0;
  if (position > dataSize_) {
    SetPositionTo(dataSize_);
    return 0;
  }
  SetPositionTo(position);
  return ReadBytes(buffer, count);
}

// A position past the end writes nothing, so no gap can arise; one equal to the size appends.
int64_t CMemoryStream::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (position < 0) return 0;
  if (position > dataSize_) {
    SetPositionTo(dataSize_);
    return 0;
  }
  SetPositionTo(position);
  return WriteBytes(buffer, count);
}

}  // namespace common
