// The sound channel's "_SNDCH" chunk, from bytes written by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devices/sound_rig.h"
#include "devices/sound_test_channels.h"
#include "devices/state_bytes.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using soundtest::Bytes;
using soundtest::CRecordingChannel;
using soundtest::LoadData;
using soundtest::SaveData;

namespace {

// One log record: stamp, payload length 4, tag 0, the value.
Bytes Record(uint64_t stamp, uint32_t value) {
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(stamp >> (8 * i)));
  bytes.insert(bytes.end(), {4, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

struct Chunk {
  int32_t frequency = 1;
  int32_t writeIndex = 0;
  Bytes log0;
  Bytes log1;
  uint64_t start = 0;
  uint64_t lastRecord = 0;
  uint64_t lastOffset = ~0ull;
  bool changed = false;
  uint8_t version = 0;
};

// The device base's items and "_SNDCH".
CBytes Data(const Chunk& c) {
  CBytes b;
  b.DeviceChunks().Begin("_SNDCH").U8("VER", c.version).I32("BFRQ", c.frequency);
  b.I32("BFID", c.writeIndex).I32("BFS0", static_cast<int32_t>(c.log0.size()));
  if (!c.log0.empty()) b.Blob("BFD0", c.log0.data(), static_cast<uint32_t>(c.log0.size()));
  b.I32("BFS1", static_cast<int32_t>(c.log1.size()));
  if (!c.log1.empty()) b.Blob("BFD1", c.log1.data(), static_cast<uint32_t>(c.log1.size()));
  b.U64("CSTR", c.start).U64("CLSP", c.lastRecord).U64("CLSC", c.lastOffset);
  b.Bool("BCHN", c.changed).End("_SNDCH");
  return b;
}

}  // namespace

// A running channel with one logged change saves it in log 0, byte for byte.
TEST(SoundChannelState, SavedChunkHoldsTheLogAsWritten) {
  CRecordingChannel* channel = new CRecordingChannel();
  soundtest::CSoundRig rig(channel);
  ASSERT_TRUE(rig.Start());
  rig.cpu.cycles = 1234;
  ASSERT_TRUE(channel->Change(0x11223344));

  Chunk expected;
  expected.log0 = Record(1234, 0x11223344);
  expected.changed = true;
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*channel, &saved));
  CBytes whole;
  whole.ComponentHead("Sound Channel", true);
  const Bytes data = Data(expected).data;
  whole.data.insert(whole.data.end(), data.begin(), data.end());
  whole.End("Sound Channel");
  EXPECT_EQ(saved, whole.data);

  // Both logs empty: no BFD0 and no BFD1 at all.
  CRecordingChannel idle;
  EXPECT_EQ(SaveData(idle), Data(Chunk()).data);
}

TEST(SoundChannelState, LoadedChunkIsSavedAgainUnchanged) {
  Chunk c;
  c.frequency = 110838;
  c.writeIndex = 1;
  c.log0 = Record(100, 1);
  Bytes two = Record(200, 2);
  c.log1 = Record(150, 3);
  c.log1.insert(c.log1.end(), two.begin(), two.end());
  c.start = 50;
  c.lastRecord = 60;
  c.lastOffset = 7;
  c.changed = true;
  const Bytes bytes = Data(c).data;

  auto factory = [] {
    CRecordingChannel* channel = new CRecordingChannel();
    channel->SetBaseFrequency(110838);
    return channel;
  };
  std::unique_ptr<CRecordingChannel> channel(static_cast<CRecordingChannel*>(factory()));
  int64_t consumed = 0;
  ASSERT_TRUE(LoadData(*channel, bytes, &consumed));
  EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(SaveData(*channel), bytes);

  EXPECT_TRUE(testsupport::StateRoundTrip(factory, [&bytes](emu::CComponent* component) {
    ASSERT_TRUE(LoadData(*component, bytes));
  }));
}

