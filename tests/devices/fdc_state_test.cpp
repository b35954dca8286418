// The controller's and the drives' saved state: the bytes as the format
// defines them, save -> load -> save, and states that are refused without
// changing the controller or the drive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/fdc_rig.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using devicestest::Bytes;
using devicestest::CFdcRig;
using frameworktest::CBytes;

namespace {

// Builds the saved state of a floppy controller and its two drives by hand and compares it with
// what the controller writes and accepts. The plain structs hold the field values, with defaults
// that match a controller just started on two 819,200-byte disks, and the append functions turn
// them into bytes in the format's order. A rig stopped in the middle of a sector read supplies the
// live counterpart. The refusal tests damage a valid state, load it and save again, because a
// refused load must leave both the controller and its drives unchanged.
struct DriveState {
  uint64_t size = 819200;
  bool known = true, accepted = true, fixed = false;
  uint64_t heads = 2, cylinders = 80, sectors = 5, sectorSize = 1024;
  uint64_t head = 0, cylinder = 0, sector = 0;
  int32_t bufferPosition = 0;
  uint8_t seekState = 0;
  uint64_t readSize = 0, readDelivered = 0;
};

// The registers are 32 bits wide in the state, which lets a test store values such as 256 or -1
// that a real register cannot hold. The sector register starts at 1, the other fields at 0.
struct FdcState {
  uint8_t drive = 0, state = 0;
  int32_t driveRegister = 0, command = 0, status = 0, track = 0, sector = 1, data = 0;
  int32_t mask = 0, head = 0, direction = 0, sectorsToDo = 0, bytesToDo = 0;
  bool intrq = false;
  int32_t statusReadsLeft = 0, forced = 0;
  DriveState drives[2];
};

// The order of the calls is the order of the bytes, so heads come before cylinders. Items that
// stay the same in these tests, such as MTON and SEKT, are written as constants.
void AppendDrive(CBytes& b, const char* name, const DriveState& d) {
  b.ComponentHead(name, true)
      .DeviceChunks()
      .U8("VER", 0)
      .Begin("_DDRV")
      .U64("DSZ", d.size)
      .Bool("DTCT", d.known)
      .Bool("SPRT", d.accepted)
      .Bool("FXED", d.fixed)
      .U64("HDS", d.heads)
      .U64("CYS", d.cylinders)
      .U64("SES", d.sectors)
      .U64("SSZ", d.sectorSize)
      .U64("HDI", d.head)
      .U64("CYI", d.cylinder)
      .U64("SEI", d.sector)
      .I32("SCP", d.bufferPosition)
      .Bool("MTON", false)
      .U8("SEKS", d.seekState)
      .U64("SEKT", 0)
      .I64("SKTG", 0)
      .U64("SRDS", d.readSize)
      .U64("DRDS", d.readDelivered)
      .I64("RDTG", 0)
      .End("_DDRV")
      .End(name);
}

Bytes ControllerBytes(const FdcState& s) {
  CBytes b;
  b.ComponentHead("FDC WD179X", true)
      .DeviceChunks()
      .U8("VER", 0)
      .U8("DIDX", s.drive)
      .U8("WMOD", s.state)
      .I32("DRVR", s.driveRegister)
      .I32("CMDR", s.command)
      .I32("STSR", s.status)
      .I32("TRKR", s.track)
      .I32("SECR", s.sector)
      .I32("DATR", s.data)
      .I32("IMSK", s.mask)
      .I32("HIDX", s.head)
      .I32("TSTP", s.direction)
      .I32("SCTD", s.sectorsToDo)
      .I32("BYTD", s.bytesToDo)
      .Bool("WIRQ", s.intrq)
      .I32("RSSB", s.statusReadsLeft)
      .I32("IRDS", s.forced);
  // The drives are components nested in the controller's, so they go after its own items and
  // before its end mark.
  AppendDrive(b, "drive0", s.drives[0]);
  AppendDrive(b, "drive1", s.drives[1]);
  b.End("FDC WD179X");
  return b.data;
}

// Two 819,200-byte disks; drive 1 head 1 selected, cylinder 5, a read of
// sector 3 running with 10 bytes taken and one status read since.
struct CMidRead {
  // secondSize changes the disk in drive 1 alone, the one Run reads from.
  explicit CMidRead(size_t secondSize = 819200) : rig(1, 2) {
    EXPECT_TRUE(rig.Start());
    EXPECT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
    EXPECT_TRUE(rig.Mount(1, rig.MakeImage(u"b.fdd", secondSize)));
  }
  void Run() {
    // 31h selects drive 1 with head 1; the 34h and 35h of other tests select head 0.
    rig.Out(CFdcRig::kDrive, 0x31);
    rig.Out(CFdcRig::kData, 5);
    // 10h is the WD179x seek, which takes its target cylinder from the data register, hence the 5
    // written just before. The two status reads let it finish before the read command is given.
    rig.Out(CFdcRig::kCommand, 0x10);
    rig.Statuses(2);
    rig.Out(CFdcRig::kSector, 3);
    rig.Out(CFdcRig::kCommand, 0x80);
    rig.ReadData(10);
    rig.Statuses(1);
  }
  Bytes Save() {
    Bytes bytes;
    EXPECT_TRUE(testsupport::SaveComponentState(*rig.fdc, &bytes));
    return bytes;
  }
  CFdcRig rig;
};

FdcState MidReadState() {
  FdcState s;
  // The index is stored plus one: 2 means drive 1, and the 0 of a fresh controller means that no
  // drive is selected.
  s.drive = 2;
  s.state = 1;
  s.driveRegister = 0x31;
  s.command = 0x80;
  // Busy and data request, the two low status bits of a WD179x during a read.
  s.status = 0x03;
  s.track = 5;
  s.sector = 3;
  // Still the seek target: the ten bytes read did not go into this register.
  s.data = 5;
  s.head = 1;
  s.direction = 1;
  s.sectorsToDo = 1;
  // 1024 - 10 bytes taken.
  s.bytesToDo = 1014;
  s.statusReadsLeft = 2;
  s.drives[1].head = 1;
  s.drives[1].cylinder = 5;
  // The drive counts sectors from 0 and the controller's register from 1, so register value 3 is
  // sector 2 here.
  s.drives[1].sector = 2;
  s.drives[1].bufferPosition = 10;
  return s;
}

}  // namespace

