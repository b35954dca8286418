// The speaker: level changes placed into blocks, its switches, menu and items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/menu.h"
#include "common/value_map.h"
#include "devices/sound_rig.h"
#include "devices/state_bytes.h"
#include "emu/devices/speaker.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using soundtest::Block;
using soundtest::Bytes;
using soundtest::LoadData;
using soundtest::Runs;
using soundtest::SaveData;

namespace {

// Drives a started speaker by hand, with the CPU clock set before each call. The speaker is
// declared before the rig because members are built in that order and the rig's constructor takes
// the pointer; the rig's machine then owns it. Choice 1 is 44100 Hz, so a block at 50 ticks a
// second has 882 samples.
struct CSpeakerRig {
  CSpeakerRig() : speaker(new emu::CSpeaker()), rig(speaker) { speaker->SetSoundFreq(1); }
  // A stream tick at the given CPU time with a fresh block of count slots;
  // answers the block handed over at the previous tick, now filled.
  std::vector<int32_t> Tick(int64_t cycles, int32_t count = 882) {
    rig.cpu.cycles = cycles;
    // Each block has to outlive this call, since the speaker writes into it only at the next tick.
    // When the outer vector grows, it moves the inner ones and their sample storage stays where it
    // is.
    blocks.push_back(Block(count));
    int64_t value = 0;
    emu::CSpeaker::OnSoundEvent(speaker, blocks.back().data(), count, 0, 255, 50, &value);
    // At the first tick no earlier block exists, so the answer is empty.
    return blocks.size() > 1 ? blocks[blocks.size() - 2] : std::vector<int32_t>();
  }
  // The clock is set first because the speaker places the change by the CPU time it finds during
  // SetLevel.
  void Set(int64_t cycles, bool level) {
    rig.cpu.cycles = cycles;
    speaker->SetLevel(level);
  }
  emu::CSpeaker* speaker;
  soundtest::CSoundRig rig;
  std::vector<std::vector<int32_t>> blocks;
};

}  // namespace

// A 1.5 kHz square wave at 3 MHz: a change every 1000 cycles. Over a block of
// 882 samples and 60000 cycles each change falls at sample
// trunc(stamp x 882 / 60000); high is 127, low 0.
TEST(Speaker, SquareWaveEdgesFallAtTheirSamples) {
  CSpeakerRig s;
  ASSERT_TRUE(s.rig.Start());
  s.blocks.reserve(8);
  s.Tick(0);
  // Odd thousands go high and even ones low. The loop ends at 59000, so the last high period is
  // still open when the block closes at 60000.
  for (int j = 1; j < 60; ++j) s.Set(1000 * j, j % 2 == 1);
  s.Tick(60000);
  const std::vector<int32_t>& block = s.blocks[0];
  std::vector<int32_t> expected;
  // The sample of cycle c: floor(c x 882 / 60000).
  auto at = [](int64_t c) { return static_cast<int32_t>(c * 882 / 60000); };
  int32_t edge = 0;
  for (int j = 0; j < 60; ++j) {
    // Period j runs from its own edge to the next one, and the last runs to the block's end, so
    // the runs add up to exactly 882 samples.
    const int32_t next = j < 59 ? at(1000 * (j + 1)) : 882;
    expected.insert(expected.end(), static_cast<size_t>(next - edge), j % 2 == 1 ? 127 : 0);
    edge = next;
  }
  EXPECT_EQ(block, expected);
  // The first edges by hand: 14.7, 29.4, 44.1 and 58.8 samples.
  EXPECT_EQ(block[13], 0);
  // The edge at 14.7 is cut to 14, so sample 14 already has the new level.
  EXPECT_EQ(block[14], 127);
  EXPECT_EQ(block[28], 127);
  EXPECT_EQ(block[29], 0);
  EXPECT_EQ(block[44], 127);
  EXPECT_EQ(block[58], 0);
  // The last low period (58000..59000) and the current high one (from 59000).
  EXPECT_EQ(s.speaker->GetPeriodCycles(emu::CSpeaker::kLow), 1000u);
  EXPECT_EQ(s.speaker->GetPeriodCycles(emu::CSpeaker::kHigh), 1000u);
  // The period still open is counted up to the tick, from 59000 to 60000.
  EXPECT_EQ(s.speaker->GetPeriodCycles(emu::CSpeaker::kCurrent), 1000u);
  const int32_t at58 = at(58000);
  const int32_t at59 = at(59000);
  // Sample lengths are differences of truncated edges: 852.6 and 867.3 become 852 and 867, which
  // gives 15 samples.
  EXPECT_EQ(s.speaker->GetPeriodSamples(emu::CSpeaker::kLow), static_cast<uint32_t>(at59 - at58));
  EXPECT_EQ(s.speaker->GetPeriodSamples(emu::CSpeaker::kCurrent),
            static_cast<uint32_t>(882 - at59));
}

