// The capturing sound output of the headless runs.
#include "emu/framework/capture_sound_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/bus_fixture.h"

using emu::CCaptureSoundOutput;
using emu::CSoundCapture;
using emu::CSoundOutput;

namespace {

// One tick of a stream as the event bus makes it: a fresh staging buffer
// filled by fill(index), then the submission of the one filled at the tick
// before (at the first tick: the output's empty first buffer).
template <typename Fill>
void Tick(CSoundOutput& output, Fill fill) {
  int32_t samples = 0;
  int32_t* buffer = output.GetStagingBuffer(&samples, nullptr, nullptr);
  ASSERT_NE(buffer, nullptr);
  for (int32_t i = 0; i < samples; ++i) buffer[i] = fill(i);
  output.Submit();
}

CSoundCapture::CStream Stream(CSoundCapture& capture, int index) {
  CSoundCapture::CStream stream;
  EXPECT_TRUE(capture.GetStream(index, &stream));
  return stream;
}

}  // namespace

// Every submitted block is kept as submitted and counts as played at once:
// no block is repeated or dropped however fast the blocks come.
TEST(CaptureSoundOutput, KeepsEveryBlockAndPlaysItAtOnce) {
  CCaptureSoundOutput output;
  EXPECT_STREQ(output.GetName(), "Capture");
  EXPECT_FALSE(output.IsNull());
  ASSERT_TRUE(output.Open(8000, 8, 50));  // 160 samples a block
  for (int block = 0; block < 20; ++block) {
    Tick(output, [block](int32_t i) { return (block * 7 + i) & 0xFF; });
  }
  EXPECT_EQ(output.GetBlocksWritten(), 20u);
  EXPECT_EQ(output.GetBlocksPlayed(), 20u);
  CSoundCapture& capture = output.GetCapture();
  EXPECT_EQ(capture.GetBlockCount(), 20u);
  const CSoundCapture::CStream stream = Stream(capture, 0);
  EXPECT_EQ(stream.sampleRate, 8000);
  EXPECT_EQ(stream.sampleBits, 8);
  EXPECT_TRUE(stream.open);
  ASSERT_EQ(stream.bytes.size(), 20u * 160u);
  // The first block is the empty first buffer: the lowest sample throughout.
  EXPECT_EQ(stream.bytes[0], 0);
  EXPECT_EQ(stream.bytes[159], 0);
  // Block b + 1 holds the samples staged at tick b.
  EXPECT_EQ(stream.bytes[160 + 5], 5);                // tick 0: 0 * 7 + 5
  EXPECT_EQ(stream.bytes[19 * 160 + 3], 7 * 18 + 3);  // tick 18
  output.Close();
  EXPECT_FALSE(Stream(capture, 0).open);
  EXPECT_EQ(Stream(capture, 0).bytes.size(), 20u * 160u);  // kept after the close
}

// Two streams of other rates and widths mixed into one 44,100 Hz track:
// golden values worked out by hand from the mixing rule.
TEST(CaptureSoundOutput, MixesTheStreamsItServesIntoOneTrack) {
  CCaptureSoundOutput prototype;
  std::unique_ptr<CSoundOutput> wide(prototype.Clone());
  std::unique_ptr<CSoundOutput> narrow(prototype.Clone());
  ASSERT_TRUE(wide->Open(44100, 16, 50));   // 882 samples a block
  ASSERT_TRUE(narrow->Open(22050, 8, 50));  // 441 samples, each held for 2
  // Three ticks each: the empty first buffer, then the two filled ones.
  Tick(*wide, [](int32_t) { return 1000; });
  Tick(*narrow, [](int32_t i) { return i % 2 ? 255 : 128; });
  Tick(*wide, [](int32_t) { return -2000; });
  Tick(*narrow, [](int32_t) { return 64; });
  Tick(*wide, [](int32_t) { return CSoundOutput::kNoSample; });
  Tick(*narrow, [](int32_t) { return CSoundOutput::kNoSample; });

  CSoundCapture& capture = prototype.GetCapture();
  EXPECT_EQ(capture.GetStreamCount(), 2);
  const std::vector<int16_t> track = capture.GetTrack();
  ASSERT_EQ(track.size(), 3u * 882u);
  struct Case {
    size_t at;
    int16_t value;
  } golden[] = {
      // Block 0: both at their lowest sample (-32768, and 0 -> -32768).
      {0, -32768},
      {881, -32768},
      // Block 1: 1000 with 128 -> 0 and 255 -> 32512, two track samples each.
      {882, 500},
      {883, 500},
      {884, 16756},
      {885, 16756},
      {882 + 881, 500},  // narrow sample 440: 128
      // Block 2: -2000 with 64 -> -16384: (-18384) / 2.
      {2 * 882, -9192},
      {3 * 882 - 1, -9192},
  };
  for (const Case& c : golden) EXPECT_EQ(track[c.at], c.value) << c.at;
  EXPECT_EQ(Stream(capture, 0).bytes.size(), 3u * 882u * 2u);
  EXPECT_EQ(Stream(capture, 1).bytes.size(), 3u * 441u);
}