// The loaded log is what the next conversions replay: the first tick after
// the load only takes its block, the second renders the restored records.
TEST(SoundChannelState, RestoredLogIsReplayedAfterOneTick) {
  CRecordingChannel* channel = new CRecordingChannel();
  soundtest::CSoundRig rig(channel);
  ASSERT_TRUE(rig.Start());
  Chunk c;
  c.writeIndex = 1;  // log 0 is the read log
  c.log0 = Record(12500, 9);
  c.start = 10000;
  c.lastRecord = 10000;
  ASSERT_TRUE(LoadData(*channel, Data(c).data));
  std::vector<int32_t> a = soundtest::Block(100), b = soundtest::Block(100);
  int64_t value = 0;
  rig.cpu.cycles = 20000;
  emu::CSoundChannel::OnSoundEvent(channel, a.data(), 100, 0, 255, 50, &value);
  EXPECT_EQ(a, soundtest::Block(100));
  EXPECT_EQ(channel->AppliedValues(), std::vector<int32_t>{});
  // The restored block start 10000 is kept by the taking tick; the block
  // covers 10000..20000 and the change at 12500 lands at sample 25.
  emu::CSoundChannel::OnSoundEvent(channel, b.data(), 100, 0, 255, 50, &value);
  EXPECT_EQ(a, soundtest::Runs({{0, 25}, {9, 75}}));
}

// A refused chunk leaves the channel as it was, except that its pending block
// and its logs are gone: the bus may have replaced the stream's output.
TEST(SoundChannelState, RefusedChunksKeepTheStateAndDropTheLogs) {
  Chunk good;
  good.log0 = Record(100, 1);
  good.start = 5000;
  good.lastRecord = 6000;
  good.lastOffset = 3;
  good.changed = true;
  Chunk kept = good;  // what a refused load leaves
  kept.log0.clear();
  kept.changed = false;

  Chunk other = good;
  other.start = 7000;
  other.lastRecord = 8000;
  other.log0 = Record(300, 2);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  auto with = [&other](void (*change)(Chunk&)) {
    Chunk c = other;
    change(c);
    return Data(c).data;
  };
  cases.push_back({"version 1", with([](Chunk& c) { c.version = 1; })});
  cases.push_back({"another base frequency", with([](Chunk& c) { c.frequency = 2; })});
  cases.push_back({"write index 2", with([](Chunk& c) { c.writeIndex = 2; })});
  cases.push_back({"write index -1", with([](Chunk& c) { c.writeIndex = -1; })});
  cases.push_back({"a record cut short", with([](Chunk& c) { c.log0.pop_back(); })});
  cases.push_back({"a payload of another size", with([](Chunk& c) {
                     c.log0[8] = 3;
                     c.log0.pop_back();
                   })});
  cases.push_back({"a negative payload length", with([](Chunk& c) {
                     for (int i = 8; i < 12; ++i) c.log0[static_cast<size_t>(i)] = 0xFF;
                   })});
  {
    // BFS0 says more than the blob holds, or more than the whole stream.
    CBytes b;
    b.DeviceChunks().Begin("_SNDCH").U8("VER", 0).I32("BFRQ", 1).I32("BFID", 0);
    CBytes big = b;
    b.I32("BFS0", 21).Blob("BFD0", other.log0.data(), 20);
    cases.push_back({"a blob of another length", b.data});
    big.I32("BFS0", 0x7FFFFFFF);
    cases.push_back({"a log larger than the stream", big.data});
    CBytes negative;
    negative.DeviceChunks().Begin("_SNDCH").U8("VER", 0).I32("BFRQ", 1).I32("BFID", 0);
    negative.I32("BFS0", -1);
    cases.push_back({"a negative log size", negative.data});
  }
  const Bytes full = Data(other).data;
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    cases.push_back({"cut short", Bytes(full.begin(), full.begin() + static_cast<long>(cut))});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingChannel channel;
    ASSERT_TRUE(LoadData(channel, Data(good).data));
    EXPECT_FALSE(LoadData(channel, c.bytes));
    const Bytes after = SaveData(channel);
    const Bytes want = Data(kept).data;
    size_t at = 0;
    while (at < after.size() && at < want.size() && after[at] == want[at]) ++at;
    EXPECT_EQ(after, want) << "from byte " << at << " of " << c.bytes.size();
  }
}
