/*
 * Checks the binary format of a keyed dictionary and how its entries reach bound variables.
 * Binding ties a key to a caller's variable: Write takes the variable's present value and Read
 * stores into it. Nested dictionaries are either inserted, and then written along, or offered on
 * reading to a callback that gets the handler context. Most tests compare bytes in memory through
 * Written and ReadBytes, so a change in the format shows up as a mismatch. Bound variables must
 * outlive the use of their map.
 */
#include "common/value_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "tests/common/stream_bytes.h"

using common::CAnsiString;
using common::CMemoryStream;
using common::CStream;
using common::CValueMap;
using testsupport::Bytes;
using testsupport::Concat;

namespace {

// A complete file with the prefix "QELINI" and one boolean: 6 prefix bytes, 4 header bytes, 5 for
// entry and key header, 11 for the key, 3 for the value and 1 end byte, 30 in total.
const Bytes kFastInitFile = {
    0x51, 0x45, 0x4C, 0x49, 0x4E, 0x49,  // "QELINI"
    0x00, 0x00, 0x00, 0x00,              // format word, extension length
    0x01, 0x81, 0x8A, 0x0B, 0x00,        // value entry, key record header
    0x45, 0x6D, 0x75, 0x46, 0x61, 0x73, 0x74, 0x49, 0x6E, 0x69, 0x74,  // "EmuFastInit"
    0x04, 0x40, 0xFF,                    // bool true
    0xFF,                                // end
};

// Key record of a one-character key.
Bytes Key(char c) { return {0x81, 0x80, 0x01, 0x00, static_cast<uint8_t>(c)}; }

// Both header words zero: the accepted format and no extension bytes.
const Bytes kHeader = {0x00, 0x00, 0x00, 0x00};
const Bytes kEnd = {0xFF};
// An empty nested dictionary.
const Bytes kEmptyMap = {0x00, 0x00, 0x00, 0x00, 0xFF};

// Writes into a fresh memory stream without a suffix. A failed write is recorded as a test
// failure, but the bytes are still returned for the comparison.
Bytes Written(const CValueMap& map, const char* prefix = nullptr) {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  EXPECT_TRUE(map.Write(stream, prefix, nullptr));
  return testsupport::Contents(stream);
}

bool ReadBytes(CValueMap& map, const Bytes& bytes, const char* prefix = nullptr,
               int64_t* consumed = nullptr) {
  CMemoryStream stream;
  testsupport::OpenWith(stream, bytes);
  const bool ok = map.Read(stream, prefix, nullptr);
  // Set on failure as well, so it tells how far the read got and not that it succeeded.
  if (consumed) *consumed = stream.GetPosition();
  return ok;
}

// n sub-dictionaries inside each other, all under the key "K".
Bytes Nested(int n) {
  // Each level opens with a header, a sub-dictionary mark and the key; the end bytes follow
  // together after the innermost map. Nested(1) is one map inside another, so Nested(n) holds n +
  // 1 maps. The bytes are built in a loop, so a depth of 10000 costs no recursion here.
  Bytes bytes;
  for (int i = 0; i < n; ++i) {
    bytes.insert(bytes.end(), kHeader.begin(), kHeader.end());
    bytes.push_back(0x80);
    const Bytes key = Key('K');
    bytes.insert(bytes.end(), key.begin(), key.end());
  }
  bytes.insert(bytes.end(), kEmptyMap.begin(), kEmptyMap.end());
  bytes.insert(bytes.end(), static_cast<size_t>(n), 0xFF);
  return bytes;
}

}  // namespace

TEST(ValueMap, SettingsFileGoldenBytes) {
  ASSERT_EQ(kFastInitFile.size(), 30u);
  bool fastInit = true;
  CValueMap map;
  ASSERT_NE(map.BindBool("EmuFastInit", &fastInit), nullptr);
  EXPECT_EQ(Written(map, "QELINI"), kFastInitFile);

  // Set to the opposite of the stored value, so that the check below proves the assignment.
  fastInit = false;
  int64_t consumed = 0;
  EXPECT_TRUE(ReadBytes(map, kFastInitFile, "QELINI", &consumed));
  EXPECT_TRUE(fastInit);
  EXPECT_EQ(consumed, 30);

  // A dictionary that knows no key reads it and changes nothing.
  CValueMap nobody;
  EXPECT_TRUE(ReadBytes(nobody, kFastInitFile, "QELINI"));
  EXPECT_TRUE(nobody.IsEmpty());

  // Another prefix, or none, is refused.
  EXPECT_FALSE(ReadBytes(nobody, kFastInitFile, "QELINX"));
  EXPECT_FALSE(ReadBytes(nobody, kFastInitFile, nullptr));
}

