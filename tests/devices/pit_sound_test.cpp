// The timer channels' sound: the blocks their streams hand to the machine's
// sound output while the event bus runs at 88200 Hz. OUT high is the
// minimum sample (0), low the maximum (255).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devices/pit_rig.h"
#include "emu/framework/event_bus.h"

using pittest::Block;
using pittest::CPitRig;

namespace {

// The runs of equal samples of a block: (value, length).
std::vector<std::pair<uint8_t, int>> Runs(const Block& block) {
  std::vector<std::pair<uint8_t, int>> runs;
  for (uint8_t sample : block) {
    if (!runs.empty() && runs.back().first == sample) {
      ++runs.back().second;
    } else {
      runs.emplace_back(sample, 1);
    }
  }
  return runs;
}

int CountOf(const Block& block, uint8_t value) {
  int count = 0;
  for (uint8_t sample : block) count += sample == value;
  return count;
}

const std::vector<Block>& Blocks(CPitRig& rig, int channel) {
  return rig.log.streams.at(static_cast<size_t>(channel));
}

}  // namespace

TEST(PitSound, EveryChannelHasAStreamOf882SampleBlocksAndAnUpdateEvent) {
  CPitRig rig;
  ASSERT_EQ(rig.log.streams.size(), 3u);
  rig.RunBus(3 * CPitRig::kBlockTicks);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Blocks(rig, i).size(), 3u);
    EXPECT_EQ(Blocks(rig, i)[1].size(), 882u);
    // A channel that was never programmed holds OUT low.
    EXPECT_EQ(CountOf(Blocks(rig, i)[1], 255), 882);
  }
  int updates = 0;
  for (emu::CBusEvent* e = rig.machine.GetPartEventBus()->GetFirstEvent(); e; e = e->next) {
    if (e->kind == emu::CBusEvent::kPeriodic && std::string(e->name) == "UpdateEvent") {
      EXPECT_EQ(e->servedRate, 44100);
      ++updates;
    }
  }
  EXPECT_EQ(updates, 3);
}

// Mode 3 with 1500 at 1.5 MHz is 1 kHz: 44 samples a period, 22 high and 22
// low, continuing across blocks.
TEST(PitSound, SquareWaveOf1500GivesRunsOf22) {
  CPitRig rig;
  rig.Mode(0x76);  // channel 1
  rig.Data(1, 1500 & 0xFF);
  rig.Data(1, 1500 >> 8);
  rig.RunBus(4 * CPitRig::kBlockTicks);
  ASSERT_EQ(Blocks(rig, 1).size(), 4u);
  // The first block is the one handed out before any sample was recorded.
  int phase = 0;  // samples of the running half period written so far
  uint8_t level = 0;
  for (size_t b = 1; b < 4; ++b) {
    SCOPED_TRACE(testing::Message() << "block " << b);
    const Block& block = Blocks(rig, 1)[b];
    ASSERT_EQ(block.size(), 882u);
    for (size_t s = 0; s < block.size(); ++s) {
      if (phase == 22) {
        level = level == 0 ? 255 : 0;
        phase = 0;
      }
      ASSERT_EQ(block[s], level) << "sample " << s;
      ++phase;
    }
  }
}

// Mode 4 renders its high phase, exactly one low sample, then a high level
// that does not end.
TEST(PitSound, StrobeGivesOneLowSample) {
  CPitRig rig;
  rig.Mode(0x18);  // channel 0, mode 4, LSB only
  rig.Data(0, 100);
  rig.RunBus(3 * CPitRig::kBlockTicks);
  ASSERT_EQ(Blocks(rig, 0).size(), 3u);
  const Block& first = Blocks(rig, 0)[1];
  EXPECT_EQ(CountOf(first, 255), 1);
  EXPECT_EQ(first[3], 255);  // 101 clocks are 2.97 samples: three high, then the strobe
  EXPECT_EQ(CountOf(Blocks(rig, 0)[2], 0), 882);
}

