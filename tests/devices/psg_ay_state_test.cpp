// The AY-3-891X's items and its channels' 36 items, from bytes written by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devices/psg_ay_rig.h"
#include "devices/state_bytes.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using soundtest::Bytes;
using soundtest::CAyRig;
using soundtest::LoadData;
using soundtest::SaveData;

namespace {

const char* const kItemTags[32] = {"CDPR", "CDVL", "CDNP", "CDEP", "CDEM", "CDDS", "CDND", "CDTT",
                                   "CDET", "TDVA", "TDCN", "TDTO", "TDVL", "TDDI", "NDVA", "NDCN",
                                   "NDTO", "NDVL", "NDDI", "NDML", "ENVP", "ENVS", "ENCN", "ENTO",
                                   "ENFL", "ENTL", "ENSP", "ENAC", "ENSH", "VDVA", "VDL0", "VDL1"};

struct ChannelItems {
  bool toneHeld = false;
  bool envelopeHeld = false;
  std::vector<int32_t> values;  // the 32 Int32 items in order
  std::vector<int32_t> levels = std::vector<int32_t>(48, 0);
  uint8_t version = 0;
  uint32_t levelBytes = 192;
};

// A primed channel right after the chip's start: periods 1, all off, the
// noise register 1 and its bit 1, no pattern yet.
ChannelItems Primed() {
  ChannelItems items;
  items.values = {1, 0, 1, 1, 0, 1, 1, 0, 0,  // the record
                  1, 0, 0, 0, 1,              // tone
                  1, 0, 0, 1, 1, 1,           // noise
                  1, 0, 0, 0, 0, 0, 0, 0,     // envelope
                  16,                         // no pattern
                  0, 0, 0};                   // volume
  return items;
}

void AppendSoundChannel(CBytes& b, int32_t frequency) {
  b.DeviceChunks().Begin("_SNDCH").U8("VER", 0).I32("BFRQ", frequency).I32("BFID", 0);
  b.I32("BFS0", 0).I32("BFS1", 0).U64("CSTR", 0).U64("CLSP", 0).U64("CLSC", ~0ull);
  b.Bool("BCHN", false).End("_SNDCH");
}

void AppendItems(CBytes& b, const ChannelItems& items) {
  b.U8("VER", items.version).Bool("TNSK", items.toneHeld).Bool("ENSK", items.envelopeHeld);
  for (size_t i = 0; i < 32; ++i) b.I32(kItemTags[i], items.values[i]);
  Bytes levels;
  for (int32_t level : items.levels) {
    for (int k = 0; k < 4; ++k) levels.push_back(static_cast<uint8_t>(level >> (8 * k)));
  }
  levels.resize(items.levelBytes);
  b.Blob("LVLD", levels.data(), items.levelBytes);
}

Bytes ChannelData(const ChannelItems& items, int32_t frequency = 110838) {
  CBytes b;
  AppendSoundChannel(b, frequency);
  AppendItems(b, items);
  return b.data;
}

Bytes ChipData(int32_t index, const Bytes& registers, bool written, uint8_t version = 0) {
  CBytes b;
  b.DeviceChunks().Begin("_SNDD").U8("VER", 0).I32("BFRQ", 110838).End("_SNDD");
  b.U8("VER", version).I32("REGI", index);
  b.Blob("REGD", registers.data(), static_cast<uint32_t>(registers.size()));
  b.Bool("WDAI", written);
  return b.data;
}

Bytes StartRegisters() {
  Bytes registers(16, 0);
  registers[7] = 0xFF;
  return registers;
}

// A channel in the middle of things: a held-back tone change, an envelope
// on its pattern "/\/\" (shape 14), a running noise register.
ChannelItems Busy() {
  ChannelItems items;
  items.toneHeld = true;
  items.values = {0x234, 0x1F, 17, 0x1234, 14, 0, 1, 0, 0,
                  ~0x134, 61, 40, 1, 0,
                  17, 7, 3, 0, 1, 0x1ACE5,
                  0x1234, 14, 1234, 1000, 15, 0, 1, 1,
                  14,
                  0x1F, 0, 255};
  for (int i = 0; i < 48; ++i) items.levels[static_cast<size_t>(i)] = i * 5 - 7;
  return items;
}

}  // namespace

TEST(PsgAyState, StartedChipIsSavedAsWrittenByHand) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  CBytes expected;
  expected.ComponentHead("PSG AY-3-891X", true);
  const Bytes chip = ChipData(0, StartRegisters(), true);
  expected.data.insert(expected.data.end(), chip.begin(), chip.end());
  for (int i = 0; i < 3; ++i) {
    const std::string name = "PSG AY-3-891X CH" + std::to_string(i);
    expected.ComponentHead(name.c_str(), true);
    const Bytes channel = ChannelData(Primed());
    expected.data.insert(expected.data.end(), channel.begin(), channel.end());
    expected.End(name.c_str());
  }
  expected.End("PSG AY-3-891X");
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*ay.chip, &saved));
  EXPECT_EQ(saved, expected.data);
}

