/*
 * Checks the planner that chooses which ring slots a sound write fills, given the play and write
 * cursors in bytes and the slot planned before. A table covers single decisions, a loop feeds each
 * plan's next position into the following call, and a last test covers a ring without size. All
 * slot numbers wrap at the block count.
 */
#include "emu/host/direct_sound_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kBlock = 882;  // 44100 Hz, 8 bits, 50 blocks
constexpr int32_t kBlocks = 50;

struct PlanCase {
  const char* name;
  int32_t playBlock;  // play cursor's block (cursor at its middle)
  int32_t lead;       // write cursor this many blocks after it
  int32_t position;   // planned slot, -1 before the first write
  std::vector<int32_t> slots;
  int32_t next;
};

// Distance is the planned slot minus the play block, modulo 50. Slot 9 with play block 10 is
// therefore 49 ahead, which restarts the fill at the play block; slots before the write cursor's
// block are left out.
const PlanCase kCases[] = {
    {"first write six ahead", 10, 1, -1, {16}, 17},
    {"first write wraps", 47, 1, -1, {3}, 4},
    {"in step", 10, 1, 16, {16}, 17},
    {"nine ahead stays", 10, 1, 19, {19}, 20},
    {"three ahead fills to five", 10, 1, 13, {13, 14, 15}, 16},
    {"behind the play cursor is far out of step", 10, 1, 9, {11, 12, 13, 14, 15}, 16},
    {"twenty ahead restarts at the play block", 10, 1, 30, {11, 12, 13, 14, 15}, 16},
    {"ten ahead steps back two", 10, 1, 20, {18}, 19},
    {"fifteen ahead steps back two", 10, 1, 25, {23}, 24},
    {"sixteen ahead restarts", 10, 1, 26, {11, 12, 13, 14, 15}, 16},
    {"slots inside the write lead are skipped", 10, 3, 12, {13, 14, 15}, 16},
    {"at the play block with no lead", 10, 0, 10, {10, 11, 12, 13, 14, 15}, 16},
    {"filling wraps past the last slot", 48, 1, 49, {49, 0, 1, 2, 3}, 4},
    {"a lead beyond five writes nothing", 10, 7, 13, {}, 16},
    {"write cursor wrapped before the play cursor", 49, 2, 1, {1, 2, 3, 4}, 5},
};

TEST(DirectSoundPlan, Table) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both cursors lie inside a block, so the planner has to round down: play block 10 gives byte
    // 9261, and a lead of 1 gives byte 9707.
    const uint32_t play = static_cast<uint32_t>(c.playBlock * kBlock + kBlock / 2);
    const uint32_t write = static_cast<uint32_t>(((c.playBlock + c.lead) % kBlocks) * kBlock + 5);
    const emu::CDirectSoundPlan plan = emu::PlanDirectSoundWrite(play, write, kBlock, kBlocks, c.position);
    EXPECT_EQ(c.slots, std::vector<int32_t>(plan.slots, plan.slots + plan.count));
    EXPECT_EQ(c.next, plan.nextPosition);
  }
}

// Fed one block per played block, the stream stays six slots ahead.
TEST(DirectSoundPlan, StaysSixAheadInStep) {
  int32_t position = -1;
  for (int32_t step = 0; step < 120; ++step) {
    const int32_t play = step % kBlocks;
    const emu::CDirectSoundPlan plan = emu::PlanDirectSoundWrite(
        static_cast<uint32_t>(play * kBlock), static_cast<uint32_t>(((play + 1) % kBlocks) * kBlock),
        kBlock, kBlocks, position);
    // Asserted first, because slots[0] means something only when count is at least one.
    ASSERT_EQ(1, plan.count) << step;
    EXPECT_EQ((play + 6) % kBlocks, plan.slots[0]) << step;
    position = plan.nextPosition;
  }
}

// A zero block size or block count leaves no slot to choose.
TEST(DirectSoundPlan, NoBufferWritesNothing) {
  EXPECT_EQ(0, emu::PlanDirectSoundWrite(0, 0, 0, 50, -1).count);
  EXPECT_EQ(0, emu::PlanDirectSoundWrite(0, 0, 882, 0, -1).count);
}

}  // namespace
