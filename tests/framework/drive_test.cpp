/*
 * Exercises a single drive without a real manager: an owner that only logs stands behind it, so
 * each test can compare the exact order of notifications with the drive's fields. Mounting,
 * ejecting, latching and destroying are followed this way, and the owner's last path and last
 * folder show what a mount records. Further tests cover which paths may be mounted at all and how
 * the file and memory images save and load their state. Notifications carry a flag that is true
 * before a change and false after it.
 */
#include "emu/framework/drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/drive_manager.h"
#include "framework/archive_bytes.h"
#include "framework/file_helpers.h"
#include "support/temp_folder.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using frameworktest::Separator;
using frameworktest::Text;

namespace {

using Notification = std::pair<const emu::CDrive*, bool>;

// The owner of the drives under test: it records every notification.
class CChangeLog : public emu::CDriveManagerBase {
 public:
  void OnDriveChanged(emu::CDrive* drive, bool before) override { log.emplace_back(drive, before); }
  std::vector<Notification> log;
};

// SetUp makes one image of 1024 bytes, the size that the mount and state tests expect. A drive
// notifies its owner even from its destructor, so owner_ must outlive the drives, which are local
// to the tests.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.IsValid());
    image_ = temp_.Join(u"disk.fdd");
    ASSERT_TRUE(frameworktest::WriteFileOfSize(image_, 1024));
  }
  common::CPath Path(const std::u16string& name) const {
    return common::CPath(temp_.Join(name).c_str());
  }
  // Mounting records the folder with its closing separator, so the expected text needs one too.
  std::u16string Folder() const { return temp_.Path() + Separator(); }

  testsupport::CTempFolder temp_;
  std::u16string image_;
  CChangeLog owner_;
};

}  // namespace

TEST_F(DriveTest, NewDriveIsEmptyAndReadyWithNothingChanged) {
  emu::CDrive drive(&owner_);
  EXPECT_EQ(drive.owner, &owner_);
  EXPECT_FALSE(drive.image.IsOpen());
  EXPECT_EQ(drive.image.GetSize(), 0);
  EXPECT_TRUE(drive.path.IsEmpty());
  EXPECT_TRUE(drive.sourceReady);
  EXPECT_FALSE(drive.latched || drive.changed || drive.accepted || drive.rejected ||
               drive.examined || drive.writeProtected || drive.hardDisk || drive.destroying);
  EXPECT_EQ(drive.indicator, nullptr);
  EXPECT_EQ(drive.indicatorState, 0);
  EXPECT_TRUE(owner_.log.empty());  // creating a drive announces nothing
}

TEST_F(DriveTest, MountAnnouncesOnceAfterwardsAndRecordsTheFolder) {
  emu::CDrive drive(&owner_);
  // The marks are all set beforehand, because on a new drive they are false and a mount that
  // forgot to reset one would go unnoticed.
  drive.readActivity = drive.writeActivity = drive.modified = drive.modifiedWatch = true;
  drive.examined = drive.accepted = drive.rejected = true;
  drive.MarkAccessed();
  ASSERT_TRUE(drive.Mount(Path(u"disk.fdd")));
  EXPECT_FALSE(drive.accessed);
  EXPECT_EQ(Text(drive.path), image_);
  EXPECT_TRUE(drive.latched);
  EXPECT_TRUE(drive.changed);
  EXPECT_TRUE(drive.sourceReady);
  EXPECT_FALSE(drive.readActivity || drive.writeActivity || drive.modified || drive.modifiedWatch ||
               drive.examined || drive.accepted || drive.rejected);
  // Mounting sends only the notice after the change; ejecting and latching send one before as
  // well.
  EXPECT_EQ(owner_.log, (std::vector<Notification>{{&drive, false}}));
  EXPECT_EQ(Text(owner_.lastPath), Folder());
  EXPECT_EQ(drive.image.GetSize(), 1024);
  EXPECT_TRUE(drive.image.CanWrite());
  uint64_t c = 0, h = 0, s = 0, size = 0;
  EXPECT_FALSE(drive.image.GetGeometry(&c, &h, &s, &size));  // addressed linearly

  // A second image is refused while one is mounted; its folder is recorded.
  ASSERT_TRUE(frameworktest::MakeFolder(temp_.Join(u"other")));
  const std::u16string other = temp_.Join(u"other") + Separator() + u"b.fdd";
  ASSERT_TRUE(frameworktest::WriteFileOfSize(other, 16));
  owner_.log.clear();
  // The refusal leaves the mounted image and the log alone, but the last path has already moved to
  // the new folder, because it is recorded before the drive checks whether it is empty.
  EXPECT_FALSE(drive.Mount(common::CPath(other.c_str())));
  EXPECT_TRUE(owner_.log.empty());
  EXPECT_EQ(Text(drive.path), image_);
  EXPECT_EQ(drive.image.GetSize(), 1024);
  EXPECT_EQ(Text(owner_.lastPath), temp_.Join(u"other") + Separator());
}

