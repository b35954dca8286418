/*
 * Checks the two places where a string list meets a stream: dumping bytes as hexadecimal lines,
 * and writing the entries out as narrow text. The dump reads from the stream's current position
 * and appends to the list, so the position is set before each call. Both directions are also
 * driven into their failure answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/list.h"
#include "common/stream.h"

using common::CAnsiString;
using common::CMemoryStream;
using common::CStringList;
using common::CWideString;

namespace {

// Takes the length from the stream, since the buffer carries no terminator.
std::string Contents(const CMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                     static_cast<size_t>(stream.GetSize()));
}

}  // namespace

TEST(ListStream, HexDumpOfTheRemainingBytes) {
  CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  const uint8_t bytes[] = {0x7E, 0x00, 0x01, 0xAB, 0xFF, 0x10};
  ASSERT_EQ(stream.Write(bytes, sizeof bytes), 6);
  ASSERT_TRUE(stream.Seek(1));
  CStringList list;
  list.Add(CAnsiString("first"));
  // Five bytes remain after position 1, so two per line give lines of two, two and one. The answer
  // counts bytes, not lines, and the separator follows the last byte of a line too.
  EXPECT_EQ(list.AddHexDump(stream, 1, 2, " ", "0x", "h"), 5);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_STREQ(list.GetAt(0)->GetAnsi(), "first");
  EXPECT_STREQ(list.GetAt(1)->GetAnsi(), "0x00h 0x01h ");
  EXPECT_STREQ(list.GetAt(2)->GetAnsi(), "0xabh 0xffh ");
  EXPECT_STREQ(list.GetAt(3)->GetAnsi(), "0x10h ");
  EXPECT_EQ(stream.GetPosition(), 6);
  // At the end of the stream there is nothing to dump, and no empty line is added.
  EXPECT_EQ(list.AddHexDump(stream, 1, 2, " ", "", ""), 0);
  EXPECT_EQ(list.GetCount(), 4);

  ASSERT_TRUE(stream.Seek(2));
  CStringList oneLine;
  EXPECT_EQ(oneLine.AddHexDump(stream, 1, 16, ",", "", ""), 4);
  ASSERT_EQ(oneLine.GetCount(), 1);
  EXPECT_STREQ(oneLine.GetAt(0)->GetAnsi(), "01,ab,ff,10,");

  ASSERT_TRUE(stream.Seek(0));
  // Refused arguments answer -1 and leave both the list and the stream position as they were.
  EXPECT_EQ(oneLine.AddHexDump(stream, 2, 4, " ", "", ""), -1);
  EXPECT_EQ(oneLine.AddHexDump(stream, 1, 0, " ", "", ""), -1);
  EXPECT_EQ(oneLine.GetCount(), 1);
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(ListStream, WriteLinesEndsEveryLineWithCrLf) {
  CStringList list;
  list.Add(CAnsiString("ab"));
  list.Add(CWideString(u"c\u0100d"));  // the narrow text ends at U+0100
  list.Add(CAnsiString(""));
  list.Add(CWideString(u"\u00E9"));
  CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  ASSERT_TRUE(list.WriteLines(stream));
  EXPECT_EQ(Contents(stream), std::string("ab\r\nc\r\n\r\n\xE9\r\n"));

  uint8_t small[5] = {};
  CMemoryStream fixed;
  ASSERT_TRUE(fixed.Attach(small, sizeof small));
  EXPECT_FALSE(list.WriteLines(fixed));
  // The bytes that fitted before the failure remain written; nothing is rolled back.
  EXPECT_EQ(std::memcmp(small, "ab\r\nc", 5), 0);
}
