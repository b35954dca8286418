// The floppy drive: positions, the sector buffer and when it reaches the
// image file, protected images, short images, and the timed seek and read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "devices/fdc_rig.h"
#include "emu/framework/drive.h"
#include "emu/framework/event_bus.h"
#include "support/state_roundtrip.h"

using devicestest::Bytes;
using devicestest::CFdcRig;
using devicestest::ImageBytes;
using devicestest::PatternByte;
using devicestest::SectorOffset;

namespace {

constexpr uint64_t kAt = emu::CFloppyDrive::kAtBuffer;

// A started machine with an 819,200-byte pattern image in drive 0.
struct CVectorDisk {
  explicit CVectorDisk(int32_t mode = 1) : rig(mode, 1) {
    path = rig.MakeImage(u"disk.fdd", 819200);
    EXPECT_TRUE(rig.Start());
    EXPECT_TRUE(rig.Mount(0, path));
    drive = rig.Drive(0);
  }
  Bytes ReadSector() {
    Bytes bytes(1024);
    for (uint64_t i = 0; i < 1024; ++i) EXPECT_TRUE(drive->ReadByte(&bytes[i], kAt));
    return bytes;
  }
  CFdcRig rig;
  std::u16string path;
  emu::CFloppyDrive* drive = nullptr;
};

Bytes FileRange(const Bytes& file, uint64_t offset, uint64_t count) {
  return Bytes(file.begin() + static_cast<long>(offset),
               file.begin() + static_cast<long>(offset + count));
}

}  // namespace