TEST(PsgAyState, LoadedItemsAreSavedAgainUnchanged) {
  Bytes registers(16);
  for (int i = 0; i < 16; ++i) registers[static_cast<size_t>(i)] = static_cast<uint8_t>(0x11 * i);
  emu::CPsgAy3891x chip;
  ASSERT_TRUE(chip.SetClock(1773400));
  const Bytes chipBytes = ChipData(13, registers, false);
  ASSERT_TRUE(LoadData(chip, chipBytes));
  EXPECT_EQ(chip.GetRegisterIndex(), 13);
  EXPECT_EQ(chip.GetRegister(3), 0x33);
  EXPECT_EQ(SaveData(chip), chipBytes);

  emu::CPsgAyChannel* channel = chip.GetAyChannel(1);
  const Bytes channelBytes = ChannelData(Busy());
  ASSERT_TRUE(LoadData(*channel, channelBytes));
  EXPECT_EQ(channel->GetToneReload(), 61);
  EXPECT_EQ(channel->GetNoiseRegister(), 0x1ACE5);
  EXPECT_EQ(channel->GetLevel(15), 68);
  EXPECT_EQ(SaveData(*channel), channelBytes);

  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] {
        emu::CPsgAy3891x* fresh = new emu::CPsgAy3891x();
        fresh->SetClock(1773400);
        return fresh;
      },
      [&channelBytes](emu::CComponent* component) {
        emu::CPsgAy3891x* ay = static_cast<emu::CPsgAy3891x*>(component);
        ay->WriteIndex(9);
        ay->WriteData(0x1C);
        ASSERT_TRUE(LoadData(*ay->GetAyChannel(2), channelBytes));
      }));
}

// Shapes that share a pattern save the first of them: shape 9 plays the
// pattern of shape 0, "\___".
TEST(PsgAyState, PatternIsSavedAsTheFirstShapeWithIt) {
  ChannelItems nine = Busy();
  nine.values[21] = 9;   // ENVS
  nine.values[28] = 9;   // ENSH as another writer might store it
  ChannelItems zero = nine;
  zero.values[28] = 0;
  emu::CPsgAyChannel channel;
  channel.SetBaseFrequency(110838);
  ASSERT_TRUE(LoadData(channel, ChannelData(nine)));
  EXPECT_EQ(SaveData(channel), ChannelData(zero));
  ChannelItems none = Busy();
  none.values[28] = 16;
  ASSERT_TRUE(LoadData(channel, ChannelData(none)));
  EXPECT_EQ(SaveData(channel), ChannelData(none));
}

TEST(PsgAyState, RefusedChipItemsKeepTheRegisters) {
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"register index 16", ChipData(16, StartRegisters(), true)},
      {"register index -1", ChipData(-1, StartRegisters(), true)},
      {"15 registers", ChipData(0, Bytes(15, 0), true)},
      {"17 registers", ChipData(0, Bytes(17, 0), true)},
      {"version 1", ChipData(0, StartRegisters(), true, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAyRig ay;
    ASSERT_TRUE(ay.Start());
    ay.Write(0, 5, 0x0A);
    const Bytes before = SaveData(*ay.chip);
    EXPECT_FALSE(LoadData(*ay.chip, c.bytes));
    EXPECT_EQ(SaveData(*ay.chip), before);
  }
}

TEST(PsgAyState, RefusedChannelItemsKeepTheChannel) {
  struct Case {
    const char* what;
    ChannelItems items;
  };
  std::vector<Case> cases;
  auto with = [](int item, int32_t value) {
    ChannelItems items = Busy();
    items.values[static_cast<size_t>(item)] = value;
    return items;
  };
  cases.push_back({"pattern 17", with(28, 17)});
  cases.push_back({"pattern position 4", with(26, 4)});
  cases.push_back({"volume 32", with(1, 32)});
  cases.push_back({"applied volume -1", with(29, -1)});
  cases.push_back({"ramp end 32", with(25, 32)});
  cases.push_back({"negative countdown", with(11, -1)});
  cases.push_back({"a noise register of 18 bits", with(19, 0x20000)});
  cases.push_back({"tone period 4096", with(0, 4096)});
  ChannelItems shortLevels = Busy();
  shortLevels.levelBytes = 191;
  cases.push_back({"191 level bytes", shortLevels});
  ChannelItems version = Busy();
  version.version = 1;
  cases.push_back({"version 1", version});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emu::CPsgAyChannel channel;
    channel.SetBaseFrequency(110838);
    ASSERT_TRUE(LoadData(channel, ChannelData(Primed())));
    EXPECT_FALSE(LoadData(channel, ChannelData(c.items)));
    EXPECT_EQ(SaveData(channel), ChannelData(Primed()));
  }
  // A state made with another clock is not this channel's.
  emu::CPsgAyChannel channel;
  channel.SetBaseFrequency(110838);
  EXPECT_FALSE(LoadData(channel, ChannelData(Busy(), 223722)));
}

