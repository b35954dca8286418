// The host input queue: what the GUI thread may post, and what reaches the
// machine when the run loop dispatches a half.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/core_fixture.h"
#include "gui/keys/key_codes.h"

namespace {

using Keys = std::vector<std::pair<int32_t, bool>>;

uint16_t Key(int32_t code, bool down) {
  return static_cast<uint16_t>((code << 8) | 0x02 | (down ? 0x01 : 0x00));
}

class InputQueue : public coretest::ClockedCoreTest {
 protected:
  void SetUp() override {
    ClockedCoreTest::SetUp();
    core().GetSynchronization() = false;
  }
  // The words posted now reach the machine within the next fiftieth.
  void Deliver() { RunFiftieths(1); }
};

TEST_F(InputQueue, AFullHalfKeeps255WordsAndTheOverflowWord) {
  const int32_t half = core().GetPostHalf();
  for (int i = 0; i < 300; ++i) core().PostInputEvent(Key(i % 200, true));
  EXPECT_EQ(core().GetInputCount(half), 256);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(core().GetInputWord(half, i), Key(i % 200, true)) << i;
  EXPECT_EQ(core().GetInputWord(half, 255), 0xFF04);
  EXPECT_EQ(core().GetInputCount(half ^ 1), 0);
}

TEST_F(InputQueue, RepeatsOfAKeyReachTheMachineOnceAndChangesInOrder) {
  ASSERT_TRUE(core().BeginRun());
  for (int i = 0; i < 5; ++i) core().PostInputEvent(Key(0x41, true));
  core().PostInputEvent(Key(0x41, false));
  core().PostInputEvent(Key(0x42, true));
  core().PostInputEvent(Key(0x42, false));
  Deliver();
  EXPECT_EQ(rig_->Device()->Keys(),
            (Keys{{0x41, true}, {0x41, false}, {0x42, true}, {0x42, false}}));

  // The control word releases every key that is still held.
  core().PostInputEvent(Key(0x43, true));
  core().PostInputEvent(0x0104);
  Deliver();
  const Keys keys = rig_->Device()->Keys();
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[4], std::make_pair(0x43, true));
  EXPECT_EQ(keys[5], std::make_pair(0x43, false));
  core().EndRun();
}

TEST_F(InputQueue, MouseEventsCarryButtonsAndPositions) {
  ASSERT_TRUE(core().BeginRun());
  core().PostInputEvent(0x0008 | (0 << 8));  // button 1 down at (5, -7)
  core().PostInputEvent(5);
  core().PostInputEvent(static_cast<uint16_t>(-7));
  core().PostInputEvent(0x0008 | (9 << 8));  // no button change, no move: nothing
  core().PostInputEvent(0);
  core().PostInputEvent(0);
  core().PostInputEvent(0x0008 | (3 << 8));  // button 2 up, no change, but a move
  core().PostInputEvent(20);
  core().PostInputEvent(30);
  core().PostInputEvent(0x0008 | (1 << 8));  // cut short at the end of the half
  core().PostInputEvent(1);
  Deliver();
  const std::vector<emu::CHostMouseEvent> mice = rig_->Device()->Mice();
  ASSERT_EQ(mice.size(), 2u);
  EXPECT_EQ(mice[0].buttons, emu::CHostMouseEvent::kButton1);
  EXPECT_EQ(mice[0].rawX, 5);
  EXPECT_EQ(mice[0].rawY, -7);
  // Without a window the renderer gives no frame position: the raw one.
  EXPECT_EQ(mice[0].x, 5.0);
  EXPECT_EQ(mice[0].y, -7.0);
  EXPECT_EQ(mice[1].buttons, emu::CHostMouseEvent::kButton1);
  EXPECT_EQ(mice[1].rawX, 20);
  EXPECT_EQ(mice[1].rawY, 30);

  // A mouse reset clears the record.
  core().PostInputEvent(0x0204);
  Deliver();
  ASSERT_EQ(rig_->Device()->Mice().size(), 3u);
  EXPECT_EQ(rig_->Device()->Mice()[2].buttons, 0);
  core().EndRun();
}

TEST_F(InputQueue, AResetQueueReleasesEverythingOnBothHalves) {
  core().ResetInputQueue();
  for (int half = 0; half < 2; ++half) {
    EXPECT_EQ(core().GetInputCount(half), 1);
    EXPECT_EQ(core().GetInputWord(half, 0), 0xFF04);
  }
}

class HostKeys : public coretest::ThreadedCoreTest {
 protected:
  // The words the core posts for the keys, read while the loop is held
  // (it then swaps no halves).
  std::vector<uint16_t> Posted(const std::vector<std::pair<int32_t, bool>>& keys) {
    EXPECT_TRUE(core().HoldAtSafePoint(true));
    const int32_t half = core().GetPostHalf();
    const int32_t before = core().GetInputCount(half);
    for (const auto& key : keys) EXPECT_TRUE(core().OnHostKey(key.first, key.second));
    std::vector<uint16_t> words;
    for (int32_t i = before; i < core().GetInputCount(half); ++i) {
      words.push_back(core().GetInputWord(half, i));
    }
    core().HoldAtSafePoint(false);
    return words;
  }
};

