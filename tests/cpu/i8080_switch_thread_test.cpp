// The interrupt trace and break switches of the i8080 are set from the
// debugger menu on the GUI thread while the emulation thread reads them at
// every RST and interrupt entry. Run under ThreadSanitizer (make test-tsan):
// the switches are atomic, so the two threads never race on them.
#include <gtest/gtest.h>

#include <atomic>

#include "common/menu.h"
#include "common/system.h"
#include "cpu/cpu_rig.h"

namespace {

using cputest::CCpuRig;

struct CMenuThread {
  common::CMenu* traceAll = nullptr;
  common::CMenu* breakAll = nullptr;
  common::CMenu* clearAll = nullptr;
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
};

uint32_t MenuThread(void* argument) {
  auto* shared = static_cast<CMenuThread*>(argument);
  while (!shared->done.load()) {
    shared->traceAll->Activate();
    shared->breakAll->Activate();
    shared->clearAll->Activate();
    shared->rounds.fetch_add(1);
    common::sys::SleepMs(0);
  }
  return 0;
}

}  // namespace

TEST(I8080Switches, MenuOnTheGuiThreadAgainstRstsOnTheEmulationThread) {
  CCpuRig rig;
  ASSERT_TRUE(rig.started);
  // RST 7, whose handler returns at once, then back to the RST.
  rig.Load(0x0038, {0xC9});
  rig.Load(0x0100, {0xFF, 0xC3, 0x00, 0x01});
  rig.cpu.regs.sp = 0x9000;
  common::CMenuItem root;
  common::CMenu* cpuItem = root.AddItem("CPU I8080");
  rig.cpu.BuildMenu(cpuItem, 7);
  ASSERT_EQ(cpuItem->GetChildCount(), 10);
  CMenuThread shared;
  shared.traceAll = cpuItem->GetChild(2);
  shared.breakAll = cpuItem->GetChild(6);
  shared.clearAll = cpuItem->GetChild(9);
  common::sys::Thread* thread = common::sys::ThreadStart(MenuThread, &shared);
  ASSERT_NE(thread, nullptr);
  int64_t used = 0;
  for (int run = 0; run < 2000; ++run) used += rig.cpu.Execute(1000);
  // The menu thread may not have been scheduled yet on a loaded machine.
  for (int wait = 0; wait < 5000 && shared.rounds.load() == 0; ++wait) {
    used += rig.cpu.Execute(1000);
    common::sys::SleepMs(1);
  }
  shared.done.store(true);
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_GT(shared.rounds.load(), 0);
  EXPECT_GE(used, 2000 * 1000);
}