// The format word must be zero in both bytes. The extension is skipped by its length: 3 passes
// over "xyz", while 9 reaches past the end of the data and fails. A missing end byte is an error
// too.
TEST(ValueMap, HeaderWords) {
  CValueMap nobody;
  EXPECT_TRUE(ReadBytes(nobody, {0x00, 0x00, 0x03, 0x00, 'x', 'y', 'z', 0xFF}));
  EXPECT_FALSE(ReadBytes(nobody, {0x01, 0x00, 0x00, 0x00, 0xFF}));
  EXPECT_FALSE(ReadBytes(nobody, {0x00, 0x01, 0x00, 0x00, 0xFF}));
  EXPECT_FALSE(ReadBytes(nobody, {0x00, 0x00, 0x09, 0x00, 0xFF}));  // extension past the end
  EXPECT_FALSE(ReadBytes(nobody, {0x00, 0x00, 0x00, 0x00}));        // no end
  EXPECT_FALSE(ReadBytes(nobody, {0x00, 0x00, 0x00, 0x00, 0x02}));  // unknown entry
}

TEST(ValueMap, ValuesConvertIntoBoundFieldsOrAreIgnored) {
  const Bytes key = {0x81, 0x8C, 0x0D, 0x00, 'S', 'e', 'l', 'e', 'c', 't', 'e', 'd',
                     'I', 'n', 'd', 'e', 'x'};
  // Wraps a value record in a file with the one key "SelectedIndex", so the cases differ in
  // nothing but the value.
  auto file = [&](Bytes value) { return Concat({kHeader, {0x01}, key, value, kEnd}); };
  const Bytes five = file({0x07, 0x34, 0x05, 0x00, 0x00, 0x00});
  const Bytes big = file({0x07, 0x34, 0x2C, 0x01, 0x00, 0x00});
  const Bytes text = file({0x08, 0x80, 0x81, 0x80, 0x01, 0x00, 'A'});

  // The stored 32-bit value goes into a field of the same width here and into a narrower one
  // below.
  int32_t index = 0;
  CValueMap ints;
  ints.BindInt32("SelectedIndex", &index);
  EXPECT_TRUE(ReadBytes(ints, five));
  EXPECT_EQ(index, 5);

  uint8_t byte = 0;
  CValueMap bytes;
  bytes.BindUInt8("SelectedIndex", &byte);
  EXPECT_TRUE(ReadBytes(bytes, five));
  EXPECT_EQ(byte, 5);
  EXPECT_TRUE(ReadBytes(bytes, big));  // 300 does not fit: kept, and the read goes on
  EXPECT_EQ(byte, 5);
  // A string offered to a number field is treated like a number out of range: the field keeps its
  // 5 and the read still succeeds.
  EXPECT_TRUE(ReadBytes(bytes, text));
  EXPECT_EQ(byte, 5);
}