TEST(FdcState, TheBytesOfAStartedControllerAndOfARunningRead) {
  CMidRead fresh;
  EXPECT_TRUE(devicestest::SameBytes(fresh.Save(), ControllerBytes(FdcState())));
  CMidRead reading;
  reading.Run();
  EXPECT_TRUE(devicestest::SameBytes(reading.Save(), ControllerBytes(MidReadState())));
}

TEST(FdcState, SaveLoadSaveGivesTheSameBytesAndTheReadGoesOn) {
  CMidRead first;
  first.Run();
  const Bytes saved = first.Save();
  CMidRead second;
  int64_t consumed = 0;
  ASSERT_TRUE(testsupport::LoadComponentState(*second.rig.fdc, saved, &consumed));
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  EXPECT_TRUE(devicestest::SameBytes(second.Save(), saved));
  // Both go on with the same bytes.
  EXPECT_EQ(second.rig.ReadData(1014), first.rig.ReadData(1014));
  // The 1014 bytes were the rest of the one sector asked for, so the restored command ends with
  // them.
  EXPECT_EQ(second.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
}

TEST(FdcState, RefusedStatesLeaveTheControllerAndTheDrivesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(FdcState&)> damage;
  };
  // Each case starts from the valid mid-read state. In the overflow case 2^60 * 2 * 5 * 1024 is a
  // multiple of 2^64, so a plain 64-bit product would wrap to 0 and seem to fit the image.
  const Case cases[] = {
      {"DIDX past the drives", [](FdcState& s) { s.drive = 3; }},
      {"WMOD 4", [](FdcState& s) { s.state = 4; }},
      {"DRVR 256", [](FdcState& s) { s.driveRegister = 256; }},
      {"STSR -1", [](FdcState& s) { s.status = -1; }},
      {"TRKR 300", [](FdcState& s) { s.track = 300; }},
      {"SECR 256", [](FdcState& s) { s.sector = 256; }},
      {"DATR -5", [](FdcState& s) { s.data = -5; }},
      {"IMSK 16", [](FdcState& s) { s.mask = 16; }},
      {"HIDX 2", [](FdcState& s) { s.head = 2; }},
      {"TSTP 2", [](FdcState& s) { s.direction = 2; }},
      {"TSTP -2", [](FdcState& s) { s.direction = -2; }},
      {"SCTD -1", [](FdcState& s) { s.sectorsToDo = -1; }},
      {"BYTD past the sector", [](FdcState& s) { s.bytesToDo = 1025; }},
      {"BYTD -1", [](FdcState& s) { s.bytesToDo = -1; }},
      {"RSSB -1", [](FdcState& s) { s.statusReadsLeft = -1; }},
      {"IRDS -1", [](FdcState& s) { s.forced = -1; }},
      {"DSZ of another image", [](FdcState& s) { s.drives[1].size = 839680; }},
      {"SSZ 1000", [](FdcState& s) { s.drives[1].sectorSize = 1000; }},
      {"SSZ 16384", [](FdcState& s) {
         s.drives[1].sectorSize = 16384;
         s.drives[1].sectors = 1;
       }},
      {"geometry past the image", [](FdcState& s) { s.drives[1].cylinders = 81; }},
      // The same size in another layout would put every sector at another
      // offset of the user's disk.
      {"another layout of the size", [](FdcState& s) {
         // 80 * 2 * 10 * 512 is again 819,200, so a check of the total size alone would let this
         // through.
         s.drives[1].sectors = 10;
         s.drives[1].sectorSize = 512;
       }},
      {"one side of the disk", [](FdcState& s) {
         // 160 * 1 * 5 * 1024 also gives 819,200. The drive's head goes to 0 so that it lies
         // within the single side and the layout is what has to be refused.
         s.drives[1].cylinders = 160;
         s.drives[1].heads = 1;
         s.drives[1].head = 0;
       }},
      {"geometry that overflows", [](FdcState& s) { s.drives[1].cylinders = uint64_t{1} << 60; }},
      {"accepted without geometry", [](FdcState& s) {
         s.drives[1].heads = s.drives[1].cylinders = 0;
         s.drives[1].sectors = s.drives[1].sectorSize = 0;
         s.drives[1].head = s.drives[1].cylinder = s.drives[1].sector = 0;
         s.drives[1].bufferPosition = 0;
       }},
      {"CYI outside", [](FdcState& s) { s.drives[1].cylinder = 80; }},
      {"HDI outside", [](FdcState& s) { s.drives[1].head = 2; }},
      {"SEI outside", [](FdcState& s) { s.drives[1].sector = 5; }},
      {"SCP past the sector", [](FdcState& s) { s.drives[1].bufferPosition = 1025; }},
      {"SCP negative", [](FdcState& s) { s.drives[1].bufferPosition = -1; }},
      {"SEKS 5", [](FdcState& s) { s.drives[1].seekState = 5; }},
      {"DRDS past SRDS", [](FdcState& s) { s.drives[1].readDelivered = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMidRead target;
    // Drive 0 is selected here while the damaged state names drive 1, so a load that applied some
    // items before refusing would show in the second save. This matters most for damage in drive
    // 1, whose items come last.
    target.rig.Out(CFdcRig::kDrive, 0x34);
    target.rig.Statuses(2);
    const Bytes before = target.Save();
    FdcState state = MidReadState();
    c.damage(state);
    const Bytes damaged = ControllerBytes(state);
    EXPECT_FALSE(testsupport::LoadComponentState(*target.rig.fdc, damaged));
    EXPECT_TRUE(devicestest::SameBytes(target.Save(), before));
  }
  // The undamaged state loads.
  CMidRead target;
  // Shows that the refusals above come from the damage and not from the hand-written bytes.
  EXPECT_TRUE(testsupport::LoadComponentState(*target.rig.fdc, ControllerBytes(MidReadState())));
}

TEST(FdcState, AStateOfAnotherImageSizeIsRefusedAtTheDrive) {
  CMidRead first;
  first.Run();
  const Bytes saved = first.Save();
  CMidRead other(839680);
  EXPECT_FALSE(testsupport::LoadComponentState(*other.rig.fdc, saved));
  // The drive keeps the 82-cylinder geometry of its own disk and does not take the saved cylinder
  // 5.
  EXPECT_EQ(other.rig.Drive(1)->GetSectors(), 5u);
  EXPECT_EQ(other.rig.Drive(1)->GetCylinders(), 82u);
  EXPECT_EQ(other.rig.Drive(1)->GetCylinder(), 0u);
}

// A short image in the generic mode: the state of its full geometry loads.
TEST(FdcState, AShortImageKeepsItsGeometryThroughAState) {
  auto make = [](CFdcRig& rig) {
    EXPECT_TRUE(rig.Start());
    // In mode 0 these 800,000 bytes get the full 80 x 2 x 5 x 1024 format, which is 19,200 bytes
    // longer than the file.
    EXPECT_TRUE(rig.Mount(0, rig.MakeImage(u"short.fdd", 800000)));
  };
  CFdcRig first(0, 1);
  make(first);
  // The last sector starts at ((79 * 2 + 1) * 5 + 4) * 1024 = 818,176, past the end of the file,
  // yet it is a valid position to save.
  ASSERT_TRUE(first.Drive(0)->Position(79, 1, 4));
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*first.Drive(0), &saved));
  CFdcRig second(0, 1);
  make(second);
  ASSERT_TRUE(testsupport::LoadComponentState(*second.Drive(0), saved));
  EXPECT_EQ(second.Drive(0)->GetCylinder(), 79u);
  Bytes again;
  ASSERT_TRUE(testsupport::SaveComponentState(*second.Drive(0), &again));
  EXPECT_TRUE(devicestest::SameBytes(again, saved));
  // Neither the position past the end nor the load has made the file longer.
  EXPECT_EQ(second.FileBytes(second.Path(u"short.fdd")).size(), 800000u);
}

