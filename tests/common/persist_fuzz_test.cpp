// Damaged and hostile files: mutated copies of valid settings files, state
// streams and loose records are fed to every reader. Nothing may crash, leak
// (the sanitizer build checks) or hang; the readers only have to answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/stream.h"
#include "common/string_record.h"
#include "common/tagged_archive.h"
#include "common/value.h"
#include "common/value_map.h"
#include "tests/common/stream_bytes.h"

using common::CAnsiString;
using common::CMemoryStream;
using common::CStream;
using common::CTaggedArchive;
using common::CValueMap;
using common::CWideString;
using testsupport::Bytes;

namespace {

// This is the count for one Feed call, so the settings test, which calls Feed twice, runs 40000
// inputs.
constexpr int kInputsPerFormat = 20000;

// A small fixed generator so that every run sees the same inputs.
class Random {
 public:
  // A xorshift state of zero would produce zeros forever. The + 1 lets even seed 0 start at 1, and
  // the multiplication spreads small seeds such as 1 to 4 across the 64 bits.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // The result lies in 0 to n - 1. An n of zero gives 0 without advancing the generator, which
  // also avoids a division by zero.
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

 private:
  uint64_t state_;
};

// Applies one to four random edits to a copy, each edit working on the result of the one before.
// Every decision draws from the same generator, so adding or reordering a draw changes all inputs
// that follow for that seed.
Bytes Mutate(const Bytes& valid, Random& random) {
  static const uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xF0, 0xF8, 0xFF};
  Bytes bytes = valid;
  const int rounds = 1 + static_cast<int>(random.Below(4));
  for (int r = 0; r < rounds; ++r) {
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The position may equal the size, so that insertion can also append and a cut can keep
    // everything. The cases that touch an existing byte therefore check at < size first; on an
    // empty input at is 0 and they do nothing.
    const uint32_t at = random.Below(size + 1);
    switch (random.Below(7)) {
      case 0:  // flip a bit
        if (at < size) bytes[at] ^= static_cast<uint8_t>(1u << random.Below(8));
        break;
      case 1:  // an interesting byte
        if (at < size) bytes[at] = kInteresting[random.Below(sizeof(kInteresting))];
        break;
      case 2:  // a large length or count
        // Writes FF FF FF 7F, which a little-endian 32-bit field reads as 0x7FFFFFFF, the largest
        // positive signed value. Near the end only the bytes that still fit are overwritten, so
        // the size stays the same.
        for (uint32_t i = 0; i < 4 && at + i < size; ++i) bytes[at + i] = i == 3 ? 0x7F : 0xFF;
        break;
      case 3:  // insert random bytes
        for (uint32_t n = 1 + random.Below(8); n > 0; --n)
          bytes.insert(bytes.begin() + at, static_cast<uint8_t>(random.Next()));
        break;
      case 4:  // delete a range
        // Removes one to eight bytes, clipped at the end: with size 10, at 8 and a draw of 5, the
        // end is min(10, 14) = 10 and two bytes go.
        if (at < size) bytes.erase(bytes.begin() + at, bytes.begin() + std::min(size, at + 1 + random.Below(8)));
        break;
      case 5:  // cut the end off
        bytes.resize(at);
        break;
      default: {  // repeat a piece (nests dictionaries and groups deeper)
        if (at >= size) break;
        const uint32_t length = 1 + random.Below(std::min<uint32_t>(32, size - at));
        // The piece has to be a separate copy, because a vector may not insert a range of its own
        // elements. With at most 32 bytes and 16 repeats, one round adds no more than 512 bytes.
        Bytes piece(bytes.begin() + at, bytes.begin() + at + length);
        for (uint32_t n = 1 + random.Below(16); n > 0; --n)
          bytes.insert(bytes.begin() + at, piece.begin(), piece.end());
        break;
      }
    }
  }
  return bytes;
}

// ---- Settings files ------------------------------------------------------------

struct Fields {
  // The maps are given the addresses of these members, so a Fields object has to outlive the reads
  // and writes of the maps bound to it.
  bool flag = true;
  int32_t number = -123456;
  uint8_t byte = 200;
  CAnsiString name{"vector6c"};
  bool switches[4] = {true, false, true, false};
};

// The writer and the readers share these bindings, so keys and types agree on both sides. The
// count passed for the array has to match the length of switches.
void BindFields(CValueMap& map, Fields& fields) {
  map.BindBool("EmuFastInit", &fields.flag);
  map.BindInt32("SelectedIndex", &fields.number);
  map.BindUInt8("Mode", &fields.byte);
  map.BindString("Name", &fields.name);
  map.BindBoolArray("TraceWriteREG", fields.switches, 4);
}

