// Sector reads and writes through the ports, as a program polls them, and
// what reaches the image file: the right bytes at the right offsets, and
// nothing at all on a protected disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/fdc_rig.h"
#include "emu/framework/drive.h"

using devicestest::Bytes;
using devicestest::CFdcRig;
using devicestest::ImageBytes;
using devicestest::PatternByte;
using devicestest::SameBytes;
using devicestest::SectorOffset;

namespace {

// A started Vector-06C controller with an 819,200-byte pattern image in
// drive 0, selected with the given DRIVE byte.
struct CDisk {
  explicit CDisk(uint8_t driveByte = 0x34) : rig(1, 2) {
    path = rig.MakeImage(u"disk.fdd", 819200);
    EXPECT_TRUE(rig.Start());
    EXPECT_TRUE(rig.Mount(0, path));
    rig.Out(CFdcRig::kDrive, driveByte);
    rig.Statuses(2);
  }
  void Seek(uint8_t track) {
    rig.Out(CFdcRig::kData, track);
    rig.Out(CFdcRig::kCommand, 0x10);
    rig.Statuses(2);
  }
  // Reads as a polling program does: status until DRQ, then the byte, until
  // the command is no longer busy.
  Bytes PollRead() {
    Bytes bytes;
    for (int guard = 0; guard < 100000; ++guard) {
      const int status = rig.In(CFdcRig::kStatus);
      if (!(status & 0x01)) break;
      if (status & 0x02) bytes.push_back(rig.In(CFdcRig::kData));
    }
    return bytes;
  }
  Bytes FileSector(uint64_t cylinder, uint64_t head, uint64_t sector) const {
    const uint64_t offset = SectorOffset(cylinder, head, sector, 2, 5, 1024);
    Bytes bytes;
    for (uint64_t i = offset; i < offset + 1024; ++i) bytes.push_back(PatternByte(i));
    return bytes;
  }
  CFdcRig rig;
  std::u16string path;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(FdcTransfer, AMultiSectorReadFromSector3ReadsTheRestOfTheTrack) {
  CDisk disk(0x30);  // head 1
  disk.Seek(10);
  disk.rig.Out(CFdcRig::kSector, 3);
  devicestest::Accessed(disk.rig.Media(0));
  disk.rig.Out(CFdcRig::kCommand, 0x90);
  EXPECT_EQ(disk.rig.fdc->GetSectorsToDo(), 3);
  EXPECT_TRUE(devicestest::Accessed(disk.rig.Media(0)));  // the read marks the drive in use
  const Bytes expected = Concat({disk.FileSector(10, 1, 2), disk.FileSector(10, 1, 3),
                                 disk.FileSector(10, 1, 4)});
  EXPECT_TRUE(SameBytes(disk.rig.ReadData(3 * 1024), expected));
  EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_EQ(disk.rig.In(CFdcRig::kSector), 5);
  EXPECT_EQ(disk.rig.Drive(0)->GetSector(), 4u);
  // Past the end the data register answers the last byte written to it.
  EXPECT_EQ(disk.rig.In(CFdcRig::kData), 10);
  EXPECT_EQ(disk.rig.In(CFdcRig::kStatus), 0x20);
}

TEST(FdcTransfer, APollingProgramReadsEveryByteOnce) {
  CDisk disk;
  disk.Seek(79);
  disk.rig.Out(CFdcRig::kSector, 4);
  disk.rig.Out(CFdcRig::kCommand, 0x90);
  EXPECT_TRUE(SameBytes(disk.PollRead(), Concat({disk.FileSector(79, 0, 3), disk.FileSector(79, 0, 4)})));
  EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);

  // A single-sector read ends after exactly one sector.
  disk.rig.Out(CFdcRig::kSector, 1);
  disk.rig.Out(CFdcRig::kCommand, 0x80);
  EXPECT_TRUE(SameBytes(disk.rig.ReadData(1024), disk.FileSector(79, 0, 0)));
  EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_EQ(disk.rig.In(CFdcRig::kSector), 1);
}

TEST(FdcTransfer, ThreeStatusReadsWithoutADataReadDropAByte) {
  CDisk disk;
  disk.rig.Out(CFdcRig::kCommand, 0x80);
  const Bytes sector = disk.FileSector(0, 0, 0);
  EXPECT_EQ(disk.rig.In(CFdcRig::kData), sector[0]);
  // Two status reads, a data read: nothing lost.
  EXPECT_EQ(disk.rig.Statuses(2), (std::vector<int>{0x03, 0x03}));
  EXPECT_EQ(disk.rig.In(CFdcRig::kData), sector[1]);
  // The third status read takes byte 2 and throws it away.
  EXPECT_EQ(disk.rig.Statuses(3), (std::vector<int>{0x03, 0x03, 0x03}));
  EXPECT_EQ(disk.rig.fdc->GetBytesToDo(), 1024 - 3);
  EXPECT_EQ(disk.rig.In(CFdcRig::kData), sector[3]);
  // Peeks count nothing.
  for (int i = 0; i < 5; ++i) disk.rig.In(CFdcRig::kStatus, true);
  EXPECT_EQ(disk.rig.In(CFdcRig::kData, true), 0);
  EXPECT_EQ(disk.rig.In(CFdcRig::kData), sector[4]);
}

TEST(FdcTransfer, ASectorWriteReachesTheFileAtItsOffset) {
  CDisk disk(0x30);  // head 1
  disk.Seek(3);
  disk.rig.Out(CFdcRig::kSector, 2);
  disk.rig.Out(CFdcRig::kCommand, 0xA0);
  ASSERT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kWriting);
  Bytes expected = disk.rig.FileBytes(disk.path);
  const uint64_t offset = SectorOffset(3, 1, 1, 2, 5, 1024);
  ASSERT_EQ(offset, 36864u);
  for (int i = 0; i < 1024; ++i) {
    const uint8_t value = static_cast<uint8_t>(0xA5 ^ i);
    EXPECT_EQ(disk.rig.In(CFdcRig::kStatus), 0x03);
    disk.rig.Out(CFdcRig::kData, value);
    expected[offset + static_cast<uint64_t>(i)] = value;
  }
  EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_EQ(disk.rig.In(CFdcRig::kStatus), 0x20);
  // The finished command's sector is in the file at once: handed to the
  // system, not left in the C runtime's buffer, where a crash would lose it.
  EXPECT_TRUE(SameBytes(disk.rig.FileBytes(disk.path), expected));
  EXPECT_TRUE(SameBytes(ImageBytes(disk.rig.Media(0)), expected));
  EXPECT_TRUE(disk.rig.Media(0)->modified);
  disk.rig.Media(0)->Eject();
  EXPECT_TRUE(SameBytes(disk.rig.FileBytes(disk.path), expected));
}

