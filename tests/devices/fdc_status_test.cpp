// The status register as programs poll it: the flicker without a disk, the
// two reads of every positioning command, seek errors, and drive selection
// in the Vector-06C layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/fdc_rig.h"
#include "emu/framework/drive.h"

using devicestest::Accessed;
using devicestest::CFdcRig;
using Reads = std::vector<int>;

namespace {

// A started Vector-06C controller with 819,200-byte images in both drives,
// drive 0 head 0 selected and the select's two status reads done.
struct CReadyController {
  // The images go in before the DRIVE write because selecting a drive without a disk does not make
  // it current. The two reads use up the select's own busy and done values, so the first poll in a
  // test answers for the test's command.
  CReadyController() : rig(1, 2) {
    EXPECT_TRUE(rig.Start());
    EXPECT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
    EXPECT_TRUE(rig.Mount(1, rig.MakeImage(u"b.fdd", 819200)));
    rig.Out(CFdcRig::kDrive, 0x34);
    EXPECT_EQ(rig.Statuses(2), (Reads{0x07, 0x26}));
  }
  CFdcRig rig;
};

}  // namespace

// Both values carry 0x20 and the Not Ready bit 0x08; 0x29 adds busy, 0x01. Busy leads each cycle:
// reads 1 to 7 show it, reads 8 to 16 do not.
TEST(FdcStatus, WithoutADiskTheBusyBitShowsOnSevenOfSixteenReads) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Start());
  Reads expected;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 16; ++i) expected.push_back(i < 7 ? 0x29 : 0x28);
  }
  // Two full rounds bring the count back to its start, so the next value is the first busy one
  // again.
  EXPECT_EQ(rig.Statuses(32), expected);
  // A peek shows the next value without counting.
  EXPECT_EQ(rig.In(CFdcRig::kStatus, true), 0x29);
  EXPECT_EQ(rig.In(CFdcRig::kStatus, true), 0x29);
  EXPECT_EQ(rig.In(CFdcRig::kStatus), 0x29);
}

TEST(FdcStatus, EachControllerCountsItsOwnStatusPolls) {
  CFdcRig first(1, 1);
  CFdcRig second(1, 1);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  // Seven reads use up the first controller's busy values. With a shared count the second
  // controller's read would be the eighth and give 0x28.
  EXPECT_EQ(first.Statuses(7), Reads(7, 0x29));
  EXPECT_EQ(second.Statuses(1), Reads{0x29});
  EXPECT_EQ(first.Statuses(1), Reads{0x28});
}

