// The sound channel base: change logs, placement of the changes within a
// block, start and rates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "devices/sound_rig.h"
#include "devices/sound_test_channels.h"
#include "emu/devices/sound_channel.h"

using soundtest::Block;
using soundtest::CRecordingChannel;
using soundtest::CSoundRig;
using soundtest::kUntouched;
using soundtest::Runs;

namespace {

constexpr int32_t kBlock = 100;

struct CChannelRig {
  CChannelRig() : channel(new CRecordingChannel()), rig(channel) {}
  // A stream tick at the given CPU time with a fresh block; the block handed
  // over at the previous tick is the one filled now.
  void Tick(int64_t cycles, std::vector<int32_t>* block) {
    rig.cpu.cycles = cycles;
    int64_t value = 0;
    emu::CSoundChannel::OnSoundEvent(channel, block->data(), static_cast<int32_t>(block->size()),
                                     0, 255, 50, &value);
  }
  void Change(int64_t cycles, int32_t value) {
    rig.cpu.cycles = cycles;
    EXPECT_TRUE(channel->Change(value));
  }
  CRecordingChannel* channel;
  CSoundRig rig;
};

struct PlacementCase {
  const char* what;
  std::vector<std::pair<int64_t, int32_t>> changes;  // (cycle stamp, value)
  int64_t end;                                       // CPU time of the filling tick
  std::vector<int32_t> expected;
  std::vector<int32_t> runs;     // the GenerateSamples counts, in order
  std::vector<int32_t> applied;  // values taken over, in order
};

}  // namespace

// The block spans the CPU cycles from the previous conversion (0 after the
// start) to this one: 100 samples over 10000 cycles put a change at cycle c
// at sample c / 100.
TEST(SoundChannelPlacement, ChangesLandAtTheSampleOfTheirCycleStamp) {
  std::vector<int32_t> manyExpected;
  std::vector<std::pair<int64_t, int32_t>> many;
  for (int32_t i = 0; i < 150; ++i) many.push_back({i, i + 1});
  for (int32_t i = 0; i < 100; ++i) manyExpected.push_back(i);
  std::vector<int32_t> manyApplied;
  for (int32_t i = 0; i < 150; ++i) manyApplied.push_back(i + 1);

  const PlacementCase cases[] = {
      {"no change: one run from the current state", {}, 10000, Runs({{0, 100}}), {100}, {}},
      {"two changes",
       {{2500, 1}, {5000, 2}},
       10000,
       Runs({{0, 25}, {1, 25}, {2, 50}}),
       {25, 25, 50},
       {1, 2}},
      {"equal stamps give no samples between",
       {{3000, 1}, {3000, 2}},
       10000,
       Runs({{0, 30}, {2, 70}}),
       {30, 70},
       {1, 2}},
      {"a change at a new time gets at least one sample",
       {{2000, 1}, {2001, 2}},
       10000,
       Runs({{0, 20}, {1, 1}, {2, 79}}),
       {20, 1, 79},
       {1, 2}},
      {"a record older than its predecessor drops itself and the rest",
       {{2000, 1}, {6000, 2}, {4000, 3}, {8000, 4}},
       10000,
       Runs({{0, 20}, {1, 40}, {2, 40}}),
       {20, 40, 40},
       {1, 2}},
      {"a change at the block start still gets one sample of the old state",
       {{0, 1}},
       10000,
       Runs({{0, 1}, {1, 99}}),
       {1, 99},
       {1}},
      {"a change at the block end is heard from the next block",
       {{10000, 1}},
       10000,
       Runs({{0, 100}}),
       {100},
       {1}},
      {"more changes than samples: one sample each until the block is full",
       many,
       10000,
       manyExpected,
       std::vector<int32_t>(100, 1),
       manyApplied},
      {"no CPU time passed: one sample per new stamp",
       {{5, 1}, {10, 2}},
       0,
       Runs({{0, 1}, {1, 1}, {2, 98}}),
       {1, 1, 98},
       {1, 2}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    CChannelRig r;
    ASSERT_TRUE(r.rig.Start());
    std::vector<int32_t> first = Block(kBlock);
    std::vector<int32_t> second = Block(kBlock);
    r.Tick(0, &first);
    EXPECT_EQ(first, Block(kBlock));  // the first tick only takes its block
    for (const auto& change : c.changes) r.Change(change.first, change.second);
    r.Tick(c.end, &second);
    EXPECT_EQ(first, c.expected);
    EXPECT_EQ(r.channel->runs, c.runs);
    EXPECT_EQ(r.channel->AppliedValues(), c.applied);
    EXPECT_EQ(second, Block(kBlock));
  }
}

// What ApplyChange is told: the record's successor and its stamp (or the
// conversion end), the CPU clock and the stream's rate; and before the first
// record a recomputation without one after the level range was set.
TEST(SoundChannelPlacement, ApplyChangeSeesTheFollowingRecordAndTheRange) {
  CChannelRig r;
  ASSERT_TRUE(r.rig.Start());
  std::vector<int32_t> a = Block(kBlock);
  std::vector<int32_t> b = Block(kBlock);
  r.Tick(0, &a);
  r.Change(2000, 7);
  r.Change(4000, 8);
  r.Tick(10000, &b);
  ASSERT_EQ(r.channel->ranges.size(), 1u);
  EXPECT_EQ(r.channel->ranges[0], std::make_pair(0, 255));
  const auto& calls = r.channel->applied;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[0].hasData);
  EXPECT_FALSE(calls[0].hasNext);
  EXPECT_EQ(calls[0].time, 10000u);
  EXPECT_EQ(calls[0].nextTime, 10000u);
  EXPECT_TRUE(calls[1].hasData);
  EXPECT_EQ(calls[1].value, 7);
  EXPECT_TRUE(calls[1].hasNext);
  EXPECT_EQ(calls[1].nextValue, 8);
  EXPECT_EQ(calls[1].time, 2000u);
  EXPECT_EQ(calls[1].nextTime, 4000u);
  EXPECT_FALSE(calls[2].hasNext);
  EXPECT_EQ(calls[2].time, 4000u);
  EXPECT_EQ(calls[2].nextTime, 10000u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.frequency, 3000000);
    EXPECT_EQ(call.rate, kBlock * 50);
  }
  // The range is set again only when it changes.
  std::vector<int32_t> c = Block(kBlock);
  r.Tick(20000, &c);
  EXPECT_EQ(r.channel->ranges.size(), 1u);
}