// Builds three levels: the top map holds "vector6c", which holds "PIT" and an empty dictionary.
// The sub maps are created with new and never deleted here once InsertSubMap has them.
Bytes ValidSettingsFile() {
  static Fields top, child, grandchild;
  CValueMap map;
  BindFields(map, top);
  CValueMap* sub = new CValueMap();
  BindFields(*sub, child);
  CValueMap* subsub = new CValueMap();
  BindFields(*subsub, grandchild);
  sub->InsertSubMap("PIT", subsub);
  sub->InsertSubMap("Empty", new CValueMap());
  map.InsertSubMap("vector6c", sub);
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  EXPECT_TRUE(map.Write(stream, "QELINI", nullptr));
  return testsupport::Contents(stream);
}

struct ReadContext {
  Fields* fields;
  int steps = 0;
};

// Reads one nested dictionary into a temporary map. The map installs this same function as its own
// reader, so deeper dictionaries recurse, and all levels bind to the one Fields object in the
// context, so a later level overwrites what an earlier one read. A non-null changed selects the
// comparing read.
bool ReadChild(void* context, CStream& stream, const CAnsiString& key, bool* changed) {
  if (key.CompareAnsi("Skip") == 0) return false;
  CValueMap child;
  BindFields(child, *static_cast<ReadContext*>(context)->fields);
  child.SetHandlerContext(context);
  child.SetSubMapReader(&ReadChild);
  return changed ? child.ReadAndCompare(stream, changed, nullptr, nullptr)
                 : child.Read(stream, nullptr, nullptr);
}

bool CountStep(void* context, const CAnsiString*) {
  // Answers true for the first 999999 steps and false from the 1000000th on, which puts a ceiling
  // on an input that keeps producing steps.
  return ++static_cast<ReadContext*>(context)->steps < 1000000;
}

// ---- State streams -----------------------------------------------------------------

Bytes ValidStateStream() {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  CTaggedArchive archive(&stream, false);
  const uint8_t blob[5] = {1, 2, 3, 4, 5};
  // LoadState reads these records back by name, type and order, so a record added, removed or
  // moved here needs the same change there.
  archive.BeginGroup("QELSTATE");
  archive.WriteUInt8(0, "VER");
  archive.BeginGroup("PPI_1");
  archive.WriteUInt8(0, "_VER");
  archive.WriteBool(true, "_ENBL");
  archive.WriteUInt16(0x1234, "PC");
  archive.WriteUInt32(0xDEADBEEF, "CYC");
  archive.WriteUInt64(0x0102030405060708ull, "TICKS");
  archive.WriteInt8(-1, "S8");
  archive.WriteInt16(-2, "S16");
  archive.WriteInt32(-3, "S32");
  archive.WriteInt64(-4, "S64");
  archive.WriteString(CAnsiString("narrow"), "NAME");
  archive.WriteString(CWideString(u"wide"), "PATH");
  archive.WriteBlob(blob, 5, "DATA");
  archive.WriteBlob(nullptr, 0, "NONE");
  archive.EndGroup("PPI_1");
  archive.EndGroup("QELSTATE");
  return testsupport::Contents(stream);
}