// A phase that never ends stays endless however short the period: a mode 0
// count shorter than half a sample ends high, as OUT does.
TEST(PitSound, ShortTerminalCountEndsHigh) {
  CPitRig rig;
  rig.Mode(0x10);  // channel 0, mode 0, LSB only
  rig.Data(0, 10);
  rig.RunBus(3 * CPitRig::kBlockTicks);
  ASSERT_EQ(Blocks(rig, 0).size(), 3u);
  EXPECT_EQ(CountOf(Blocks(rig, 0)[1], 0), 882);
  EXPECT_EQ(CountOf(Blocks(rig, 0)[2], 0), 882);
}

// A latched channel renders the minimum sample throughout until its next
// mode write; a disabled output renders the maximum throughout.
TEST(PitSound, LatchedOrDisabledChannelsGiveAConstantLevel) {
  CPitRig rig;
  for (int i = 0; i < 2; ++i) {
    rig.Mode(static_cast<uint8_t>(i << 6 | 0x36));
    rig.Data(i, 1500 & 0xFF);
    rig.Data(i, 1500 >> 8);
  }
  rig.RunBus(CPitRig::kBlockTicks);
  rig.LatchedCount(0);
  rig.channel(1)->SetSoundOutput(false, false, true);
  rig.RunBus(3 * CPitRig::kBlockTicks);
  EXPECT_EQ(CountOf(Blocks(rig, 0)[2], 0), 882);
  EXPECT_EQ(CountOf(Blocks(rig, 0)[3], 0), 882);
  EXPECT_EQ(CountOf(Blocks(rig, 1)[3], 255), 882);
  // A new mode word ends the latch's hold.
  rig.Mode(0x36);
  rig.Data(0, 1500 & 0xFF);
  rig.Data(0, 1500 >> 8);
  rig.RunBus(2 * CPitRig::kBlockTicks);
  const auto runs = Runs(Blocks(rig, 0)[5]);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1].second, 22);
  EXPECT_EQ(runs[2].second, 22);
}

// A change in the middle of a block changes the wave at the slot of the
// update tick that recorded it.
TEST(PitSound, ChangeTakesEffectAtItsSlot) {
  CPitRig rig;
  rig.RunBus(CPitRig::kBlockTicks + 2 * 440);  // 440 samples into the block
  rig.Mode(0x36);
  rig.Data(0, 1500 & 0xFF);
  rig.Data(0, 1500 >> 8);
  rig.RunBus(CPitRig::kBlockTicks);
  ASSERT_EQ(Blocks(rig, 0).size(), 3u);
  const auto runs = Runs(Blocks(rig, 0)[2]);
  ASSERT_GE(runs.size(), 4u);
  EXPECT_EQ(runs[0], std::make_pair(uint8_t{255}, 440));
  EXPECT_EQ(runs[1], std::make_pair(uint8_t{0}, 22));
  EXPECT_EQ(runs[2], std::make_pair(uint8_t{255}, 22));
  EXPECT_EQ(runs[3], std::make_pair(uint8_t{0}, 22));
}

// Without sound a channel has no stream, and its update event runs at
// 10000 Hz.
TEST(PitSound, ChannelWithoutSoundOnlyUpdates) {
  CPitRig rig(false);
  rig.channel(2)->SNDG = false;
  rig.Start();
  EXPECT_EQ(rig.log.streams.size(), 2u);
  int updates = 0;
  for (emu::CBusEvent* e = rig.machine.GetPartEventBus()->GetFirstEvent(); e; e = e->next) {
    if (e->owner == rig.channel(2)) {
      EXPECT_EQ(e->kind, emu::CBusEvent::kPeriodic);
      EXPECT_EQ(std::string(e->name), "UpdateEvent");
      EXPECT_EQ(e->requestedRate, 10000);
      ++updates;
    }
  }
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(emu::CPitChannel::OnSoundEvent(rig.channel(0), nullptr, 0, 0, 255, 50, nullptr));
  EXPECT_FALSE(emu::CPitChannel::OnSoundEvent(rig.channel(2), nullptr, 0, 0, 255, 50, nullptr));
}