// Entries are written in key order, not in the order of binding: values first, then
// sub-dictionaries. Keys compare as unsigned bytes; as signed ones E9 would be -23 and come before
// "A". "Z" is inserted before "Y" to show that sub-dictionaries are sorted as well.
TEST(ValueMap, KeyOrderAndSubDictionariesWhenWriting) {
  bool a = true, ab = false, b = true, high = false;
  CValueMap map;
  map.BindBool("B", &b);
  map.BindBool("AB", &ab);
  map.BindBool("\xE9", &high);  // byte E9 sorts after every ASCII key
  map.BindBool("A", &a);
  CValueMap* second = new CValueMap();
  CValueMap* first = new CValueMap();
  ASSERT_TRUE(map.InsertSubMap("Z", second));
  ASSERT_TRUE(map.InsertSubMap("Y", first));
  // Minus one is stored as four FF bytes, the same byte that ends a dictionary, so a reader must
  // go by the size of the value and cannot search for the end mark.
  int32_t inner = -1;
  first->BindInt32("I", &inner);

  CValueMap* taken = new CValueMap();
  EXPECT_FALSE(map.InsertSubMap("Y", taken));  // the caller keeps it
  delete taken;

  const Bytes abKey = {0x81, 0x83, 0x02, 0x00, 'A', 'B'};
  const Bytes highKey = {0x81, 0x80, 0x01, 0x00, 0xE9};
  const Bytes values = Concat({
      {0x01}, Key('A'), {0x04, 0x40, 0xFF},
      {0x01}, abKey, {0x04, 0x40, 0x00},
      {0x01}, Key('B'), {0x04, 0x40, 0xFF},
      {0x01}, highKey, {0x04, 0x40, 0x00},
  });
  const Bytes expected = Concat({
      kHeader, values,
      {0x80}, Key('Y'), kHeader, {0x01}, Key('I'), {0x07, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}, kEnd,
      {0x80}, Key('Z'), kEmptyMap,
      kEnd,
  });
  EXPECT_EQ(Written(map), expected);
  EXPECT_EQ(map.GetValueCount(), 4);
  EXPECT_EQ(map.GetSubMapCount(), 2);
  EXPECT_EQ(map.FindSubMap("Y"), first);
  EXPECT_EQ(map.FindSubMap("X"), nullptr);

  // Read back into fresh fields: the top level and, through a reader, "Y".
  struct Context {
    CValueMap* child;
  };
  // Each field starts with a value different from the one in the file, so an entry that was not
  // read would be noticed.
  bool a2 = false, ab2 = true, b2 = false, high2 = true;
  int32_t inner2 = 0;
  CValueMap back;
  back.BindBool("A", &a2);
  back.BindBool("AB", &ab2);
  back.BindBool("B", &b2);
  back.BindBool("\xE9", &high2);
  CValueMap child;
  child.BindInt32("I", &inner2);
  Context context{&child};
  back.SetHandlerContext(&context);
  // The callback captures nothing and reaches the child map through the context pointer. Returning
  // true means that it has read the nested dictionary up to and including its end; for other keys
  // it declines.
  back.SetSubMapReader([](void* c, CStream& stream, const CAnsiString& key, bool*) {
    if (key.CompareAnsi("Y") != 0) return false;
    return static_cast<Context*>(c)->child->Read(stream, nullptr, nullptr);
  });
  int64_t consumed = 0;
  EXPECT_TRUE(ReadBytes(back, expected, nullptr, &consumed));
  EXPECT_EQ(consumed, static_cast<int64_t>(expected.size()));
  EXPECT_TRUE(a2);
  EXPECT_FALSE(ab2);
  EXPECT_TRUE(b2);
  EXPECT_FALSE(high2);
  EXPECT_EQ(inner2, -1);
  // What the callback read went into the child map, not into this one, so writing it again yields
  // the values without "Y" or "Z".
  EXPECT_EQ(Written(back), Concat({kHeader, values, kEnd}));
}

TEST(ValueMap, UnknownKeysAndRefusedSubDictionariesAreSkipped) {
  // ?=1, an unknown nested dictionary with its own nested one, K=true.
  const Bytes file = Concat({
      kHeader,
      {0x01}, Key('Q'), {0x07, 0x34, 0x01, 0x00, 0x00, 0x00},
      {0x80}, Key('N'), kHeader, {0x01}, Key('K'), {0x04, 0x40, 0x00},
      {0x80}, Key('M'), kEmptyMap, kEnd,
      {0x01}, Key('K'), {0x04, 0x40, 0xFF},
      kEnd,
  });
  bool k = false;
  int calls = 0;
  CValueMap map;
  map.BindBool("K", &k);
  map.SetHandlerContext(&calls);
  // The stream is left in the middle of the nested data on purpose. After a refusal the map has to
  // return to the start of the dictionary before it can skip it.
  map.SetSubMapReader([](void* c, CStream& stream, const CAnsiString&, bool*) {
    ++*static_cast<int*>(c);
    uint8_t scratch[3];
    stream.Read(scratch, 3);  // reads a little, then refuses: the reader goes back
    return false;
  });
  int64_t consumed = 0;
  EXPECT_TRUE(ReadBytes(map, file, nullptr, &consumed));
  EXPECT_TRUE(k);  // the K inside N was not ours
  // One call only, for N. The dictionary M lies inside the skipped one and is not offered to the
  // reader.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(consumed, static_cast<int64_t>(file.size()));

  // A nested dictionary that nobody handles must still be well formed.
  const Bytes broken = Concat({kHeader, {0x80}, Key('N'), {0x01, 0x00, 0x00, 0x00, 0xFF}, kEnd});
  CValueMap plain;
  EXPECT_FALSE(ReadBytes(plain, broken));
}