// Reads the stream back as its loader would, stopping at the first failure.
void LoadState(CStream& stream) {
  CTaggedArchive archive(&stream, false);
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  int8_t s8 = 0;
  int16_t s16 = 0;
  int32_t s32 = 0;
  int64_t s64 = 0;
  bool flag = false;
  CAnsiString narrow;
  CWideString wide;
  // Holds exactly the five bytes that the "DATA" read below asks for; the two sizes have to change
  // together.
  uint8_t blob[5];
  // Filled from the opening header of the inner group and then used as the expected name of its
  // closing header, so PPI_1 is matched without being spelled out here.
  CAnsiString name;
  (void)(archive.ReadHeader("QELSTATE", CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(u8, "VER") &&
         archive.ReadHeader("", CTaggedArchive::kGroupBegin, &name) &&
         archive.ReadUInt8(u8, "_VER") && archive.ReadBool(flag, "_ENBL") &&
         archive.ReadUInt16(u16, "PC") && archive.ReadUInt32(u32, "CYC") &&
         archive.ReadUInt64(u64, "TICKS") && archive.ReadInt8(s8, "S8") &&
         archive.ReadInt16(s16, "S16") && archive.ReadInt32(s32, "S32") &&
         archive.ReadInt64(s64, "S64") && archive.ReadString(narrow, "NAME") &&
         archive.ReadString(wide, "PATH") && archive.ReadBlob(blob, 5, "DATA") &&
         archive.ReadBlob(nullptr, 0, "NONE") &&
         archive.ReadHeader(name, CTaggedArchive::kGroupEnd, nullptr) &&
         archive.ReadHeader("QELSTATE", CTaggedArchive::kGroupEnd, nullptr));
}

// ---- Loose records and values ----------------------------------------------------

Bytes ValidRecords() {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  common::WriteStringRecord(stream, CAnsiString("VER"));
  common::WriteStringRecord(stream, CWideString(u"AB"));
  common::CStoredValue value;
  value.SetUInt8(200);
  value.WriteTo(stream);
  value.SetInt64(-2);
  value.WriteTo(stream);
  value.SetBool(true);
  value.WriteTo(stream);
  value.SetString(CAnsiString("text"));
  value.WriteTo(stream);
  common::WriteStringRecord(stream, CAnsiString(""));
  return testsupport::Contents(stream);
}

// Rotates three readers over the stream whatever the records really are. On the valid bytes the
// second turn already hands a string record to the stored value, so mismatched types are exercised
// even without damage.
void ReadRecords(CStream& stream) {
  common::CStoredValue stored;
  uint8_t byte = 0;
  common::CBoundValue bound;
  bound.Bind(common::kValueUInt8, &byte);
  for (int turn = 0; stream.GetPosition() < stream.GetSize(); ++turn) {
    const int64_t before = stream.GetPosition();
    bool ok = false;
    switch (turn % 3) {
      case 0: {
        // With a null target the reader returns a new string, and the unique_ptr frees it at the
        // end of the case.
        std::unique_ptr<common::CString> text(common::ReadStringRecord(stream, nullptr));
        ok = text != nullptr;
        break;
      }
      case 1: ok = stored.ReadFrom(stream); break;
      default: ok = bound.ReadFrom(stream); break;
    }
    ASSERT_LE(before, stream.GetPosition()) << "a reader went backwards";
    // A failed read that consumed something may continue, since the loop ends at the stream size.
    // One that failed without moving would only face the same bytes again.
    if (!ok && stream.GetPosition() == before) return;
  }
}

// Each input is a fresh mutation of the valid bytes, not of the previous input, and gets its own
// stream. The generator runs on across inputs, so input i depends on the seed and on all draws
// before it.
template <typename Reader>
void Feed(const Bytes& valid, uint64_t seed, Reader read) {
  Random random(seed);
  for (int i = 0; i < kInputsPerFormat; ++i) {
    const Bytes input = Mutate(valid, random);
    CMemoryStream stream;
    testsupport::OpenWith(stream, input);
    read(stream);
    // A failed ASSERT inside read only returns from that helper, so the loop has to look for it
    // and stop itself.
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

TEST(PersistFuzz, ValidInputsReadCleanly) {
  // The seeds below start from files that the readers accept whole.
  const Bytes settings = ValidSettingsFile();
  CMemoryStream stream;
  testsupport::OpenWith(stream, settings);
  Fields fields;
  ReadContext context{&fields};
  CValueMap map;
  BindFields(map, fields);
  map.SetHandlerContext(&context);
  map.SetSubMapReader(&ReadChild);
  EXPECT_TRUE(map.Read(stream, "QELINI", nullptr));
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());

  const Bytes state = ValidStateStream();
  CMemoryStream stateStream;
  testsupport::OpenWith(stateStream, state);
  // LoadState reports nothing, so the position is the evidence: it reaches the end only if no read
  // in the chain stopped early.
  LoadState(stateStream);
  EXPECT_EQ(stateStream.GetPosition(), stateStream.GetSize());
}

TEST(PersistFuzz, DamagedSettingsFiles) {
  const Bytes valid = ValidSettingsFile();
  int turn = 0;
  Feed(valid, 1, [&](CStream& stream) {
    Fields fields;
    ReadContext context{&fields};
    CValueMap map;
    BindFields(map, fields);
    map.SetHandlerContext(&context);
    map.SetSubMapReader(&ReadChild);
    // The two remainders combine over six turns: turn 0 compares without the notifier, turn 1
    // reads with it, turn 2 reads without it and turn 3 compares with it. The increment belongs to
    // the second test, so both see the same turn.
    if (turn % 2) map.SetStepNotifier(&CountStep);
    bool changed = false;
    if (turn++ % 3 == 0)
      map.ReadAndCompare(stream, &changed, "QELINI", nullptr);
    else
      map.Read(stream, "QELINI", nullptr);
  });
  // Nested dictionaries read with nobody to receive them.
  Feed(Bytes(valid.begin() + 6, valid.end()), 2, [](CStream& stream) { CValueMap::SkipMap(stream); });
}

TEST(PersistFuzz, DamagedStateStreams) {
  Feed(ValidStateStream(), 3, [](CStream& stream) { LoadState(stream); });
}

TEST(PersistFuzz, DamagedRecordsAndValues) {
  Feed(ValidRecords(), 4, [](CStream& stream) { ReadRecords(stream); });
}