// The last path is everything up to and including the last separator, of either kind. For
// C:/a\b/c.img that is the slash before c.img, which leaves C:/a\b/.
TEST_F(DriveTest, MountRecordsTheLastPlaceEvenWhenItFails) {
  struct Case {
    const char16_t* path;
    const char16_t* lastPath;
  } cases[] = {
      {u"C:\\Images\\game.fdd", u"C:\\Images\\"},
      {u"C:\\a/b\\c.img", u"C:\\a/b\\"},  // the later separator counts, whichever it is
      {u"C:/a\\b/c.img", u"C:/a\\b/"},
      {u"/x/y.fdd", u"/x/"},
      {u"game.fdd", u"kept"},  // no separator: the last path stays
      {u"", u"kept"},
  };
  for (const Case& c : cases) {
    // A new owner for each case, so that "kept" can only survive if this very mount left the last
    // path alone.
    CChangeLog owner;
    owner.lastPath = common::CPath("kept");
    emu::CDrive drive(&owner);
    EXPECT_FALSE(drive.Mount(common::CPath(c.path)));  // none of them exists
    EXPECT_EQ(Text(owner.lastPath), c.lastPath) << frameworktest::Narrow(c.path);
    EXPECT_TRUE(owner.lastFolder.IsEmpty());
    EXPECT_TRUE(owner.log.empty());
    EXPECT_FALSE(drive.changed);
    EXPECT_TRUE(drive.path.IsEmpty());
  }

  // A folder becomes the last folder and cannot be mounted.
  emu::CDrive drive(&owner_);
  owner_.lastPath = common::CPath("kept");
  // An existing folder goes to lastFolder as given, without an added separator, and lastPath is
  // not touched.
  EXPECT_FALSE(drive.Mount(common::CPath(temp_.Path().c_str())));
  EXPECT_EQ(Text(owner_.lastFolder), temp_.Path());
  EXPECT_EQ(Text(owner_.lastPath), u"kept");
  EXPECT_TRUE(owner_.log.empty());
  EXPECT_FALSE(drive.image.IsOpen());
}