// The notifier runs once with a null key for the values and then once for each sub-dictionary with
// its key. With no sub-dictionaries the first step still comes. Returning false ends the read as a
// failure, so the refusing log holds a single step.
TEST(ValueMap, StepNotifierSequence) {
  struct Log {
    std::vector<std::string> steps;
    bool refuse = false;
  };
  auto notifier = [](void* c, const CAnsiString* key) {
    Log* log = static_cast<Log*>(c);
    log->steps.push_back(key ? key->GetAnsi() : "(values)");
    return !log->refuse;
  };

  Log flat;
  CValueMap none;
  none.SetHandlerContext(&flat);
  none.SetStepNotifier(notifier);
  EXPECT_TRUE(ReadBytes(none, Concat({kHeader, {0x01}, Key('V'), {0x04, 0x40, 0x00}, kEnd})));
  EXPECT_EQ(flat.steps, (std::vector<std::string>{"(values)"}));

  Log two;
  CValueMap map;
  map.SetHandlerContext(&two);
  map.SetStepNotifier(notifier);
  const Bytes file = Concat({kHeader, {0x80}, Key('A'), kEmptyMap, {0x80}, Key('B'), kEmptyMap, kEnd});
  EXPECT_TRUE(ReadBytes(map, file));
  EXPECT_EQ(two.steps, (std::vector<std::string>{"(values)", "A", "B"}));

  Log refusing;
  refusing.refuse = true;
  // The context can be exchanged between reads while the notifier stays, so the same map now
  // reports to another log.
  map.SetHandlerContext(&refusing);
  EXPECT_FALSE(ReadBytes(map, file));
  EXPECT_EQ(refusing.steps, (std::vector<std::string>{"(values)"}));
}

// The flag is set when a stored value differs from the bound field and is otherwise left alone. It
// can thus gather changes over several reads, but the caller must set it to false beforehand.
TEST(ValueMap, ReadAndCompareSetsButNeverClearsTheFlag) {
  bool fastInit = true;
  CValueMap map;
  map.BindBool("EmuFastInit", &fastInit);
  CMemoryStream same;
  testsupport::OpenWith(same, kFastInitFile);
  bool changed = false;
  EXPECT_TRUE(map.ReadAndCompare(same, &changed, "QELINI", nullptr));
  EXPECT_FALSE(changed);

  fastInit = false;
  CMemoryStream differs;
  testsupport::OpenWith(differs, kFastInitFile);
  EXPECT_TRUE(map.ReadAndCompare(differs, &changed, "QELINI", nullptr));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(fastInit);

  CMemoryStream again;
  testsupport::OpenWith(again, kFastInitFile);
  // The field already equals the file after the second read, so the flag is true only because
  // nothing resets it.
  EXPECT_TRUE(map.ReadAndCompare(again, &changed, "QELINI", nullptr));
  EXPECT_TRUE(changed);

  // The sub-dictionary reader receives the caller's flag.
  bool* seen = nullptr;
  CValueMap outer;
  outer.SetHandlerContext(&seen);
  outer.SetSubMapReader([](void* c, CStream&, const CAnsiString&, bool* flag) {
    *static_cast<bool**>(c) = flag;
    return false;
  });
  CMemoryStream nested;
  testsupport::OpenWith(nested, Concat({kHeader, {0x80}, Key('N'), kEmptyMap, kEnd}));
  bool mine = false;
  EXPECT_TRUE(outer.ReadAndCompare(nested, &mine, nullptr, nullptr));
  EXPECT_EQ(seen, &mine);
}

