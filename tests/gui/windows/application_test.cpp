// The application object and its message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gui/menu.h"
#include "gui/windows/application.h"
#include "win32_test_support.h"

using gui::Windows::CApplication;
using wintest::TestFrame;

namespace {

// WindowProc tests for the whole range from kFirst to kDestroy, so these values must stay
// consecutive with those two at the ends.
constexpr UINT kFirst = WM_APP + 1;
constexpr UINT kSecond = WM_APP + 2;
constexpr UINT kBusy = WM_APP + 3;
constexpr UINT kDestroy = WM_APP + 4;

// A main window that records the messages of the test and runs their
// actions.
class LoopFrame : public TestFrame {
 public:
  // Events are turned off while the members below still exist; they are destroyed right after this
  // body.
  ~LoopFrame() override { SuppressEvents(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A test message is recorded before its action runs and never reaches the base class.
    // Everything else goes on to TestFrame.
    if (message >= kFirst && message <= kDestroy) {
      seen.push_back(message);
      if (message == kBusy && onBusy) onBusy();
      if (message == kDestroy && application != nullptr) application->DestroyMainWindow();
      return 0;
    }
    return TestFrame::WindowProc(message, wParam, lParam);
  }

  std::vector<UINT> seen;
  std::function<void()> onBusy;
  CApplication* application = nullptr;
};

}  // namespace

TEST(Application, WithoutAModuleInstanceNothingIsCreated) {
  CApplication application;
  int exitCode = 5;
  EXPECT_FALSE(application.InitInstance(&exitCode));
  // The 5 set above is overwritten, which shows that a failed start reports its own exit code.
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(application.GetMainWindow(), nullptr);
  EXPECT_EQ(application.Run(), -1) << "no main window, no loop";
  EXPECT_TRUE(application.WaitUntilIdle(0));
  EXPECT_TRUE(application.WaitUntilIdle(3)) << "no loop runs";
}

TEST(Application, ThePlainApplicationMakesASmallFrameWithAnEmptyMenuBar) {
  CApplication application;
  ASSERT_NE(gui::GetMenuBackend(), nullptr) << "menus can be built from now on";
  int exitCode = 5;
  ASSERT_TRUE(application.Initialise(&exitCode, wintest::Instance(), nullptr, nullptr, SW_SHOW));
  EXPECT_EQ(exitCode, 0);
  auto* frame = application.GetNativeMainWindow();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(static_cast<gui::CFrameWindowBase*>(frame), application.GetMainWindow());
  ASSERT_NE(frame->GetHandle(), nullptr);
  RECT rect;
  GetWindowRect(frame->GetHandle(), &rect);
  EXPECT_EQ(rect.right - rect.left, 320);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  ASSERT_NE(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(frame->GetMenuBar()->GetItemCount(), 0);
  EXPECT_EQ(GetMenu(frame->GetHandle()), static_cast<HMENU>(frame->GetMenuBar()->GetNativeMenu()));

  // The quit is requested before the loop starts, so Run shows the window, finds the request and
  // returns 7 without waiting for input.
  PostQuitMessage(7);
  EXPECT_EQ(application.Run(), 7);
  EXPECT_TRUE(IsWindowVisible(frame->GetHandle()));
  application.Exit();
  EXPECT_EQ(application.GetMainWindow(), nullptr);
}

TEST(Application, AQuitTakenInTheMiddleOfABurstEndsTheLoopAtOnce) {
  auto* frame = new LoopFrame();
  CApplication application(frame);
  int exitCode = 0;
  ASSERT_TRUE(application.Initialise(&exitCode, wintest::Instance(), nullptr, nullptr, SW_SHOW));
  PostMessageW(frame->GetHandle(), kFirst, 0, 0);
  // Posted this way, WM_QUIT keeps its place in the queue between the two messages.
  // PostQuitMessage would deliver it only after the other posted messages, and kSecond would be
  // seen too.
  PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 9, 0);
  PostMessageW(frame->GetHandle(), kSecond, 0, 0);
  EXPECT_EQ(application.Run(), 9);
  EXPECT_EQ(frame->seen, std::vector<UINT>{kFirst});
  EXPECT_TRUE(application.WaitUntilIdle(2)) << "the loop has ended";
  application.Exit();
  // Takes what the ended loop left in this thread's queue, so that it does not reach the next
  // test's loop.
  wintest::PumpMessages();
}

TEST(Application, OtherThreadsWaitUntilTheGuiThreadIsIdle) {
  auto* frame = new LoopFrame();
  CApplication application(frame);
  int exitCode = 0;
  ASSERT_TRUE(application.Initialise(&exitCode, wintest::Instance(), nullptr, nullptr, SW_SHOW));
  // The value -1 means that no thread has answered yet; the answers are 0 for busy and 1 for idle.
  std::atomic<int> whileBusy{-1};
  std::atomic<int> onceIdle{-1};
  std::thread waiter;
  const DWORD guiThread = GetCurrentThreadId();
  frame->onBusy = [&] {
    // The GUI thread is inside a message: one poll does not see it idle.
    std::thread probe([&] { whileBusy = application.WaitUntilIdle(1) ? 1 : 0; });
    // Joining inside the message handler is what keeps the GUI thread busy for the whole probe.
    // The probe must therefore use a limited wait: with -1 both threads would wait for each other.
    probe.join();
    // Without a limit the wait ends once the queue runs dry.
    waiter = std::thread([&] {
      onceIdle = application.WaitUntilIdle(-1) ? 1 : 0;
      // Only this message ends the loop, so Run returns 3 only after the unlimited wait has come
      // back. The thread id is taken beforehand because GetCurrentThreadId here would name the
      // waiting thread.
      PostThreadMessageW(guiThread, WM_QUIT, 3, 0);
    });
  };
  PostMessageW(frame->GetHandle(), kBusy, 0, 0);
  EXPECT_EQ(application.Run(), 3);
  // The thread is not started if the busy message never arrived, and joining it then would throw.
  if (waiter.joinable()) waiter.join();
  EXPECT_EQ(whileBusy.load(), 0);
  EXPECT_EQ(onceIdle.load(), 1);
  application.Exit();
}

TEST(Application, DestroyingTheMainWindowEndsTheLoopWithZero) {
  auto* frame = new LoopFrame();
  CApplication application(frame);
  // Must be set before the message is handled, since WindowProc does nothing for kDestroy without
  // it.
  frame->application = &application;
  int exitCode = 0;
  ASSERT_TRUE(application.Initialise(&exitCode, wintest::Instance(), nullptr, nullptr, SW_SHOW));
  PostMessageW(frame->GetHandle(), kDestroy, 0, 0);
  EXPECT_EQ(application.Run(), 0);
  // Destroying the main window ends the native window but leaves the frame object alive, so it can
  // still be asked here, before Exit.
  EXPECT_EQ(frame->GetHandle(), nullptr);
  EXPECT_FALSE(frame->IsCreated());
  application.Exit();
}