// Spans across blocks: the next block begins where the previous conversion
// ended; a first record older than that moves the block start back to it;
// and a record at the previous block's last offset is still a new time.
TEST(SoundChannelPlacement, BlocksFollowEachOtherInCpuTime) {
  CChannelRig r;
  ASSERT_TRUE(r.rig.Start());
  std::vector<int32_t> a = Block(kBlock), b = Block(kBlock), c = Block(kBlock),
                       d = Block(kBlock);
  r.Tick(0, &a);
  r.Change(3000, 1);
  r.Tick(10000, &b);
  EXPECT_EQ(a, Runs({{0, 30}, {1, 70}}));
  // Offset 3000 again, from 10000: 30 samples of 1 before the change.
  r.Change(13000, 2);
  r.Tick(20000, &c);
  EXPECT_EQ(b, Runs({{1, 30}, {2, 70}}));
  // A record stamped before the conversion start (8000 < 20000): the block
  // covers 8000..32000, 100 samples over 24000 cycles.
  r.Change(8000, 3);
  r.Change(20000, 4);
  r.Tick(32000, &d);
  EXPECT_EQ(c, Runs({{2, 1}, {3, 49}, {4, 50}}));
}

// The channel's logs only fill while it runs; a log that cannot grow drops
// the block's changes.
TEST(SoundChannelLog, ChangesAreLoggedOnlyWhileRunning) {
  CChannelRig r;
  EXPECT_TRUE(r.channel->Change(5));  // stopped: accepted, not logged
  ASSERT_TRUE(r.rig.Start());
  std::vector<int32_t> a = Block(kBlock), b = Block(kBlock);
  r.Tick(0, &a);
  r.Tick(10000, &b);
  EXPECT_TRUE(r.channel->AppliedValues().empty());
  r.rig.Stop();
  EXPECT_TRUE(r.channel->IsStopped());
  EXPECT_TRUE(r.channel->Change(6));
  EXPECT_FALSE(r.channel->LogChange(nullptr, 4, 0));  // no payload for a size
}

