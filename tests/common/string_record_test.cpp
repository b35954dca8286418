/*
 * Pins down the byte format of string records and how the reader treats damaged ones. A record is
 * a four-byte header, holding a type byte, a check byte and a little-endian 16-bit length in
 * bytes, followed by the text without a terminator. The tests compare written bytes with literal
 * ones and then feed handmade records to the reader, checking both the result and how far the
 * stream advanced. Given a null target the reader returns a new string that the caller owns;
 * otherwise it fills the target and returns it.
 */
#include "common/string_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/path.h"
#include "common/stream.h"
#include "tests/common/stream_bytes.h"

using common::CAnsiString;
using common::CMemoryStream;
using common::CPath;
using common::CString;
using common::CWideString;
using common::ReadStringRecord;
using common::WriteStringRecord;
using testsupport::Bytes;

namespace {

Bytes Written(const CString& text) {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  EXPECT_TRUE(WriteStringRecord(stream, text));
  return testsupport::Contents(stream);
}

}  // namespace

TEST(StringRecord, GoldenBytesWrittenAndReadBack) {
  // The text is held by pointer because the cases mix string classes. A path writes the same bytes
  // as a wide string and so reads back as kind 2.
  struct Case {
    const char* name;
    std::unique_ptr<CString> text;
    Bytes bytes;
    int kind;
  };
  Case cases[] = {
      {"narrow VER", std::make_unique<CAnsiString>("VER"), {0x81, 0x82, 0x03, 0x00, 0x56, 0x45, 0x52}, 1},
      {"empty narrow", std::make_unique<CAnsiString>(""), {0x81, 0x81, 0x00, 0x00}, 1},
      {"wide AB", std::make_unique<CWideString>(u"AB"), {0x92, 0x96, 0x04, 0x00, 0x41, 0x00, 0x42, 0x00}, 2},
      {"path AB", std::make_unique<CPath>(u"AB"), {0x92, 0x96, 0x04, 0x00, 0x41, 0x00, 0x42, 0x00}, 2},
      {"empty wide", std::make_unique<CWideString>(), {0x92, 0x92, 0x00, 0x00}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(*c.text), c.bytes);

    CMemoryStream stream;
    testsupport::OpenWith(stream, c.bytes);
    std::unique_ptr<CString> back(ReadStringRecord(stream, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), c.kind);
    EXPECT_EQ(back->Compare(*c.text), 0);
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(c.bytes.size()));
  }
}