TEST_F(DriveTest, EjectLatchAndNotifyAnnounceEveryChange) {
  emu::CDrive drive(&owner_);
  drive.Eject();  // empty: nothing
  EXPECT_TRUE(owner_.log.empty());
  EXPECT_FALSE(drive.changed);

  ASSERT_TRUE(drive.Mount(Path(u"disk.fdd")));
  // Mounting has set this flag, so it is cleared here to show that the eject sets it again.
  drive.changed = false;
  drive.readActivity = drive.accepted = true;
  drive.MarkAccessed();
  owner_.log.clear();
  drive.Eject();
  EXPECT_FALSE(drive.accessed);
  EXPECT_EQ(owner_.log, (std::vector<Notification>{{&drive, true}, {&drive, false}}));
  EXPECT_TRUE(drive.path.IsEmpty());
  EXPECT_TRUE(drive.latched);  // the latch stays
  EXPECT_TRUE(drive.changed);
  EXPECT_FALSE(drive.readActivity || drive.accepted);
  EXPECT_FALSE(drive.image.IsOpen());
  EXPECT_EQ(drive.image.GetSize(), 0);

  owner_.log.clear();
  drive.changed = false;
  // Setting the latch to its current value counts as no change, so neither the flag nor the log
  // moves.
  drive.SetLatch(true);  // no change
  EXPECT_TRUE(owner_.log.empty());
  EXPECT_FALSE(drive.changed);
  drive.SetLatch(false);
  EXPECT_EQ(owner_.log, (std::vector<Notification>{{&drive, true}, {&drive, false}}));
  EXPECT_FALSE(drive.latched);
  EXPECT_TRUE(drive.changed);

  owner_.log.clear();
  drive.changed = false;
  // Only the notice after the change sets the changed flag; the one before merely informs the
  // owner.
  drive.NotifyChanged(true);
  EXPECT_FALSE(drive.changed);
  drive.NotifyChanged(false);
  EXPECT_TRUE(drive.changed);
  EXPECT_EQ(owner_.log, (std::vector<Notification>{{&drive, true}, {&drive, false}}));

  // After an eject the image opens again.
  EXPECT_TRUE(drive.Mount(Path(u"disk.fdd")));

  // Without an owner only the fields change.
  emu::CDrive alone(nullptr);
  // A drive may have no owner. The notification is then skipped, and there is no last path to
  // point to.
  alone.SetLatch(true);
  EXPECT_TRUE(alone.latched && alone.changed);
  EXPECT_EQ(alone.GetLastPath(), nullptr);
  EXPECT_EQ(drive.GetLastPath(), &owner_.lastPath);
  EXPECT_EQ(drive.GetLastFolder(), &owner_.lastFolder);
}

// The serving device marks the drive in use; the indicator takes the mark
// once, however often it was set since.
TEST_F(DriveTest, AccessedIsAPulseThatTheIndicatorTakes) {
  emu::CDrive drive(&owner_);
  EXPECT_FALSE(drive.TakeAccessed());
  drive.MarkAccessed();
  drive.MarkAccessed();
  EXPECT_TRUE(drive.accessed);
  EXPECT_TRUE(drive.TakeAccessed());
  EXPECT_FALSE(drive.TakeAccessed());
  // Marking changes nothing else and announces nothing.
  EXPECT_TRUE(owner_.log.empty());
  EXPECT_FALSE(drive.changed || drive.readActivity || drive.writeActivity || drive.latched);
}

TEST_F(DriveTest, DestructionAnnouncesItselfAroundItsEject) {
  emu::CDrive* empty = new emu::CDrive(&owner_);
  delete empty;
  // Destroying sends its own pair even when there is nothing to eject. The pointers here are
  // already deleted and are only compared as addresses.
  EXPECT_EQ(owner_.log, (std::vector<Notification>{{empty, true}, {empty, false}}));

  owner_.log.clear();
  emu::CDrive* mounted = new emu::CDrive(&owner_);
  ASSERT_TRUE(mounted->Mount(Path(u"disk.fdd")));
  owner_.log.clear();
  delete mounted;
  // The outer pair belongs to the destruction and the inner one to the eject inside it. The
  // manager ejects before it deletes, so there the two pairs follow each other.
  EXPECT_EQ(owner_.log, (std::vector<Notification>{
                            {mounted, true}, {mounted, true}, {mounted, false}, {mounted, false}}));
}