// A state that holds a tone change back: the recomputation after the load
// takes the held-back period over (its complement would be no period).
TEST(PsgAyState, HeldBackChangeIsTakenOverAfterALoad) {
  emu::CPsgAyChannel* channel = new emu::CPsgAyChannel();
  soundtest::CSoundRig rig(channel);
  channel->SetBaseFrequency(110838);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(LoadData(*channel, ChannelData(Busy())));
  std::vector<int32_t> a(882), b(882);
  int64_t value = 0;
  emu::CSoundChannel::OnSoundEvent(channel, a.data(), 882, 0, 255, 50, &value);
  rig.cpu.cycles = 60000;
  emu::CSoundChannel::OnSoundEvent(channel, b.data(), 882, 0, 255, 50, &value);
  EXPECT_EQ(channel->GetAppliedTonePeriod(), 0x134);
  EXPECT_EQ(channel->GetToneReload(), 61);  // floor(44100 / (2 x 110838) x 308 + 0.5)
}

// Values that a damaged or hand-made state can hold within the items' ranges
// (a logged record is not range-checked, a countdown may exceed its reload)
// still render levels of the channel's tables, without overflowing on the
// way.
TEST(PsgAyState, DamagedValuesStillRenderTheChannelsLevels) {
  // A log 0 of one record at cycle 100: envelope mode, tone and noise off,
  // and a restart request whose shape cannot be negated.
  Bytes record = {100, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0};
  const int32_t fields[9] = {1, 0x10, 1, 1, INT32_MIN, 1, 1, 0, 0};
  for (int32_t field : fields) {
    for (int k = 0; k < 4; ++k) record.push_back(static_cast<uint8_t>(field >> (8 * k)));
  }
  // An envelope countdown far beyond its reload of 1 on a falling ramp in
  // envelope mode, tone and noise off and slow.
  ChannelItems beyond = Busy();
  beyond.toneHeld = false;
  const std::pair<int, int32_t> settings[] = {
      {9, 0x234},  {10, 1000}, {11, 1000}, {13, 1}, {15, 1000}, {16, 1000}, {18, 1},
      {22, 1},     {23, 69273667}, {24, 31}, {25, 0}, {27, 1},
  };
  for (const auto& s : settings) beyond.values[static_cast<size_t>(s.first)] = s.second;

  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a logged restart of shape -2^31",
       [&record] {
         CBytes b;
         b.DeviceChunks().Begin("_SNDCH").U8("VER", 0).I32("BFRQ", 110838).I32("BFID", 1);
         b.I32("BFS0", static_cast<int32_t>(record.size()));
         b.Blob("BFD0", record.data(), static_cast<uint32_t>(record.size()));
         b.I32("BFS1", 0).U64("CSTR", 0).U64("CLSP", 0).U64("CLSC", ~0ull);
         b.Bool("BCHN", false).End("_SNDCH");
         AppendItems(b, Primed());
         return b.data;
       }()},
      {"an envelope countdown of 69273667 with a reload of 1", ChannelData(beyond)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    emu::CPsgAyChannel* channel = new emu::CPsgAyChannel();
    soundtest::CSoundRig rig(channel);
    channel->SetBaseFrequency(110838);
    ASSERT_TRUE(rig.Start());
    // Two ticks before the load, so that no recomputation for a new output
    // range follows it; the tick after it takes the block that the next one
    // renders from the loaded state.
    std::vector<int32_t> block(882), rendered(882, soundtest::kUntouched);
    int64_t value = 0;
    for (int64_t tick = 0; tick < 4; ++tick) {
      if (tick == 2) {
        ASSERT_TRUE(LoadData(*channel, c.bytes));
      }
      rig.cpu.cycles = tick * 60000;
      std::vector<int32_t>& given = tick == 2 ? rendered : block;
      emu::CSoundChannel::OnSoundEvent(channel, given.data(), 882, 0, 255, 50, &value);
    }
    std::vector<int32_t> levels;
    for (int i = 0; i < 16; ++i) levels.push_back(channel->GetLevel(i));
    for (int i = 0; i < 32; ++i) levels.push_back(channel->GetEnvelopeLevel(i));
    for (int32_t sample : rendered) {
      EXPECT_NE(std::find(levels.begin(), levels.end(), sample), levels.end()) << sample;
    }
  }
}
