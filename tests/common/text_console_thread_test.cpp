// The console shared between a printing thread and the painting thread.
// Run it under ThreadSanitizer (make test-tsan): every shared field must be
// read and written under the console's locks or atomically.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/system.h"
#include "common/text_console.h"
#include "gui/keys/key_codes.h"
#include "support/test_surface.h"

namespace {

using common::CAnsiString;
using common::CTextConsole;

// Six times the limit of 500 set below, so old lines are being dropped while the other thread
// paints.
constexpr int kLines = 3000;

// What both threads touch. It lives on the test's stack, so the printer has to be finished before
// the test returns.
struct CShared {
  CTextConsole console;
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::atomic<int> paints{0};
};

uint32_t Printer(void* argument) {
  auto* shared = static_cast<CShared*>(argument);
  for (int i = 0; i < kLines; ++i) {
    CAnsiString text;
    text.Format("trace %d", i);
    if (i % 7 == 0) {
      // Two prints for one line, so a paint from the other thread can fall between them.
      shared->console.Print(CAnsiString("part "), false);
      shared->console.PrintColoured(text, common::ColorTrace, true);
    } else {
      shared->console.PrintColoured(text, common::ColorTraceWrite, true);
    }
    if (i % 500 == 0) shared->console.SetIgnoreDuplicates(i % 1000 == 0);
    // Now and then wait for a paint, so that printing and painting overlap.
    if (i % 300 == 299) {
      const int seen = shared->paints.load();
      // The wait is bounded: if no paint comes in 2000 turns, the printer goes on instead of
      // hanging.
      for (int n = 0; n < 2000 && shared->paints.load() == seen; ++n) common::sys::SleepMs(0);
    }
  }
  shared->done.store(true);
  return 0;
}

void Changed(void* context) { static_cast<CShared*>(context)->changes.fetch_add(1); }

TEST(TextConsoleThreads, PrintWhilePaintingAndTyping) {
  CShared shared;
  shared.console.SetChangeCallback(Changed, &shared);
  shared.console.SetMaxLines(500);
  testsupport::CTestSurface surface(200, 120);
  common::sys::Thread* thread = common::sys::ThreadStart(Printer, &shared);
  ASSERT_NE(thread, nullptr);
  int paints = 0;
  // Goes on after the printer is done until three paints have happened, so a fast printer can't
  // skip the overlap.
  while (!shared.done.load() || paints < 3) {
    if (shared.console.IsChanged()) {
      ASSERT_TRUE(shared.console.Paint(surface));
      shared.paints.store(++paints);
    }
    shared.console.SetKeyState('A' + paints % 26, true, false);
    shared.console.SetKeyState('A' + paints % 26, false, false);
    if (paints % 5 == 0) shared.console.SetKeyState(gui::KeyPageUp, true, false);
    shared.console.SetKeyState(gui::KeyPageUp, false, false);
    common::sys::SleepMs(0);
  }
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  // Brings in lines printed after the last paint in the loop. Without it the newest line could
  // still be pending.
  ASSERT_TRUE(shared.console.Paint(surface));
  EXPECT_GT(shared.changes.load(), 0);
  EXPECT_EQ(shared.console.GetLineCount(), 500);
  CAnsiString last;
  ASSERT_TRUE(shared.console.GetLine(499, last, nullptr));
  EXPECT_EQ(std::string(last.GetAnsi()), "trace " + std::to_string(kLines - 1));
}

}  // namespace
