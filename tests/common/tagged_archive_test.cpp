/*
 * Checks the archive format byte by byte, in both directions. The golden tests write records into
 * a memory stream, compare them with bytes spelled out by hand, then load those same bytes and
 * read them back, so a matching mistake in writer and reader cannot pass. A record is a marker, a
 * tag, a type byte and a little-endian value. The fixture's archive works on the fixture's stream,
 * so the tests swap the content under it and use the stream position to see how much a call
 * consumed, above all after a failure. The last two tests build their own archives.
 */
#include "common/tagged_archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/stream.h"
#include "tests/common/stream_bytes.h"

using common::CAnsiString;
using common::CMemoryStream;
using common::CTaggedArchive;
using common::CWideString;
using testsupport::Bytes;
using testsupport::Concat;

namespace {

// F8 and the tag record "X" (a one-character tag always has the header 81 80 01 00).
const Bytes kRecordX = {0xF8, 0x81, 0x80, 0x01, 0x00, 'X'};

// The tags carry a two-byte length and no terminator. The records take 10 + 11 + 12 + 10 = 43
// bytes.
const Bytes kPpiGroup = {
    0xF0, 0x81, 0x84, 0x05, 0x00, 'P', 'P', 'I', '_', '1',              // group begin
    0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x00,       // _VER u8 0
    0xF8, 0x81, 0x84, 0x05, 0x00, '_', 'E', 'N', 'B', 'L', 0x40, 0x01,  // _ENBL true
    0xFF, 0x81, 0x84, 0x05, 0x00, 'P', 'P', 'I', '_', '1',              // group end
};

class ArchiveTest : public testing::Test {
 protected:
  void SetUp() override { testsupport::OpenEmpty(stream_); }
  // Replaces the content under the archive, which keeps its pointer to stream_ and reads on from
  // the start of the new bytes.
  void Load(const Bytes& bytes) {
    stream_.Close();
    testsupport::OpenWith(stream_, bytes);
  }
  Bytes Written() const { return testsupport::Contents(stream_); }

  CMemoryStream stream_;
  // Must stay declared after stream_, whose address it takes. The false leaves deletion to the
  // fixture, as the stream is a member and not a heap object.
  CTaggedArchive archive_{&stream_, false};
};

}  // namespace

