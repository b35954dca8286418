#pragma once
// The fixtures of the core tests: redirected program folders (the core's
// machine reads its settings when it is built and writes them when its
// thread ends) and a core on the test computer, with its thread started or
// driven by hand on a fake run clock.
#include <gtest/gtest.h>

#include <memory>

#include "core/core_rig.h"
#include "support/program_folders.h"

namespace coretest {

class CoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folders_.Plain();
    rig_.reset(new CCoreRig());
  }
  void TearDown() override { rig_.reset(); }

  emu::CEmuCore& core() { return *rig_->core; }

  testsupport::CProgramFolders folders_;
  std::unique_ptr<CCoreRig> rig_;
};

// The core's thread runs.
class ThreadedCoreTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(core().StartThread());
  }
};

// No thread: the test drives the run loop on a clock that moves only when
// the loop sleeps.
class ClockedCoreTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    core().SetRunClock(&clock_);
    core().SetSingleProcessor(false);
  }
  // Runs until count more fiftieths have ended.
  void RunFiftieths(int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(core().RunFiftieth(), emu::CEmuCore::kRunFiftieth);
  }

  CFakeClock clock_;
};

}  // namespace coretest
