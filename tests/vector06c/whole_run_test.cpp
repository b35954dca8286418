// The whole machine run headless and unpaced through the emulation core's
// run function, as the headless runner runs it: the CPU cycles, the bus
// ticks and the sound blocks of N emulated seconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "emu/cpu/cpu_8080family.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/event_bus.h"
#include "support/file_helpers.h"
#include "support/program_folders.h"
#include "support/testdata.h"
#include "tools/vector_run/headless_run.h"

namespace {

#ifdef QEL_ASM_BUSY
const char* const kBusy = QEL_ASM_BUSY;
#else
const char* const kBusy = nullptr;
#endif

// The longest 8080 instruction: what a step may run past its budget.
constexpr int64_t kLongestInstruction = 18;

TEST(VectorWholeRun, NSecondsRunTheirCyclesTicksAndSoundBlocks) {
  if (!kBusy) GTEST_SKIP() << "busy.asm was not assembled (no pasmo)";
  for (const int seconds : {1, 3}) {
    SCOPED_TRACE(seconds);
    vectorrun::CRunOptions options;
    options.rom = common::CPath(testsupport::HostPath(kBusy).c_str());
    vectorrun::CHeadlessMachine run;
    std::string error;
    ASSERT_TRUE(run.Open(options, &error) && run.Start(&error)) << error;
    emu::CEventBus* bus = run.Machine().GetPartEventBus();
    // The run's setup ticks the bus once, at time 0.
    ASSERT_EQ(bus->GetTickCount(), 1);
    for (int fiftieth = 0; fiftieth < seconds * 50; ++fiftieth) {
      const int32_t before = bus->GetTickCount();
      ASSERT_EQ(run.Core().RunFiftieth(), emu::CEmuCore::kRunFiftieth);
      ASSERT_EQ(bus->GetTickCount() - before, 1764) << "fiftieth " << fiftieth;
    }
    // 3 MHz: within one step of the seconds' cycles.
    EXPECT_LE(std::llabs(run.GetCycles() - int64_t{seconds} * 3000000), kLongestInstruction)
        << run.GetCycles();
    EXPECT_EQ(run.GetFrames(), static_cast<uint64_t>(seconds) * 50);
    // Every stream fires on the setup's tick (a block for time 0) and then
    // once every 1764 ticks: 50 a second after that first one.
    emu::CSoundCapture& capture = run.Capture();
    ASSERT_GE(capture.GetStreamCount(), 1);
    for (int index = 0; index < capture.GetStreamCount(); ++index) {
      emu::CSoundCapture::CStream stream;
      ASSERT_TRUE(capture.GetStream(index, &stream));
      ASSERT_GT(stream.sampleRate, 0);
      EXPECT_EQ(stream.samples, (int64_t{seconds} * 50 + 1) * (stream.sampleRate / 50))
          << "stream " << index << " at " << stream.sampleRate << " Hz";
    }
    run.Stop();
  }
}

TEST(VectorWholeRun, ARunMountsOnlyTheMediaItIsGiven) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  const std::u16string rom = folders.Temp().Join(u"loop.rom");
  const std::u16string disk = folders.Temp().Join(u"disk.fdd");
  ASSERT_TRUE(testsupport::WriteFileBytes(rom, {0xC3, 0x00, 0x01}));
  ASSERT_TRUE(testsupport::WriteFileBytes(disk, std::vector<uint8_t>(819200, 0xE5)));
  std::string error;
  {
    // A session that leaves a floppy in the stored drive settings.
    vectorrun::CRunOptions options;
    options.fdd = common::CPath(disk.c_str());
    vectorrun::CHeadlessMachine first;
    ASSERT_TRUE(first.Open(options, &error)) << error;
    ASSERT_TRUE(first.Machine().SaveSettings());
  }
  vectorrun::CRunOptions options;
  options.rom = common::CPath(rom.c_str());
  vectorrun::CHeadlessMachine run;
  ASSERT_TRUE(run.Open(options, &error)) << error;
  emu::CDriveManager* drives = run.Machine().GetPartDriveManager();
  EXPECT_TRUE(drives->GetDrive(emu::kDriveRom, 0)->image.IsOpen());
  for (int i = 0; i < drives->GetDriveCount(emu::kDriveFdd); ++i) {
    EXPECT_FALSE(drives->GetDrive(emu::kDriveFdd, i)->image.IsOpen()) << "floppy drive " << i;
  }
  ASSERT_TRUE(run.Start(&error)) << error;
  run.RunFiftieths(2);
  EXPECT_EQ(run.Machine().GetCore()->regs.pc, 0x0100);
}

}  // namespace