TEST_F(HostKeys, OnlyARunningEmulationViewPostsKeys) {
  // Stopped: nothing.
  EXPECT_TRUE(Posted({{0x41, true}}).empty());
  ASSERT_TRUE(core().StartEmulation(false, false));
  ASSERT_FALSE(core().IsConsoleShown());
  EXPECT_EQ(Posted({{0x41, true}, {0x41, false}}),
            (std::vector<uint16_t>{Key(0x41, true), Key(0x41, false)}));
  // 255 and negative codes are no keys (F11 and F12: below).
  EXPECT_TRUE(Posted({{255, true}, {-1, true}}).empty());

  // In the console view the console has every key.
  core().ShowConsole(true, false);
  EXPECT_TRUE(Posted({{0x41, true}}).empty());
  core().ShowConsole(false, false);

  // In break mode nothing is posted.
  core().Pause(false);
  EXPECT_TRUE(Posted({{0x41, true}}).empty());
  core().StopEmulation();
}

// F11 and F12 pressed alone (Shift does not count) are the main window's
// save and load keys in both views: the core answers false for them, takes
// their releases and their presses with Ctrl or Alt, and never posts them.
TEST_F(HostKeys, TheSaveAndLoadKeysAloneAreLeftToTheWindowInBothViews) {
  struct Case {
    int32_t modifier;
    int32_t key;
    bool pressAnswer;
  };
  const Case cases[] = {
      {0, gui::KeyF11, false},
      {gui::KeyLeftShift, gui::KeyF11, false},
      {gui::KeyLeftControl, gui::KeyF11, true},
      {gui::KeyRightAlt, gui::KeyF11, true},
      {0, gui::KeyF12, false},
      {gui::KeyRightShift, gui::KeyF12, false},
      {gui::KeyRightControl, gui::KeyF12, true},
      {gui::KeyLeftAlt, gui::KeyF12, true},
  };
  ASSERT_TRUE(core().StartEmulation(false, false));
  for (bool consoleView : {false, true}) {
    core().ShowConsole(consoleView, false);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (consoleView ? "console view" : "emulation view")
                                      << " key " << c.key << " modifier " << c.modifier);
      ASSERT_TRUE(core().HoldAtSafePoint(true));
      const int32_t half = core().GetPostHalf();
      const int32_t before = core().GetInputCount(half);
      if (c.modifier != 0) core().OnHostKey(c.modifier, true);
      EXPECT_EQ(core().OnHostKey(c.key, true), c.pressAnswer);
      EXPECT_TRUE(core().OnHostKey(c.key, false));
      if (c.modifier != 0) core().OnHostKey(c.modifier, false);
      // Only the modifier itself may have been posted.
      for (int32_t i = before; i < core().GetInputCount(half); ++i) {
        EXPECT_NE(core().GetInputWord(half, i) >> 8, c.key);
      }
      core().HoldAtSafePoint(false);
    }
  }
  core().StopEmulation();
}

TEST_F(HostKeys, PausingAndResumingReleaseTheMachinesKeys) {
  ASSERT_TRUE(core().StartEmulation(false, false));
  core().Pause(false);
  // The loop stands in break mode and swaps no halves.
  const int32_t half = core().GetPostHalf();
  int32_t count = core().GetInputCount(half);
  ASSERT_GT(count, 0);
  EXPECT_EQ(core().GetInputWord(half, count - 1), 0x0304);
  core().Resume();
  core().Pause(false);
  // Resume posted one as well, then Pause another.
  EXPECT_EQ(core().GetInputWord(core().GetPostHalf(), core().GetInputCount(core().GetPostHalf()) - 1),
            0x0304);
  core().StopEmulation();
}

TEST_F(HostKeys, AMouseEventThatDoesNotFitResetsTheMouse) {
  // The thread lives and the emulation view is shown, but nothing runs: no
  // half is dispatched.
  core().ShowConsole(false, false);
  const int32_t half = core().GetPostHalf();
  for (int i = 0; i < 252; ++i) core().PostInputEvent(Key(0x41, true));
  EXPECT_TRUE(core().OnHostMouse(1, 2, 0));
  EXPECT_EQ(core().GetInputCount(half), 255);
  EXPECT_EQ(core().GetInputWord(half, 252), 0x0008);
  EXPECT_EQ(core().GetInputWord(half, 253), 1);
  EXPECT_EQ(core().GetInputWord(half, 254), 2);
  EXPECT_TRUE(core().OnHostMouse(3, 4, 1));
  // The reset lands in the last slot, which always holds the overflow word.
  EXPECT_EQ(core().GetInputCount(half), 256);
  EXPECT_EQ(core().GetInputWord(half, 255), 0xFF04);

  // In the console view the mouse posts nothing.
  core().ResetInputQueue();
  core().ShowConsole(true, false);
  EXPECT_TRUE(core().OnHostMouse(1, 2, 0));
  EXPECT_EQ(core().GetInputCount(half), 1);
}

}  // namespace