TEST(FloppyDrive, SectorsAreReadAtTheirOffsetsInTheImage) {
  CVectorDisk disk;
  const Bytes file = disk.rig.FileBytes(disk.path);
  struct Case {
    uint64_t cylinder, head, sector, offset;
  };
  const Case cases[] = {
      {0, 0, 0, 0},       {0, 0, 4, 4096},      {0, 1, 0, 5120},
      {1, 0, 0, 10240},   {40, 1, 2, 416768},   {79, 1, 4, 818176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(SectorOffset(c.cylinder, c.head, c.sector, 2, 5, 1024), c.offset);
    ASSERT_TRUE(disk.drive->Position(c.cylinder, c.head, c.sector));
    EXPECT_EQ(disk.ReadSector(), FileRange(file, c.offset, 1024));
  }
  EXPECT_TRUE(disk.rig.Media(0)->readActivity);
}

TEST(FloppyDrive, MovesOutsideTheGeometryChangeNothing) {
  CVectorDisk disk;
  ASSERT_TRUE(disk.drive->Position(3, 1, 2));
  EXPECT_FALSE(disk.drive->Position(80, 0, 0));
  EXPECT_FALSE(disk.drive->Position(0, 2, 0));
  EXPECT_FALSE(disk.drive->Position(0, 0, 5));
  EXPECT_FALSE(disk.drive->SeekTrack(80));
  EXPECT_FALSE(disk.drive->SetHead(2));
  EXPECT_FALSE(disk.drive->SetSector(5));
  EXPECT_EQ(disk.drive->GetCylinder(), 3u);
  EXPECT_EQ(disk.drive->GetHead(), 1u);
  EXPECT_EQ(disk.drive->GetSector(), 2u);

  // The next sector: along the track, then the other head, then the next
  // cylinder; never past the last sector.
  struct Step {
    uint64_t from[3], to[3];
    bool moves;
  };
  const Step steps[] = {
      {{0, 0, 3}, {0, 0, 4}, true},
      {{0, 0, 4}, {0, 1, 0}, true},
      {{0, 1, 4}, {1, 0, 0}, true},
      {{79, 1, 4}, {79, 1, 4}, false},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(disk.drive->Position(s.from[0], s.from[1], s.from[2]));
    EXPECT_EQ(disk.drive->NextSector(), s.moves);
    EXPECT_EQ(disk.drive->GetCylinder(), s.to[0]);
    EXPECT_EQ(disk.drive->GetHead(), s.to[1]);
    EXPECT_EQ(disk.drive->GetSector(), s.to[2]);
  }
}

TEST(FloppyDrive, TheSameSectorAgainStartsAtItsFirstByte) {
  CVectorDisk disk;
  ASSERT_TRUE(disk.drive->Position(2, 0, 1));
  const uint64_t offset = SectorOffset(2, 0, 1, 2, 5, 1024);
  uint8_t byte = 0;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(disk.drive->ReadByte(&byte, kAt));
  EXPECT_EQ(disk.drive->GetBufferPosition(), 10);
  EXPECT_TRUE(disk.drive->Position(2, 0, 1));
  EXPECT_TRUE(disk.drive->IsLoaded());
  EXPECT_EQ(disk.drive->GetBufferPosition(), 0);
  ASSERT_TRUE(disk.drive->ReadByte(&byte, kAt));
  EXPECT_EQ(byte, PatternByte(offset));

  // A byte position of the sector, and one past it.
  ASSERT_TRUE(disk.drive->ReadByte(&byte, 1023));
  EXPECT_EQ(byte, PatternByte(offset + 1023));
  EXPECT_EQ(disk.drive->GetBufferPosition(), 1024);
  EXPECT_FALSE(disk.drive->ReadByte(&byte, kAt));
  EXPECT_FALSE(disk.drive->ReadByte(&byte, 1024));
  EXPECT_EQ(disk.drive->GetBufferPosition(), 1024);

  // The block forms stop at the sector end.
  uint8_t block[100] = {};
  EXPECT_EQ(disk.drive->ReadBytes(block, 100, 1000), 24);
  EXPECT_EQ(block[23], PatternByte(offset + 1023));
  const uint8_t ones[100] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(disk.drive->WriteBytes(ones, 100, 1020), 4);
  EXPECT_TRUE(disk.drive->IsModified());
}

// When a written byte reaches the file: at the move to another sector, at
// stop, before a media change, at a state save, and when the drive is
// destroyed while the machine still runs. It is in the file at once, not
// left in the C runtime's buffer, where a crash of the program would lose it.
TEST(FloppyDrive, AWrittenSectorReachesTheFile) {
  struct Case {
    const char* name;
    void (*finish)(CVectorDisk& disk);
  };
  const Case cases[] = {
      {"move", [](CVectorDisk& d) { EXPECT_TRUE(d.drive->SetSector(0)); }},
      {"stop", [](CVectorDisk& d) { d.rig.machine.Stop(); }},
      {"eject", [](CVectorDisk& d) { d.rig.Media(0)->Eject(); }},
      {"save",
       [](CVectorDisk& d) {
         testsupport::Bytes bytes;
         EXPECT_TRUE(testsupport::SaveComponentState(*d.drive, &bytes));
       }},
      {"destroyed", [](CVectorDisk& d) { d.rig.machine.DeleteChildren(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVectorDisk disk;
    Bytes expected = disk.rig.FileBytes(disk.path);
    ASSERT_TRUE(disk.drive->Position(7, 1, 3));
    const uint64_t offset = SectorOffset(7, 1, 3, 2, 5, 1024);
    ASSERT_TRUE(disk.drive->WriteByte(0xC3, 5));
    ASSERT_TRUE(disk.drive->WriteByte(0x3C, kAt));
    expected[offset + 5] = 0xC3;
    expected[offset + 6] = 0x3C;
    EXPECT_FALSE(devicestest::SameBytes(ImageBytes(disk.rig.Media(0)), expected));  // buffered
    c.finish(disk);
    EXPECT_TRUE(devicestest::SameBytes(disk.rig.FileBytes(disk.path), expected));
    if (disk.rig.Media(0)->image.IsOpen()) {
      EXPECT_TRUE(devicestest::SameBytes(ImageBytes(disk.rig.Media(0)), expected));
    }
    disk.rig.Media(0)->Eject();
    EXPECT_TRUE(devicestest::SameBytes(disk.rig.FileBytes(disk.path), expected));
  }
}

TEST(FloppyDrive, AWriteProtectedImageIsReadyButTakesNoByte) {
  CVectorDisk disk;
  const Bytes before = disk.rig.FileBytes(disk.path);
  disk.rig.Media(0)->writeProtected = true;
  disk.rig.Media(0)->NotifyChanged(true);
  disk.rig.Media(0)->NotifyChanged(false);
  EXPECT_TRUE(disk.drive->IsReady());
  EXPECT_FALSE(disk.drive->IsWritable());
  ASSERT_TRUE(disk.drive->Position(0, 0, 0));
  EXPECT_FALSE(disk.drive->WriteByte(0x00, kAt));
  EXPECT_FALSE(disk.drive->WriteByte(0x00, 0));
  const uint8_t block[4] = {};
  EXPECT_EQ(disk.drive->WriteBytes(block, 4, 0), 0);
  EXPECT_FALSE(disk.drive->IsModified());
  uint8_t byte = 0;
  EXPECT_TRUE(disk.drive->ReadByte(&byte, 0));
  EXPECT_EQ(byte, PatternByte(0));
  disk.rig.machine.Stop();
  EXPECT_FALSE(disk.rig.Media(0)->modified);
  disk.rig.Media(0)->Eject();
  EXPECT_TRUE(devicestest::SameBytes(disk.rig.FileBytes(disk.path), before));
}

// In the generic mode a Vector-06C image may lack its end: it reads as zero
// bytes there, and the file grows only when a sector past its end is written.
TEST(FloppyDrive, AShortImageGrowsOnlyWhenASectorPastItsEndIsWritten) {
  CFdcRig rig(0, 1);
  const std::u16string path = rig.MakeImage(u"short.fdd", 800000);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, path));
  emu::CFloppyDrive* drive = rig.Drive(0);
  ASSERT_TRUE(drive->IsReady());
  const Bytes original = rig.FileBytes(path);
  ASSERT_EQ(original.size(), 800000u);

  // Sector 1 of head 0 of cylinder 78 starts at 799,744: 256 of its bytes
  // lie in the file.
  ASSERT_EQ(SectorOffset(78, 0, 1, 2, 5, 1024), 799744u);
  ASSERT_TRUE(drive->Position(78, 0, 1));
  uint8_t sector[1024];
  ASSERT_EQ(drive->ReadBytes(sector, 1024, 0), 1024);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(sector[i], i < 256 ? PatternByte(799744u + static_cast<unsigned>(i)) : 0) << i;
  }
  ASSERT_TRUE(drive->Position(79, 1, 4));  // wholly past the end
  ASSERT_EQ(drive->ReadBytes(sector, 1024, 0), 1024);
  for (uint8_t b : sector) ASSERT_EQ(b, 0);
  EXPECT_TRUE(drive->Position(0, 0, 0));
  EXPECT_TRUE(devicestest::SameBytes(ImageBytes(rig.Media(0)), original));

  // A written sector inside the file keeps its size.
  ASSERT_TRUE(drive->WriteByte(0x11, 0));
  ASSERT_TRUE(drive->Position(79, 1, 4));
  Bytes expected = original;
  expected[0] = 0x11;
  EXPECT_TRUE(devicestest::SameBytes(ImageBytes(rig.Media(0)), expected));

  // The last sector written: zeros up to it, then the sector.
  ASSERT_TRUE(drive->WriteByte(0x22, 1023));
  ASSERT_TRUE(drive->Position(0, 0, 0));
  expected.resize(819200, 0);
  expected[819199] = 0x22;
  EXPECT_EQ(drive->GetImageSize(), 819200u);
  EXPECT_TRUE(rig.Media(0)->modified);
  rig.Media(0)->Eject();
  EXPECT_TRUE(devicestest::SameBytes(rig.FileBytes(path), expected));
}

TEST(FloppyDrive, TheSpanningSectorWrittenFillsOnlyItsOwnEnd) {
  CFdcRig rig(0, 1);
  const std::u16string path = rig.MakeImage(u"short.fdd", 800000);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, path));
  emu::CFloppyDrive* drive = rig.Drive(0);
  ASSERT_TRUE(drive->Position(78, 0, 1));
  ASSERT_TRUE(drive->WriteByte(0x77, 300));
  rig.machine.Stop();
  rig.Media(0)->Eject();
  Bytes expected = devicestest::PatternImage(800000);
  expected.resize(799744 + 1024, 0);
  expected[799744 + 300] = 0x77;
  EXPECT_TRUE(devicestest::SameBytes(rig.FileBytes(path), expected));
}

