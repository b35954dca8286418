// The square-wave channel: its wave, its change block and its chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devices/sound_rig.h"
#include "devices/state_bytes.h"
#include "emu/devices/square_wave_channel.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using soundtest::Bytes;
using soundtest::LoadData;
using soundtest::SaveData;

namespace {

// Opens the channel's wave fields to the tests. ApplyChange does nothing here, so logged changes
// never reach the wave and it runs only on what Configure and SetExtras put in.
class CTestSquare : public emu::CSquareWaveChannel {
 public:
  void ApplyChange(const void*, const void*, uint64_t, uint64_t, int64_t, int32_t) override {}
  void Configure(int32_t halfPeriod, int32_t countdown, int32_t phase, int32_t level0,
                 int32_t level1) {
    halfPeriod_ = halfPeriod;
    countdown_ = countdown;
    phase_ = phase;
    level0_ = level0;
    level1_ = level1;
  }
  void SetHook(FlipHook hook) { flipHook_ = hook; }
  void SetExtras(int32_t tone, int32_t volume) {
    toneExtra_ = tone;
    volumeExtra_ = volume;
  }
  std::vector<int32_t> Render(int32_t count) {
    // Slots are preset to a value that no level uses, so a sample the channel skipped would show.
    std::vector<int32_t> out(static_cast<size_t>(count), soundtest::kUntouched);
    GenerateSamples(out.data(), count);
    return out;
  }
  int32_t Countdown() const { return countdown_; }
  int32_t Phase() const { return phase_; }
};

int flips = 0;
// The hook does the phase step itself. Adding 3 still alternates the levels, as an odd phase plays
// level 1 and an even one level 0.
void CountingFlip(emu::CSquareWaveChannel*, int32_t* phase) {
  ++flips;
  *phase += 3;
}

}  // namespace