TEST(StringRecord, LongTextsUpTo65535Bytes) {
  const Bytes three = Written(CAnsiString(std::string(300, 'x').c_str()));
  ASSERT_EQ(three.size(), 304u);
  // The length 300 is 0x012C, stored low byte first. The check byte is the exclusive or of the
  // other three: 0x81 ^ 0x2C ^ 0x01 = 0xAC.
  EXPECT_EQ(Bytes(three.begin(), three.begin() + 4), (Bytes{0x81, 0xAC, 0x2C, 0x01}));

  const std::string longest(65535, 'q');
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  ASSERT_TRUE(WriteStringRecord(stream, CAnsiString(longest.c_str())));
  EXPECT_EQ(stream.GetSize(), 65539);
  stream.Seek(0);
  std::unique_ptr<CString> back(ReadStringRecord(stream, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetLength(), 65535);

  // One byte more is refused with nothing written, in either width.
  CMemoryStream refused;
  testsupport::OpenEmpty(refused);
  EXPECT_FALSE(WriteStringRecord(refused, CAnsiString(std::string(65536, 'q').c_str())));
  // The limit counts bytes, not characters: 32768 wide characters take 65536 bytes, one more than
  // the 16-bit length can hold.
  std::u16string wide(32768, u'w');
  EXPECT_FALSE(WriteStringRecord(refused, CWideString(wide.c_str())));
  EXPECT_EQ(refused.GetSize(), 0);
}

TEST(StringRecord, BadHeaderIsRefusedAfterExactlyFourBytes) {
  // Apart from the first, each header has a matching check byte, for example 0x91 ^ 0x03 = 0x92,
  // so it is refused for its type byte alone.
  const Bytes headers[] = {
      {0x81, 0x00, 0x03, 0x00},  // wrong check byte
      {0x91, 0x92, 0x03, 0x00},  // kind 1 with character size 2
      {0x82, 0x81, 0x03, 0x00},  // kind 2 with character size 1
      {0x01, 0x02, 0x03, 0x00},  // bit 7 clear: no character size
      {0x83, 0x80, 0x03, 0x00},  // unknown kind 3
  };
  for (const Bytes& header : headers) {
    SCOPED_TRACE(testing::PrintToString(header));
    CMemoryStream stream;
    testsupport::OpenWith(stream, testsupport::Concat({header, {'a', 'b', 'c', 'd'}}));
    CAnsiString target("kept");
    EXPECT_EQ(ReadStringRecord(stream, &target), nullptr);
    // The length field says 3, but the reader stops after the header and does not skip the text of
    // a record it refused.
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(target.CompareAnsi("kept"), 0);
  }
}

TEST(StringRecord, TruncatedRecordConsumesTheRest) {
  CMemoryStream stream;
  // The header is valid and promises five bytes, but only two follow. Both are consumed, and the
  // target keeps its old text.
  testsupport::OpenWith(stream, {0x81, 0x84, 0x05, 0x00, 'a', 'b'});
  CAnsiString target("kept");
  EXPECT_EQ(ReadStringRecord(stream, &target), nullptr);
  EXPECT_EQ(stream.GetPosition(), 6);
  EXPECT_EQ(target.CompareAnsi("kept"), 0);

  // A header promising more than the stream holds is refused the same way.
  CMemoryStream huge;
  // The two FF length bytes cancel out in the check byte, leaving 0x81. The record claims 65535
  // bytes with one present.
  testsupport::OpenWith(huge, {0x81, 0x81 ^ 0xFF ^ 0xFF, 0xFF, 0xFF, 'a'});
  EXPECT_EQ(ReadStringRecord(huge, nullptr), nullptr);
  EXPECT_EQ(huge.GetPosition(), 5);
}

TEST(StringRecord, ReadingIntoTheOtherWidth) {
  // Wide U+0141 U+0042 into a narrow target keeps the low bytes.
  CMemoryStream wide;
  testsupport::OpenWith(wide, {0x92, 0x96, 0x04, 0x00, 0x41, 0x01, 0x42, 0x00});
  CAnsiString narrow;
  EXPECT_EQ(ReadStringRecord(wide, &narrow), &narrow);
  EXPECT_EQ(narrow.CompareAnsi("AB"), 0);

  // Narrow byte E9 into a wide target widens it.
  CMemoryStream bytes;
  testsupport::OpenWith(bytes, {0x81, 0x80, 0x01, 0x00, 0xE9});
  CWideString widened;
  EXPECT_EQ(ReadStringRecord(bytes, &widened), &widened);
  ASSERT_EQ(widened.GetLength(), 1);
  // The byte is widened without its sign; sign extension would give 0xFFE9.
  EXPECT_EQ(widened.GetWideCharAt(0), 0x00E9);
}

TEST(StringRecord, ZeroInsideAndOddWideLength) {
  // A zero byte ends the text; the whole record is still consumed.
  CMemoryStream zero;
  testsupport::OpenWith(zero, {0x81, 0x82, 0x03, 0x00, 'A', 0x00, 'B', 'Z'});
  std::unique_ptr<CString> text(ReadStringRecord(zero, nullptr));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->CompareAnsi("A"), 0);
  // Four header bytes and the three declared text bytes are consumed, so the Z that follows is
  // left for the next read.
  EXPECT_EQ(zero.GetPosition(), 7);

  // An odd byte length of a wide record loses its last byte.
  CMemoryStream odd;
  // Three bytes hold one whole wide character and half of another. The stray 0x42 is consumed but
  // does not become part of the text.
  testsupport::OpenWith(odd, {0x92, 0x91, 0x03, 0x00, 0x41, 0x00, 0x42});
  std::unique_ptr<CString> wide(ReadStringRecord(odd, nullptr));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->GetKind(), 2);
  EXPECT_EQ(wide->CompareAnsi("A"), 0);
  EXPECT_EQ(odd.GetPosition(), 7);
}

TEST(StringRecord, ShortWriteFails) {
  CMemoryStream fixed;
  // The record for "VER" needs 4 + 3 = 7 bytes, and a growth argument of 0 keeps the stream at
  // five.
  ASSERT_TRUE(fixed.Open(5, 0));  // room for the header and one character
  fixed.Seek(0);
  EXPECT_FALSE(WriteStringRecord(fixed, CAnsiString("VER")));
}
