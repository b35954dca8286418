/*
 * Tests the renderer's bookkeeping without a real window: which lines are stale or changed, and
 * whether a frame is worth presenting. The emulation side marks lines and calls EndFrame, which
 * makes the frame ready if something changed or a redraw was requested. The display side calls
 * PresentIfNeeded, which uses up that readiness. SetFrameSize comes before any line tracking,
 * since it sets the line count and resets the line state. The last test runs both sides on two
 * threads over one shared renderer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/system.h"
#include "emu/framework/no_draw_renderer.h"
#include "emu/framework/null_renderer.h"

namespace {

// "No Draw" leaves the window operations to the back-ends; this one has a
// client rectangle and a frame it sizes itself, as a window renderer does.
class CTestRenderer : public emu::CNoDrawRenderer {
 public:
  bool AttachWindow(void*) override { return true; }
  void RequestClear() override {}
  bool GetClientRect(int* x, int* y, int* width, int* height) override {
    // A negative width stands for a window without a client rectangle; the outputs are then left
    // untouched. This is the state after construction.
    if (clientWidth < 0) return false;
    *x = 0;
    *y = 0;
    *width = clientWidth;
    *height = clientHeight;
    return true;
  }
  bool SetFrameSize(int width, int height, bool notify) override {
    // Counts the calls, so a test can tell a resize that was skipped from one that was repeated.
    ++sizeCalls;
    CreateRows(width, height);
    return CNoDrawRenderer::SetFrameSize(width, height, notify);
  }
  int clientWidth = -1;
  int clientHeight = 0;
  int sizeCalls = 0;
};

TEST(Renderer, ConstructionState) {
  CTestRenderer r;
  EXPECT_TRUE(r.IsFrameReady());
  EXPECT_FALSE(r.IsRedrawRequested());
  EXPECT_EQ(r.GetChangedLines(), 0);
  EXPECT_EQ(r.GetStaleLines(), 0);
  EXPECT_EQ(r.GetFirstChangedLine(), 2048);
  EXPECT_EQ(r.GetLastChangedLine(), -1);
  EXPECT_EQ(r.GetFrameCounter(), 1u);
  EXPECT_EQ(r.GetBorderColour(), 0xFF000000u);
  EXPECT_EQ(r.GetAspect(), 0.0f);
  EXPECT_EQ(r.GetScaleMode(), 0);
  EXPECT_FALSE(r.GetVSync(false));
  EXPECT_TRUE(r.IsAvailable());
  EXPECT_STREQ(r.GetName(), "No Draw");
  EXPECT_EQ(r.Clone(), nullptr);
}

TEST(Renderer, PresentOnceThenOnlyChangedFrames) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(16, 8, false));
  EXPECT_TRUE(r.PresentIfNeeded(false));  // ready since construction
  EXPECT_FALSE(r.PresentIfNeeded(false));
  r.EndFrame(true, 1.5f);  // nothing changed
  EXPECT_FALSE(r.IsFrameReady());
  EXPECT_FALSE(r.PresentIfNeeded(false));
  // The aspect is stored even by a frame end that leaves nothing to present.
  EXPECT_EQ(r.GetAspect(), 1.5f);
  r.MarkLineChanged(3);
  r.MarkLineChanged(3);
  r.MarkLineChanged(5);
  EXPECT_EQ(r.GetChangedLines(), 2);
  EXPECT_EQ(r.GetFirstChangedLine(), 3);
  EXPECT_EQ(r.GetLastChangedLine(), 5);
  r.EndFrame(false, 1.0f);
  EXPECT_TRUE(r.PresentIfNeeded(false));
  EXPECT_FALSE(r.PresentIfNeeded(false));
  // The counter starts at 1 and each of the five PresentIfNeeded calls above added one, whether it
  // presented or not.
  EXPECT_EQ(r.GetFrameCounter(), 6u);
}

TEST(Renderer, ForcedPresentRedrawsTheNextFrame) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(16, 8, false));
  EXPECT_TRUE(r.PresentIfNeeded(true));
  EXPECT_FALSE(r.IsFrameReady());
  // A forced present leaves a redraw request behind. The next EndFrame uses it up by marking all 8
  // lines changed, so that frame is presented though no line was marked by hand.
  EXPECT_TRUE(r.IsRedrawRequested());
  EXPECT_EQ(r.GetChangedLines(), 0);
  r.EndFrame(false, 0.0f);
  EXPECT_FALSE(r.IsRedrawRequested());
  EXPECT_EQ(r.GetChangedLines(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.GetLineFlags()[i] & 0x02, 0x02) << i;
  // The entry just past the frame stays clear, so the redraw marks exactly the lines of the frame.
  EXPECT_EQ(r.GetLineFlags()[8], 0);
  EXPECT_TRUE(r.PresentIfNeeded(false));
}

struct CFrameCallback {
  bool answer = false;
  int calls = 0;
  // A plain function pointer carries no object, so the object comes back through the context
  // pointer.
  static bool Call(void* context) {
    auto* self = static_cast<CFrameCallback*>(context);
    ++self->calls;
    return self->answer;
  }
};

TEST(Renderer, FrameCallbackMayAskForARedraw) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(4, 4, false));
  ASSERT_TRUE(r.PresentIfNeeded(false));
  CFrameCallback callback;
  r.SetFrameCallback(CFrameCallback::Call, &callback);
  r.EndFrame(false, 0.0f);
  EXPECT_EQ(callback.calls, 1);
  // The callback ran but answered false, and no line had changed, so there is nothing to present.
  EXPECT_FALSE(r.IsFrameReady());
  callback.answer = true;
  // From here a true answer and a pending request apply together. EndFrame clears the request and
  // marks all 4 lines.
  r.RequestRedraw();
  r.EndFrame(false, 0.0f);
  EXPECT_FALSE(r.IsRedrawRequested());
  EXPECT_EQ(r.GetChangedLines(), 4);
  EXPECT_TRUE(r.PresentIfNeeded(false));
}

TEST(Renderer, LineCountIsCappedNotWrapped) {
  CTestRenderer r;
  struct Case {
    int height, lines;
  };
  // The heights surround the limit of 2048. If the count wrapped instead of stopping there, 2049
  // would give 1, 4096 would give 0 and 5000 would give 904.
  for (const Case& c : {Case{1, 1}, Case{300, 300}, Case{2047, 2047}, Case{2048, 2048},
                        Case{2049, 2048}, Case{4096, 2048}, Case{5000, 2048}}) {
    SCOPED_TRACE(c.height);
    ASSERT_TRUE(r.SetFrameSize(2, c.height, false));
    EXPECT_EQ(r.GetLineCount(), c.lines);
    EXPECT_EQ(r.GetStaleLines(), c.lines);
    r.RequestRedraw();
    r.EndFrame(false, 0.0f);
    EXPECT_EQ(r.GetChangedLines(), c.lines);
    r.MarkLineChanged(c.height - 1);  // beyond the tracked lines: ignored
  }
}

// The display device's loop: draw a line only when it needs drawing, then
// mark it drawn. Each step's expected state: which of the four lines need
// drawing ("1" per line that does), the stale, changed and countdown counts
// and the changed range.
TEST(Renderer, LinesNeedDrawingUntilDrawnAndAgainInAFullRedraw) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(16, 4, false));
  enum Action { kDraw, kFullRedraw };
  // The expected values are the state after the step, and each step builds on the one before, so
  // the order of the rows matters. The line number has no use in a kFullRedraw row.
  struct Step {
    Action action;
    int line;
    const char* needs;
    int stale, changed, countdown, first, last;
  } steps[] = {
      {kDraw, 1, "1011", 3, 1, 0, 1, 1},
      {kDraw, 1, "1011", 3, 1, 0, 1, 1},  // drawn again: counted once
      {kDraw, 3, "1010", 2, 2, 0, 1, 3},
      {kDraw, 4, "1010", 2, 2, 0, 1, 3},   // beyond the frame: not tracked
      {kDraw, -1, "1010", 2, 2, 0, 1, 3},
      {kFullRedraw, 0, "1111", 2, 2, 4, 1, 3},
      {kDraw, 1, "1111", 2, 2, 3, 1, 3},  // current lines are drawn again too
      {kDraw, 0, "1111", 1, 3, 2, 0, 3},
      {kDraw, 2, "1111", 0, 4, 1, 0, 3},
      {kDraw, 3, "0000", 0, 4, 0, 0, 3},
  };
  EXPECT_EQ(r.GetStaleLines(), 4);
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(i);
    if (step.action == kDraw) {
      r.MarkLineDrawn(step.line);
    } else {
      r.RequestFullRedraw();
    }
    std::string needs;
    for (int line = 0; line < 4; ++line) needs += r.LineNeedsDrawing(line) ? '1' : '0';
    EXPECT_EQ(needs, step.needs);
    EXPECT_EQ(r.GetStaleLines(), step.stale);
    EXPECT_EQ(r.GetChangedLines(), step.changed);
    EXPECT_EQ(r.GetRedrawCountdown(), step.countdown);
    EXPECT_EQ(r.GetFirstChangedLine(), step.first);
    EXPECT_EQ(r.GetLastChangedLine(), step.last);
  }
  EXPECT_TRUE(r.LineNeedsDrawing(4));  // untracked lines are always drawn
  for (int line = 0; line < 4; ++line) {
    EXPECT_EQ(r.GetLineFlags()[line], emu::CRenderer::kLineCurrent | emu::CRenderer::kLineChanged);
  }
  // A new size makes every line stale again.
  ASSERT_TRUE(r.SetFrameSize(16, 4, false));
  // The size was again 16 by 4, so the reset comes from the call itself and not from a difference
  // in size.
  EXPECT_TRUE(r.LineNeedsDrawing(1));
  EXPECT_EQ(r.GetStaleLines(), 4);
}

TEST(Renderer, SizeChangeResetsTheLineState) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(8, 8, false));
  r.MarkLineChanged(2);
  // Gives the countdown a value other than zero, so that the reset by the next SetFrameSize can be
  // seen.
  r.SetRedrawCountdown(8);
  ASSERT_TRUE(r.SetFrameSize(8, 10, false));
  EXPECT_EQ(r.GetChangedLines(), 0);
  EXPECT_EQ(r.GetStaleLines(), 10);
  EXPECT_EQ(r.GetFirstChangedLine(), 2048);
  EXPECT_EQ(r.GetLastChangedLine(), -1);
  EXPECT_EQ(r.GetRedrawCountdown(), 0);
  EXPECT_EQ(r.GetLineFlags()[2], 0);
  EXPECT_TRUE(r.HasFrameSize(8, 10));
  EXPECT_FALSE(r.HasFrameSize(8, 8));
}

TEST(Renderer, ResizeToClient) {
  CTestRenderer r;
  EXPECT_FALSE(r.ResizeToClient());  // no client rectangle
  r.clientWidth = 320;
  r.clientHeight = 200;
  EXPECT_TRUE(r.ResizeToClient());
  EXPECT_TRUE(r.HasFrameSize(320, 200));
  // False here means that no resize was needed. sizeCalls staying at 1 shows that SetFrameSize was
  // not called again.
  EXPECT_FALSE(r.ResizeToClient());  // fits already
  EXPECT_EQ(r.sizeCalls, 1);
}

TEST(Renderer, VSyncScaleModeAndClientToFrame) {
  CTestRenderer r;
  r.SetVSync(true);
  EXPECT_TRUE(r.GetVSync(false));
  // Passing true leaves the setting off and returns the new state, so the order of these three
  // checks matters.
  EXPECT_FALSE(r.GetVSync(true));
  EXPECT_FALSE(r.GetVSync(false));
  r.SetScaleMode(1);
  EXPECT_EQ(r.GetScaleMode(), 1);
  double x = 0, y = 0;
  EXPECT_TRUE(r.ClientToFrame(7, -3, &x, &y));
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, -3.0);
  int a, b, c, d;
  // The qualified call bypasses the override in CTestRenderer and reaches the base's own answer.
  // On false nothing is reported, so the four variables stay uninitialised and are not read.
  EXPECT_FALSE(static_cast<emu::CNoDrawRenderer&>(r).CNoDrawRenderer::GetClientRect(&a, &b, &c, &d));
  EXPECT_FALSE(r.InitDevice());
  EXPECT_FALSE(r.Clear(0xFF000000u));
}

TEST(Renderer, ResetBlackensTheBorderAndDropsTheFrame) {
  CTestRenderer r;
  ASSERT_TRUE(r.SetFrameSize(8, 8, false));
  ASSERT_TRUE(r.PresentIfNeeded(false));
  r.Reset();  // black border: the frame only goes
  EXPECT_FALSE(r.IsFrameReady());
  EXPECT_EQ(r.GetWidth(), 0);
  EXPECT_EQ(r.GetHeight(), 0);
  ASSERT_TRUE(r.SetFrameSize(8, 8, false));
  // A new border colour makes the frame ready and marks all 8 lines, with no EndFrame in between.
  r.SetBorderColour(0xFF0000FFu);
  EXPECT_TRUE(r.IsFrameReady());
  EXPECT_EQ(r.GetChangedLines(), 8);
  ASSERT_TRUE(r.PresentIfNeeded(false));
  r.Reset();
  EXPECT_EQ(r.GetBorderColour(), 0xFF000000u);
  // This time Reset changed the border from a colour back to black, and that change leaves the
  // frame ready, unlike the first Reset above.
  EXPECT_TRUE(r.IsFrameReady());
}

TEST(Renderer, FrameCounterSkipsZero) {
  CTestRenderer r;
  for (int i = 0; i < 3; ++i) r.PresentIfNeeded(false);
  EXPECT_EQ(r.GetFrameCounter(), 4u);
  // Wrap: a counter at 0xFFFFFFFF goes to 1.
  struct CAccess : CTestRenderer {
    // frameCounter_ is reachable from a derived class only, hence the local struct.
    void Set(uint32_t v) { frameCounter_ = v; }
  } a;
  a.Set(0xFFFFFFFEu);
  a.PresentIfNeeded(false);
  EXPECT_EQ(a.GetFrameCounter(), 0xFFFFFFFFu);
  a.PresentIfNeeded(false);
  EXPECT_EQ(a.GetFrameCounter(), 1u);
}

TEST(Renderer, NoRendering) {
  emu::CNullRenderer r;
  EXPECT_STREQ(r.GetName(), "No Rendering");
  EXPECT_FALSE(r.SetFrameSize(10, 10, true));
  EXPECT_FALSE(r.AttachWindow(nullptr));
  r.RequestClear();
  std::unique_ptr<emu::CRenderer> clone(r.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetName(), "No Rendering");
  EXPECT_NE(dynamic_cast<emu::CNullRenderer*>(clone.get()), nullptr);
  // There is no client rectangle to fit, so no resize takes place.
  EXPECT_FALSE(r.ResizeToClient());
}

// The emulation thread ends frames while the GUI thread presents them. Run
// under ThreadSanitizer (make test-tsan).
struct CShared {
  // Used by both threads without a lock in this test, so the renderer has to synchronise itself.
  // The atomics below carry the progress between the two sides.
  CTestRenderer renderer;
  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
  std::atomic<int> presented{0};
};

uint32_t Emulation(void* argument) {
  auto* shared = static_cast<CShared*>(argument);
  for (int frame = 0; frame < 20000; ++frame) {
    shared->renderer.MarkLineChanged(frame % 64);
    if (frame % 50 == 0) shared->renderer.RequestRedraw();
    shared->renderer.EndFrame(true, 4.0f / 3.0f);
    shared->frames.fetch_add(1);
    // Now and then wait for the GUI side, so that both really overlap.
    if (frame % 1000 == 999) {
      const int seen = shared->presented.load();
      // The wait gives up after 2000 turns, so it cannot hang when the other side presents nothing
      // more.
      for (int i = 0; i < 2000 && shared->presented.load() == seen; ++i) common::sys::SleepMs(0);
    }
  }
  shared->done.store(true);
  return 0;
}

TEST(Renderer, EndOfFrameAgainstPresentation) {
  CShared shared;
  // Sized before the thread starts, so the line state is not rebuilt while the other side marks
  // lines.
  ASSERT_TRUE(shared.renderer.SetFrameSize(64, 64, false));
  common::sys::Thread* thread = common::sys::ThreadStart(Emulation, &shared);
  ASSERT_NE(thread, nullptr);
  int presented = 0;
  // The condition is tested last, so at least one present is tried even if the emulation thread
  // has already finished.
  do {
    // Once 99 frames of each hundred are shown the next one is forced, so the forced path also
    // runs against EndFrame.
    if (shared.renderer.PresentIfNeeded(presented % 100 == 99)) shared.presented.store(++presented);
    if (presented % 10 == 0) shared.renderer.GetVSync(false);
    common::sys::SleepMs(0);
  } while (!shared.done.load());
  // The thread works on a local object, so it must have ended before this function returns.
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_EQ(shared.frames.load(), 20000);
  EXPECT_GT(presented, 0);
  EXPECT_EQ(shared.renderer.GetLineCount(), 64);
}

}  // namespace