TEST_F(DriveTest, NamesFiltersAndTheModifiedWatch) {
  emu::CDrive drive(&owner_);
  // Without a prefix of its own the drive uses its name as the prefix.
  drive.SetName("External ROM", nullptr);
  EXPECT_STREQ(drive.name.GetAnsi(), "External ROM");
  EXPECT_STREQ(drive.prefix.GetAnsi(), "External ROM");
  drive.SetName("RAM Disk (EDD)", "EDD:");
  EXPECT_STREQ(drive.prefix.GetAnsi(), "EDD:");
  drive.SetName(nullptr, nullptr);
  EXPECT_TRUE(drive.name.IsEmpty() && drive.prefix.IsEmpty());

  // An empty pattern is replaced by the description, while a filter without a description is
  // dropped. Three calls therefore leave two filters, and "*.fdd" has index 1.
  drive.AddFileFilter(common::CAnsiString("RAM Disk Image"), common::CAnsiString(""));
  drive.AddFileFilter(common::CAnsiString(""), common::CAnsiString("*.x"));  // nothing
  drive.AddFileFilter(common::CAnsiString("Vector Disk Images"), common::CAnsiString("*.fdd"));
  EXPECT_EQ(drive.filterDescriptions.GetCount(), 2);
  EXPECT_EQ(drive.filterPatterns.GetCount(), 2);
  common::CAnsiString description, pattern;
  ASSERT_TRUE(drive.GetFileFilter(0, description, pattern));
  EXPECT_STREQ(description.GetAnsi(), "RAM Disk Image");
  EXPECT_STREQ(pattern.GetAnsi(), "RAM Disk Image");
  ASSERT_TRUE(drive.GetFileFilter(1, description, pattern));
  EXPECT_STREQ(pattern.GetAnsi(), "*.fdd");
  EXPECT_FALSE(drive.GetFileFilter(2, description, pattern));
  EXPECT_FALSE(drive.GetFileFilter(-1, description, pattern));

  EXPECT_TRUE(drive.TestAndClearModified());
  // The method returns true when there is nothing to report. An unwatched change also gives true
  // but stays marked, so switching the watch on makes the next call return false and clear it, and
  // the call after that returns true again.
  drive.modified = true;
  EXPECT_TRUE(drive.TestAndClearModified());  // not watched
  drive.modifiedWatch = true;
  EXPECT_FALSE(drive.TestAndClearModified());
  EXPECT_FALSE(drive.modified);
  EXPECT_TRUE(drive.TestAndClearModified());
}

// The device check goes by name: letter case, an extension and a blank before the extension do not
// matter, and a device name in the middle of a path counts too.
TEST_F(DriveTest, MountablePathsAreRegularFilesOnly) {
  // Names that are devices on Windows, and files that have such names where
  // the file system allows them: never opened, whatever they are.
  const char16_t* refused[] = {
      u"NUL",
      u"nul.txt",
      u"CON",
      u"con.fdd",
      u"AUX",
      u"PRN",
      u"COM1",
      u"com9.img",
      u"LPT1",
      u"lpt3.dsk",
      u"CONIN$",
      u"CONOUT$",
      u"NUL .fdd",
      u"C:\\Images\\NUL",
      u"C:\\CON\\x.fdd",
      u"\\\\.\\C:",
      u"\\\\.\\PhysicalDrive0",
      u"\\\\?\\C:\\x.fdd",
      u"//./pipe/x",
      u"//?/C:/x.fdd",
      u"\\??\\C:\\x.fdd",
      u"",
  };
  for (const char16_t* path : refused) {
    EXPECT_FALSE(emu::IsMountableImagePath(common::CPath(path))) << frameworktest::Narrow(path);
  }
  // Outside Windows the list above could be refused simply because no such files exist. Here the
  // file is real, so only its name can be the reason.
  for (const char16_t* name : {u"nul.fdd", u"COM1.img", u"aux"}) {
    // Where such a name can be a plain file (not on Windows), it still is refused.
    const std::u16string file = temp_.Join(name);
    // The result is ignored on purpose, since Windows may not create a file of this name. The
    // check below then skips the case.
    frameworktest::WriteFileOfSize(file, 8);
    if (std::filesystem::is_regular_file(std::filesystem::path(file))) {
      EXPECT_FALSE(emu::IsMountableImagePath(common::CPath(file.c_str())))
          << frameworktest::Narrow(name);
    }
  }
  // These names only resemble devices: COM10 has two digits, LPT has none and "nullable" merely
  // begins with nul. The name before the dot has to match as a whole, or ordinary images would be
  // refused.
  for (const char16_t* name : {u"console.fdd", u"COM10.img", u"nullable.dsk", u"LPT.img"}) {
    const std::u16string file = temp_.Join(name);
    ASSERT_TRUE(frameworktest::WriteFileOfSize(file, 8));
    EXPECT_TRUE(emu::IsMountableImagePath(common::CPath(file.c_str())))
        << frameworktest::Narrow(name);
  }
  EXPECT_TRUE(emu::IsMountableImagePath(Path(u"disk.fdd")));
  EXPECT_FALSE(emu::IsMountableImagePath(Path(u"missing.fdd")));
  EXPECT_FALSE(emu::IsMountableImagePath(common::CPath(temp_.Path().c_str())));  // a folder
}