TEST(FdcTransfer, AWholeTrackWrittenInOneCommand) {
  CDisk disk(0x34);
  disk.Seek(41);
  disk.rig.Out(CFdcRig::kSector, 1);
  disk.rig.Out(CFdcRig::kCommand, 0xB0);
  EXPECT_EQ(disk.rig.fdc->GetSectorsToDo(), 5);
  Bytes expected = disk.rig.FileBytes(disk.path);
  const uint64_t track = SectorOffset(41, 0, 0, 2, 5, 1024);
  ASSERT_EQ(track, 419840u);
  for (int i = 0; i < 5 * 1024; ++i) {
    const uint8_t value = static_cast<uint8_t>(i * 3 + i / 1024);
    disk.rig.Out(CFdcRig::kData, value);
    expected[track + static_cast<uint64_t>(i)] = value;
  }
  EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_EQ(disk.rig.In(CFdcRig::kSector), 5);
  // A byte more goes to the data register only.
  disk.rig.Out(CFdcRig::kData, 0xEE);
  EXPECT_EQ(disk.rig.fdc->GetDataRegister(), 0xEE);
  EXPECT_TRUE(SameBytes(ImageBytes(disk.rig.Media(0)), expected));
  disk.rig.Media(0)->Eject();
  EXPECT_TRUE(SameBytes(disk.rig.FileBytes(disk.path), expected));
}

TEST(FdcTransfer, AProtectedDiskRefusesTheWriteCommandAndStaysAsItWas) {
  CDisk disk;
  const Bytes before = disk.rig.FileBytes(disk.path);
  disk.rig.Media(0)->writeProtected = true;
  disk.rig.Media(0)->NotifyChanged(true);
  disk.rig.Media(0)->NotifyChanged(false);
  EXPECT_EQ(disk.rig.Statuses(1), (std::vector<int>{0x20}));  // Not Ready is gone again
  ASSERT_TRUE(disk.rig.Drive(0)->IsReady());
  for (uint8_t command : {0xA0, 0xB0}) {
    disk.rig.Out(CFdcRig::kCommand, command);
    EXPECT_EQ(disk.rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
    // Not busy, write protected, head loaded.
    EXPECT_EQ(disk.rig.Statuses(2), (std::vector<int>{0x60, 0x60}));
    for (int i = 0; i < 1024; ++i) disk.rig.Out(CFdcRig::kData, 0x00);
  }
  // The next command clears the mark; reading works.
  disk.rig.Out(CFdcRig::kCommand, 0x80);
  EXPECT_TRUE(SameBytes(disk.rig.ReadData(1024), disk.FileSector(0, 0, 0)));
  EXPECT_EQ(disk.rig.In(CFdcRig::kStatus), 0x20);
  disk.rig.machine.Stop();
  disk.rig.Media(0)->Eject();
  EXPECT_TRUE(SameBytes(disk.rig.FileBytes(disk.path), before));
}

// A write-back that fails while a multi-sector write moves on (here the disk
// turns protected behind the drive's back): the next sector's bytes must not
// land in the sector still held, whose own bytes reach the file later.
TEST(FdcTransfer, TheNextSectorsBytesNeverOverwriteASectorThatCouldNotBeWrittenBack) {
  CDisk disk;
  disk.Seek(2);
  disk.rig.Out(CFdcRig::kSector, 1);
  disk.rig.Out(CFdcRig::kCommand, 0xB0);
  Bytes expected = disk.rig.FileBytes(disk.path);
  for (int i = 0; i < 1024; ++i) disk.rig.Out(CFdcRig::kData, 0x11);
  const uint64_t first = SectorOffset(2, 0, 0, 2, 5, 1024);
  for (uint64_t i = first; i < first + 1024; ++i) expected[i] = 0x11;

  emu::CDrive* media = disk.rig.Media(0);
  media->writeProtected = true;
  for (int i = 0; i < 1024; ++i) disk.rig.Out(CFdcRig::kData, 0x22);
  emu::CFloppyDrive* drive = disk.rig.Drive(0);
  EXPECT_EQ(drive->GetSector(), 0u);  // it could not move
  EXPECT_TRUE(drive->IsModified());
  EXPECT_EQ(disk.rig.fdc->GetBytesToDo(), 1024);  // no byte was taken

  media->writeProtected = false;
  disk.rig.machine.Stop();
  media->Eject();
  EXPECT_TRUE(SameBytes(disk.rig.FileBytes(disk.path), expected));
}
