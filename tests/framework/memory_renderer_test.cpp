// The in-memory renderer of the headless runs.
#include "emu/framework/memory_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "common/system.h"

using emu::CFrameCopy;
using emu::CMemoryRenderer;

namespace {

// Paints the frame with one colour per line: line y gets base + y.
void Paint(CMemoryRenderer& r, uint32_t base) {
  for (int y = 0; y < r.GetHeight(); ++y) {
    uint32_t* row = r.GetRow(y);
    for (int x = 0; x < r.GetWidth(); ++x) row[x] = base + static_cast<uint32_t>(y);
  }
}

}  // namespace

TEST(MemoryRenderer, KeepsTheFrameTheVideoAsksFor) {
  CMemoryRenderer r;
  EXPECT_STREQ(r.GetName(), "Memory");
  CFrameCopy copy;
  EXPECT_FALSE(r.GetLastFrame(&copy));  // no frame has ended yet
  EXPECT_EQ(copy.width, 0);

  ASSERT_TRUE(r.SetFrameSize(512, 256, false));
  EXPECT_TRUE(r.HasFrameSize(512, 256));
  EXPECT_EQ(r.GetLineCount(), 256);
  EXPECT_EQ(r.GetStaleLines(), 256);
  ASSERT_NE(r.GetRow(255), nullptr);
  EXPECT_EQ(r.GetRow(255)[511], 0xFF000000u);  // the border colour
  EXPECT_EQ(r.GetRow(256), nullptr);

  // Sizes it cannot keep are refused and the frame stays.
  struct Case {
    int width, height;
  } refused[] = {{0, 256}, {256, 0}, {-1, 256}, {2049, 256}, {256, 2049}};
  for (const Case& c : refused) {
    EXPECT_FALSE(r.SetFrameSize(c.width, c.height, false)) << c.width << "x" << c.height;
    EXPECT_TRUE(r.HasFrameSize(512, 256));
  }
  ASSERT_TRUE(r.SetFrameSize(2048, 2048, false));  // the largest
  ASSERT_TRUE(r.SetFrameSize(256, 256, false));
  EXPECT_TRUE(r.Clear(0xFF00FF00u));
  EXPECT_EQ(r.GetRow(100)[200], 0xFF00FF00u);
  EXPECT_FALSE(r.AttachWindow(nullptr));

  std::unique_ptr<emu::CRenderer> clone(r.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetName(), "Memory");
  EXPECT_EQ(clone->GetHeight(), 0);  // a clone has no frame of its own yet
}

// The copy is the frame as it stood at its end, whatever is drawn after.
TEST(MemoryRenderer, CountsFrameEndsAndCopiesTheLastCompleteFrame) {
  CMemoryRenderer r;
  ASSERT_TRUE(r.SetFrameSize(4, 3, false));
  Paint(r, 0xFF000010u);
  r.EndFrame(true, 4.0f / 3.0f);
  EXPECT_EQ(r.GetFrameEnds(), 1u);
  Paint(r, 0xFF000020u);  // the next frame, half drawn
  r.GetRow(0)[0] = 0xFFFFFFFFu;

  CFrameCopy copy;
  ASSERT_TRUE(r.GetLastFrame(&copy));
  EXPECT_EQ(copy.width, 4);
  EXPECT_EQ(copy.height, 3);
  ASSERT_EQ(copy.pixels.size(), 12u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(copy.At(x, y), 0xFF000010u + y) << x << "," << y;
  }
  EXPECT_EQ(r.GetAspect(), 4.0f / 3.0f);

  r.EndFrame(true, 4.0f / 3.0f);
  EXPECT_EQ(r.GetFrameEnds(), 2u);
  ASSERT_TRUE(r.GetLastFrame(&copy));
  EXPECT_EQ(copy.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(copy.At(3, 2), 0xFF000022u);

  // A reset drops the frame; the copy of the last one stays.
  r.Reset();
  EXPECT_EQ(r.GetHeight(), 0);
  EXPECT_EQ(r.GetRow(0), nullptr);
  EXPECT_FALSE(r.Clear(0));
  ASSERT_TRUE(r.GetLastFrame(&copy));
  EXPECT_EQ(copy.At(3, 2), 0xFF000022u);
  r.EndFrame(true, 1.0f);  // an end without a frame: an empty copy
  ASSERT_TRUE(r.GetLastFrame(&copy));
  EXPECT_EQ(copy.width, 0);
  EXPECT_TRUE(copy.pixels.empty());
}

// The emulation thread draws frames of one colour each while another thread
// takes copies: every copy is one whole frame. Run under ThreadSanitizer
// (make test-tsan).
namespace {

struct CShared {
  CMemoryRenderer renderer;
  std::atomic<bool> done{false};
  std::atomic<int> copies{0};
};

uint32_t DrawFrames(void* argument) {
  auto* shared = static_cast<CShared*>(argument);
  for (uint32_t frame = 1; frame <= 2000; ++frame) {
    for (int y = 0; y < shared->renderer.GetHeight(); ++y) {
      uint32_t* row = shared->renderer.GetRow(y);
      for (int x = 0; x < shared->renderer.GetWidth(); ++x) row[x] = frame;
      shared->renderer.MarkLineDrawn(y);
    }
    shared->renderer.EndFrame(true, 1.0f);
    // Now and then let the other side catch up, so that both really overlap.
    if (frame % 200 == 0) {
      const int seen = shared->copies.load();
      for (int i = 0; i < 2000 && shared->copies.load() == seen; ++i) common::sys::SleepMs(0);
    }
  }
  shared->done.store(true);
  return 0;
}

}  // namespace

TEST(MemoryRenderer, CopiesAreWholeFramesWhileTheNextIsDrawn) {
  CShared shared;
  ASSERT_TRUE(shared.renderer.SetFrameSize(64, 32, false));
  common::sys::Thread* thread = common::sys::ThreadStart(DrawFrames, &shared);
  ASSERT_NE(thread, nullptr);
  uint32_t lastSeen = 0;
  bool whole = true;
  bool ordered = true;
  CFrameCopy copy;
  do {
    if (shared.renderer.GetLastFrame(&copy)) {
      for (uint32_t pixel : copy.pixels) whole = whole && pixel == copy.pixels[0];
      ordered = ordered && copy.pixels[0] >= lastSeen;
      lastSeen = copy.pixels[0];
      shared.copies.fetch_add(1);
    }
    common::sys::SleepMs(0);
  } while (!shared.done.load());
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(shared.renderer.GetFrameEnds(), 2000u);
  ASSERT_TRUE(shared.renderer.GetLastFrame(&copy));
  EXPECT_EQ(copy.pixels[0], 2000u);
}
