// The main window's keys and the screen's mouse: F11 and F12 reach the
// state entries in both views, and a double click captures the mouse for
// the running machine until the middle button gives it back.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/app_session.h"
#include "common/text.h"
#include "emu/framework/computer.h"
#include "emu/framework/host_mouse.h"
#include "gui/painter.h"

namespace {

using apptest::CAppRun;
using apptest::CProgramFolder;

// The entries' commands are replaced by a recorder: the state files are
// not what these tests look at.
int g_saveRuns = 0;
int g_loadRuns = 0;

bool RecordSave(gui::CMenuItem*, int, int kind, int) {
  if (kind == gui::kMenuExecute) ++g_saveRuns;
  return true;
}

bool RecordLoad(gui::CMenuItem*, int, int kind, int) {
  if (kind == gui::kMenuExecute) ++g_loadRuns;
  return true;
}

// The machine's mouse events, recorded on the emulation thread.
class CMouseRecord {
 public:
  void Add(const emu::CHostMouseEvent* event) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back({event->buttons, event->rawX, event->rawY});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_.size();
  }
  std::vector<std::vector<int>> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::move(events_);
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<int>> events_;
};

CMouseRecord g_mice;

void RecordMouse(void* record, const emu::CHostMouseEvent* event) {
  static_cast<CMouseRecord*>(record)->Add(event);
}

class Input : public testing::Test {
 protected:
  void SetUp() override {
    common::SelectLanguage(common::GetDefaultLanguage());
    if (apptest::DemoProgram().empty()) GTEST_SKIP() << "demo.asm was not assembled";
    run_.reset(new CAppRun());
    ASSERT_TRUE(run_->IsStarted());
    run_->Accept();
    ASSERT_TRUE(run_->MountDemo());
  }
  CAppRun& run() { return *run_; }

  CProgramFolder folder_;
  std::unique_ptr<CAppRun> run_;
};

TEST_F(Input, F11AndF12AloneRunTheStateEntriesInBothViews) {
  emu::CEmuMainMenu& menu = run().Menu();
  menu.GetSaveStateItem()->CommandHandler() = &RecordSave;
  menu.GetLoadStateItem()->CommandHandler() = &RecordLoad;
  struct Case {
    int modifier;
    int key;
    int saves;
    int loads;
  };
  const Case cases[] = {
      {0, gui::KeyF11, 1, 0},
      {gui::KeyLeftShift, gui::KeyF11, 1, 0},
      {gui::KeyRightControl, gui::KeyF11, 0, 0},
      {gui::KeyLeftAlt, gui::KeyF11, 0, 0},
      {0, gui::KeyF12, 0, 1},
      {gui::KeyRightShift, gui::KeyF12, 0, 1},
      // Ctrl+F12 is the console's BREAK.
      {gui::KeyLeftControl, gui::KeyF12, 0, 0},
      {gui::KeyRightAlt, gui::KeyF12, 0, 0},
  };
  for (bool consoleView : {true, false}) {
    if (!consoleView) {
      ASSERT_TRUE(run().StartEmulation());
      ASSERT_FALSE(run().Core()->IsConsoleShown());
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (consoleView ? "console view" : "emulation view")
                                      << " key " << c.key << " modifier " << c.modifier);
      g_saveRuns = g_loadRuns = 0;
      if (c.modifier != 0) run().Key(c.modifier, true);
      EXPECT_TRUE(run().Key(c.key, true));
      // The release does nothing.
      EXPECT_TRUE(run().Key(c.key, false));
      if (c.modifier != 0) run().Key(c.modifier, false);
      EXPECT_EQ(g_saveRuns, c.saves);
      EXPECT_EQ(g_loadRuns, c.loads);
    }
  }
}

TEST_F(Input, KeysReachTheMachineWhileItRuns) {
  ASSERT_TRUE(run().StartEmulation());
  emu::CEmuCore* core = run().Core();
  ASSERT_TRUE(core->HoldAtSafePoint(true));
  const int32_t half = core->GetPostHalf();
  const int32_t before = core->GetInputCount(half);
  EXPECT_TRUE(run().Key('A', true));
  EXPECT_TRUE(run().Key('A', false));
  ASSERT_EQ(core->GetInputCount(half), before + 2);
  EXPECT_EQ(core->GetInputWord(half, before), 0x4103);
  EXPECT_EQ(core->GetInputWord(half, before + 1), 0x4102);
  core->HoldAtSafePoint(false);
}