TEST(FdcState, ADriveLoadedAloneKeepsItsStateWhenRefused) {
  CMidRead target;
  target.Run();
  Bytes before;
  ASSERT_TRUE(testsupport::SaveComponentState(*target.rig.Drive(1), &before));
  // The unary plus turns each lambda into a plain function pointer; without it the three have
  // different types and the list has no common one.
  for (auto damage : {+[](DriveState& d) { d.size = 1; }, +[](DriveState& d) { d.sector = 9; },
                      +[](DriveState& d) { d.sectorSize = 0; }}) {
    DriveState state;
    damage(state);
    CBytes bytes;
    AppendDrive(bytes, "drive1", state);
    EXPECT_FALSE(testsupport::LoadComponentState(*target.rig.Drive(1), bytes.data));
    Bytes after;
    ASSERT_TRUE(testsupport::SaveComponentState(*target.rig.Drive(1), &after));
    EXPECT_TRUE(devicestest::SameBytes(after, before));
  }
  // The read goes on where it was.
  EXPECT_EQ(target.rig.In(CFdcRig::kData), devicestest::PatternByte(
                                               devicestest::SectorOffset(5, 1, 2, 2, 5, 1024) + 10));
}

// The disk is not part of a state: a byte written before a load stays.
TEST(FdcState, ALoadWritesAChangedSectorBackFirst) {
  CMidRead target;
  target.Run();
  const Bytes saved = target.Save();
  emu::CFloppyDrive* drive = target.rig.Drive(1);
  // Byte 700 of the sector being read. The pattern holds 00h at that image offset, 59,068, so ABh
  // can come from this write alone.
  ASSERT_TRUE(drive->WriteByte(0xAB, 700));
  ASSERT_TRUE(drive->IsModified());
  // The load replaces the drive's position and buffer, so the changed sector has to reach the
  // image before that or the byte would be lost.
  ASSERT_TRUE(testsupport::LoadComponentState(*target.rig.fdc, saved));
  EXPECT_FALSE(drive->IsModified());
  const uint64_t offset = devicestest::SectorOffset(5, 1, 2, 2, 5, 1024) + 700;
  EXPECT_EQ(devicestest::ImageBytes(target.rig.Media(1))[offset], 0xAB);
}