TEST(SoundChannelStart, SampleBitsAreChosenBeforeTheStart) {
  struct Case {
    int32_t asked;
    bool answer;
    int32_t bits;
  };
  const Case cases[] = {{5, true, 8}, {8, true, 8}, {9, true, 16}, {16, true, 16},
                        {17, false, 16}, {0, true, 8}};
  CRecordingChannel channel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(channel.SetSampleBits(c.asked), c.answer);
    EXPECT_EQ(channel.GetSampleBits(), c.bits);
  }
  CChannelRig r;
  ASSERT_TRUE(r.channel->SetSampleBits(16));
  ASSERT_TRUE(r.rig.Start());
  EXPECT_FALSE(r.channel->SetSampleBits(8));
  EXPECT_EQ(r.channel->GetSampleBits(), 16);
  ASSERT_EQ(r.rig.Streams().size(), 1u);
  EXPECT_EQ(r.rig.Streams()[0]->bits, 16);
}

TEST(SoundChannelStart, RateFollowsTheChoiceWithinTheChannelsRange) {
  struct Case {
    bool haveChoice;
    int32_t choice;
    bool limited;  // the subclass offers 22050 to 44100 Hz
    int32_t rate;
  };
  const Case cases[] = {
      {false, 0, false, 44100}, {true, 0, false, 48000}, {true, 1, false, 44100},
      {true, 2, false, 22050},  {true, 3, false, 16000}, {true, 7, false, 48000},
      {true, -1, false, 48000}, {true, 0, true, 44100},  {true, 3, true, 22050},
      {true, 2, true, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.choice << (c.limited ? " limited" : ""));
    CChannelRig r;
    int32_t choice = c.choice;
    if (c.haveChoice) r.channel->SetRateChoice(&choice);
    if (c.limited) r.channel->SetRange(22050, 44100);
    ASSERT_TRUE(r.rig.Start());
    EXPECT_EQ(r.channel->GetSampleRate(), c.rate);
    ASSERT_EQ(r.rig.Streams().size(), 1u);
    EXPECT_EQ(r.rig.Streams()[0]->sampleRate, c.rate);
    EXPECT_EQ(r.rig.Streams()[0]->bits, 8);
    EXPECT_STREQ(r.rig.Streams()[0]->name, "SoundEvent");
  }
}

TEST(SoundChannelStart, NoStreamMeansNoStart) {
  CChannelRig r;
  r.rig.bus->soundOutputPrototype = nullptr;
  EXPECT_FALSE(r.rig.Start());
  EXPECT_TRUE(r.channel->IsStopped());
  EXPECT_TRUE(r.channel->Change(1));  // still discarded
}

// The switches do not stop conversion; the channel's subclass reads them.
TEST(SoundChannelSwitches, SwitchesReachTheSubclass) {
  CRecordingChannel channel;
  EXPECT_TRUE(channel.Audible());  // no owner: the constant on
  channel.EnableChannel() = false;
  EXPECT_FALSE(channel.Audible());
  channel.EnableChannel() = true;
  common::CAtomicBool deviceSwitch(false);
  channel.SetSoundSwitch(&deviceSwitch);
  EXPECT_FALSE(channel.Audible());
  deviceSwitch = true;
  EXPECT_TRUE(channel.Audible());
  channel.SetSoundSwitch(nullptr);
  deviceSwitch = false;
  EXPECT_TRUE(channel.Audible());
}

namespace {

class CAtomicClockCpu : public frameworktest::CFakeCpu {
 public:
  int64_t GetCycles() override { return cycles.load(); }
  std::atomic<int64_t> cycles{0};
};

}  // namespace

// The CPU side logs while the stream side converts on another thread: every
// record is replayed once, in order.
TEST(SoundChannelThreads, LoggingAndConversionMayRunApart) {
  CRecordingChannel* channel = new CRecordingChannel();
  soundtest::CSoundRig rig(channel);
  CAtomicClockCpu cpu;
  rig.machine.cpu = &cpu;
  ASSERT_TRUE(rig.Start());
  constexpr int32_t kChanges = 20000;
  std::atomic<bool> done{false};
  std::thread logger([&] {
    for (int32_t i = 1; i <= kChanges; ++i) {
      cpu.cycles += 7;
      channel->Change(i);
    }
    done = true;
  });
  std::deque<std::vector<int32_t>> blocks;
  auto tick = [&] {
    blocks.push_back(Block(kBlock));
    int64_t value = 0;
    emu::CSoundChannel::OnSoundEvent(channel, blocks.back().data(), kBlock, 0, 255, 50, &value);
  };
  while (!done) tick();
  logger.join();
  tick();
  tick();
  const std::vector<int32_t> values = channel->AppliedValues();
  ASSERT_EQ(values.size(), static_cast<size_t>(kChanges));
  for (int32_t i = 0; i < kChanges; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], i + 1);
  rig.Stop();
}