TEST(Speaker, BlockCases) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, bool>> changes;
    int32_t count;  // samples per block
    std::vector<int32_t> expected;
  };
  // A block spans 1000 cycles, so with 10 samples stamp 500 falls at sample 5. Each change leaves
  // at least one sample to the level before it, which is why two changes at 500 still show a
  // single 127. In the last case all stamps fall at sample 0 of 4: four levels fill the block and
  // the other changes have no room, but the final level, high, carries into the next block.
  const Case cases[] = {
      {"no change, low", {}, 10, Runs({{0, 10}})},
      {"no change, high (set before the first tick)", {}, 10, Runs({{127, 10}})},
      {"a change at the block start keeps one sample of the old level",
       {{0, true}},
       10,
       Runs({{0, 1}, {127, 9}})},
      {"two changes at one stamp: one sample each", {{500, true}, {500, false}}, 10,
       Runs({{0, 5}, {127, 1}, {0, 4}})},
      {"more changes than samples: the block fills, the level wins",
       {{100, true}, {101, false}, {102, true}, {103, false}, {104, true}, {105, false},
        {106, true}},
       4,
       Runs({{0, 1}, {127, 1}, {0, 1}, {127, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSpeakerRig s;
    ASSERT_TRUE(s.rig.Start());
    // The case's text selects this step, so the word "high" in another description would change
    // that case's setup.
    if (std::string(c.what).find("high") != std::string::npos) s.Set(0, true);
    s.Tick(0, c.count);
    for (const auto& change : c.changes) s.Set(change.first, change.second);
    // This tick fills the block handed over at cycle 0 and hands over the one that the tick at
    // 2000 fills.
    EXPECT_EQ(s.Tick(1000, c.count), c.expected);
    // The next block goes on from the level.
    EXPECT_EQ(s.Tick(2000, c.count), std::vector<int32_t>(static_cast<size_t>(c.count),
                                                          s.speaker->GetLevel() ? 127 : 0));
  }
}

TEST(Speaker, EnableSoundOffGivesSilence) {
  CSpeakerRig s;
  ASSERT_TRUE(s.rig.Start());
  // The switch is off when the first block is filled and on again before the second is. The change
  // at 300 therefore yields zeros at first, but its level is kept and heard afterwards.
  s.speaker->EnableSound() = false;
  s.Tick(0, 10);
  s.Set(300, true);
  EXPECT_EQ(s.Tick(1000, 10), Runs({{0, 10}}));
  s.speaker->EnableSound() = true;
  EXPECT_EQ(s.Tick(2000, 10), Runs({{127, 10}}));  // the level went on meanwhile
}

TEST(Speaker, RateFollowsTheChoice) {
  const struct {
    int32_t choice;
    int32_t rate;
  } cases[] = {{0, 48000}, {1, 44100}, {2, 22050}, {3, 16000}, {7, 48000}};
  for (const auto& c : cases) {
    CSpeakerRig s;
    // The rate is chosen before the start because the stream opens with it. A choice outside 0..3,
    // such as 7, gives the same 48000 as choice 0.
    s.speaker->SetSoundFreq(c.choice);
    ASSERT_TRUE(s.rig.Start());
    EXPECT_GE(s.rig.busRate, 1000);
    ASSERT_EQ(s.rig.Streams().size(), 1u);
    EXPECT_EQ(s.rig.Streams()[0]->sampleRate, c.rate) << c.choice;
    EXPECT_EQ(s.rig.Streams()[0]->bits, 8);
    EXPECT_STREQ(s.rig.Streams()[0]->name, "SoundEvent");
  }
  emu::CSpeaker speaker;
  // Validation keeps 3, the last valid choice, and turns 4 and -1 into 0.
  for (const auto& c : {std::make_pair(3, 3), std::make_pair(4, 0), std::make_pair(-1, 0)}) {
    speaker.SetSoundFreq(c.first);
    EXPECT_TRUE(speaker.ValidateSettings(false));
    EXPECT_EQ(speaker.GetSoundFreq(), c.second);
  }
  common::CValueMap all;
  speaker.BindSettings(&all, false);
  EXPECT_NE(all.FindValue(common::CAnsiString("EnableSound")), nullptr);
  EXPECT_NE(all.FindValue(common::CAnsiString("SoundFreq")), nullptr);
  common::CValueMap user;
  // With true as the second argument the speaker binds no settings at all.
  speaker.BindSettings(&user, true);
  EXPECT_TRUE(user.IsEmpty());
}

TEST(Speaker, SoundMenu) {
  CSpeakerRig s;
  common::CMenuItem root;
  s.speaker->BuildMenu(&root, 4);
  ASSERT_EQ(root.GetChildCount(), 1);
  common::CMenu* sub = root.GetChild(0);
  EXPECT_EQ(soundtest::MenuIds(sub), (std::vector<int32_t>{74, -1, 89, 90, 91, 92}));
  EXPECT_TRUE(sub->GetChild(0)->Activate());
  EXPECT_FALSE(s.speaker->EnableSound());
  // The rates follow the switch and the separator, so choice n is child 2 + n, and child 3 is the
  // rig's choice 1.
  EXPECT_TRUE(sub->GetChild(3)->IsChecked());  // 44100 Hz
  ASSERT_TRUE(s.rig.Start());
  // Once the machine runs, the rate can't be picked from the menu.
  EXPECT_FALSE(sub->GetChild(2)->IsEnabled());
}

namespace {

// Builds the expected chunk independently of the speaker. Both arrays are in the order low, high,
// current, and the item order matters because results are compared byte for byte.
Bytes SpeakerData(bool level, const uint64_t (&cycles)[3], const uint32_t (&samples)[3],
                  uint64_t blockStart, bool output, uint8_t version = 0, uint32_t cycleBytes = 24,
                  uint32_t sampleBytes = 12) {
  Bytes perc;
  Bytes pers;
  for (int i = 0; i < 3; ++i) {
    // Lowest byte first: 500 is 0x1F4 and is stored as F4 01 and six zeros.
    for (int k = 0; k < 8; ++k) perc.push_back(static_cast<uint8_t>(cycles[i] >> (8 * k)));
    for (int k = 0; k < 4; ++k) pers.push_back(static_cast<uint8_t>(samples[i] >> (8 * k)));
  }
  // A size other than 24 or 12 cuts or zero-pads the data, which makes the blobs of wrong length
  // for the refusal cases.
  perc.resize(cycleBytes);
  pers.resize(sampleBytes);
  CBytes b;
  b.DeviceChunks().U8("VER", version).Bool("SNDA", level).Blob("PERC", perc.data(), cycleBytes);
  b.Blob("PERS", pers.data(), sampleBytes).U64("SCYC", blockStart).Bool("SNDS", output);
  return b.data;
}

}  // namespace

TEST(SpeakerState, ItemsAsWrittenByHand) {
  CSpeakerRig s;
  ASSERT_TRUE(s.rig.Start());
  s.Tick(1000, 10);
  s.Set(1500, true);
  s.Tick(2000, 10);  // the low period 1000..1500 (5 samples), then high
  // The low period lasts 500 of the block's 1000 cycles, hence 5 of its 10 samples. No high period
  // has ended yet, so that entry stays 0.
  const uint64_t cycles[3] = {500, 0, 500};
  const uint32_t samples[3] = {5, 0, 5};
  EXPECT_EQ(SaveData(*s.speaker), SpeakerData(true, cycles, samples, 2000, true));

  const uint64_t otherCycles[3] = {0x0102030405060708ull, 9, 0xFFFFFFFFFFull};
  const uint32_t otherSamples[3] = {0xA0B0C0D0u, 1, 2};
  const Bytes other = SpeakerData(false, otherCycles, otherSamples, 123456789, true);
  ASSERT_TRUE(LoadData(*s.speaker, other));
  // Saving straight after the load returns the same bytes, so the load recomputes none of the
  // items.
  EXPECT_EQ(SaveData(*s.speaker), other);
  EXPECT_FALSE(s.speaker->GetLevel());

  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new emu::CSpeaker(); },
                                          [&other](emu::CComponent* component) {
                                            ASSERT_TRUE(LoadData(*component, other));
                                          }));
}

