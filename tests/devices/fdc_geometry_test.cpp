// Disk formats by image size, in each interface mode, and what a mounted
// image of each size leaves of the user's file: nothing changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/fdc_rig.h"
#include "emu/devices/drive_host.h"

using devicestest::Bytes;
using devicestest::CFdcRig;

namespace {

// Mounts images of many sizes and compares the disk format that the floppy controller derives from
// each with a table, one column per interface mode. The path runs from a file through the drive
// slot's mount to the floppy drive, which asks its host for a geometry and then marks the media
// accepted or rejected. A refused size still mounts; it leaves the drive unready with a geometry
// of zeros. The file bytes are compared before and after, since neither finding a format nor
// refusing one may alter the user's image.
struct Geometry {
  uint64_t cylinders, heads, sectors, sectorSize;
  bool operator==(const Geometry& o) const {
    return cylinders == o.cylinders && heads == o.heads && sectors == o.sectors &&
           sectorSize == o.sectorSize;
  }
};

// GoogleTest finds this operator by argument-dependent lookup and prints 80x2x5x1024 in a failure
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.cylinders << "x" << g.heads << "x" << g.sectors << "x" << g.sectorSize;
}

// Serves as the mark for a refusal in the table and as the geometry a drive reports after one, so
// both are checked with the same comparison.
constexpr Geometry kNone = {0, 0, 0, 0};
// 80 * 2 * 5 * 1024 = 819,200 bytes, the same total as 80 x 2 x 10 x 512; the mode decides between
// the two layouts.
constexpr Geometry kVector = {80, 2, 5, 1024};

struct SizeCase {
  uint64_t size;
  Geometry mode0, mode1, mode2;  // kNone: refused
};

// A listed size equals the product of its four numbers. An unlisted one may exceed a Vector-06C
// format by less than an eighth: 819,200 + 102,400 = 921,600 is the first size refused, and
// 409,600 + 51,200 = 460,800 likewise.
const SizeCase kSizes[] = {
    {163840, {40, 1, 8, 512}, {40, 1, 8, 512}, {40, 1, 8, 512}},
    {184320, {40, 1, 9, 512}, {40, 1, 9, 512}, {40, 1, 9, 512}},
    {204800, {40, 1, 10, 512}, {40, 1, 10, 512}, {40, 1, 10, 512}},
    {327680, {40, 2, 8, 512}, {40, 2, 8, 512}, {40, 2, 8, 512}},
    {368640, {40, 2, 9, 512}, {40, 2, 9, 512}, {40, 2, 9, 512}},
    {409600, {40, 2, 10, 512}, {40, 2, 10, 512}, {40, 2, 10, 512}},
    {655360, {80, 2, 8, 512}, {80, 2, 8, 512}, {80, 2, 8, 512}},
    {737280, {80, 2, 9, 512}, {80, 2, 9, 512}, {80, 2, 9, 512}},
    {819200, kVector, kVector, {80, 2, 10, 512}},
    {839680, {82, 2, 20, 256}, {82, 2, 5, 1024}, {82, 2, 20, 256}},
    {1228800, {80, 2, 15, 512}, {80, 2, 15, 512}, {80, 2, 15, 512}},
    {1474560, {80, 2, 18, 512}, {80, 2, 18, 512}, {80, 2, 18, 512}},
    {2949120, {80, 2, 36, 512}, {80, 2, 36, 512}, {80, 2, 36, 512}},
    // Sizes not listed: the Vector-06C formats with bytes to spare.
    {819201, kVector, kVector, kVector},
    {921599, kVector, kVector, kVector},
    {921600, kNone, kNone, kNone},
    {409601, {40, 2, 5, 1024}, {40, 2, 5, 1024}, {40, 2, 5, 1024}},
    {460799, {40, 2, 5, 1024}, {40, 2, 5, 1024}, {40, 2, 5, 1024}},
    {460800, kNone, kNone, kNone},
    // Short Vector-06C images: only the generic mode takes them.
    {739999, kNone, kNone, kNone},
    {740000, kVector, kNone, kNone},
    {800000, kVector, kNone, kNone},
    {819199, kVector, kNone, kNone},
    {0, kNone, kNone, kNone},
    {1474561, kNone, kNone, kNone},
};

Geometry DriveGeometry(const emu::CFloppyDrive* drive) {
  return {drive->GetCylinders(), drive->GetHeads(), drive->GetSectors(), drive->GetSectorSize()};
}

}  // namespace

TEST(FdcGeometry, EveryListedSizeInEveryModeAndTheFileStaysAsItWas) {
  // The three controllers live through the whole table, so a format left over from the previous
  // size would show up as a wrong geometry.
  std::unique_ptr<CFdcRig> rigs[3];
  for (int32_t mode = 0; mode < 3; ++mode) {
    rigs[mode].reset(new CFdcRig(mode, 1));
    ASSERT_TRUE(rigs[mode]->Start());
  }
  for (const SizeCase& c : kSizes) {
    const std::u16string path = rigs[0]->MakeImage(u"disk.fdd", c.size);
    const Bytes before = CFdcRig::FileBytes(path);
    for (int32_t mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(c.size) + " bytes");
      CFdcRig& rig = *rigs[mode];
      const Geometry expected = mode == 0 ? c.mode0 : mode == 1 ? c.mode1 : c.mode2;
      // The mount succeeds for refused sizes too; the refusal shows in the flags below.
      ASSERT_TRUE(rig.Mount(0, path));
      emu::CFloppyDrive* drive = rig.Drive(0);
      const bool accepted = !(expected == kNone);
      EXPECT_EQ(drive->IsGeometryAccepted(), accepted);
      EXPECT_EQ(drive->IsReady(), accepted);
      EXPECT_EQ(rig.Media(0)->accepted, accepted);
      EXPECT_EQ(rig.Media(0)->rejected, !accepted);
      EXPECT_TRUE(rig.Media(0)->examined);
      EXPECT_FALSE(rig.Media(0)->changed);
      EXPECT_EQ(DriveGeometry(drive), expected);
      EXPECT_EQ(drive->GetImageSize(), c.size);
      // The three rigs share one file, so each lets go of it before the next mounts it and before
      // the next size overwrites it.
      rig.Media(0)->Eject();
    }
    EXPECT_TRUE(devicestest::SameBytes(CFdcRig::FileBytes(path), before)) << c.size;
  }
}

