/*
 * Exercises a byte queue held in circular storage that can also be used as a stream, where
 * position 0 means the oldest queued byte. Most tests drive the ring into a known layout, often
 * with data wrapped over the end of the storage, and then check the logical order, the physical
 * head and the sizes separately. The second argument of Open decides about growth: the tests use
 * -1 for rings that grow and 0 for fixed ones, while attached storage keeps its size. The last
 * test runs random operations against a deque that serves as the model.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "common/ring_buffer_stream.h"

using common::CMemoryStream;
using common::CRingBufferStream;

namespace {

// Used for counts that overflow a signed 64-bit sum as soon as the fill count or an offset is
// added.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Gives consecutive values so that a misplaced byte shows up in a comparison. The cast wraps after
// 0xFF, so a run longer than 256 bytes repeats.
std::vector<uint8_t> Bytes(uint8_t first, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// What the stream interface shows: the queued bytes from the oldest on.
std::vector<uint8_t> Queued(CRingBufferStream& ring) {
  // ReadAt moves the stream position, so it is saved and restored here; a test can then inspect
  // the contents between two steps without disturbing them.
  const int64_t saved = ring.GetPosition();
  std::vector<uint8_t> bytes(static_cast<size_t>(ring.GetFillCount()));
  if (!bytes.empty()) {
    EXPECT_EQ(ring.ReadAt(bytes.data(), 0, ring.GetFillCount()), ring.GetFillCount());
  }
  EXPECT_TRUE(ring.Seek(saved));
  return bytes;
}

// The raw storage, without the linearizing that the ring's GetBuffer does.
const uint8_t* Storage(const CRingBufferStream& ring) { return ring.CMemoryStream::GetBuffer(); }

// A fixed ring of 16 bytes holding 4 bytes (0xA0..0xA3) at offsets 12..15.
void MakeRingWithHead12(CRingBufferStream& ring) {
  // Twelve filler bytes and four marked ones fill the storage completely. Discarding the filler
  // leaves the head at 12, and since 12 + 4 = 16 the next append starts at offset 0.
  ASSERT_TRUE(ring.Open(16, 0));
  const std::vector<uint8_t> fill = Bytes(0x90, 12);
  const std::vector<uint8_t> old = Bytes(0xA0, 4);
  ASSERT_EQ(ring.Append(fill.data(), 12), 12);
  ASSERT_EQ(ring.Append(old.data(), 4), 4);
  ASSERT_EQ(ring.Discard(12), 12);
  ASSERT_EQ(ring.GetHead(), 12);
  ASSERT_EQ(ring.GetFillCount(), 4);
}

}  // namespace

TEST(RingBufferStream, ChangeLogAppendConsumeDiscard) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(0, -1));
  EXPECT_EQ(ring.GetRingSize(), 0);
  EXPECT_EQ(ring.GetSize(), 0);
  const std::vector<uint8_t> data = Bytes(0, 30);
  EXPECT_EQ(ring.Append(data.data(), 10), 10);
  // The ring had no storage, so this first append allocates the 10 bytes needed plus 1024 spare.
  // The next 20 bytes fit in that reserve and the size stays at 1034.
  EXPECT_EQ(ring.GetRingSize(), 1034);
  EXPECT_EQ(ring.Append(data.data() + 10, 10), 10);
  EXPECT_EQ(ring.Append(data.data() + 20, 10), 10);
  EXPECT_EQ(ring.GetRingSize(), 1034);
  EXPECT_EQ(ring.GetSize(), 30);

  uint8_t front[15];
  // Passing true consumes what was read: the head moves from 0 to 15 and 15 of the 30 bytes stay
  // queued.
  EXPECT_EQ(ring.ReadFront(front, 15, true), 15);
  EXPECT_EQ(std::memcmp(front, data.data(), 15), 0);
  EXPECT_EQ(ring.GetFillCount(), 15);
  EXPECT_EQ(ring.GetHead(), 15);
  EXPECT_EQ(Queued(ring), std::vector<uint8_t>(data.begin() + 15, data.end()));

  // A count of -1 drops everything and returns how many bytes that was. The head goes back to 0,
  // but the storage is kept for reuse.
  EXPECT_EQ(ring.Discard(-1), 15);
  EXPECT_EQ(ring.GetFillCount(), 0);
  EXPECT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(ring.GetRingSize(), 1034);
}

TEST(RingBufferStream, AppendWrapsWithoutGrowth) {
  CRingBufferStream ring;
  MakeRingWithHead12(ring);
  const std::vector<uint8_t> fresh = Bytes(0xB0, 6);
  EXPECT_EQ(ring.Append(fresh.data(), 6), 6);
  EXPECT_EQ(ring.GetRingSize(), 16);
  EXPECT_EQ(ring.GetFillCount(), 10);
  EXPECT_EQ(ring.GetHead(), 12);
  EXPECT_EQ(std::memcmp(Storage(ring), fresh.data(), 6), 0);  // offsets 0..5

  uint8_t out[10];
  // Position 0 is the oldest byte, at storage offset 12, not the start of the storage. The read
  // takes offsets 12 to 15 and then 0 to 5.
  ASSERT_TRUE(ring.Seek(0));
  EXPECT_EQ(ring.Read(out, 10), 10);
  const uint8_t expected[10] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  EXPECT_EQ(std::memcmp(out, expected, 10), 0);
  EXPECT_EQ(ring.GetPosition(), 10);

  // A wrapped front read consumes across the end of the storage.
  uint8_t front[6];
  EXPECT_EQ(ring.ReadFront(front, 6, true), 6);
  EXPECT_EQ(std::memcmp(front, expected, 6), 0);
  // The head moved from 12 by 6 to 18, which is 2 modulo the ring size of 16.
  EXPECT_EQ(ring.GetHead(), 2);
  EXPECT_EQ(ring.GetPosition(), 4);  // pulled back to the new fill count
}

TEST(RingBufferStream, GetBufferLinearizesOnlyWrappedData) {
  CRingBufferStream ring;
  MakeRingWithHead12(ring);
  // Unwrapped (offsets 12..15): the oldest byte, nothing moved.
  EXPECT_EQ(ring.GetBuffer(), Storage(ring) + 12);
  EXPECT_EQ(ring.GetHead(), 12);

  const std::vector<uint8_t> fresh = Bytes(0xB0, 6);
  ASSERT_EQ(ring.Append(fresh.data(), 6), 6);
  // The ten bytes now lie at offsets 12 to 15 and 0 to 5, so no single pointer could cover them in
  // order. The ring moves them to the front first, within the same 16 bytes of storage.
  uint8_t* p = ring.GetBuffer();
  EXPECT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(p, Storage(ring));
  EXPECT_EQ(ring.GetRingSize(), 16);
  const uint8_t expected[10] = {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  EXPECT_EQ(std::memcmp(p, expected, 10), 0);

  CRingBufferStream closed;
  EXPECT_EQ(closed.GetBuffer(), nullptr);
}

TEST(RingBufferStream, AppendGrowsWhenItDoesNotFit) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(1000, -1));
  const std::vector<uint8_t> first = Bytes(1, 100);
  const std::vector<uint8_t> big = Bytes(7, 2000);
  ASSERT_EQ(ring.Append(first.data(), 100), 100);
  ASSERT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(ring.Append(big.data(), 2000), 2000);
  // Only the lower bound of 100 + 2000 is checked, so the amount of spare room may change without
  // breaking this test.
  EXPECT_GE(ring.GetRingSize(), 2100);
  EXPECT_EQ(ring.GetFillCount(), 2100);
  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(Queued(ring), expected);

  // Growth from wrapped data keeps the order.
  CRingBufferStream wrapped;
  ASSERT_TRUE(wrapped.Open(16, -1));
  const std::vector<uint8_t> a = Bytes(0x10, 14);
  ASSERT_EQ(wrapped.Append(a.data(), 14), 14);
  ASSERT_EQ(wrapped.Discard(10), 10);
  const std::vector<uint8_t> b = Bytes(0x40, 8);
  ASSERT_EQ(wrapped.Append(b.data(), 8), 8);  // 4 + 8 fit, wraps
  const std::vector<uint8_t> c = Bytes(0x70, 30);
  // The twelve queued bytes occupy offsets 10 to 15 and 0 to 5. With 30 more, 42 bytes exceed the
  // ring of 16, so growth has to join the two parts in queue order instead of copying the storage
  // as it lies.
  ASSERT_EQ(wrapped.Append(c.data(), 30), 30);
  expected.assign(a.begin() + 10, a.end());
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(Queued(wrapped), expected);
}

TEST(RingBufferStream, AttachedRingNeverGrows) {
  // The ring works directly in this array, so it is declared first and outlives the ring.
  uint8_t outside[8];
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Attach(outside, 8));
  const std::vector<uint8_t> data = Bytes(1, 10);
  EXPECT_EQ(ring.Append(data.data(), 6), 6);
  // Append is all or nothing: 6 + 3 exceeds 8, so none of the three bytes is taken although two
  // would fit. The append of two bytes below then fills the ring exactly.
  EXPECT_EQ(ring.Append(data.data(), 3), 0);
  EXPECT_EQ(ring.GetFillCount(), 6);
  EXPECT_EQ(ring.Append(data.data(), 2), 2);
  EXPECT_EQ(ring.GetRingSize(), 8);
  EXPECT_EQ(ring.CMemoryStream::GetBuffer(), outside);
  // Attached storage refuses even a smaller size, and the refusal leaves all eight bytes queued.
  EXPECT_FALSE(ring.SetSize(4));
  EXPECT_EQ(ring.GetFillCount(), 8);
}

TEST(RingBufferStream, ReadFrontAndPositionedAccess) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(0, -1));
  const std::vector<uint8_t> data = Bytes(0, 30);
  ASSERT_EQ(ring.Append(data.data(), 30), 30);
  ASSERT_TRUE(ring.Seek(20));

  uint8_t out[40];
  // A request for 40 bytes is cut to the 30 queued. With false this is a peek: head, fill count
  // and position stay as they were.
  EXPECT_EQ(ring.ReadFront(out, 40, false), 30);
  EXPECT_EQ(ring.GetFillCount(), 30);
  EXPECT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(ring.GetPosition(), 20);

  EXPECT_EQ(ring.ReadFront(out, 15, true), 15);
  EXPECT_EQ(ring.GetFillCount(), 15);
  // The position is only capped at the new fill count, from 20 to 15. It is not moved down by the
  // number of bytes consumed, which would give 5.
  EXPECT_EQ(ring.GetPosition(), 15);

  // Position 15, just after the last byte, is valid, but 16 would leave a gap. The refused seek,
  // write and read below all keep the old position.
  EXPECT_FALSE(ring.Seek(16));
  EXPECT_EQ(ring.GetPosition(), 15);
  EXPECT_EQ(ring.WriteAt(data.data(), 16, 1), 0);
  EXPECT_EQ(ring.GetPosition(), 15);
  EXPECT_EQ(ring.ReadAt(out, 99, 1), 0);
  EXPECT_EQ(ring.GetPosition(), 15);
  EXPECT_EQ(ring.ReadAt(out, 2, 3), 3);
  // The first 15 bytes are gone, so offset 2 holds the value 15 + 2 = 17. The read of three bytes
  // then ends at position 5.
  EXPECT_EQ(out[0], 17);
  EXPECT_EQ(ring.GetPosition(), 5);
}

// Write overwrites at the read position and extends the queue past its end,
// also when the range would cross the end of the storage.
TEST(RingBufferStream, WriteOverwritesOrExtends) {
  CRingBufferStream ring;
  MakeRingWithHead12(ring);  // fixed ring: A0 A1 A2 A3 at 12..15
  const std::vector<uint8_t> w = Bytes(0xC0, 3);
  ASSERT_TRUE(ring.Seek(2));
  // Positions 2 to 4 map to storage offsets 14, 15 and 16, one past the end. Two bytes overwrite
  // A2 and A3 and the third extends the queue from four to five.
  EXPECT_EQ(ring.Write(w.data(), 3), 3);  // crosses the storage end: ordered first
  EXPECT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(ring.GetRingSize(), 16);
  EXPECT_EQ(ring.GetFillCount(), 5);
  EXPECT_EQ(ring.GetPosition(), 5);
  const std::vector<uint8_t> expected = {0xA0, 0xA1, 0xC0, 0xC1, 0xC2};
  EXPECT_EQ(Queued(ring), expected);

  // A fixed ring cuts a write at its storage.
  const std::vector<uint8_t> big = Bytes(0x50, 20);
  // Starting at position 5 there is room for 16 - 5 = 11 of the 20 bytes. Unlike Append, which
  // refuses what does not fit, Write stores the part that does.
  EXPECT_EQ(ring.Write(big.data(), 20), 11);
  EXPECT_EQ(ring.GetFillCount(), 16);

  // A growable ring grows for it.
  CRingBufferStream grow;
  ASSERT_TRUE(grow.Open(0, -1));
  EXPECT_EQ(grow.Write(big.data(), 20), 20);
  EXPECT_EQ(grow.GetFillCount(), 20);
  EXPECT_EQ(grow.GetPosition(), 20);
  EXPECT_GE(grow.GetRingSize(), 20);
  EXPECT_EQ(Queued(grow), big);
}

TEST(RingBufferStream, LinearizeWithoutExtraKeepsRingSize) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(16, -1));
  const std::vector<uint8_t> a = Bytes(1, 14);
  ASSERT_EQ(ring.Append(a.data(), 14), 14);
  ASSERT_EQ(ring.Discard(10), 10);
  const std::vector<uint8_t> b = Bytes(0x40, 6);
  ASSERT_EQ(ring.Append(b.data(), 6), 6);
  std::vector<uint8_t> expected(a.begin() + 10, a.end());
  expected.insert(expected.end(), b.begin(), b.end());

  // The data lies at offsets 10 to 15 and 0 to 3. An argument of -1 only puts it in order and
  // leaves the ring size alone.
  EXPECT_TRUE(ring.Linearize(-1));
  EXPECT_EQ(ring.GetRingSize(), 16);
  EXPECT_EQ(ring.GetHead(), 0);
  EXPECT_EQ(std::memcmp(Storage(ring), expected.data(), expected.size()), 0);

  EXPECT_TRUE(ring.Linearize(0));  // an explicit 0 shrinks to the fill count
  EXPECT_EQ(ring.GetRingSize(), 10);
  // The argument counts extra room on top of the queued bytes, so 10 + 100 gives 110.
  EXPECT_TRUE(ring.Linearize(100));
  EXPECT_EQ(ring.GetRingSize(), 110);
  EXPECT_EQ(Queued(ring), expected);

  CRingBufferStream fixed;
  ASSERT_TRUE(fixed.Open(16, 0));
  ASSERT_EQ(fixed.Append(a.data(), 4), 4);
  EXPECT_TRUE(fixed.Linearize(-1));
  // A fixed ring can be put in order, as the call before shows, but a request for extra room fails
  // and changes neither its size nor its contents.
  EXPECT_FALSE(fixed.Linearize(100));
  EXPECT_EQ(fixed.GetRingSize(), 16);
  EXPECT_EQ(fixed.GetFillCount(), 4);
}

TEST(RingBufferStream, SetSizeKeepsOrderedFront) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(8, -1));
  const std::vector<uint8_t> a = Bytes(1, 8);
  ASSERT_EQ(ring.Append(a.data(), 8), 8);
  ASSERT_EQ(ring.Discard(5), 5);
  const std::vector<uint8_t> b = Bytes(0x20, 3);
  ASSERT_EQ(ring.Append(b.data(), 3), 3);  // 6 7 8 20 21 22, wrapped
  ASSERT_TRUE(ring.Seek(6));

  // SetSize sets the number of queued bytes, not the ring size. Nine exceeds the storage of eight,
  // so the wrapped data is carried over in order and the three new bytes at the end are zero.
  EXPECT_TRUE(ring.SetSize(9));
  EXPECT_EQ(ring.GetFillCount(), 9);
  EXPECT_EQ(Queued(ring), (std::vector<uint8_t>{6, 7, 8, 0x20, 0x21, 0x22, 0, 0, 0}));
  // Shrinking keeps the oldest bytes and drops the newest, and the position falls from 6 to the
  // new end at 2.
  EXPECT_TRUE(ring.SetSize(2));
  EXPECT_EQ(ring.GetFillCount(), 2);
  EXPECT_EQ(ring.GetPosition(), 2);
  EXPECT_EQ(Queued(ring), (std::vector<uint8_t>{6, 7}));
  EXPECT_FALSE(ring.SetSize(-1));
  EXPECT_EQ(ring.GetFillCount(), 2);
}

TEST(RingBufferStream, NegativeAndOverflowingCounts) {
  CRingBufferStream ring;
  ASSERT_TRUE(ring.Open(0, -1));
  const std::vector<uint8_t> data = Bytes(1, 8);
  ASSERT_EQ(ring.Append(data.data(), 8), 8);
  const int64_t ringSize = ring.GetRingSize();
  uint8_t out[8];
  // The smallest int64_t is tried next to -1 because it has no positive counterpart, so code that
  // negates a count would overflow on it.
  for (int64_t count : {int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(ring.Append(data.data(), count), 0);
    EXPECT_EQ(ring.Write(data.data(), count), 0);
    EXPECT_EQ(ring.Read(out, count), 0);
    EXPECT_EQ(ring.ReadFront(out, count, true), 0);
  }
  EXPECT_EQ(ring.Append(data.data(), kMax), 0);
  // With eight bytes queued the sum passes the int64_t maximum by 4. The source holds only eight
  // bytes, so these calls have to be refused before anything is copied.
  EXPECT_EQ(ring.Append(data.data(), kMax - 4), 0);
  EXPECT_EQ(ring.Write(data.data(), kMax), 0);
  // The offset alone makes this end overflow: 4 + kMax - 2 is 2 too large.
  EXPECT_EQ(ring.WriteAt(data.data(), 4, kMax - 2), 0);
  EXPECT_FALSE(ring.Linearize(kMax));
  EXPECT_EQ(ring.GetRingSize(), ringSize);
  EXPECT_EQ(ring.GetFillCount(), 8);
  EXPECT_EQ(Queued(ring), data);
}

TEST(RingBufferStream, CloseAndReopen) {
  CRingBufferStream ring;
  MakeRingWithHead12(ring);
  EXPECT_FALSE(ring.Open(0, -1));  // still open
  ring.Close();
  EXPECT_FALSE(ring.IsOpen());
  EXPECT_EQ(ring.GetFillCount(), 0);
  uint8_t outside[4];
  // Before Close the head stood at 12, which lies outside these four bytes, so no trace of the old
  // head may survive the reopening.
  ASSERT_TRUE(ring.Attach(outside, 4));
  EXPECT_EQ(ring.GetFillCount(), 0);
  EXPECT_EQ(ring.GetBuffer(), outside);  // never a pointer past the storage
  const std::vector<uint8_t> data = Bytes(9, 4);
  EXPECT_EQ(ring.Append(data.data(), 4), 4);
  EXPECT_EQ(std::memcmp(outside, data.data(), 4), 0);
}

// Random producer, consumer and stream traffic against a plain queue.
TEST(RingBufferStream, MatchesQueueModel) {
  for (int64_t step : {int64_t{-1}, int64_t{0}, int64_t{7}}) {
    std::mt19937 random(static_cast<uint32_t>(1234 + step));
    CRingBufferStream ring;
    // A fixed ring cannot grow from nothing, so it starts with 64 bytes, while the growing ones
    // start without storage.
    ASSERT_TRUE(ring.Open(step == 0 ? 64 : 0, step));
    std::deque<uint8_t> model;
    int64_t position = 0;
    uint8_t next = 0;
    for (int i = 0; i < 4000; ++i) {
      const int op = static_cast<int>(random() % 6);
      const int64_t count = static_cast<int64_t>(random() % 40);
      std::vector<uint8_t> bytes(static_cast<size_t>(count));
      for (uint8_t& b : bytes) b = next++;
      std::vector<uint8_t> out(static_cast<size_t>(count));
      // Taken before the operation, because an append or a write may grow the ring, while the
      // expected result depends on the room there was before.
      const int64_t ringSize = ring.GetRingSize();
      switch (op) {
        case 0: {
          const int64_t done = ring.Append(bytes.data(), count);
          // A fixed ring takes a whole append or nothing. With 50 of 64 bytes used, 14 more fit
          // and 15 give a result of 0.
          const bool fits = step != 0 || static_cast<int64_t>(model.size()) + count <= ringSize;
          ASSERT_EQ(done, fits ? count : 0);
          model.insert(model.end(), bytes.begin(), bytes.begin() + done);
          break;
        }
        case 1: {
          const int64_t done = ring.ReadFront(out.data(), count, true);
          ASSERT_EQ(done, std::min<int64_t>(count, static_cast<int64_t>(model.size())));
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + done, model.begin()));
          model.erase(model.begin(), model.begin() + done);
          // Consuming from the front does not shift the position; it is only capped when the queue
          // becomes shorter than it.
          position = std::min<int64_t>(position, static_cast<int64_t>(model.size()));
          break;
        }
        case 2: {
          const int64_t done = ring.Discard(count);
          ASSERT_EQ(done, std::min<int64_t>(count, static_cast<int64_t>(model.size())));
          model.erase(model.begin(), model.begin() + done);
          position = std::min<int64_t>(position, static_cast<int64_t>(model.size()));
          break;
        }
        case 3: {
          // The + 1 includes the position just after the last byte, where a write is a pure
          // extension.
          position = static_cast<int64_t>(random() % (model.size() + 1));
          ASSERT_TRUE(ring.Seek(position));
          const int64_t done = ring.Write(bytes.data(), count);
          // A fixed ring cuts the write at its storage: at position 60 of 64 only four bytes of a
          // longer write are stored.
          const int64_t room = step != 0 ? count : std::min(count, ringSize - position);
          ASSERT_EQ(done, room);
          for (int64_t k = 0; k < done; ++k) {
            if (position + k < static_cast<int64_t>(model.size())) {
              model[static_cast<size_t>(position + k)] = bytes[static_cast<size_t>(k)];
            } else {
              model.push_back(bytes[static_cast<size_t>(k)]);
            }
          }
          position += done;
          break;
        }
        case 4: {
          const int64_t from = static_cast<int64_t>(random() % (model.size() + 1));
          const int64_t done = ring.ReadAt(out.data(), from, count);
          ASSERT_EQ(done, std::min<int64_t>(count, static_cast<int64_t>(model.size()) - from));
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + done, model.begin() + from));
          position = from + done;
          break;
        }
        default:
          // Linearizing may move the head but must not alter fill count, position or order, so the
          // model stays unchanged and the common checks below apply.
          if (random() % 8 == 0) ring.GetBuffer();
          break;
      }
      ASSERT_EQ(ring.GetFillCount(), static_cast<int64_t>(model.size())) << i;
      ASSERT_EQ(ring.GetPosition(), position) << i;
      // The head always has to be a valid offset, so it must wrap to 0 and never equal the ring
      // size. Without storage 0 is the only value allowed.
      if (ring.GetRingSize() > 0) {
        ASSERT_LT(ring.GetHead(), ring.GetRingSize());
      } else {
        ASSERT_EQ(ring.GetHead(), 0);
      }
    }
    ASSERT_EQ(Queued(ring), std::vector<uint8_t>(model.begin(), model.end()));
  }
}