// ---- Image state -----------------------------------------------------------------

namespace {

Bytes SaveImage(emu::CImageFile& file) {
  common::CMemoryStream stream;
  EXPECT_TRUE(stream.Open(0, -1));
  {
    // The inner scope destroys the archive before the stream's buffer is copied, so the bytes are
    // taken when the archive is finished with it.
    common::CTaggedArchive archive(&stream, false);
    EXPECT_TRUE(file.SaveState(archive));
  }
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A template because the file image and the memory image are loaded in the same way but are
// different types.
template <typename Image>
bool LoadImage(Image& image, const Bytes& bytes, common::CAnsiString& error) {
  common::CMemoryStream stream;
  // The stream is attached to a copy, so the caller's bytes stay as they were and can be loaded
  // again.
  Bytes copy = bytes;
  if (!stream.Attach(copy.data(), static_cast<int64_t>(copy.size()))) return false;
  common::CTaggedArchive archive(&stream, false);
  return image.LoadState(archive, error);
}

}  // namespace

TEST_F(DriveTest, ImageStateRecordsAndSizeChecks) {
  emu::CDrive drive(&owner_);
  // A closed image saves size 0 and no position. Loading that into a closed image succeeds and
  // leaves the error text empty.
  const Bytes empty = CBytes().U8("VER", 0).I64("SIZE", 0).data;
  EXPECT_EQ(SaveImage(drive.image.GetFileImage()), empty);
  common::CAnsiString error;
  EXPECT_TRUE(LoadImage(drive.image.GetFileImage(), empty, error));
  EXPECT_TRUE(error.IsEmpty());

  ASSERT_TRUE(drive.Mount(Path(u"disk.fdd")));
  ASSERT_TRUE(drive.image.Seek(512));
  const Bytes positioned = CBytes().U8("VER", 0).I64("SIZE", 1024).I64("POS", 512).data;
  EXPECT_EQ(SaveImage(drive.image.GetFileImage()), positioned);
  // The position is moved to 0 first, so that 512 afterwards can only come from the loaded state.
  ASSERT_TRUE(drive.image.Seek(0));
  EXPECT_TRUE(LoadImage(drive.image.GetFileImage(), positioned, error));
  EXPECT_EQ(drive.image.GetPosition(), 512);

  // The image no longer has the saved size.
  EXPECT_FALSE(LoadImage(drive.image.GetFileImage(), empty, error));
  EXPECT_STREQ(error.GetAnsi(), "Disk image size was changed!");
  // A separate text, because error still holds the file image's message and the memory image words
  // its own differently.
  common::CAnsiString memoryError;
  emu::CImageMemory& memory = drive.image.GetMemoryImage();
  ASSERT_TRUE(memory.Open(16, 0));
  EXPECT_FALSE(LoadImage(memory, empty, memoryError));
  EXPECT_STREQ(memoryError.GetAnsi(), "Size of image size was changed!");
  memory.Close();

  // A version other than 0 and a position past the end fail without a reason.
  struct Case {
    const char* what;
    Bytes bytes;
  } bad[] = {
      {"version 1", CBytes().U8("VER", 1).I64("SIZE", 1024).I64("POS", 0).data},
      {"past the end", CBytes().U8("VER", 0).I64("SIZE", 1024).I64("POS", 1025).data},
      {"no position", CBytes().U8("VER", 0).I64("SIZE", 1024).data},
      {"size as unsigned", CBytes().U8("VER", 0).U64("SIZE", 1024).I64("POS", 0).data},
  };
  for (const Case& c : bad) {
    // A new text for each case, so an empty one proves that this load gave no reason.
    common::CAnsiString reason;
    EXPECT_FALSE(LoadImage(drive.image.GetFileImage(), c.bytes, reason)) << c.what;
    EXPECT_TRUE(reason.IsEmpty()) << c.what;
  }
}