TEST(FdcGeometry, ARefusedImageIsNamedAndNeverTouched) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Start());
  const std::u16string path = rig.MakeImage(u"big.img", 921600);
  const Bytes before = rig.FileBytes(path);
  // Drops what the start printed, so that the comparison below sees the refusal message alone.
  rig.ClearLines();
  ASSERT_TRUE(rig.Mount(1, path));
  EXPECT_TRUE(rig.Media(1)->rejected);
  EXPECT_EQ(rig.Lines(), (std::vector<frameworktest::ConsoleLine>{
                             {"[FDD_1 ERROR] Disk image \"" + frameworktest::Narrow(path) +
                                  "\" has a size that fits no disk format (921600 bytes)!",
                              0xFFFF3C3Cu}}));
  // Selected and commanded, the drive stays unready; writes go nowhere.
  rig.Out(CFdcRig::kDrive, 0x35);
  EXPECT_EQ(rig.fdc->GetCurrentDrive(), nullptr);
  // A0h is the WD179x write-sector command, and the 1024 data bytes after it would fill one whole
  // sector of this mode's format.
  rig.Out(CFdcRig::kCommand, 0xA0);
  for (int i = 0; i < 1024; ++i) rig.Out(CFdcRig::kData, 0x00);
  // Stopping and ejecting come before the comparison, so that a write still held back would have
  // reached the file by then.
  rig.machine.Stop();
  rig.Media(1)->Eject();
  EXPECT_TRUE(devicestest::SameBytes(rig.FileBytes(path), before));
}

TEST(FdcGeometry, DeclaredGeometriesAndDrivesThatDoNotExist) {
  CFdcRig rig(1, 1);
  struct Case {
    Geometry declared;
    bool accepted;
  };
  // With the second argument true the controller judges the numbers passed in. 82 x 2 x 5 x 1024
  // is refused here, although an image of 839,680 bytes gets just that format in this mode.
  const Case cases[] = {
      {{80, 2, 5, 1024}, true},  {{40, 2, 5, 1024}, true},  {{80, 1, 5, 1024}, true},
      {{40, 1, 5, 1024}, false}, {{80, 2, 10, 512}, false}, {{82, 2, 5, 1024}, false},
      {{80, 2, 5, 512}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.declared));
    Geometry g = c.declared;
    EXPECT_EQ(rig.fdc->GetGeometry(0, true, &g.cylinders, &g.heads, &g.sectors, &g.sectorSize),
              c.accepted);
    EXPECT_EQ(g, c.declared);  // a check only
  }
  Geometry g = kNone;
  // The rig has one drive, number 0, so these are below the range, the first number past it and
  // one well past it.
  for (int32_t number : {-1, 1, 7}) {
    EXPECT_FALSE(rig.fdc->GetGeometry(number, true, &g.cylinders, &g.heads, &g.sectors,
                                      &g.sectorSize));
    EXPECT_FALSE(rig.fdc->GetGeometry(number, false, &g.cylinders, &g.heads, &g.sectors,
                                      &g.sectorSize));
  }
  EXPECT_EQ(g, kNone);
}

// A host of the drive-host base: its own rule knows only the 1.44 MB disk.
class CPlainHost : public emu::CFdcWd179x {
 public:
  bool GetGeometry(int32_t number, bool detected, uint64_t* cylinders, uint64_t* heads,
                   uint64_t* sectors, uint64_t* sectorSize) override {
    // The qualified name calls the base's rule directly and so skips the one in CFdcWd179x.
    return emu::CDriveHost::GetGeometry(number, detected, cylinders, heads, sectors, sectorSize);
  }
};

TEST(FdcGeometry, TheHostBaseKnowsOnlyThe144MegabyteDisk) {
  CFdcRig rig(1, 1, new CPlainHost());
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"hd.img", 1474560)));
  EXPECT_TRUE(rig.Drive(0)->IsReady());
  EXPECT_EQ(DriveGeometry(rig.Drive(0)), (Geometry{80, 2, 18, 512}));
  rig.Media(0)->Eject();
  EXPECT_FALSE(rig.Drive(0)->IsReady());
  // One byte more than the known disk, and a size that the controller's own rule accepts in this
  // mode.
  for (size_t size : {1474561u, 819200u}) {
    ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"other.img", size)));
    EXPECT_FALSE(rig.Drive(0)->IsReady());
    EXPECT_FALSE(rig.Drive(0)->IsGeometryAccepted());
    rig.Media(0)->Eject();
  }
  // Numbers that fit no real disk: the base accepts a declared geometry as it is and writes
  // nothing back.
  Geometry g = {1, 2, 3, 4};
  EXPECT_TRUE(rig.fdc->CDriveHost::GetGeometry(0, true, &g.cylinders, &g.heads, &g.sectors,
                                               &g.sectorSize));
  EXPECT_EQ(g, (Geometry{1, 2, 3, 4}));
}