// Every rate a sound channel chooses spans 882 track samples a block; a
// stream that opens later starts where the track ends.
TEST(CaptureSoundOutput, EveryRateFillsTheTrackInStepAndLateStreamsFollowOn) {
  for (int32_t rate : {48000, 44100, 22050, 16000}) {
    SCOPED_TRACE(rate);
    CCaptureSoundOutput output;
    ASSERT_TRUE(output.Open(rate, 16, 50));
    for (int tick = 0; tick < 3; ++tick) Tick(output, [](int32_t) { return 100; });
    EXPECT_EQ(output.GetCapture().GetTrackLength(), 3 * 882);
    const std::vector<int16_t> track = output.GetCapture().GetTrack();
    EXPECT_EQ(track[882], 100);
    EXPECT_EQ(track[3 * 882 - 1], 100);

    std::unique_ptr<CSoundOutput> late(output.Clone());
    ASSERT_TRUE(late->Open(rate, 8, 50));
    EXPECT_EQ(Stream(output.GetCapture(), 1).trackStart, 3 * 882);
  }
  // Clear forgets the blocks and the track; the streams go on from 0.
  CCaptureSoundOutput output;
  ASSERT_TRUE(output.Open(44100, 8, 50));
  Tick(output, [](int32_t) { return 200; });
  output.GetCapture().Clear();
  EXPECT_EQ(output.GetCapture().GetTrackLength(), 0);
  EXPECT_EQ(output.GetCapture().GetBlockCount(), 0u);
  Tick(output, [](int32_t) { return 200; });
  EXPECT_EQ(output.GetCapture().GetTrackLength(), 882);
  EXPECT_EQ(Stream(output.GetCapture(), 0).bytes.size(), 882u);
}

// As the machine uses it: the core's output is the bus's prototype, every
// stream a clone on the same capture, and an unpaced run drops nothing.
TEST(CaptureSoundOutput, TheEventBusStreamsReachOneCapture) {
  CCaptureSoundOutput prototype;
  bustest::CBusTree tree;
  tree.bus->soundOutputPrototype = &prototype;
  tree.speaker->eventRate = 0;
  tree.speaker->streamRate = 44100;
  auto* channel = new bustest::CTicker("AY_CH0", "AY0");
  tree.AddChild(channel, nullptr, nullptr);
  channel->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  channel->eventRate = 0;
  channel->streamRate = 48000;
  channel->streamBits = 16;
  ASSERT_TRUE(tree.StartRecording());
  ASSERT_EQ(tree.bus->SetFrequency(0, nullptr, true), 1764);
  tree.Ticks(100 * 1764);  // two emulated seconds, as fast as it goes
  CSoundCapture& capture = prototype.GetCapture();
  ASSERT_EQ(capture.GetStreamCount(), 2);
  // Each stream fired 100 times and every block arrived.
  EXPECT_EQ(tree.speaker->soundTicks.size(), 100u);
  EXPECT_EQ(capture.GetBlockCount(), 2u * 100u);
  EXPECT_EQ(Stream(capture, 0).bytes.size(), 100u * 882u);
  EXPECT_EQ(Stream(capture, 1).bytes.size(), 100u * 960u * 2u);
  EXPECT_EQ(capture.GetTrackLength(), 100 * 882);
  tree.Stop();  // the bus deletes its clones; the capture keeps what they gave
  EXPECT_FALSE(Stream(capture, 0).open);
  EXPECT_EQ(capture.GetBlockCount(), 2u * 100u);
}