TEST(ValueMap, Bindings) {
  bool first = false, second = false;
  CValueMap map;
  EXPECT_NE(map.BindBool("Twice", &first), nullptr);
  // The first binding of a key wins; a second one gets null and does not replace it. A null target
  // is refused as well, so the count stays at 1.
  EXPECT_EQ(map.BindBool("Twice", &second), nullptr);
  EXPECT_EQ(map.BindBool("Null", nullptr), nullptr);
  EXPECT_EQ(map.GetValueCount(), 1);

  bool flags[3] = {false, false, false};
  bool other = false;
  CValueMap array;
  EXPECT_NE(array.BindBool("TraceWriteREG[1]", &other), nullptr);
  // The array is bound as one key per element, with the index in brackets. "[1]" is already taken,
  // so the other two elements are bound and the result is 2, the number of new bindings and not
  // the array size.
  EXPECT_EQ(array.BindBoolArray("TraceWriteREG", flags, 3), 2);
  EXPECT_NE(array.FindValue("TraceWriteREG[0]"), nullptr);
  EXPECT_NE(array.FindValue("TraceWriteREG[2]"), nullptr);
  // A count of zero or a null array binds nothing and returns 0.
  EXPECT_EQ(array.BindBoolArray("More", flags, 0), 0);
  EXPECT_EQ(array.BindBoolArray("More", nullptr, 3), 0);

  CValueMap fresh;
  EXPECT_EQ(fresh.BindBoolArray("TraceWriteREG", flags, 3), 3);
  EXPECT_NE(fresh.FindValue("TraceWriteREG[1]"), nullptr);

  CAnsiString name("old");
  CValueMap strings;
  strings.BindString("Name", &name);
  const Bytes file = Concat({kHeader, {0x01}, {0x81, 0x85, 0x04, 0x00, 'N', 'a', 'm', 'e'},
                             {0x08, 0x80, 0x81, 0x83, 0x02, 0x00, 'A', 'B'}, kEnd});
  EXPECT_TRUE(ReadBytes(strings, file));
  EXPECT_EQ(name.CompareAnsi("AB"), 0);
  // Writing the string after the read gives the input back byte for byte, so both directions agree
  // on its encoding.
  EXPECT_EQ(Written(strings), file);
}

// The outermost map counts as a level: kMaxDepth - 1 nested maps make kMaxDepth levels and pass,
// one more fails. Here no reader is set, so this also covers skipping of unknown dictionaries. The
// depth of 10000 must end in a plain failure and not exhaust the stack.
TEST(ValueMap, NestingIsLimited) {
  CValueMap nobody;
  EXPECT_TRUE(ReadBytes(nobody, Nested(CValueMap::kMaxDepth - 1)));
  EXPECT_FALSE(ReadBytes(nobody, Nested(CValueMap::kMaxDepth)));
  EXPECT_FALSE(ReadBytes(nobody, Nested(10000)));

  // The limit holds also when the owners' readers do the recursion.
  struct Reader {
    // Builds a new map at each level and installs itself as its reader. A depth count held in a
    // single map would start again each time, so the limit has to hold across maps.
    static bool Read(void*, CStream& stream, const CAnsiString&, bool*) {
      CValueMap child;
      child.SetSubMapReader(&Reader::Read);
      return child.Read(stream, nullptr, nullptr);
    }
  };
  CValueMap owner;
  owner.SetSubMapReader(&Reader::Read);
  EXPECT_TRUE(ReadBytes(owner, Nested(CValueMap::kMaxDepth - 1)));
  EXPECT_FALSE(ReadBytes(owner, Nested(10000)));
  // And the count is back at zero afterwards.
  EXPECT_TRUE(ReadBytes(owner, Nested(CValueMap::kMaxDepth - 1)));
}

// Cuts the file at each length from 0 to 29, and each of these reads must fail. A failed read is
// not undone: at 29 bytes only the end byte is missing, and the field already has its new value.
TEST(ValueMap, TruncatedFilesFail) {
  for (size_t cut = 0; cut < kFastInitFile.size(); ++cut) {
    SCOPED_TRACE(cut);
    bool fastInit = false;
    CValueMap map;
    map.BindBool("EmuFastInit", &fastInit);
    EXPECT_FALSE(ReadBytes(map, Bytes(kFastInitFile.begin(), kFastInitFile.begin() + cut), "QELINI"));
    // Only a cut after the whole value entry has assigned it.
    EXPECT_EQ(fastInit, cut == kFastInitFile.size() - 1);
  }
}

// The suffix follows the end byte, so the last four bytes are FF and "END". The second read
// differs in the last letter alone, which shows that the whole suffix is compared.
TEST(ValueMap, SuffixIsWrittenAndChecked) {
  int32_t n = 3;
  CValueMap map;
  map.BindInt32("N", &n);
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  ASSERT_TRUE(map.Write(stream, "PRE", "END"));
  const Bytes bytes = testsupport::Contents(stream);
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0xFF, 'E', 'N', 'D'}));
  // Writing leaves the stream at its end and reading moves it too, so it goes back to the start
  // before each read.
  stream.Seek(0);
  EXPECT_TRUE(map.Read(stream, "PRE", "END"));
  stream.Seek(0);
  EXPECT_FALSE(map.Read(stream, "PRE", "ENX"));
}