TEST(SquareWave, AlternatesBetweenItsLevels) {
  struct Case {
    const char* what;
    int32_t halfPeriod, countdown, phase;
    bool channelOn, soundOn;
    std::vector<int32_t> samples;
    int32_t countdownAfter, phaseAfter;
  };
  // A flip comes as soon as the countdown runs out, which also reloads it. Starting in phase 1
  // with 1 left, the channel gives one 20, three 10s, three 20s and one 10, leaving 2 to go in
  // phase 0. A countdown of 0 or less is reloaded before the first sample without a flip.
  const Case cases[] = {
      {"both switches on", 3, 3, 0, true, true, {10, 10, 10, 20, 20, 20, 10, 10}, 1, 0},
      {"channel off: level 0, the wave runs on", 3, 3, 0, false, true,
       {10, 10, 10, 10, 10, 10, 10, 10}, 1, 0},
      {"sound off: the same", 3, 3, 0, true, false, {10, 10, 10, 10, 10, 10, 10, 10}, 1, 0},
      {"starting in phase 1 with 1 left", 3, 1, 1, true, true, {20, 10, 10, 10, 20, 20, 20, 10},
       2, 0},
      {"no half period: level 0, one flip per call", 0, 5, 0, true, true,
       {10, 10, 10, 10, 10, 10, 10, 10}, 0, 1},
      {"a countdown of 0 starts a half period", 3, 0, 0, true, true,
       {10, 10, 10, 20, 20, 20, 10, 10}, 1, 0},
      {"a negative countdown likewise", 3, -7, 1, true, true, {20, 20, 20, 10, 10, 10, 20, 20},
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTestSquare channel;
    common::CAtomicBool sound(c.soundOn);
    channel.SetSoundSwitch(&sound);
    channel.EnableChannel() = c.channelOn;
    channel.Configure(c.halfPeriod, c.countdown, c.phase, 10, 20);
    EXPECT_EQ(channel.Render(8), c.samples);
    EXPECT_EQ(channel.Countdown(), c.countdownAfter);
    EXPECT_EQ(channel.Phase(), c.phaseAfter);
  }
}

TEST(SquareWave, RunsOnAcrossCallsAndThroughItsFlipHook) {
  CTestSquare channel;
  channel.Configure(3, 3, 0, 10, 20);
  // Calls of 2, 1, 4 and 1 samples must join into the same 8 samples as one call, although the
  // cuts fall inside half periods.
  std::vector<int32_t> joined = channel.Render(2);
  for (int32_t count : {1, 4, 1}) {
    const std::vector<int32_t> part = channel.Render(count);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, (std::vector<int32_t>{10, 10, 10, 20, 20, 20, 10, 10}));

  flips = 0;
  CTestSquare hooked;
  hooked.Configure(2, 2, 0, 10, 20);
  hooked.SetHook(CountingFlip);
  EXPECT_EQ(hooked.Render(6), (std::vector<int32_t>{10, 10, 20, 20, 10, 10}));
  // The third half period ends with the sixth sample, and its flip belongs to this call, so the
  // phase has gone 0, 3, 6, 9.
  EXPECT_EQ(flips, 3);
  EXPECT_EQ(hooked.Phase(), 9);
}

namespace {

// The square channel's whole device part: base items, "_SNDCH", "_SQSNDCH".
CBytes SquareData(const Bytes& log0, bool changed, const int32_t (&values)[11]) {
  CBytes b;
  b.DeviceChunks().Begin("_SNDCH").U8("VER", 0).I32("BFRQ", 1).I32("BFID", 0);
  b.I32("BFS0", static_cast<int32_t>(log0.size()));
  // An empty log has its size item only, with no blob.
  if (!log0.empty()) b.Blob("BFD0", log0.data(), static_cast<uint32_t>(log0.size()));
  b.I32("BFS1", 0).U64("CSTR", 0).U64("CLSP", 0).U64("CLSC", ~0ull).Bool("BCHN", changed);
  b.End("_SNDCH").Begin("_SQSNDCH").U8("VER", 0);
  const char* tags[11] = {"CDTN", "CDVL", "CDTT", "CDVT", "TDVA", "TDCN",
                          "TDTO", "TDVL", "VDVA", "VDL0", "VDL1"};
  // The eleven values follow the tag order; the first four are the change block: tone, volume,
  // then their two triggers.
  for (int i = 0; i < 11; ++i) b.I32(tags[i], values[i]);
  b.End("_SQSNDCH");
  return b;
}

}  // namespace

// A tone or volume change is logged as the 16-byte block with its trigger
// once; an unchanged value is logged only when forced.
TEST(SquareWaveState, ChangesAreLoggedAsTheirBlock) {
  // Allocated with new because the rig's machine owns it.
  CTestSquare* channel = new CTestSquare();
  soundtest::CSoundRig rig(channel);
  ASSERT_TRUE(rig.Start());
  rig.cpu.cycles = 0x0102;
  channel->SetTone(5, 1, false);
  channel->SetTone(5, 1, false);  // unchanged: nothing
  rig.cpu.cycles = 0x0203;
  channel->SetVolume(5, 0, true);  // forced
  // The trigger is cleared once its record is logged, so the volume record below has 0 where the
  // first one has 1.
  EXPECT_EQ(channel->GetChangeBlock().toneTrigger, 0);
  // Each record is a 16-byte head, with the CPU time and the size 16, followed by the four 32-bit
  // values of the block. The repeated SetTone added none, so there are two records.
  Bytes log = {0x02, 0x01, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0,
               5,    0,    0, 0, 0, 0, 0, 0, 1,  0, 0, 0, 0, 0, 0, 0,
               0x03, 0x02, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0,
               5,    0,    0, 0, 5, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
  const int32_t values[11] = {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SaveData(*channel), SquareData(log, true, values).data);
}

TEST(SquareWaveState, ChunkIsReadAsWritten) {
  // All values differ, so two swapped items would show up; the seventh is the countdown and the
  // eighth the phase.
  const int32_t values[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Bytes bytes = SquareData({}, false, values).data;
  CTestSquare channel;
  ASSERT_TRUE(LoadData(channel, bytes));
  EXPECT_EQ(channel.Countdown(), 7);
  EXPECT_EQ(channel.Phase(), 8);
  EXPECT_EQ(SaveData(channel), bytes);

  // Another version, or an item missing, keeps what the channel had.
  const int32_t zeros[11] = {};
  CTestSquare fresh;
  Bytes v1 = bytes;
  const Bytes marker = {'_', 'S', 'Q', 'S', 'N', 'D', 'C', 'H', 0xF8};
  // The offset to the version byte counts from the start of this match: 8 letters, F8, 7 bytes of
  // tag and 1 of type make 17.
  auto at = std::search(v1.begin(), v1.end(), marker.begin(), marker.end());
  ASSERT_NE(at, v1.end());
  // F8, the tag "VER" (4 + 3 bytes), type 00, then the version byte.
  v1[static_cast<size_t>(at - v1.begin()) + 8 + 1 + 7 + 1] = 1;
  EXPECT_FALSE(LoadData(fresh, v1));
  EXPECT_FALSE(LoadData(fresh, Bytes(bytes.begin(), bytes.end() - 20)));
  // All eleven values are still 0 after both refusals, so nothing read before the failure was
  // kept.
  EXPECT_EQ(SaveData(fresh), SquareData({}, false, zeros).data);

  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] { return new CTestSquare(); },
      [](emu::CComponent* component) {
        CTestSquare* square = static_cast<CTestSquare*>(component);
        square->Configure(3, 2, 1, -5, 99);
        square->SetExtras(12, 13);
      }));
}