// ---- The timed seek and read ----------------------------------------------------------

namespace {

class CRecordingHost : public emu::CFdcWd179x {
 public:
  void OnSeekComplete(int32_t number, bool success) override {
    seeks.push_back(std::to_string(number) + (success ? " arrived" : " failed"));
  }
  int64_t OnReadData(int32_t number, const uint8_t* data, int64_t count, uint64_t requested,
                     uint64_t delivered) override {
    (void)number;
    (void)requested;
    (void)delivered;
    if (!data) {
      ++ends;
      return 0;
    }
    const int64_t taken = count < takeAtMost ? count : takeAtMost;
    received.insert(received.end(), data, data + taken);
    return taken;
  }
  std::vector<std::string> seeks;
  Bytes received;
  int64_t takeAtMost = 300;
  int ends = 0;
};

// A drive of a recording host on a ticking bus.
struct CTimedDrive {
  CTimedDrive() : host(new CRecordingHost()), rig(1, 1, host) {
    EXPECT_TRUE(rig.Start());
    EXPECT_TRUE(rig.Mount(0, rig.MakeImage(u"disk.fdd", 819200)));
    rig.machine.SetBusFrequency(0, nullptr, false);
    bus = rig.machine.GetPartEventBus();
    drive = rig.Drive(0);
    EXPECT_GT(bus->GetFrequency() / 1000, 0);
  }
  // The bus ticks of a number of 1000 Hz steps.
  void Steps(int count, const std::function<void()>& afterTick = nullptr) {
    for (int tick = 0; tick < count * bus->GetFrequency() / 1000; ++tick) {
      bus->Tick();
      if (afterTick) afterTick();
    }
  }
  CRecordingHost* host;  // owned by the machine
  CFdcRig rig;
  emu::CEventBus* bus = nullptr;
  emu::CFloppyDrive* drive = nullptr;
};

}  // namespace

