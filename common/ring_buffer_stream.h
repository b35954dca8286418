#pragma once
// A first-in first-out byte queue that wraps around the storage of a memory
// stream. The producer appends behind the newest byte, the consumer copies
// from the front and removes; the storage grows only when an append does not
// fit. The stream interface reads and writes relative to the oldest queued
// byte, so a queue can be saved and loaded like any other stream.
//
// The storage size (the "ring size") is the memory stream's data size;
// queued byte i (0 = oldest) lies at offset (head + i) modulo the ring size.
#include <cstdint>

#include "common/stream.h"

namespace common {

class CRingBufferStream : public CMemoryStream {
 public:
  CRingBufferStream();
  ~CRingBufferStream() override;

  int64_t GetSize() const override;  // the fill count
  bool SetSize(int64_t size) override;
  bool Seek(int64_t position) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t ReadAt(void* buffer, int64_t position, int64_t count) override;
  int64_t WriteAt(const void* buffer, int64_t position, int64_t count) override;

  bool Open(int64_t size, int64_t growthStep) override;
  bool Attach(void* buffer, int64_t size) override;
  void Close() override;
  // The oldest byte; wrapped data is put in order first.
  uint8_t* GetBuffer() const override;

  // Puts the queued bytes in order at the start of the storage and resizes
  // it to fill count + extra (extra < 0: keeps the ring size). False when the
  // resize fails; the bytes are in order anyway.
  bool Linearize(int64_t extra);
  // Copies up to count of the oldest bytes; with consume they are removed.
  int64_t ReadFront(void* buffer, int64_t count, bool consume);
  // Queues count bytes behind the newest one; 0 when there is no room.
  int64_t Append(const void* buffer, int64_t count);
  // Removes up to count of the oldest bytes; a negative count removes all.
  int64_t Discard(int64_t count);

  int64_t GetFillCount() const { return fillCount_; }
  int64_t GetHead() const { return head_; }
  int64_t GetRingSize() const { return dataSize_; }

 private:
  // Copies count bytes between the queue (from queued byte index on) and a
  // flat buffer, wrapping at the end of the storage.
  void CopyOut(void* buffer, int64_t index, int64_t count) const;
  void CopyIn(int64_t index, const void* buffer, int64_t count);

  int64_t fillCount_ = 0;
  int64_t head_ = 0;
};

}  // namespace common
