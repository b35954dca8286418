// The AY channel's sound: level tables, tone pitch, noise, envelope and the
// two-register period updates, rendered through the chip where it matters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "devices/psg_ay_rig.h"
#include "devices/sound_rig.h"
#include "emu/devices/psg_ay_channel.h"

using soundtest::CAyRig;

namespace {

// The chip's tone registers for channel A set to period.
void SetTone(CAyRig& ay, int64_t cycles, int period) {
  ay.Write(cycles, 0, period & 0xFF);
  ay.Write(cycles, 1, period >> 8);
}

// Rising edges through the middle of the 8-bit range.
int RisingEdges(const std::vector<int32_t>& samples) {
  int edges = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 128 && samples[i] >= 128) ++edges;
  }
  return edges;
}

// The indexes where a run of value begins.
std::vector<size_t> RunStarts(const std::vector<int32_t>& samples, int32_t value) {
  std::vector<size_t> starts;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] == value && samples[i - 1] != value) starts.push_back(i);
  }
  return starts;
}

}  // namespace

TEST(PsgAyChannel, LevelTablesSpanTheOutputRange) {
  struct Case {
    const char* what;
    bool yamaha;
    int32_t minLevel, maxLevel;
    std::vector<std::pair<int, int32_t>> fixed;     // (volume, level)
    std::vector<std::pair<int, int32_t>> envelope;  // (index, level)
  };
  const Case cases[] = {
      {"8-bit", false, 0, 255,
       {{0, 0}, {1, 3}, {8, 40}, {14, 215}, {15, 255}},
       {{0, 0}, {1, 3}, {15, 255}}},
      {"8-bit, YM2149F", true, 0, 255,
       {{1, 3}, {15, 255}},
       {{0, 0}, {1, 0}, {2, 1}, {16, 23}, {24, 85}, {31, 255}}},
      {"16-bit", false, -32768, 32767,
       {{0, -32768}, {1, -31932}, {9, -16062}, {15, 32767}},
       {{1, -31932}, {15, 32767}}},
      {"no range", true, 100, 100, {{0, 100}, {15, 100}}, {{0, 100}, {31, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emu::CPsgAyChannel channel;
    bool yamaha = c.yamaha;
    channel.SetChipFlags(&yamaha, nullptr);
    channel.SetLevelRange(c.minLevel, c.maxLevel);
    for (const auto& entry : c.fixed) EXPECT_EQ(channel.GetLevel(entry.first), entry.second);
    for (const auto& entry : c.envelope) {
      EXPECT_EQ(channel.GetEnvelopeLevel(entry.first), entry.second);
    }
  }
}

// R7 = 3Fh (tone and noise off) leaves the fixed volume on the output.
TEST(PsgAyChannel, FixedVolumeIsTheOutputLevel) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.Tick(0);
  ay.Write(0, 7, 0x3F);
  ay.Write(0, 8, 0x0F);
  ay.Write(30000, 8, 0x01);
  ay.TickBlocks(1, 2);
  const std::vector<int32_t>& a = ay.output[0];
  EXPECT_EQ(a[1], 255);
  EXPECT_EQ(a[440], 255);
  EXPECT_EQ(a[441], 3);
  EXPECT_EQ(a[1763], 3);
  EXPECT_EQ(ay.output[1][500], 0);  // volume 0
  // The device's switch and the channel's own give silence.
  ay.chip->EnableSound() = false;
  ay.Tick(3 * CAyRig::kCyclesPerBlock);
  EXPECT_EQ(ay.output[0].back(), 0);
  ay.chip->EnableSound() = true;
  ay.chip->GetChannel(0)->EnableChannel() = false;
  ay.Tick(4 * CAyRig::kCyclesPerBlock);
  EXPECT_EQ(ay.output[0].back(), 0);
}

// A full tone cycle lasts period / B: the output flips every
// floor(S / (2 B) x period + 0.5) samples, and the chip's 110,838 Hz with a
// period of 252 sounds at 439.8 Hz (441 Hz at 44100 samples a second).
TEST(PsgAyChannel, TonePitchFollowsTheChipClock) {
  struct Case {
    int period;
    double expected;  // 44100 / (2 x reload)
    int reload;
  };
  const Case cases[] = {{252, 441.0, 50}, {1000, 44100.0 / 398, 199}, {63, 44100.0 / 26, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    CAyRig ay;
    ASSERT_TRUE(ay.Start());
    ay.Tick(0);
    ay.Write(0, 7, 0x3E);  // tone A on, no noise
    ay.Write(0, 8, 0x0F);
    SetTone(ay, 0, c.period);
    ay.TickBlocks(1, 51);
    EXPECT_EQ(ay.chip->GetAyChannel(0)->GetToneReload(), c.reload);
    // One second after the first block, which holds the change.
    const std::vector<int32_t> second(ay.output[0].begin() + CAyRig::kSamplesPerBlock,
                                      ay.output[0].end());
    ASSERT_EQ(second.size(), 44100u);
    EXPECT_LE(std::abs(RisingEdges(second) - c.expected), 1.0);
  }
  // Within 0.5% of the chip where the sample rate can hold the period.
  const double chip252 = 110838.0 / 252;
  EXPECT_LT(std::abs(441.0 - chip252) / chip252, 0.005);
  const double chip1000 = 110838.0 / 1000;
  EXPECT_LT(std::abs(44100.0 / 398 - chip1000) / chip1000, 0.005);
}

// Shape 0Eh alternates rising and falling ramps of 16 x EP / B each:
// round(44100 x 16 x 10 / 110838) = 64 samples for EP 10, 637 for EP 100.
TEST(PsgAyChannel, EnvelopeRampsLastSixteenPeriods) {
  for (const auto& c : {std::make_pair(10, 64), std::make_pair(100, 637)}) {
    SCOPED_TRACE(c.first);
    CAyRig ay;
    ASSERT_TRUE(ay.Start());
    ay.Tick(0);
    ay.Write(0, 7, 0x3F);
    ay.Write(0, 8, 0x10);
    ay.Write(0, 11, c.first);
    ay.Write(0, 13, 0x0E);
    ay.TickBlocks(1, 10);
    const std::vector<int32_t>& a = ay.output[0];
    EXPECT_EQ(ay.chip->GetAyChannel(0)->GetEnvelopeReload(), c.second);
    const std::vector<size_t> peaks = RunStarts(a, 255);
    const std::vector<size_t> troughs = RunStarts(a, 0);
    ASSERT_GE(peaks.size(), 3u);
    for (size_t i = 1; i < peaks.size(); ++i) {
      EXPECT_EQ(peaks[i] - peaks[i - 1], static_cast<size_t>(2 * c.second));
    }
    // A trough at the start of each rising ramp, one ramp after a falling one
    // began at the end of the peak.
    ASSERT_GE(troughs.size(), 2u);
    const size_t trough = troughs[0] < peaks[0] ? troughs[1] : troughs[0];
    EXPECT_GT(trough, peaks[0] + static_cast<size_t>(c.second) / 2);
    EXPECT_LT(trough, peaks[0] + static_cast<size_t>(3 * c.second) / 2);
  }
}

// The envelope runs on while the tone is low: wherever the tone lets it
// through, the level is what the envelope alone gives at that sample.
TEST(PsgAyChannel, EnvelopeAdvancesWhateverTheMixerLetsThrough) {
  CAyRig gated;
  CAyRig free;
  for (CAyRig* ay : {&gated, &free}) {
    ASSERT_TRUE(ay->Start());
    ay->Tick(0);
    ay->Write(0, 7, ay == &gated ? 0x3E : 0x3F);
    ay->Write(0, 8, 0x10);
    SetTone(*ay, 0, 1000);  // 199 samples high, 199 low
    ay->Write(0, 11, 10);   // ramps of 64 samples
    ay->Write(0, 13, 0x0C);  // "////"
    ay->TickBlocks(1, 4);
  }
  int through = 0;
  int silent = 0;
  for (size_t i = 0; i < gated.output[0].size(); ++i) {
    const int32_t level = gated.output[0][i];
    if (level == 0) {
      ++silent;
      continue;
    }
    ASSERT_EQ(level, free.output[0][i]) << i;
    ++through;
  }
  EXPECT_GT(through, 1000);
  EXPECT_GT(silent, 1000);
}

// A channel at the level of silence runs its tone, noise and envelope as an
// audible one does: once it is heard, it sounds as if it had been all along.
TEST(PsgAyChannel, ASilentStretchStepsEveryGeneratorAsHeard) {
  struct Case {
    const char* what;
    int mixer;   // R7
    int volume;  // R8 once heard
    int tone;
    int noise;
    int envelope;  // R11
    int shape;     // R13
  } cases[] = {
      {"tone and noise, fast", 0x36, 0x0F, 3, 1, 1, 0x0E},
      {"noise alone, slow", 0x37, 0x0C, 1000, 31, 7, 0x08},
      {"tone, repeating envelope", 0x3E, 0x10, 40, 5, 1, 0x0A},
      {"tone and noise, held envelope", 0x36, 0x10, 7, 2, 2, 0x0D},
      {"the period-0 registers", 0x30, 0x10, 0, 0, 0, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAyRig quiet;
    CAyRig heard;
    for (CAyRig* ay : {&quiet, &heard}) {
      ASSERT_TRUE(ay->Start());
      ay->Tick(0);
      ay->Write(0, 7, c.mixer);
      SetTone(*ay, 0, c.tone);
      ay->Write(0, 6, c.noise);
      ay->Write(0, 11, c.envelope);
      ay->Write(0, 13, c.shape);
      ay->Write(0, 8, ay == &quiet ? 0 : c.volume);
    }
    // The quiet one is heard from its fourth block on.
    quiet.TickBlocks(1, 3);
    quiet.Write(3 * CAyRig::kCyclesPerBlock, 8, c.volume);
    quiet.TickBlocks(4, 6);
    heard.TickBlocks(1, 6);
    // A change at a block's start is heard from the block's second sample.
    const size_t from = 3 * CAyRig::kSamplesPerBlock + 1;
    ASSERT_EQ(quiet.output[0].size(), 6u * CAyRig::kSamplesPerBlock);
    ASSERT_EQ(heard.output[0].size(), quiet.output[0].size());
    for (size_t i = 0; i < from; ++i) ASSERT_EQ(quiet.output[0][i], quiet.output[0][0]) << i;
    int differences = 0;
    std::set<int32_t> levels;
    for (size_t i = from; i < quiet.output[0].size(); ++i) {
      levels.insert(heard.output[0][i]);
      if (quiet.output[0][i] != heard.output[0][i] && ++differences <= 5) {
        ADD_FAILURE() << "sample " << i << ": " << quiet.output[0][i] << " instead of "
                      << heard.output[0][i];
      }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(levels.size(), 1u);  // the heard part changes level
  }
}

// Writing R13 restarts the envelope every time, also with the same shape 0.
TEST(PsgAyChannel, EveryShapeWriteRestartsTheEnvelope) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.Tick(0);
  ay.Write(0, 7, 0x3F);
  ay.Write(0, 8, 0x10);
  ay.Write(0, 11, 100);  // a decay of 637 samples
  ay.Write(0, 13, 0x00);
  ay.Write(30000, 13, 0x00);  // sample 441
  ay.Tick(60000);
  ay.Write(60000 + 30000, 13, 0x00);
  ay.Tick(120000);
  const std::vector<int32_t>& a = ay.output[0];
  EXPECT_EQ(a[1], 255);
  EXPECT_EQ(a[440], 21);  // 439 samples into the decay: level 6
  EXPECT_EQ(a[441], 255);
  EXPECT_EQ(a[441 + 636], 3);  // the last sample of the decay: level 1
  EXPECT_EQ(a[441 + 637], 0);  // then it stays low
  EXPECT_EQ(a[882 + 440], 0);
  EXPECT_EQ(a[882 + 441], 255);
}

// The noise register starts at 1; its first shift flips the noise bit and
// leaves 10000h.
TEST(PsgAyChannel, FirstNoiseShiftGivesTenThousandHex) {
  emu::CPsgAyChannel* channel = new emu::CPsgAyChannel();
  soundtest::CSoundRig rig(channel);
  channel->SetBaseFrequency(110838);
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(channel->GetNoiseRegister(), 1);
  EXPECT_EQ(channel->GetNoiseBit(), 1);
  emu::CPsgAyChannel::CRecord record;
  record.tonePeriod = 1;
  record.noisePeriod = 31;
  record.envelopePeriod = 1;
  record.toneOff = 1;
  channel->Prime(record);
  channel->SetLevelRange(0, 255);
  channel->ApplyChange(nullptr, nullptr, 0, 0, 3000000, 44100);
  // A shift every period / B seconds: round(44100 x 31 / 110838) = 12.
  ASSERT_EQ(channel->GetNoiseReload(), 12);
  std::vector<int32_t> out(12);
  channel->GenerateSamples(out.data(), 11);
  EXPECT_EQ(channel->GetNoiseRegister(), 1);
  channel->GenerateSamples(out.data(), 1);
  EXPECT_EQ(channel->GetNoiseRegister(), 0x10000);
  EXPECT_EQ(channel->GetNoiseBit(), 0);
}

namespace {

// Records the tone and envelope values after every record taken over.
class CSpyChannel : public emu::CPsgAyChannel {
 public:
  void ApplyChange(const void* data, const void* nextData, uint64_t time, uint64_t nextTime,
                   int64_t cpuFrequency, int32_t sampleRate) override {
    CPsgAyChannel::ApplyChange(data, nextData, time, nextTime, cpuFrequency, sampleRate);
    toneReloads.push_back(GetToneReload());
    envelopeReloads.push_back(GetEnvelopeReload());
  }
  // How often a reload changed after the first record.
  static int Changes(const std::vector<int32_t>& reloads) {
    int changes = 0;
    for (size_t i = 1; i < reloads.size(); ++i) changes += reloads[i] != reloads[i - 1];
    return changes;
  }
  std::vector<int32_t> toneReloads;
  std::vector<int32_t> envelopeReloads;
};

}  // namespace

// A low-byte and a high-byte write that follow within two samples of CPU
// time are one change: the intermediate period is never heard.
TEST(PsgAyChannel, TwoRegisterUpdateIsOneChange) {
  struct Case {
    const char* what;
    int64_t gap;
    int32_t secondMarker;
    int changes;
  };
  // Two samples at 44100 Hz are 136.05 cycles at 3 MHz.
  const Case cases[] = {{"10 cycles apart", 10, 1, 1},
                        {"136 cycles apart", 136, 1, 1},
                        {"137 cycles apart", 137, 1, 2},
                        {"1000 cycles apart", 1000, 1, 2},
                        {"two low-byte writes", 10, -1, 2}};
  for (const Case& c : cases) {
    for (bool envelope : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (envelope ? " (envelope)" : " (tone)"));
      CSpyChannel* channel = new CSpyChannel();
      soundtest::CSoundRig rig(channel);
      channel->SetBaseFrequency(110838);
      ASSERT_TRUE(rig.Start());
      emu::CPsgAyChannel::CRecord record;
      record.tonePeriod = 0x100;
      record.noisePeriod = 1;
      record.envelopePeriod = 0x100;
      channel->Prime(record);
      std::vector<int32_t> a(882), b(882);
      int64_t value = 0;
      emu::CSoundChannel::OnSoundEvent(channel, a.data(), 882, 0, 255, 50, &value);
      rig.cpu.cycles = 1000;
      if (envelope) {
        channel->SetEnvelopePeriod(0x134, -1, false);
      } else {
        channel->SetTonePeriod(0x134, -1, false);
      }
      rig.cpu.cycles = 1000 + c.gap;
      if (envelope) {
        channel->SetEnvelopePeriod(0x234, c.secondMarker, false);
      } else {
        channel->SetTonePeriod(0x234, c.secondMarker, false);
      }
      rig.cpu.cycles = 60000;
      emu::CSoundChannel::OnSoundEvent(channel, b.data(), 882, 0, 255, 50, &value);
      const std::vector<int32_t>& reloads = envelope ? channel->envelopeReloads
                                                     : channel->toneReloads;
      ASSERT_EQ(reloads.size(), 3u);  // the recomputation and two records
      EXPECT_EQ(CSpyChannel::Changes(reloads), c.changes);
      // floor(44100 / (2 x 110838) x 564 + 0.5) and floor(44100 / 110838 x 16 x 564 + 0.5)
      EXPECT_EQ(reloads.back(), envelope ? 3590 : 112);
    }
  }
}

// Every shape's pattern is known by the first shape that has it.
TEST(PsgAyChannel, PatternsAreNamedByTheirFirstShape) {
  for (int32_t shape = 0; shape < 16; ++shape) {
    const int32_t first = emu::CPsgAyChannel::PatternOf(shape);
    ASSERT_LE(first, shape);
    EXPECT_STREQ(emu::CPsgAyChannel::kPatterns[first], emu::CPsgAyChannel::kPatterns[shape]);
    for (int32_t earlier = 0; earlier < first; ++earlier) {
      EXPECT_STRNE(emu::CPsgAyChannel::kPatterns[earlier], emu::CPsgAyChannel::kPatterns[shape]);
    }
  }
  EXPECT_EQ(emu::CPsgAyChannel::PatternOf(16), emu::CPsgAyChannel::kNoPattern);
  EXPECT_EQ(emu::CPsgAyChannel::PatternOf(-1), emu::CPsgAyChannel::kNoPattern);
}

// Every sample of a ramp has the level start + trunc(span x done / reload +
// 0.5) of its place in the ramp, for short and long ramps, up and down, in
// both modes.
TEST(PsgAyChannel, RampLevelsFollowTheirPlaceInTheRamp) {
  for (bool yamaha : {false, true}) {
    for (int32_t shape : {12, 8}) {  // "////" and "\\\\"
      for (int32_t base : {705600, 352800, 235200, 100800, 11025, 1107, 700}) {
        SCOPED_TRACE(testing::Message() << (yamaha ? "YM " : "AY ") << "shape " << shape
                                        << " clock " << base);
        emu::CPsgAyChannel* channel = new emu::CPsgAyChannel();
        soundtest::CSoundRig rig(channel);
        bool mode = yamaha;
        channel->SetChipFlags(&mode, nullptr);
        channel->SetBaseFrequency(base);
        ASSERT_TRUE(rig.Start());
        emu::CPsgAyChannel::CRecord record;
        record.tonePeriod = 1;
        record.volume = 0x10;
        record.noisePeriod = 1;
        record.envelopePeriod = 1;
        record.envelopeShape = shape;
        record.toneOff = 1;
        record.noiseOff = 1;
        channel->Prime(record);
        channel->SetLevelRange(-32768, 32767);
        channel->ApplyChange(nullptr, nullptr, 0, 0, 3000000, 44100);
        const int32_t reload = channel->GetEnvelopeReload();
        const int32_t top = yamaha ? 31 : 15;
        std::vector<int32_t> out(static_cast<size_t>(3 * reload));
        channel->GenerateSamples(out.data(), 3 * reload);
        for (int32_t j = 0; j < 3 * reload; ++j) {
          const int32_t done = j % reload;
          const int32_t start = shape == 12 ? 0 : top;
          const int32_t span = shape == 12 ? top : -top;
          const int32_t index = start + static_cast<int32_t>(
                                            static_cast<double>(span) * done / reload + 0.5);
          ASSERT_EQ(out[static_cast<size_t>(j)], channel->GetEnvelopeLevel(index))
              << "sample " << j << " of ramps of " << reload;
        }
      }
    }
  }
}