TEST_F(Input, ADoubleClickCapturesTheMouseAndTheMiddleButtonReleasesIt) {
  emu::CEmuMainWindow& window = run().Window();
  HWND screen = window.GetScreenHandle();
  // The centre the window puts the cursor back on, in client coordinates.
  RECT rect;
  ASSERT_TRUE(GetWindowRect(screen, &rect));
  POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  POINT client = centre;
  ASSERT_TRUE(ScreenToClient(screen, &client));
  const int cx = client.x, cy = client.y;

  // Stopped: a double click neither captures nor sends anything.
  EXPECT_FALSE(run().Mouse(cx, cy, gui::MouseEvent::LeftDoubleClick));
  EXPECT_FALSE(window.IsMouseCaptured());

  ASSERT_TRUE(run().StartEmulation());
  emu::CEmuCore* core = run().Core();
  ASSERT_TRUE(core->HoldAtSafePoint(true));
  core->GetMachine()->GetPartHostMouse()->AddListener(&g_mice, &RecordMouse);
  core->HoldAtSafePoint(false);
  g_mice.Take();
  // Started with the option on: the hand hints at the capture.
  EXPECT_EQ(window.EnsureCursor()->GetKind(), 2);
  EXPECT_TRUE(window.IsCaptureArmed());
  // Nothing but a double click is looked at before.
  EXPECT_FALSE(run().Mouse(cx, cy, gui::MouseEvent::LeftDown));
  EXPECT_TRUE(run().Mouse(cx, cy, gui::MouseEvent::LeftDoubleClick));
  EXPECT_TRUE(window.IsMouseCaptured());
  CURSORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags & CURSOR_SHOWING, 0u);
  // The title tells how to let go.
  window.UpdateStatus();
  EXPECT_NE(apptest::Text(window.GetTitle()).find(u"press middle button"), std::u16string::npos);

  // Moves and buttons, measured from the centre, reach the machine.
  SetCursorPos(centre.x, centre.y);
  EXPECT_TRUE(run().Mouse(cx, cy, gui::MouseEvent::Move));  // no movement: nothing
  EXPECT_TRUE(run().Mouse(cx + 5, cy - 3, gui::MouseEvent::Move));
  EXPECT_TRUE(run().Mouse(cx, cy, gui::MouseEvent::LeftDoubleClick));
  // (buttons, x, y): the reset of the capture, the move, then the click as
  // a press and a release.
  const std::vector<std::vector<int>> expected = {{0, 0, 0}, {0, 5, -3}, {1, 0, 0}, {0, 0, 0}};
  EXPECT_TRUE(run().PumpUntil([&] { return g_mice.Count() >= 4; }));
  EXPECT_EQ(g_mice.Take(), expected);

  EXPECT_TRUE(run().Mouse(cx, cy, gui::MouseEvent::MiddleDown));
  EXPECT_FALSE(window.IsMouseCaptured());
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_NE(info.flags & CURSOR_SHOWING, 0u);
  // No longer captured: the middle button's release is not looked at.
  EXPECT_FALSE(run().Mouse(cx, cy, gui::MouseEvent::MiddleUp));

  // Captured again, then the emulation stops: the next sync lets go.
  EXPECT_TRUE(run().Mouse(cx, cy, gui::MouseEvent::LeftDoubleClick));
  EXPECT_TRUE(window.IsMouseCaptured());
  run().Execute(run().Menu().GetStopItem());
  window.SyncWithCore(true);
  EXPECT_FALSE(window.IsMouseCaptured());
  EXPECT_FALSE(window.IsCaptureArmed());
  EXPECT_EQ(window.EnsureCursor()->GetKind(), 0);
}

TEST_F(Input, TheCaptureOptionTurnsTheDoubleClickOff) {
  emu::CEmuMainWindow& window = run().Window();
  gui::CMenuItem* option = run().Menu().GetInputMenu()->GetItem(0);
  EXPECT_TRUE(option->IsChecked());
  ASSERT_TRUE(run().StartEmulation());
  EXPECT_TRUE(run().Execute(option));
  EXPECT_FALSE(run().Registry().emuCaptureMouseOnDblClick);
  EXPECT_FALSE(option->IsChecked());
  EXPECT_EQ(window.EnsureCursor()->GetKind(), 0);
  EXPECT_FALSE(run().Mouse(10, 10, gui::MouseEvent::LeftDoubleClick));
  EXPECT_FALSE(window.IsMouseCaptured());
  // On again while running: the hand.
  EXPECT_TRUE(run().Execute(option));
  EXPECT_EQ(window.EnsureCursor()->GetKind(), 2);
}

}  // namespace
