#include "emu/framework/sound_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "common/system.h"
#include "emu/framework/sound_output_device.h"

using emu::CSoundOutput;

namespace {

// A host output whose device takes blocks as told and remembers them.
class CRecordingOutput : public emu::CSoundOutputDevice {
 public:
  bool WriteBlock(int32_t index) override {
    ++writes;
    indices.push_back(index);
    const uint8_t* block = GetBlock(index);
    written.emplace_back(block, block + GetBlockSize());
    if (onWrite) onWrite(this);
    return accept;
  }
  void SetQueueControl(bool on) { queueControl_ = on; }
  int64_t Depth() const { return GetQueueDepth(); }

  bool accept = true;
  int writes = 0;
  std::vector<int32_t> indices;
  std::vector<std::vector<uint8_t>> written;
  void (*onWrite)(CRecordingOutput*) = nullptr;
};

int16_t Sample16(const uint8_t* block, int index) {
  int16_t value = 0;
  std::memcpy(&value, block + 2 * index, 2);
  return value;
}

// Stages one block: the buffer received at the previous tick is filled and
// a fresh one taken, as a stream's owner does.
int32_t* NextBuffer(CSoundOutput& output) {
  int32_t samples = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  return output.GetStagingBuffer(&samples, &minimum, &maximum);
}

}  // namespace

TEST(SoundOutput, FreshBlocksHoldTheLowestSampleAndResetZeroesThem) {
  CSoundOutput eight;
  ASSERT_TRUE(eight.Open(44100, 8, 50));
  EXPECT_EQ(eight.GetSamplesPerBlock(), 882);
  EXPECT_EQ(eight.GetBlockSize(), 882);
  EXPECT_EQ(eight.GetMinimum(), 0);
  EXPECT_EQ(eight.GetMaximum(), 255);
  CSoundOutput sixteen;
  ASSERT_TRUE(sixteen.Open(48000, 16, 50));
  EXPECT_EQ(sixteen.GetSamplesPerBlock(), 960);
  EXPECT_EQ(sixteen.GetBlockSize(), 1920);
  EXPECT_EQ(sixteen.GetMinimum(), -32768);
  EXPECT_EQ(sixteen.GetMaximum(), 32767);
  for (int32_t b = 0; b < 50; ++b) {
    const uint8_t* block8 = eight.GetBlock(b);
    const uint8_t* block16 = sixteen.GetBlock(b);
    for (int i = 0; i < 882; ++i) ASSERT_EQ(block8[i], 0) << b << " " << i;
    for (int i = 0; i < 960; ++i) ASSERT_EQ(Sample16(block16, i), -32768) << b << " " << i;
  }
  EXPECT_EQ(eight.GetBlock(50), nullptr);
  sixteen.Reset();
  EXPECT_TRUE(sixteen.IsResetPending());
  for (int32_t b = 0; b < 50; ++b) {
    const uint8_t* block = sixteen.GetBlock(b);
    for (int i = 0; i < 1920; ++i) ASSERT_EQ(block[i], 0) << b << " " << i;
  }
}

TEST(SoundOutput, OpenRefusesBadArguments) {
  struct Case {
    int32_t rate, bits, blocks;
  } cases[] = {{0, 8, 50}, {-1, 16, 50}, {44100, 12, 50}, {44100, 0, 50},
               {44100, 8, 0}, {44100, 8, -5}, {40, 8, 50}};
  for (const Case& c : cases) {
    CSoundOutput output;
    EXPECT_FALSE(output.Open(c.rate, c.bits, c.blocks)) << c.rate << " " << c.bits << " "
                                                        << c.blocks;
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(NextBuffer(output), nullptr);
    output.Submit();  // nothing happens on a closed output
  }
  CSoundOutput output;
  ASSERT_TRUE(output.Open(50, 8, 50));  // one sample a block
  EXPECT_FALSE(output.Open(50, 8, 50));  // open already, and left as it was
  EXPECT_EQ(output.GetBlockSize(), 1);
  EXPECT_NE(NextBuffer(output), nullptr);
  output.Close();
  EXPECT_FALSE(output.IsOpen());
  EXPECT_EQ(output.GetBlockSize(), 0);
  EXPECT_TRUE(output.Open(22050, 16, 50));
  EXPECT_EQ(output.GetSamplesPerBlock(), 441);
  // Reopened with the other width, the range is that width's own (it was
  // -32768..255 when the first width's maximum stayed behind).
  output.Close();
  ASSERT_TRUE(output.Open(22050, 8, 50));
  EXPECT_EQ(output.GetMinimum(), 0);
  EXPECT_EQ(output.GetMaximum(), 255);
  output.Close();
  ASSERT_TRUE(output.Open(22050, 16, 50));
  EXPECT_EQ(output.GetMinimum(), -32768);
  EXPECT_EQ(output.GetMaximum(), 32767);
}

