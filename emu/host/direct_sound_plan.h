#pragma once
// Which slots of a looping DirectSound buffer one submitted block goes to.
// The buffer holds every block of the stream (N slots of B bytes); the next
// block is kept about six slots ahead of the play cursor. Slots between the
// play cursor and the device's write cursor are being played and are never
// written. Pure arithmetic, so that the rules can be checked anywhere.
#include <cstdint>

namespace emu {

struct CDirectSoundPlan {
  static constexpr int32_t kMaxSlots = 6;
  // Slots to receive the block, in order.
  int32_t slots[kMaxSlots] = {};
  int32_t count = 0;
  // The slot the next block goes to.
  int32_t nextPosition = -1;
};

// In step every call writes the block once, six slots ahead. A stream that
// fell behind (fewer than six slots ahead) writes the block into every slot
// up to five ahead, so the play cursor never meets stale data; one that ran
// 10 to 15 slots ahead steps back two slots; one 16 or more out of step
// starts again at the play cursor. position -1: the first block after
// opening.
inline CDirectSoundPlan PlanDirectSoundWrite(uint32_t playCursor, uint32_t writeCursor,
                                             int32_t blockBytes, int32_t blocks,
                                             int32_t position) {
  CDirectSoundPlan plan;
  plan.nextPosition = position;
  if (blockBytes <= 0 || blocks <= 0) return plan;
  const int32_t n = blocks;
  auto wrap = [n](int64_t value) {
    value %= n;
    return static_cast<int32_t>(value < 0 ? value + n : value);
  };
  const int32_t play = wrap(playCursor / static_cast<uint32_t>(blockBytes));
  const int32_t lead = wrap(static_cast<int64_t>(writeCursor / static_cast<uint32_t>(blockBytes)) - play);
  if (position < 0 || position >= n) position = wrap(play + 6);
  int32_t distance = wrap(static_cast<int64_t>(position) - play);
  if (distance >= 16) {
    position = play;
    distance = 0;
  } else if (distance >= 10) {
    position = wrap(position - 2);
    distance -= 2;
  }
  do {
    if (distance >= lead && plan.count < CDirectSoundPlan::kMaxSlots) {
      plan.slots[plan.count++] = position;
    }
    position = position + 1 < n ? position + 1 : 0;
    ++distance;
  } while (distance <= 5);
  plan.nextPosition = position;
  return plan;
}

}  // namespace emu