TEST_F(ArchiveTest, ComponentGroupGoldenBytes) {
  ASSERT_EQ(kPpiGroup.size(), 43u);
  EXPECT_TRUE(archive_.BeginGroup("PPI_1"));
  EXPECT_TRUE(archive_.WriteUInt8(0, "_VER"));
  EXPECT_TRUE(archive_.WriteBool(true, "_ENBL"));
  EXPECT_TRUE(archive_.EndGroup("PPI_1"));
  EXPECT_EQ(Written(), kPpiGroup);

  Load(kPpiGroup);
  // Both start values differ from the stored ones, so a reader that leaves its output untouched is
  // caught.
  uint8_t version = 7;
  bool enabled = false;
  EXPECT_TRUE(archive_.ReadHeader("PPI_1", CTaggedArchive::kGroupBegin, nullptr));
  EXPECT_TRUE(archive_.ReadUInt8(version, "_VER"));
  EXPECT_TRUE(archive_.ReadBool(enabled, "_ENBL"));
  EXPECT_TRUE(archive_.ReadHeader("PPI_1", CTaggedArchive::kGroupEnd, nullptr));
  EXPECT_EQ(version, 0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(stream_.GetPosition(), 43);
}

TEST_F(ArchiveTest, IntegerRecordsGoldenBytes) {
  EXPECT_TRUE(archive_.WriteUInt16(0x1234, "X"));
  EXPECT_TRUE(archive_.WriteUInt32(0x89ABCDEF, "X"));
  EXPECT_TRUE(archive_.WriteUInt64(0x0102030405060708ull, "X"));
  EXPECT_TRUE(archive_.WriteInt8(-2, "X"));
  EXPECT_TRUE(archive_.WriteInt16(-2, "X"));
  EXPECT_TRUE(archive_.WriteInt32(-2, "X"));
  EXPECT_TRUE(archive_.WriteInt64(-2, "X"));
  // In these records the type byte is the value size less one, plus 0x40 when signed: four bytes
  // give 03 or 43. The uneven values show the byte order, 0x1234 being stored as 34 12.
  const Bytes expected = Concat({
      kRecordX, {0x01, 0x34, 0x12},
      kRecordX, {0x03, 0xEF, 0xCD, 0xAB, 0x89},
      kRecordX, {0x07, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
      kRecordX, {0x40, 0xFE},
      kRecordX, {0x41, 0xFE, 0xFF},
      kRecordX, {0x43, 0xFE, 0xFF, 0xFF, 0xFF},
      kRecordX, {0x47, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  });
  EXPECT_EQ(Written(), expected);

  Load(expected);
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  int8_t s8 = 0;
  int16_t s16 = 0;
  int32_t s32 = 0;
  int64_t s64 = 0;
  EXPECT_TRUE(archive_.ReadUInt16(u16, "X"));
  EXPECT_TRUE(archive_.ReadUInt32(u32, "X"));
  EXPECT_TRUE(archive_.ReadUInt64(u64, "X"));
  EXPECT_TRUE(archive_.ReadInt8(s8, "X"));
  EXPECT_TRUE(archive_.ReadInt16(s16, "X"));
  EXPECT_TRUE(archive_.ReadInt32(s32, "X"));
  EXPECT_TRUE(archive_.ReadInt64(s64, "X"));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0x89ABCDEFu);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(s8, -2);
  EXPECT_EQ(s16, -2);
  EXPECT_EQ(s32, -2);
  EXPECT_EQ(s64, -2);
  EXPECT_EQ(stream_.GetPosition(), static_cast<int64_t>(expected.size()));
}

TEST_F(ArchiveTest, StringAndBlobRecordsGoldenBytes) {
  EXPECT_TRUE(archive_.WriteString(CAnsiString("AB"), "X"));
  EXPECT_TRUE(archive_.WriteString(CWideString(u"AB"), "X"));
  EXPECT_TRUE(archive_.WriteString(CAnsiString(""), "X"));
  EXPECT_TRUE(archive_.WriteBlob(nullptr, 0, "X"));
  const uint8_t blob[3] = {9, 8, 7};
  EXPECT_TRUE(archive_.WriteBlob(blob, 3, "X"));
  // String counts are in characters and include the terminator, so "AB" has count 3 in both forms
  // but takes 3 or 6 bytes. An empty string has count 1, whereas an empty blob has length 0 and no
  // data.
  const Bytes expected = Concat({
      kRecordX, {0x80, 0x03, 0x00, 0x00, 0x00, 'A', 'B', 0x00},
      kRecordX, {0x81, 0x03, 0x00, 0x00, 0x00, 'A', 0x00, 'B', 0x00, 0x00, 0x00},
      kRecordX, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00},
      kRecordX, {0xC0, 0x00, 0x00, 0x00, 0x00},
      kRecordX, {0xC0, 0x03, 0x00, 0x00, 0x00, 9, 8, 7},
  });
  EXPECT_EQ(Written(), expected);

  Load(expected);
  CAnsiString narrow;
  CWideString wide;
  CAnsiString empty("not empty");
  uint8_t back[3] = {};
  EXPECT_TRUE(archive_.ReadString(narrow, "X"));
  EXPECT_TRUE(archive_.ReadString(wide, "X"));
  EXPECT_TRUE(archive_.ReadString(empty, "X"));
  EXPECT_TRUE(archive_.ReadBlob(nullptr, 0, "X"));
  EXPECT_TRUE(archive_.ReadBlob(back, 3, "X"));
  EXPECT_EQ(narrow.CompareAnsi("AB"), 0);
  EXPECT_EQ(wide.CompareWide(u"AB"), 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(std::memcmp(back, blob, 3), 0);
  EXPECT_EQ(stream_.GetPosition(), static_cast<int64_t>(expected.size()));
}

TEST_F(ArchiveTest, MismatchesConsumeWhatWasRead) {
  // _VER as an unsigned byte, read as a signed byte: marker, tag and type consumed.
  const Bytes version = {0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x05};
  // A failed read does not rewind: marker 1, tag header 4, name 4 and type 1 make 10, with the
  // value left unread. A caller who wants to try another type must seek back first.
  Load(version);
  int8_t s8 = 0;
  EXPECT_FALSE(archive_.ReadInt8(s8, "_VER"));
  EXPECT_EQ(stream_.GetPosition(), 10);

  // The wrong tag: marker and tag record consumed.
  Load(version);
  uint8_t u8 = 0;
  EXPECT_FALSE(archive_.ReadUInt8(u8, "_ENBL"));
  EXPECT_EQ(stream_.GetPosition(), 9);

  // The wrong marker: one byte.
  Load(version);
  EXPECT_FALSE(archive_.ReadHeader("_VER", CTaggedArchive::kGroupBegin, nullptr));
  EXPECT_EQ(stream_.GetPosition(), 1);

  // A bool reader takes any signed byte; a failing one leaves its output alone.
  Load(Concat({kRecordX, {0x40, 0x05}, kRecordX, {0x00, 0x01}}));
  bool flag = false;
  EXPECT_TRUE(archive_.ReadBool(flag, "X"));
  EXPECT_TRUE(flag);
  // The value 1 would do, but type 00 is unsigned and the bool reader refuses it.
  EXPECT_FALSE(archive_.ReadBool(flag, "X"));
  EXPECT_TRUE(flag);

  // A value cut short keeps the bytes that arrived.
  Load(Concat({kRecordX, {0x03, 0x11, 0x22}}));
  uint32_t u32 = 0;
  // Two of four bytes arrive and fill the low half; the upper half keeps its initial zero, giving
  // 0x2211. An integer output may therefore have changed after a failure.
  EXPECT_FALSE(archive_.ReadUInt32(u32, "X"));
  EXPECT_EQ(u32, 0x2211u);
}

TEST_F(ArchiveTest, StringReaderChecksCountsAgainstTheStream) {
  CAnsiString text("kept");
  // Count 100 with 3 bytes left: refused before any character is read.
  Load(Concat({kRecordX, {0x80, 100, 0x00, 0x00, 0x00, 'A', 'B', 0x00}}));
  // The position is 6 bytes of marker and tag, 1 of type and 4 of count.
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  EXPECT_EQ(stream_.GetPosition(), 11);
  EXPECT_EQ(text.CompareAnsi("kept"), 0);

  // A count near 2^32 is refused the same way: nothing is reserved for it.
  Load(Concat({kRecordX, {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0x00}}));
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  EXPECT_EQ(stream_.GetPosition(), 11);

  // A wide count that fits as characters but not as bytes: the rest is consumed.
  Load(Concat({kRecordX, {0x81, 0x03, 0x00, 0x00, 0x00, 'A', 0x00, 0x00, 0x00}}));
  // Count 3 passes the check against the 4 bytes left, but three wide characters need 6. The read
  // takes those 4 and fails at 11 + 4 = 15.
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  EXPECT_EQ(stream_.GetPosition(), 15);
  EXPECT_EQ(text.CompareAnsi("kept"), 0);

  // Count 0, a missing terminator, and a zero inside the text.
  Load(Concat({kRecordX, {0x80, 0x00, 0x00, 0x00, 0x00}}));
  // Even an empty string must count its terminator, so 0 is invalid.
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  Load(Concat({kRecordX, {0x80, 0x02, 0x00, 0x00, 0x00, 'A', 'B'}}));
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  EXPECT_EQ(text.CompareAnsi("kept"), 0);
  Load(Concat({kRecordX, {0x80, 0x04, 0x00, 0x00, 0x00, 'A', 0x00, 'B', 0x00}}));
  // Here the text does change despite the failure: the count covers A, 0, B, 0, but the string
  // ends at the first zero.
  EXPECT_FALSE(archive_.ReadString(text, "X"));
  EXPECT_EQ(text.CompareAnsi("A"), 0);

  // A record that is not a string.
  Load(Concat({kRecordX, {0x03, 0x01, 0x00, 0x00, 0x00, 0x00}}));
  EXPECT_FALSE(archive_.ReadString(text, "X"));
}

TEST_F(ArchiveTest, BlobSizes) {
  const Bytes three = Concat({kRecordX, {0xC0, 0x03, 0x00, 0x00, 0x00, 1, 2, 3}});
  uint8_t out[4] = {0, 0, 0, 0};
  Load(three);
  EXPECT_FALSE(archive_.ReadBlob(out, 4, "X"));
  EXPECT_EQ(stream_.GetPosition(), 11);  // up to the length
  EXPECT_EQ(out[0], 0);
  Load(three);
  // The length field has 32 bits, in which 2^32 would wrap to 0. The size is refused before the
  // marker is read.
  EXPECT_FALSE(archive_.ReadBlob(out, int64_t(1) << 32, "X"));
  EXPECT_EQ(stream_.GetPosition(), 0);

  stream_.Close();
  testsupport::OpenEmpty(stream_);
  // Bad sizes are refused before the marker goes out, so no partial record is left behind.
  EXPECT_FALSE(archive_.WriteBlob(out, int64_t(1) << 32, "X"));
  EXPECT_FALSE(archive_.WriteBlob(out, -1, "X"));
  EXPECT_EQ(stream_.GetSize(), 0);
}

TEST_F(ArchiveTest, ReadHeaderLearnsTheNextName) {
  Load(kPpiGroup);
  CAnsiString name;
  // An empty tag accepts whatever name comes next and hands it back through the pointer.
  EXPECT_TRUE(archive_.ReadHeader("", CTaggedArchive::kGroupBegin, &name));
  EXPECT_EQ(name.CompareAnsi("PPI_1"), 0);
  EXPECT_EQ(stream_.GetPosition(), 10);
}

TEST(Archive, ShortWritesFail) {
  CMemoryStream fixed;
  ASSERT_TRUE(fixed.Open(8, 0));
  CTaggedArchive archive(&fixed, false);
  EXPECT_FALSE(archive.WriteUInt32(1, "X"));  // 6 + 1 + 4 bytes do not fit
  // Rewinding gives the group the full 8 bytes again, so it fails for its own length of 1 + 4 + 9
  // = 14.
  fixed.Seek(0);
  EXPECT_FALSE(archive.BeginGroup("LONG_NAME"));
}

TEST(Archive, OwnedStreamIsDeleted) {
  // Under the sanitizers a stream left behind would show as a leak.
  CMemoryStream* stream = new CMemoryStream();
  testsupport::OpenEmpty(*stream);
  // The true hands the stream over; deleting it here as well would free it twice.
  CTaggedArchive archive(stream, true);
  EXPECT_TRUE(archive.WriteBool(false, "X"));
}