TEST(SoundOutput, SubmitConvertsTheBufferHandedOutBeforeTheLatest) {
  CRecordingOutput output;
  ASSERT_TRUE(output.Open(500, 8, 50));  // 10 samples a block
  int32_t* a = NextBuffer(output);
  int32_t* b = NextBuffer(output);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(NextBuffer(output), a);  // A and B in turn
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], CSoundOutput::kNoSample);
  // The owner filled B (received at the previous tick) and now holds A.
  const int32_t staged[10] = {10, CSoundOutput::kNoSample, 20, 256, -1, 255, 0,
                              CSoundOutput::kNoSample, 7, 300};
  std::memcpy(b, staged, sizeof staged);
  output.Submit();
  ASSERT_FALSE(output.written.empty());
  EXPECT_EQ(output.written[0],
            (std::vector<uint8_t>{10, 10, 20, 20, 20, 255, 0, 0, 7, 7}));
  // Taken slots are free again; out-of-range values stay staged, unclipped.
  EXPECT_EQ(b[0], CSoundOutput::kNoSample);
  EXPECT_EQ(b[3], 256);
  EXPECT_EQ(b[4], -1);
  EXPECT_EQ(b[9], 300);
  // An untouched buffer repeats the last valid sample throughout.
  NextBuffer(output);
  output.written.clear();
  output.Submit();
  ASSERT_FALSE(output.written.empty());
  EXPECT_EQ(output.written[0], std::vector<uint8_t>(10, 7));

  CRecordingOutput sixteen;
  ASSERT_TRUE(sixteen.Open(200, 16, 50));  // 4 samples a block
  sixteen.Submit();  // the first block after Open: the minimum throughout
  ASSERT_FALSE(sixteen.written.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Sample16(sixteen.written[0].data(), i), -32768);
  NextBuffer(sixteen);
  int32_t* filled = NextBuffer(sixteen);
  NextBuffer(sixteen);  // the owner takes the next one and fills the one before
  const int32_t values[4] = {1000, 40000, -32768, CSoundOutput::kNoSample};
  std::memcpy(filled, values, sizeof values);
  sixteen.written.clear();
  sixteen.Submit();
  ASSERT_FALSE(sixteen.written.empty());
  EXPECT_EQ(Sample16(sixteen.written[0].data(), 0), 1000);
  EXPECT_EQ(Sample16(sixteen.written[0].data(), 1), 1000);  // 40000 is out of range
  EXPECT_EQ(Sample16(sixteen.written[0].data(), 2), -32768);
  EXPECT_EQ(Sample16(sixteen.written[0].data(), 3), -32768);
  EXPECT_EQ(filled[1], 40000);
}