// The first poll has busy (0x01), the second has head loaded (0x20) instead, and both may carry
// index (0x02) while the sector register is 1, track 0 (0x04) and seek error (0x10). A restore
// with sector 1 thus gives 0x07, then 0x26. A third poll falls back to the idle value 0x20.
TEST(FdcStatus, PositioningCommandsReadBusyThenDone) {
  struct Case {
    const char* name;
    std::function<void(CFdcRig&)> act;
    Reads statuses;
    int track;
    int stepDirection;
  };
  const Case cases[] = {
      {"idle", [](CFdcRig&) {}, {0x20, 0x20}, 0, 0},
      {"seek, sector 2",
       [](CFdcRig& r) {
         // Leaving sector 1 removes bit 1 from both answers: 0x01 and 0x20 here, 0x03 and 0x22 in
         // the next case.
         r.Out(CFdcRig::kSector, 2);
         r.Out(CFdcRig::kData, 5);
         r.Out(CFdcRig::kCommand, 0x10);
       },
       {0x01, 0x20, 0x20},
       5,
       1},
      {"seek, sector 1",
       [](CFdcRig& r) {
         r.Out(CFdcRig::kData, 5);
         r.Out(CFdcRig::kCommand, 0x10);
       },
       {0x03, 0x22, 0x20},
       5,
       1},
      {"restore",
       [](CFdcRig& r) {
         // The head must be away from cylinder 0 for the restore to move it and turn the direction
         // to -1. The two reads take the seek's values, so the expected list starts with the
         // restore's.
         r.Out(CFdcRig::kData, 9);
         r.Out(CFdcRig::kCommand, 0x10);
         r.Statuses(2);
         r.Out(CFdcRig::kCommand, 0x00);
       },
       {0x07, 0x26, 0x20},
       0,
       -1},
      // The step direction is 0 until the first move: the step stays.
      {"step after select", [](CFdcRig& r) { r.Out(CFdcRig::kCommand, 0x20); },
       {0x07, 0x26},
       0,
       0},
      {"step in, step",
       [](CFdcRig& r) {
         // Step in moves to cylinder 1 and sets the direction to 1; the plain step repeats that
         // direction and ends on 2.
         r.Out(CFdcRig::kCommand, 0x40);
         r.Statuses(2);
         r.Out(CFdcRig::kCommand, 0x20);
       },
       {0x03, 0x22},
       2,
       1},
      {"step out at cylinder 0", [](CFdcRig& r) { r.Out(CFdcRig::kCommand, 0x60); },
       {0x17, 0x36, 0x20},
       0,
       0},
      {"seek past the last cylinder",
       [](CFdcRig& r) {
         // The image has 80 cylinders (80 * 2 heads * 5 sectors * 1024 bytes = 819,200), so 79 is
         // the last. The refused seek adds 0x10 to both answers, and since nothing moved the
         // direction stays 0.
         r.Out(CFdcRig::kData, 80);
         r.Out(CFdcRig::kCommand, 0x10);
       },
       {0x17, 0x36, 0x20},
       0,
       0},
      // The idle rule hides a seek error of the sector register.
      {"sector 0", [](CFdcRig& r) { r.Out(CFdcRig::kSector, 0); }, {0x20}, 0, 0},
      {"sector 6 of 5", [](CFdcRig& r) { r.Out(CFdcRig::kSector, 6); }, {0x20}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new controller, as cylinder, direction and status carry over from one
    // command to the next.
    CReadyController controller;
    CFdcRig& rig = controller.rig;
    c.act(rig);
    EXPECT_EQ(rig.Statuses(static_cast<int>(c.statuses.size())), c.statuses);
    EXPECT_EQ(rig.In(CFdcRig::kTrack), c.track);
    EXPECT_EQ(rig.fdc->GetStepDirection(), c.stepDirection);
    EXPECT_EQ(rig.Drive(0)->GetCylinder(), static_cast<uint64_t>(c.track));
  }
}

TEST(FdcStatus, RefusedSectorNumbersStoreASeekErrorAndKeepTheRegister) {
  CReadyController controller;
  CFdcRig& rig = controller.rig;
  rig.Out(CFdcRig::kSector, 3);
  EXPECT_EQ(rig.In(CFdcRig::kSector), 3);
  // The register counts sectors from 1, the drive from 0.
  EXPECT_EQ(rig.Drive(0)->GetSector(), 2u);
  for (uint8_t value : {0, 6, 0xFF}) {
    rig.Out(CFdcRig::kSector, value);
    EXPECT_EQ(rig.fdc->GetStatusRegister(), 0x10);
    EXPECT_EQ(rig.In(CFdcRig::kSector), 3);
    EXPECT_EQ(rig.Drive(0)->GetSector(), 2u);
    EXPECT_EQ(rig.In(CFdcRig::kStatus), 0x20);
  }
  // The track register moves the drive as well.
  rig.Out(CFdcRig::kTrack, 12);
  EXPECT_EQ(rig.Drive(0)->GetCylinder(), 12u);
  EXPECT_EQ(rig.fdc->GetStepDirection(), 1);
  rig.Out(CFdcRig::kTrack, 80);
  EXPECT_EQ(rig.In(CFdcRig::kTrack), 12);
  EXPECT_EQ(rig.fdc->GetStatusRegister(), 0x10);
}

TEST(FdcStatus, TheVectorDriveRegisterSelectsDriveAndHead) {
  struct Case {
    uint8_t value;
    int drive;
    uint64_t head;
  };
  // Bit 0 picks the drive. Bit 2 is the inverted head: set in 0x34 for head 0, clear in 0x30 for
  // head 1.
  const Case cases[] = {{0x34, 0, 0}, {0x35, 1, 0}, {0x30, 0, 1}, {0x31, 1, 1}};
  CReadyController controller;
  CFdcRig& rig = controller.rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    rig.Out(CFdcRig::kDrive, c.value);
    EXPECT_EQ(rig.fdc->GetCurrentDrive(), rig.Drive(c.drive));
    EXPECT_EQ(rig.Drive(c.drive)->GetHead(), c.head);
    EXPECT_EQ(rig.fdc->GetHeadIndex(), static_cast<int32_t>(c.head));
    EXPECT_EQ(rig.In(CFdcRig::kDrive), c.value);
    EXPECT_TRUE(Accessed(rig.Media(c.drive)));
    // A drive marked in an earlier round must be unmarked here: drive 0 is accessed by 0x34 and
    // must not be when 0x35 follows.
    EXPECT_FALSE(Accessed(rig.Media(1 - c.drive)));
  }
}

TEST(FdcStatus, SelectingADriveWithoutADiskKeepsTheCurrentOne) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  rig.Out(CFdcRig::kDrive, 0x30);  // drive 0, head 1
  ASSERT_EQ(rig.fdc->GetCurrentDrive(), rig.Drive(0));
  ASSERT_EQ(rig.Drive(0)->GetHead(), 1u);
  rig.Out(CFdcRig::kDrive, 0x35);  // drive 1, head 0: no disk there
  EXPECT_EQ(rig.fdc->GetCurrentDrive(), rig.Drive(0));
  // The head bit of the refused select still applies to the drive that stays current.
  EXPECT_EQ(rig.Drive(0)->GetHead(), 0u);
  EXPECT_TRUE(Accessed(rig.Media(1)));
  EXPECT_EQ(rig.In(CFdcRig::kDrive), 0x35);
}

TEST(FdcStatus, ANewDiskInTheCurrentDriveEndsTheCommand) {
  CReadyController controller;
  CFdcRig& rig = controller.rig;
  rig.Out(CFdcRig::kCommand, 0x80);
  ASSERT_EQ(rig.fdc->GetCommandState(), emu::CFdcWd179x::kReading);
  rig.Media(1)->Eject();  // the other drive: nothing happens
  EXPECT_EQ(rig.fdc->GetCommandState(), emu::CFdcWd179x::kReading);
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());
  // Ejecting the current drive's disk during a read ends the command and raises the interrupt, so
  // a program waiting for either is released.
  rig.Media(0)->Eject();
  EXPECT_EQ(rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_TRUE(rig.fdc->IsIntrqRaised());
  EXPECT_EQ(rig.fdc->GetStatusRegister() & 0x80, 0x80);
  // Not Ready shows as bit 3, never as bit 7.
  EXPECT_EQ(rig.In(CFdcRig::kStatus), 0x29);
  EXPECT_EQ(rig.fdc->GetCurrentDrive(), rig.Drive(0));
}
