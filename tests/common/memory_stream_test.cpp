/*
 * Checks the in-memory stream: opening or attaching a buffer, growing it, and moving data at the
 * current or a given position. Size, capacity and position are separate: reads end at the size,
 * writes may extend it, and the growth step given to Open decides whether the capacity may follow.
 * A step of 0 fixes the capacity, -1 grows automatically and a positive one is a minimum
 * increment. Failures are reported through short counts or false, and the tests then confirm that
 * the old state survived.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/stream.h"

using common::CMemoryStream;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The step of 7 has no common factor with 256, so the first 256 bytes all differ and a shifted
// copy shows.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// ReadAt moves the stream position, so after this call a non-empty stream stands at its end. An
// empty one is not read, as the vector may then have no storage to point to.
std::vector<uint8_t> Contents(CMemoryStream& stream) {
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  if (!bytes.empty()) {
    EXPECT_EQ(stream.ReadAt(bytes.data(), 0, stream.GetSize()), stream.GetSize());
  }
  return bytes;
}

}  // namespace

TEST(MemoryStream, OpenAndAttachRules) {
  struct Case {
    int64_t size, step;
    bool ok;
    int64_t capacity;
  };
  // An empty stream needs a growth step and then starts with capacity 1024; a positive size is
  // taken exactly. Size 0 with step 0 could never hold anything and is refused.
  const Case cases[] = {
      {0, 0, false, 0},    {0, 5, true, 1024},   {10, 0, true, 10},
      {-1, 5, false, 0},   {0, -1, true, 1024},  {3000, 100, true, 3000},
  };
  for (const Case& c : cases) {
    CMemoryStream s;
    EXPECT_EQ(s.Open(c.size, c.step), c.ok) << c.size << "/" << c.step;
    EXPECT_EQ(s.IsOpen(), c.ok);
    EXPECT_EQ(s.GetCapacity(), c.capacity);
    EXPECT_EQ(s.GetSize(), c.ok ? c.size : 0);
    EXPECT_EQ(s.IsGrowable(), c.ok && c.step != 0);
    EXPECT_EQ(s.GetPosition(), 0);
  }

  uint8_t outside[8] = {};
  CMemoryStream s;
  EXPECT_FALSE(s.Attach(nullptr, 8));
  EXPECT_FALSE(s.Attach(outside, -1));
  ASSERT_TRUE(s.Open(16, 0));
  // An open stream accepts neither Open nor Attach; it has to be closed first and can then be used
  // again.
  EXPECT_FALSE(s.Open(16, 0));
  EXPECT_FALSE(s.Attach(outside, 8));
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetCapacity(), 0);
  ASSERT_TRUE(s.Attach(outside, 8));
  EXPECT_EQ(s.GetBuffer(), outside);
  EXPECT_FALSE(s.IsGrowable());
  s.Close();
  s.Close();  // closing a closed stream does nothing
  EXPECT_FALSE(s.IsOpen());
}

TEST(MemoryStream, OpenedBytesAreZero) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(100, -1));
  EXPECT_EQ(Contents(s), std::vector<uint8_t>(100, 0));
}

// Automatic growth is measured from the data size: a write of one byte at
// the end of a full stream enlarges the capacity by the automatic step.
TEST(MemoryStream, AutomaticGrowthSteps) {
  struct Case {
    int64_t dataSize, writeCount, expectedStep;
  };
  // The expected steps follow the data size: 65536 below 65536 bytes, half the size up to 1048576,
  // a third up to 10485760 and a quarter beyond, rounded down. For example 1048577 / 3 gives
  // 349525. A request of 40000 needs 40001, which exceeds the half of 65536.
  const Case cases[] = {
      {1000, 1, 65536},
      {65535, 1, 65536},
      {65536, 1, 32768},
      {65536, 40000, 40001},  // the request wins when it is larger
      {1048576, 1, 524288},
      {1048577, 1, 349525},
      {2097152, 1, 699050},
      {10485760, 1, 3495253},
      {10485761, 1, 2621440},
      {20971520, 1, 5242880},
  };
  for (const Case& c : cases) {
    CMemoryStream s;
    // The stream opens exactly full, so even one further byte forces the buffer to grow. The
    // marker in the last old byte shows whether the data was carried over.
    ASSERT_TRUE(s.Open(c.dataSize, -1));
    ASSERT_EQ(s.GetCapacity(), c.dataSize);
    s.GetBuffer()[c.dataSize - 1] = 0x5A;
    ASSERT_TRUE(s.Seek(c.dataSize));
    const std::vector<uint8_t> data = Pattern(static_cast<size_t>(c.writeCount));
    EXPECT_EQ(s.Write(data.data(), c.writeCount), c.writeCount);
    EXPECT_EQ(s.GetCapacity(), c.dataSize + c.expectedStep) << c.dataSize;
    EXPECT_EQ(s.GetSize(), c.dataSize + c.writeCount);
    EXPECT_EQ(s.GetBuffer()[c.dataSize - 1], 0x5A);  // old data moved along
    EXPECT_EQ(std::memcmp(s.GetBuffer() + c.dataSize, data.data(), data.size()), 0);
  }
}

TEST(MemoryStream, FixedGrowthStep) {
  {
    // Opened empty (capacity 1024): a first write of 1500 grows by
    // max(100, 1500 - 0 + 1) from data size 0.
    CMemoryStream s;
    ASSERT_TRUE(s.Open(0, 100));
    const std::vector<uint8_t> data = Pattern(1500);
    EXPECT_EQ(s.Write(data.data(), 1500), 1500);
    EXPECT_EQ(s.GetCapacity(), 1501);
    EXPECT_EQ(s.GetSize(), 1500);
    EXPECT_EQ(Contents(s), data);
  }
  {
    CMemoryStream s;
    // Ten bytes at the end need 10 + 1 more, less than the step, so the capacity grows by the full
    // 100.
    ASSERT_TRUE(s.Open(1000, 100));
    ASSERT_TRUE(s.Seek(1000));
    const std::vector<uint8_t> data = Pattern(10);
    EXPECT_EQ(s.Write(data.data(), 10), 10);
    EXPECT_EQ(s.GetCapacity(), 1100);
    EXPECT_EQ(s.GetSize(), 1010);
    EXPECT_EQ(s.GetPosition(), 1010);
  }
  {
    // A write that fits into the spare capacity grows nothing.
    CMemoryStream s;
    // All 1024 bytes fit exactly; the extra byte in the growth formula matters only once a write
    // exceeds the capacity.
    ASSERT_TRUE(s.Open(0, 100));
    const std::vector<uint8_t> data = Pattern(1024);
    EXPECT_EQ(s.Write(data.data(), 1024), 1024);
    EXPECT_EQ(s.GetCapacity(), 1024);
    EXPECT_EQ(s.GetSize(), 1024);
  }
}

TEST(MemoryStream, CappedStreamsCutWritesAtCapacity) {
  const std::vector<uint8_t> data = Pattern(20);
  {
    CMemoryStream s;
    ASSERT_TRUE(s.Open(10, 0));
    ASSERT_TRUE(s.Seek(8));
    // Two bytes remain between position 8 and the capacity of 10, so the write is shortened rather
    // than refused.
    EXPECT_EQ(s.Write(data.data(), 4), 2);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetPosition(), 10);
    EXPECT_EQ(s.Write(data.data(), 4), 0);
    EXPECT_EQ(s.GetPosition(), 10);
    EXPECT_FALSE(s.Grow(10));
    EXPECT_EQ(s.GetCapacity(), 10);
  }
  {
    // The array is two bytes longer than the attached size, so a write past the end lands in a
    // known 0xEE.
    uint8_t outside[12];
    std::memset(outside, 0xEE, sizeof outside);
    CMemoryStream s;
    ASSERT_TRUE(s.Attach(outside, 10));
    EXPECT_EQ(s.Write(data.data(), 20), 10);
    EXPECT_EQ(std::memcmp(outside, data.data(), 10), 0);
    EXPECT_EQ(outside[10], 0xEE);  // nothing past the attached size
    // For a fixed buffer the current size is the only one accepted; even shrinking fails.
    EXPECT_TRUE(s.SetSize(10));
    EXPECT_FALSE(s.SetSize(11));
    EXPECT_FALSE(s.SetSize(5));
    EXPECT_EQ(s.GetBuffer(), outside);
    s.Close();
    EXPECT_EQ(outside[0], data[0]);  // the outside buffer is left alone
  }
  {
    // A growth that cannot be allocated leaves the stream as it was and the
    // write is cut.
    CMemoryStream s;
    // The step of 2 to the power 62 makes the enlarged capacity impossible to allocate, so just
    // the 10 existing bytes are filled.
    ASSERT_TRUE(s.Open(10, int64_t{1} << 62));
    EXPECT_EQ(s.WriteAt(data.data(), 0, 20), 10);
    EXPECT_EQ(s.GetCapacity(), 10);
    EXPECT_EQ(Contents(s), std::vector<uint8_t>(data.begin(), data.begin() + 10));
  }
}

TEST(MemoryStream, SeekAndPositionedAccess) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(0, -1));
  const std::vector<uint8_t> data = Pattern(10);
  ASSERT_EQ(s.Write(data.data(), 10), 10);
  uint8_t out[16];

  // The position may stand on the size itself, where a read finds nothing, but not beyond it.
  EXPECT_TRUE(s.Seek(10));
  EXPECT_EQ(s.Read(out, 1), 0);
  EXPECT_TRUE(s.Seek(4));
  EXPECT_FALSE(s.Seek(11));
  EXPECT_FALSE(s.Seek(-1));
  EXPECT_EQ(s.GetPosition(), 4);

  // A start beyond the end transfers nothing but still moves the position to the end. A negative
  // start, tried below, leaves it alone.
  EXPECT_EQ(s.ReadAt(out, 11, 1), 0);
  EXPECT_EQ(s.GetPosition(), 10);
  EXPECT_EQ(s.ReadAt(out, 7, 16), 3);
  EXPECT_EQ(std::memcmp(out, data.data() + 7, 3), 0);
  EXPECT_EQ(s.GetPosition(), 10);
  EXPECT_TRUE(s.Seek(2));
  EXPECT_EQ(s.ReadAt(out, -1, 1), 0);
  EXPECT_EQ(s.GetPosition(), 2);

  // Writing beyond the end leaves no gap: nothing is stored, the size stays and the position is
  // pulled back to 10.
  EXPECT_EQ(s.WriteAt(data.data(), 12, 1), 0);
  EXPECT_EQ(s.GetPosition(), 10);
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(s.WriteAt(data.data(), 10, 2), 2);  // appending at the end grows
  EXPECT_EQ(s.GetSize(), 12);
  EXPECT_EQ(s.WriteAt(data.data() + 5, 3, 2), 2);  // inside: the size stays
  EXPECT_EQ(s.GetSize(), 12);
  // Positioned access leaves the position behind the transferred bytes: 3 + 2 = 5.
  EXPECT_EQ(s.GetPosition(), 5);
}

// Negative counts and counts whose end would pass the largest position move
// nothing: no copy, no growth, the position stays.
TEST(MemoryStream, NegativeAndOverflowingCounts) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(0, -1));
  const std::vector<uint8_t> data = Pattern(16);
  ASSERT_EQ(s.Write(data.data(), 16), 16);
  ASSERT_TRUE(s.Seek(5));
  uint8_t out[16];
  const int64_t counts[] = {-1, -16, std::numeric_limits<int64_t>::min()};
  for (int64_t count : counts) {
    EXPECT_EQ(s.Read(out, count), 0);
    EXPECT_EQ(s.Write(data.data(), count), 0);
    EXPECT_EQ(s.ReadAt(out, 3, count), 0);
    EXPECT_EQ(s.WriteAt(data.data(), 3, count), 0);
  }
  EXPECT_EQ(s.Write(data.data(), kMax), 0);
  // Starting at 16, the end would be kMax + 1, the smallest overflow possible here. The Write
  // above starts at position 5 and overflows by more.
  EXPECT_EQ(s.WriteAt(data.data(), 16, kMax - 15), 0);
  EXPECT_EQ(s.GetSize(), 16);
  EXPECT_EQ(s.GetCapacity(), 1024);
  // A huge read count is only as much as there is.
  EXPECT_EQ(s.ReadAt(out, 10, kMax), 6);
  EXPECT_EQ(Contents(s), data);
}

TEST(MemoryStream, SetSize) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(0, -1));
  const std::vector<uint8_t> data = Pattern(8);
  ASSERT_EQ(s.Write(data.data(), 8), 8);

  EXPECT_TRUE(s.SetSize(12));  // grows with zero bytes
  // SetSize takes the new size as the exact capacity, which here drops from 1024 to 12.
  EXPECT_EQ(s.GetCapacity(), 12);
  EXPECT_EQ(s.GetPosition(), 8);
  std::vector<uint8_t> expected = data;
  expected.resize(12, 0);
  EXPECT_EQ(Contents(s), expected);

  // The position was 12 after the contents were read, so it has to be moved back to the new end.
  EXPECT_TRUE(s.SetSize(3));  // shrinks and pulls the position in
  EXPECT_EQ(s.GetPosition(), 3);
  EXPECT_EQ(Contents(s), std::vector<uint8_t>(data.begin(), data.begin() + 3));
  EXPECT_FALSE(s.SetSize(-1));
  EXPECT_TRUE(s.SetSize(0));
  // Size 0 returns to the starting capacity of an empty stream instead of having no buffer.
  EXPECT_EQ(s.GetCapacity(), 1024);
  EXPECT_EQ(s.GetSize(), 0);

  // A size that cannot be allocated leaves the stream unchanged.
  ASSERT_EQ(s.Write(data.data(), 8), 8);
  EXPECT_FALSE(s.SetSize(kMax));
  EXPECT_EQ(Contents(s), data);

  CMemoryStream fixed;
  ASSERT_TRUE(fixed.Open(10, 0));
  EXPECT_TRUE(fixed.SetSize(10));
  EXPECT_FALSE(fixed.SetSize(20));
}

TEST(MemoryStream, AllocationFailureLeavesStreamClosed) {
  CMemoryStream s;
  EXPECT_FALSE(s.Open(kMax, -1));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.GetCapacity(), 0);
  // The failed attempt must leave nothing behind that would make a later Open be refused.
  EXPECT_TRUE(s.Open(4, -1));
}

TEST(MemoryStream, ItemSizesRoundTrip) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(0, -1));
  const uint8_t b = 0x81;
  const uint16_t w = 0x1234;
  const uint32_t d = 0xDEADBEEF;
  const uint64_t q = 0x0123456789ABCDEFull;
  // The items start at offsets 0, 1, 3, 7 and 15, so the wider ones lie at odd addresses relative
  // to the buffer and must be copied bytewise. The round trip does not depend on the host's byte
  // order.
  const uint8_t odd[3] = {1, 2, 3};
  EXPECT_EQ(s.Write(&b, 1), 1);
  EXPECT_EQ(s.Write(&w, 2), 2);
  EXPECT_EQ(s.Write(&d, 4), 4);
  EXPECT_EQ(s.Write(&q, 8), 8);
  EXPECT_EQ(s.Write(odd, 3), 3);
  ASSERT_TRUE(s.Seek(0));
  uint8_t b2 = 0;
  uint16_t w2 = 0;
  uint32_t d2 = 0;
  uint64_t q2 = 0;
  uint8_t odd2[3] = {};
  EXPECT_EQ(s.Read(&b2, 1), 1);
  EXPECT_EQ(s.Read(&w2, 2), 2);
  EXPECT_EQ(s.Read(&d2, 4), 4);
  EXPECT_EQ(s.Read(&q2, 8), 8);
  EXPECT_EQ(s.Read(odd2, 3), 3);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(q2, q);
  EXPECT_EQ(std::memcmp(odd, odd2, 3), 0);
}

TEST(MemoryStream, WriteTextWritesWithoutTerminator) {
  CMemoryStream s;
  ASSERT_TRUE(s.Open(0, -1));
  // Null and empty text both count as success, since there is nothing left unwritten.
  EXPECT_TRUE(common::WriteText(s, nullptr));
  EXPECT_TRUE(common::WriteText(s, ""));
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_TRUE(common::WriteText(s, "QELINI"));
  EXPECT_EQ(s.GetSize(), 6);
  EXPECT_EQ(std::memcmp(s.GetBuffer(), "QELINI", 6), 0);

  CMemoryStream small;
  ASSERT_TRUE(small.Open(4, 0));
  EXPECT_FALSE(common::WriteText(small, "QELINI"));  // cut: not all written
}