TEST(FloppyDrive, ATimedSeekStepsOneCylinderPerTickAndReports) {
  CTimedDrive timed;
  emu::CFloppyDrive* drive = timed.drive;
  ASSERT_TRUE(drive->StartSeek(3));
  EXPECT_EQ(drive->GetSeekState(), emu::CFloppyDrive::kSeekInwards);
  EXPECT_FALSE(drive->StartSeek(1));  // one at a time
  std::vector<uint64_t> cylinders;
  timed.Steps(5, [&] {
    if (cylinders.empty() || cylinders.back() != drive->GetCylinder()) {
      cylinders.push_back(drive->GetCylinder());
    }
  });
  EXPECT_EQ(cylinders, (std::vector<uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(timed.host->seeks, (std::vector<std::string>{"0 arrived"}));
  EXPECT_EQ(drive->GetSeekState(), emu::CFloppyDrive::kSeekIdle);

  // Beyond the last cylinder the seek fails at the edge.
  ASSERT_TRUE(drive->Position(78, 0, 0));
  ASSERT_TRUE(drive->StartSeek(81));
  timed.Steps(5);
  EXPECT_EQ(drive->GetCylinder(), 79u);
  EXPECT_EQ(timed.host->seeks, (std::vector<std::string>{"0 arrived", "0 failed"}));

  // Without a host to tell, the outcome stays in the seek state, and no
  // other seek starts over it.
  drive->SetCalls(nullptr, nullptr, nullptr);
  ASSERT_TRUE(drive->StartSeek(77));
  timed.Steps(5);
  EXPECT_EQ(drive->GetCylinder(), 77u);
  EXPECT_EQ(drive->GetSeekState(), emu::CFloppyDrive::kSeekDone);
  EXPECT_FALSE(drive->StartSeek(0));
  EXPECT_EQ(timed.host->seeks.size(), 2u);
}

TEST(FloppyDrive, ATimedReadOffersTheSectorsInTurn) {
  CTimedDrive timed;
  emu::CFloppyDrive* drive = timed.drive;
  ASSERT_TRUE(drive->Position(0, 0, 4));
  ASSERT_TRUE(drive->StartRead(1500));
  EXPECT_FALSE(drive->StartRead(10));
  timed.Steps(20);
  // Sector 4 of head 0, then sector 0 of head 1, 300 bytes at a time.
  Bytes expected;
  for (uint64_t i = 4096; i < 4096 + 1500; ++i) expected.push_back(PatternByte(i));
  EXPECT_EQ(timed.host->received, expected);
  EXPECT_EQ(drive->GetReadDelivered(), 1500u);
  EXPECT_EQ(drive->GetHead(), 1u);
  EXPECT_EQ(timed.host->ends, 1);
  EXPECT_TRUE(drive->StartRead(10));  // the read has ended
}

TEST(FloppyDrive, DrivesAreNamedByNumberAndAddedOnlyWhileStopped) {
  CFdcRig rig(1, 2);
  EXPECT_EQ(rig.fdc->GetDriveCount(), 2);
  EXPECT_STREQ(rig.Drive(0)->GetName(), "drive0");
  EXPECT_STREQ(rig.Drive(1)->GetName(), "drive1");
  EXPECT_TRUE(rig.Drive(0)->GetShortId().IsEmpty());
  EXPECT_EQ(rig.Drive(1)->GetNumber(), 1);
  EXPECT_EQ(rig.fdc->GetDrive(2), nullptr);
  EXPECT_EQ(rig.fdc->GetDrive(-1), nullptr);
  EXPECT_FALSE(rig.fdc->AddDrive(nullptr, "x", nullptr));
  ASSERT_TRUE(rig.manager->SetFddCount(3));
  ASSERT_TRUE(rig.fdc->AddDrive(rig.Media(2), "Third", nullptr));
  EXPECT_STREQ(rig.Drive(2)->GetName(), "Third");
  EXPECT_STREQ(rig.Drive(2)->GetShortId().GetAnsi(), "Third");
  ASSERT_TRUE(rig.Start());
  EXPECT_FALSE(rig.fdc->AddDrive(rig.Media(2), nullptr, nullptr));
  EXPECT_EQ(rig.fdc->GetDriveCount(), 3);
}

TEST(FloppyDrive, AMediaDriveThatGoesIsForgottenAlsoBeforeAStart) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Mount(1, rig.MakeImage(u"b.fdd", 819200)));
  ASSERT_TRUE(rig.manager->SetFddCount(1));
  EXPECT_EQ(rig.Drive(1)->GetMediaDrive(), nullptr);
  EXPECT_FALSE(rig.Drive(1)->IsReady());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  ASSERT_TRUE(rig.Start());
  EXPECT_TRUE(rig.Drive(0)->IsReady());  // attached at the start
  EXPECT_FALSE(rig.Drive(1)->IsReady());
}
