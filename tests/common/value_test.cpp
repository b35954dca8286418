/*
 * Exercises typed values in two forms: one that stores its own value and one bound to a caller's
 * variable, so that a set or a read changes that variable. Both are driven through setters,
 * getters, copying and streams. Serialised bytes are compared with fixed tables, and refusals are
 * checked together with what they leave behind: the output variable, the bound variable or the
 * stream position. The fit rule runs through the integer tests: a number crosses between integer
 * kinds when the target can represent it, while booleans and integers do not convert into each
 * other.
 */
#include "common/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/stream.h"
#include "tests/common/stream_bytes.h"

using common::CAnsiString;
using common::CBoundValue;
using common::CMemoryStream;
using common::CStoredValue;
using common::CString;
using common::CWideString;
using testsupport::Bytes;

namespace {

// Returns the bytes even when the write is expected to fail, so callers can check that a refused
// value still left its header in the stream.
Bytes WrittenBy(const common::CValue& value, bool expectOk = true) {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  EXPECT_EQ(value.WriteTo(stream), expectOk);
  return testsupport::Contents(stream);
}

}  // namespace

TEST(Value, SerialisedGoldenBytesRoundTrip) {
  struct Case {
    const char* name;
    std::function<void(CStoredValue&)> set;
    Bytes bytes;
  };
  // Each row is a check byte, a kind byte and a little-endian payload. The check byte is the
  // kind's high nibble XOR its low nibble: 0x38 gives 3 ^ 8 = 0x0B. For strings, the count before
  // the text is in bytes, so AB has 2 and wide AB has 4.
  const Case cases[] = {
      {"u8 200", [](CStoredValue& v) { v.SetUInt8(200); }, {0x00, 0x11, 0xC8}},
      {"u16 1234h", [](CStoredValue& v) { v.SetUInt16(0x1234); }, {0x03, 0x12, 0x34, 0x12}},
      {"u32", [](CStoredValue& v) { v.SetUInt32(0xDEADBEEF); }, {0x05, 0x14, 0xEF, 0xBE, 0xAD, 0xDE}},
      {"u64", [](CStoredValue& v) { v.SetUInt64(0x8000000000000001ull); },
       {0x09, 0x18, 0x01, 0, 0, 0, 0, 0, 0, 0x80}},
      {"s8 -1", [](CStoredValue& v) { v.SetInt8(-1); }, {0x02, 0x31, 0xFF}},
      {"s16 -300", [](CStoredValue& v) { v.SetInt16(-300); }, {0x01, 0x32, 0xD4, 0xFE}},
      {"s32 -2", [](CStoredValue& v) { v.SetInt32(-2); }, {0x07, 0x34, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"s64 -2", [](CStoredValue& v) { v.SetInt64(-2); },
       {0x0B, 0x38, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"true", [](CStoredValue& v) { v.SetBool(true); }, {0x04, 0x40, 0xFF}},
      {"false", [](CStoredValue& v) { v.SetBool(false); }, {0x04, 0x40, 0x00}},
      {"AB", [](CStoredValue& v) { v.SetString(CAnsiString("AB")); },
       {0x08, 0x80, 0x81, 0x83, 0x02, 0x00, 0x41, 0x42}},
      {"wide AB", [](CStoredValue& v) { v.SetString(CWideString(u"AB")); },
       {0x08, 0x80, 0x92, 0x96, 0x04, 0x00, 0x41, 0x00, 0x42, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStoredValue value;
    c.set(value);
    EXPECT_EQ(WrittenBy(value), c.bytes);

    CMemoryStream stream;
    // Reading starts from the table's bytes, not from the output above, so matching mistakes in
    // writer and reader cannot cancel out.
    testsupport::OpenWith(stream, c.bytes);
    CStoredValue back;
    ASSERT_TRUE(back.ReadFrom(stream));
    EXPECT_EQ(back.GetKind(), value.GetKind());
    // The reader must stop exactly at the end of its value; otherwise whatever follows in a stream
    // would be read from the wrong place.
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(WrittenBy(back), c.bytes);
  }
}

TEST(Value, ReaderRefusesBadHeaders) {
  struct Case {
    Bytes bytes;
    bool ok;
    // Stream position after the attempt. A refused header costs its 2 bytes and leaves the payload
    // unread; a payload cut short is used up to the end, so 07 34 01 stops at 3.
    int64_t consumed;
  };
  const Case cases[] = {
      {{0x01, 0x11, 0x05}, false, 2},  // check byte of 0x11 is 0
      {{0x00, 0x00}, false, 2},        // kind 0 has no serialised form
      {{0x01, 0x01, 0x00}, false, 2},  // nor has the pointer kind
      {{0x04, 0x40, 0x7F}, true, 3},   // any non-zero byte is true
      {{0x07, 0x34, 0x01}, false, 3},  // payload cut short
      {{0x07}, false, 1},
      // Kinds with the integer bit and further bits are no serialised kind,
      // although their check bytes are right.
      {{0x04, 0x51, 0x05}, false, 2},
      {{0x08, 0x91, 0x05}, false, 2},
      {{0x03, 0x74, 0x01, 0x02, 0x03, 0x04}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    CMemoryStream stream;
    testsupport::OpenWith(stream, c.bytes);
    CStoredValue value;
    EXPECT_EQ(value.ReadFrom(stream), c.ok);
    EXPECT_EQ(stream.GetPosition(), c.consumed);
  }
  // Nor does the writer give such a kind a payload.
  uint8_t byte = 5;
  CBoundValue odd;
  // Bind accepts the odd kind; the refusal comes at writing, after the header. Its check byte is 5
  // ^ 1 = 4.
  odd.Bind(0x51, &byte);
  EXPECT_EQ(WrittenBy(odd, false), (Bytes{0x04, 0x51}));

  // The table checks just success and position, so this reads 0x7F again to see that the value
  // really becomes true.
  CMemoryStream stream;
  testsupport::OpenWith(stream, {0x04, 0x40, 0x7F});
  CStoredValue value;
  bool flag = false;
  ASSERT_TRUE(value.ReadFrom(stream));
  EXPECT_TRUE(value.GetBool(flag));
  EXPECT_TRUE(flag);
}

TEST(Value, StoredGettersFollowTheFitRule) {
  CStoredValue minusOne;
  minusOne.SetInt8(-1);
  // The starting values are markers: a refused unsigned getter must leave 7 in place, not a
  // wrapped 255.
  uint8_t u8 = 7;
  int16_t s16 = 0;
  uint64_t u64 = 7;
  EXPECT_FALSE(minusOne.GetUInt8(u8));
  EXPECT_EQ(u8, 7);
  EXPECT_TRUE(minusOne.GetInt16(s16));
  EXPECT_EQ(s16, -1);
  EXPECT_FALSE(minusOne.GetUInt64(u64));
  EXPECT_EQ(u64, 7u);

  CStoredValue big;
  // 2^63 is one above the largest int64_t, so the signed getter refuses while the unsigned one
  // succeeds.
  big.SetUInt64(uint64_t(1) << 63);
  int64_t s64 = 5;
  EXPECT_FALSE(big.GetInt64(s64));
  EXPECT_EQ(s64, 5);
  EXPECT_TRUE(big.GetUInt64(u64));

  // Signed narrowing getters write the narrowed number even when they refuse.
  CStoredValue three;
  three.SetInt32(300);
  int8_t s8 = 0;
  uint16_t u16 = 0;
  EXPECT_FALSE(three.GetInt8(s8));
  // 300 is 0x12C, and its low byte 0x2C is 44. Callers must therefore check the result before
  // using the output.
  EXPECT_EQ(s8, 44);
  EXPECT_TRUE(three.GetUInt16(u16));
  EXPECT_EQ(u16, 300);

  // An unsigned kind writes a signed output only when it fits.
  CStoredValue u200;
  u200.SetUInt8(200);
  // Clears the 44 left from above, so an untouched output can be told from a written one. 200 is
  // refused because int8_t ends at 127.
  s8 = 1;
  EXPECT_FALSE(u200.GetInt8(s8));
  EXPECT_EQ(s8, 1);

  // Other families refuse.
  CStoredValue flag;
  flag.SetBool(true);
  EXPECT_FALSE(flag.GetUInt8(u8));
  CStoredValue none;
  EXPECT_FALSE(none.GetInt64(s64));
}

TEST(Value, BoundIntegersFollowTheFitRule) {
  uint8_t byte = 9;
  CBoundValue bound;
  // The value keeps the address, so the sets below show up in byte, which has to outlive the
  // binding.
  bound.Bind(common::kValueUInt8, &byte);
  EXPECT_TRUE(bound.SetInt32(200));
  EXPECT_EQ(byte, 200);
  EXPECT_FALSE(bound.SetInt32(-1));
  // 256 is the first number past the uint8_t range; a plain narrowing would have stored 0.
  EXPECT_FALSE(bound.SetUInt16(256));
  EXPECT_FALSE(bound.SetInt64(256));
  EXPECT_EQ(byte, 200);
  EXPECT_FALSE(bound.SetBool(true));

  // 07 34 ... is a signed 32-bit payload.
  CMemoryStream fits;
  testsupport::OpenWith(fits, {0x07, 0x34, 0xFF, 0x00, 0x00, 0x00});
  EXPECT_TRUE(bound.ReadFrom(fits));
  EXPECT_EQ(byte, 255);
  CMemoryStream tooBig;
  // The payload is 256. Unlike a bad header, a number that does not fit is read completely before
  // it is refused, so the position ends at 2 + 4 = 6 and the stream stays aligned for the next
  // value.
  testsupport::OpenWith(tooBig, {0x07, 0x34, 0x00, 0x01, 0x00, 0x00});
  EXPECT_FALSE(bound.ReadFrom(tooBig));
  EXPECT_EQ(byte, 255);
  EXPECT_EQ(tooBig.GetPosition(), 6);

  int32_t number = -5;
  CBoundValue signedBound;
  signedBound.Bind(common::kValueInt32, &number);
  // 0x80000000 is one above the largest int32_t and must not wrap to a negative number. The
  // largest itself, 0x7FFFFFFF, is accepted below.
  EXPECT_FALSE(signedBound.SetUInt32(0x80000000u));
  EXPECT_EQ(number, -5);
  uint32_t u32 = 1;
  int8_t s8 = 0;
  EXPECT_FALSE(signedBound.GetUInt32(u32));
  EXPECT_EQ(u32, 1u);
  EXPECT_TRUE(signedBound.GetInt8(s8));
  EXPECT_EQ(s8, -5);
  EXPECT_EQ(WrittenBy(signedBound), (Bytes{0x07, 0x34, 0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(signedBound.SetUInt64(0x7FFFFFFF));
  EXPECT_EQ(number, 0x7FFFFFFF);
}

TEST(Value, CopyFromConvertsByTheFitRule) {
  uint8_t byte = 1;
  bool flag = false;
  CAnsiString text("old");
  CBoundValue boundByte, boundFlag, boundText;
  boundByte.Bind(common::kValueUInt8, &byte);
  boundFlag.Bind(common::kValueBool, &flag);
  boundText.Bind(common::kValueString, &text);

  CStoredValue number;
  number.SetInt32(42);
  EXPECT_TRUE(boundByte.CopyFrom(number));
  EXPECT_EQ(byte, 42);
  EXPECT_FALSE(boundFlag.CopyFrom(number));  // an integer into a bool
  EXPECT_FALSE(flag);

  CStoredValue truth;
  truth.SetBool(true);
  EXPECT_FALSE(boundByte.CopyFrom(truth));  // a bool into an integer
  EXPECT_TRUE(boundFlag.CopyFrom(truth));
  EXPECT_TRUE(flag);

  CStoredValue word;
  word.SetString(CWideString(u"new"));
  // The source is wide and the bound string is not: the text is converted into the existing
  // object, whose kind stays as it was.
  EXPECT_TRUE(boundText.CopyFrom(word));
  EXPECT_EQ(text.CompareAnsi("new"), 0);
  EXPECT_FALSE(boundFlag.CopyFrom(word));

  CStoredValue copy;
  // A stored value takes over the kind of its source, whereas the bound values above keep theirs
  // and convert or refuse.
  EXPECT_TRUE(copy.CopyFrom(boundText));
  EXPECT_EQ(copy.GetKind(), common::kValueString);
  CAnsiString out;
  EXPECT_TRUE(copy.GetString(out));
  EXPECT_EQ(out.CompareAnsi("new"), 0);

  CStoredValue empty;
  EXPECT_FALSE(copy.CopyFrom(empty));
}

TEST(Value, StringsAreOwnedCopies) {
  CStoredValue value;
  CAnsiString source("text");
  value.SetString(source);
  source.AssignAnsi("changed", -1);
  CString* held = nullptr;
  // This hands out the string inside the value, not a copy, so held must not be used once the
  // value has been set to something else.
  ASSERT_TRUE(value.GetStringObject(held));
  EXPECT_EQ(held->CompareAnsi("text"), 0);
  EXPECT_EQ(held->GetKind(), 1);
  // Storing its own string again, then something else, frees what it held.
  value.SetString(*held);
  value.SetInt32(1);
  // Without a string there is nothing to clone, and the answer is null.
  EXPECT_EQ(value.CloneString(), nullptr);
  value.SetString(CWideString(u"w"));
  // The clone belongs to the caller, who has to delete it.
  CString* clone = value.CloneString();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetKind(), 2);
  delete clone;
}

TEST(Value, ZeroResetAndPointers) {
  CAnsiString text("abc");
  void* pointer = &text;
  int32_t number = 12;
  CBoundValue boundText, boundPointer, boundNumber;
  boundText.Bind(common::kValueString, &text);
  // Bound to the address of the pointer variable, so SetZero clears that variable and not the
  // object it points to.
  boundPointer.Bind(common::kValuePointer, &pointer);
  boundNumber.Bind(common::kValueInt32, &number);
  EXPECT_TRUE(boundText.SetZero());
  EXPECT_TRUE(text.IsEmpty());
  void* out = nullptr;
  EXPECT_TRUE(boundPointer.GetPointer(out));
  EXPECT_EQ(out, &text);
  EXPECT_TRUE(boundPointer.SetZero());
  EXPECT_EQ(pointer, nullptr);
  EXPECT_TRUE(boundNumber.SetZero());
  EXPECT_EQ(number, 0);
  // SetZero keeps the binding and writes 0 through it; Reset drops the kind, after which a set is
  // refused.
  EXPECT_TRUE(boundNumber.Reset());
  EXPECT_EQ(boundNumber.GetKind(), common::kValueNone);
  EXPECT_FALSE(boundNumber.SetInt32(3));

  // Kinds 0 and 1 write their header and fail.
  CStoredValue none;
  EXPECT_EQ(WrittenBy(none, false), (Bytes{0x00, 0x00}));
  CStoredValue stored;
  stored.SetPointer(&text);
  EXPECT_EQ(WrittenBy(stored, false), (Bytes{0x01, 0x01}));
}

TEST(Value, ReadFromAndCompareReportsChanges) {
  bool flag = true;
  CBoundValue bound;
  bound.Bind(common::kValueBool, &flag);
  bool changed = false;
  CMemoryStream same;
  testsupport::OpenWith(same, {0x04, 0x40, 0xFF});
  // The return value tells whether the read succeeded; whether the value differs from the one held
  // before is reported separately through changed. True over true is a successful read without a
  // change.
  EXPECT_TRUE(bound.ReadFromAndCompare(same, &changed));
  EXPECT_FALSE(changed);
  CMemoryStream other;
  testsupport::OpenWith(other, {0x04, 0x40, 0x00});
  EXPECT_TRUE(bound.ReadFromAndCompare(other, &changed));
  EXPECT_TRUE(changed);
  EXPECT_FALSE(flag);
}
