// An image file opened without write access: the drive is ready, every
// write is refused, and the file stays as it was byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <cstdio>
#include <string>

#include "devices/fdc_rig.h"

using devicestest::CFdcRig;
using devicestest::SameBytes;

namespace {

bool CanOpenForWriting(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Makes a file unwritable for this process, also for root where the file
// system allows (the immutable attribute); undone when it goes.
class CReadOnlyFile {
 public:
  explicit CReadOnlyFile(const std::string& path) : path_(path) {
    chmod(path_.c_str(), 0444);
#if defined(__linux__)
    if (CanOpenForWriting(path_)) SetImmutable(true);
#endif
  }
  ~CReadOnlyFile() {
#if defined(__linux__)
    if (immutable_) SetImmutable(false);
#endif
    chmod(path_.c_str(), 0644);
  }
  bool IsReadOnly() const { return !CanOpenForWriting(path_); }

 private:
#if defined(__linux__)
  void SetImmutable(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    close(fd);
  }
  bool immutable_ = false;
#endif
  std::string path_;
};

}  // namespace

TEST(FloppyDrivePosix, AnImageWithoutWriteAccessIsReadyButTakesNoWrite) {
  CFdcRig rig(1, 1);
  const std::u16string path = rig.MakeImage(u"ro.fdd", 819200);
  const devicestest::Bytes before = rig.FileBytes(path);
  CReadOnlyFile readOnly(frameworktest::Narrow(path));
  if (!readOnly.IsReadOnly()) GTEST_SKIP() << "no file here is read-only for this user";
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, path));
  emu::CFloppyDrive* drive = rig.Drive(0);
  EXPECT_TRUE(drive->IsReady());
  EXPECT_FALSE(drive->IsWritable());

  rig.Out(CFdcRig::kDrive, 0x34);
  rig.Statuses(2);
  rig.Out(CFdcRig::kCommand, 0xA0);
  EXPECT_EQ(rig.In(CFdcRig::kStatus), 0x60);  // write protected
  for (int i = 0; i < 1024; ++i) rig.Out(CFdcRig::kData, 0xFF);
  EXPECT_FALSE(drive->WriteByte(0x00, 0));
  EXPECT_FALSE(drive->IsModified());
  // Reading works.
  rig.Out(CFdcRig::kSector, 2);
  rig.Out(CFdcRig::kCommand, 0x80);
  EXPECT_EQ(rig.In(CFdcRig::kData), devicestest::PatternByte(1024));
  rig.machine.Stop();
  rig.Media(0)->Eject();
  EXPECT_TRUE(SameBytes(rig.FileBytes(path), before));
}