// After a load (or a refused one) the first tick only takes its block, and
// generation restarts from that tick's CPU time.
TEST(SpeakerState, LoadDropsThePendingBlockWhateverTheOutcome) {
  const uint64_t cycles[3] = {1, 2, 3};
  const uint32_t samples[3] = {4, 5, 6};
  const Bytes good = SpeakerData(true, cycles, samples, 50, true);
  const struct {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"a good chunk", good, true},
      {"version 1", SpeakerData(true, cycles, samples, 50, true, 1), false},
      {"23 cycle bytes", SpeakerData(true, cycles, samples, 50, true, 0, 23), false},
      {"13 sample bytes", SpeakerData(true, cycles, samples, 50, true, 0, 24, 13), false},
      {"cut short", Bytes(good.begin(), good.end() - 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSpeakerRig s;
    ASSERT_TRUE(s.rig.Start());
    s.blocks.reserve(8);
    s.Tick(0, 10);
    // The level is high before the load and also in the good chunk, so the last check expects 127
    // whether the chunk was taken or refused.
    s.Set(100, true);
    const Bytes before = SaveData(*s.speaker);
    EXPECT_EQ(LoadData(*s.speaker, c.bytes), c.accepted);
    if (!c.accepted) {
      // A refused chunk leaves the saved items exactly as they were.
      EXPECT_EQ(SaveData(*s.speaker), before);
    }
    s.Tick(1000, 10);
    EXPECT_EQ(s.blocks[0], Block(10));  // nothing points into it any more
    EXPECT_EQ(s.Tick(2000, 10), Runs({{127, 10}}));
  }
}