// A block whose every sample is valid converts as it stands, frees its
// slots and hands its last sample on to the block after, in both widths.
TEST(SoundOutput, BlockOfValidSamplesConvertsWholeAndCarriesItsLastSample) {
  CRecordingOutput output;
  ASSERT_TRUE(output.Open(500, 8, 50));  // 10 samples a block
  NextBuffer(output);
  int32_t* filled = NextBuffer(output);
  NextBuffer(output);
  const int32_t staged[10] = {0, 1, 2, 127, 128, 200, 254, 255, 9, 42};
  std::memcpy(filled, staged, sizeof staged);
  output.Submit();
  ASSERT_FALSE(output.written.empty());
  EXPECT_EQ(output.written[0], (std::vector<uint8_t>{0, 1, 2, 127, 128, 200, 254, 255, 9, 42}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(filled[i], CSoundOutput::kNoSample);
  NextBuffer(output);
  output.written.clear();
  output.Submit();
  ASSERT_FALSE(output.written.empty());
  EXPECT_EQ(output.written[0], std::vector<uint8_t>(10, 42));

  CRecordingOutput sixteen;
  ASSERT_TRUE(sixteen.Open(200, 16, 50));  // 4 samples a block
  NextBuffer(sixteen);
  int32_t* wide = NextBuffer(sixteen);
  NextBuffer(sixteen);
  const int32_t values[4] = {-32768, 32767, -1, 1234};
  std::memcpy(wide, values, sizeof values);
  sixteen.Submit();
  ASSERT_FALSE(sixteen.written.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Sample16(sixteen.written[0].data(), i), values[i]);
  NextBuffer(sixteen);
  sixteen.written.clear();
  sixteen.Submit();
  ASSERT_FALSE(sixteen.written.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Sample16(sixteen.written[0].data(), i), 1234);
}

TEST(SoundOutput, NoSoundTriesEveryBlockAndOneCopy) {
  CSoundOutput plain;
  EXPECT_TRUE(plain.IsNull());
  EXPECT_STREQ(plain.GetName(), "No Sound");
  EXPECT_FALSE(plain.ReservedQuery(1));
  EXPECT_FALSE(plain.ReservedQuery(1, 2));
  std::unique_ptr<CSoundOutput> clone(plain.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone.get(), &plain);
  EXPECT_TRUE(clone->IsNull());
  EXPECT_FALSE(clone->IsOpen());
  EXPECT_FALSE(CRecordingOutput().IsNull());

  // A device that takes nothing, as "No Sound": the block, one copy, stop.
  CRecordingOutput refusing;
  refusing.accept = false;
  ASSERT_TRUE(refusing.Open(44100, 8, 50));
  for (int i = 0; i < 3; ++i) {
    refusing.writes = 0;
    refusing.Submit();
    EXPECT_EQ(refusing.writes, 2);
    EXPECT_EQ(refusing.GetBlocksWritten(), 0u);
  }
  ASSERT_TRUE(plain.Open(44100, 16, 50));
  plain.Submit();
  EXPECT_EQ(plain.GetBlocksWritten(), 0u);
  EXPECT_EQ(plain.GetCurrentBlock(), 1);  // the refused copy does not move the ring
}

// With 50 blocks: depth 0 to 4 ends with 6 blocks queued, 5 to 7 writes one
// block, 8 and more drops the block.
TEST(SoundOutput, QueueDepthRulesForFiftyBlocks) {
  struct Case {
    int depth, writes, after;
  } cases[] = {{0, 6, 6}, {1, 5, 6}, {2, 4, 6}, {3, 3, 6}, {4, 2, 6},
               {5, 1, 6}, {6, 1, 7}, {7, 1, 8}, {8, 0, 8}};
  for (const Case& c : cases) {
    CRecordingOutput output;
    ASSERT_TRUE(output.Open(44100, 8, 50));
    // Up to 8 blocks by submitting; lower by played blocks that the device
    // does not refill.
    output.Submit();
    for (int depth = 6; depth < c.depth; ++depth) output.Submit();
    output.accept = false;
    for (int depth = 6; depth > c.depth; --depth) output.OnBlockPlayed();
    output.accept = true;
    ASSERT_EQ(output.Depth(), c.depth);
    output.writes = 0;
    const int32_t before = output.GetCurrentBlock();
    output.Submit();
    EXPECT_EQ(output.writes, c.writes) << c.depth;
    EXPECT_EQ(output.Depth(), c.after) << c.depth;
    if (c.writes == 0) {
      EXPECT_EQ(output.GetCurrentBlock(), before);
    }
  }
  // Fewer than 6 blocks with queue control: the limit is 0, nothing is
  // ever written.
  CRecordingOutput small;
  ASSERT_TRUE(small.Open(44100, 8, 5));
  small.Submit();
  small.Submit();
  EXPECT_EQ(small.writes, 0);
  // Without queue control every Submit writes its block, uncounted.
  CRecordingOutput paced;
  ASSERT_TRUE(paced.Open(44100, 8, 50));
  paced.SetQueueControl(false);
  paced.Submit();
  paced.Submit();
  EXPECT_EQ(paced.indices, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(paced.GetBlocksWritten(), 0u);
}

TEST(SoundOutput, PlayedBlocksRefillWithTheLastBlock) {
  CRecordingOutput output;
  ASSERT_TRUE(output.Open(500, 8, 50));
  int32_t* first = NextBuffer(output);
  NextBuffer(output);
  for (int i = 0; i < 10; ++i) first[i] = 40 + i;
  output.Submit();  // 6 blocks: the new one and five copies
  ASSERT_EQ(output.Depth(), 6);
  const std::vector<uint8_t> last = output.written.back();
  output.writes = 0;
  output.OnBlockPlayed();
  output.OnBlockPlayed();
  EXPECT_EQ(output.writes, 0);  // 4 still queued
  output.OnBlockPlayed();  // 3: one copy tops it up to 4
  EXPECT_EQ(output.writes, 1);
  EXPECT_EQ(output.Depth(), 4);
  EXPECT_EQ(output.written.back(), last);
  EXPECT_EQ(output.GetBlocksPlayed(), 3u);

  // After a reset the refill waits for the next Submit.
  output.Reset();
  output.writes = 0;
  output.OnBlockPlayed();
  EXPECT_EQ(output.writes, 0);
  EXPECT_EQ(output.Depth(), 3);
  output.Submit();
  EXPECT_FALSE(output.IsResetPending());
  EXPECT_EQ(output.Depth(), 6);
  // A closed output refills nothing.
  output.Close();
  output.OnBlockPlayed();
}

// The busy mark: a refill that the device reports while Submit writes (the
// host's notification thread) does nothing, and a Submit that meets a
// running refill writes nothing.
TEST(SoundOutput, SubmitAndRefillNeverWriteAtOnce) {
  CRecordingOutput output;
  ASSERT_TRUE(output.Open(44100, 8, 50));
  output.onWrite = [](CRecordingOutput* self) {
    self->onWrite = nullptr;
    self->OnBlockPlayed();  // depth 0 - 1 + ...: would refill if it could
  };
  output.Submit();
  EXPECT_EQ(output.GetBlocksPlayed(), 1u);
  EXPECT_EQ(output.writes, 6);  // only Submit's own writes
  EXPECT_EQ(output.Depth(), 5);

  output.accept = false;
  output.OnBlockPlayed();
  output.OnBlockPlayed();  // depth 3, the device refused the refills
  output.accept = true;
  output.writes = 0;
  output.onWrite = [](CRecordingOutput* self) {
    self->onWrite = nullptr;
    self->Submit();  // arrives while the refill holds the mark
  };
  output.OnBlockPlayed();  // depth 2: refills to 4
  EXPECT_EQ(output.writes, 2);
  EXPECT_EQ(output.Depth(), 4);
  output.writes = 0;
  output.Submit();  // the mark is free again: the block and one copy
  EXPECT_EQ(output.writes, 2);
  EXPECT_EQ(output.Depth(), 6);
}

// The emulation thread submits while the host's notification thread reports
// played blocks. Run under ThreadSanitizer (make test-tsan): the busy mark
// keeps the two apart.
namespace {

class CHostOutput : public emu::CSoundOutputDevice {
 public:
  bool WriteBlock(int32_t index) override {
    // Touches the ring like a host device handing the block over.
    checksum += GetBlock(index)[0];
    ++writes;
    return true;
  }
  uint64_t checksum = 0;
  uint64_t writes = 0;
};

struct CSharedOutput {
  CHostOutput output;
  std::atomic<bool> done{false};
};

uint32_t HostThread(void* argument) {
  auto* shared = static_cast<CSharedOutput*>(argument);
  while (!shared->done.load()) {
    if (shared->output.GetBlocksWritten() > shared->output.GetBlocksPlayed()) {
      shared->output.OnBlockPlayed();
    } else {
      common::sys::SleepMs(0);
    }
  }
  return 0;
}

}  // namespace

TEST(SoundOutput, SubmitAgainstTheHostThread) {
  CSharedOutput shared;
  ASSERT_TRUE(shared.output.Open(22050, 8, 50));
  common::sys::Thread* thread = common::sys::ThreadStart(HostThread, &shared);
  ASSERT_NE(thread, nullptr);
  for (int block = 0; block < 5000; ++block) {
    int32_t* buffer = NextBuffer(shared.output);
    for (int i = 0; i < 441; ++i) buffer[i] = (block + i) & 0xFF;
    shared.output.Submit();
    if (block % 100 == 99) common::sys::SleepMs(0);
  }
  // The host thread may not have been scheduled yet on a loaded machine:
  // give it time to report at least one block before it is told to end.
  for (int wait = 0; wait < 5000 && shared.output.GetBlocksPlayed() == 0; ++wait) {
    common::sys::SleepMs(1);
  }
  shared.done.store(true);
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_EQ(shared.output.writes, shared.output.GetBlocksWritten());
  EXPECT_LE(shared.output.GetBlocksPlayed(), shared.output.GetBlocksWritten());
  EXPECT_GT(shared.output.GetBlocksPlayed(), 0u);
}
