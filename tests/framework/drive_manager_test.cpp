/*
 * Checks how a drive manager creates, finds and removes its drives, and how it saves and restores
 * them in two formats: a component state made of tagged records and a settings file with sorted
 * keys. The fixture holds the manager, a console that collects its error lines and a log of its
 * change notifications, and the tests compare these with exact lists. Expected bytes are built
 * separately through CBytes and CMapBytes, so a changed format shows up even when saving and
 * loading still agree with each other. Images are real files in a temporary folder, since mounting
 * opens them.
 */
#include "emu/framework/drive_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/text_console.h"
#include "framework/archive_bytes.h"
#include "framework/file_helpers.h"
#include "framework/test_doubles.h"
#include "framework/value_map_bytes.h"
#include "support/state_roundtrip.h"
#include "support/temp_folder.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using frameworktest::CMapBytes;
using frameworktest::ConsoleLine;
using frameworktest::Separator;
using frameworktest::Text;

namespace {

using Notification = std::pair<const emu::CDrive*, bool>;

constexpr uint32_t kErrorColour = 0xFFFF3C3Cu;

// Notifications are recorded from SetUp on, so creating drives fills the log too. A test clears
// log_ after its preparation, and the next comparison then holds only the step under test.
class DriveManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.IsValid());
    manager_.SetConsole(&console_);
    manager_.changeCallback = Record;
    manager_.changeContext = this;
  }
  // The folder provider belongs to no object and outlives the fixture. Clearing it after each test
  // keeps one test's program folder from reaching the next.
  void TearDown() override { common::SetFolderProvider(nullptr); }

  // A static function has no fixture of its own, so the fixture comes in through the context that
  // SetUp stored. The drive is null when the notice is about the set of drives, as when a count
  // changes, and not about one drive.
  static void Record(void* context, emu::CDrive* drive, bool before) {
    static_cast<DriveManagerTest*>(context)->log_.emplace_back(drive, before);
  }
  // A file of the size in the temporary folder; its path.
  common::CPath File(const std::u16string& name, size_t size) {
    const std::u16string path = temp_.Join(name);
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns a path.
    EXPECT_TRUE(frameworktest::WriteFileOfSize(path, size));
    return common::CPath(path.c_str());
  }
  std::vector<ConsoleLine> Lines() { return frameworktest::ConsoleLines(console_); }

  // Failure is an outcome that many tests look for, so Load only passes the result on, while Save
  // treats failure as a test error. The optional consumed count lets a test check that the load
  // read the bytes to their end.
  bool Load(const Bytes& bytes, int64_t* consumed = nullptr) {
    return testsupport::LoadComponentState(manager_, bytes, consumed);
  }
  Bytes Save() {
    Bytes bytes;
    EXPECT_TRUE(testsupport::SaveComponentState(manager_, &bytes));
    return bytes;
  }

  // Members are destroyed in reverse order, so the manager goes before the console it writes to
  // and before the temporary folder that holds its mounted images. Keep manager_ below both.
  testsupport::CTempFolder temp_;
  common::CTextConsole console_;
  emu::CDriveManager manager_;
  // Drives in the log may already be deleted, so the entries are only compared by address. The log
  // is destroyed before manager_, which means the manager's destructor must not call Record; the
  // last test below checks that it makes no call.
  std::vector<Notification> log_;
};

// The drive manager's group around its data.
Bytes InGroup(const Bytes& data) {
  CBytes bytes;
  // The group's name is empty because the manager's GetName() is empty. The closing record then
  // has no name bytes and is five bytes long, a length the version test below relies on.
  bytes.ComponentHead("", true);
  bytes.data.insert(bytes.data.end(), data.begin(), data.end());
  return bytes.End("").data;
}

// The "_DRIVES" chunk of floppies only: (path, size, latched, read) each.
struct DriveRecord {
  const char16_t* path;
  uint64_t size;
  bool latched;
  bool read;
};
// Both counts are passed separately from the records, so that a test can build a state whose
// counts contradict the drives. In a well-formed state of floppies only, total, floppyCount and
// the number of records are equal.
Bytes FloppyState(int32_t total, const std::vector<DriveRecord>& floppies, int32_t floppyCount) {
  CBytes bytes;
  bytes.U8("VER", 0).Begin("_DRIVES").I32("DCNT", total).I32("FDCNT", floppyCount);
  for (size_t i = 0; i < floppies.size(); ++i) {
    const std::string n = std::to_string(i);
    // Each key is a temporary string that lives until the end of this whole statement, which is
    // long enough for the chained calls to use its c_str().
    bytes.Wide(("FDFLE" + n).c_str(), floppies[i].path)
        .U64(("FDSIZ" + n).c_str(), floppies[i].size)
        .Bool(("FDLCH" + n).c_str(), floppies[i].latched)
        .Bool(("FDRDD" + n).c_str(), floppies[i].read);
  }
  // Kinds without drives still write their count of zero, in this fixed order. Leaving one out
  // would make the bytes differ from a saved state.
  bytes.I32("HDCNT", 0).I32("CRCNT", 0).I32("CDCNT", 0).I32("RMCNT", 0).End("_DRIVES");
  return InGroup(bytes.data);
}

// The keys of a settings file's top dictionary, in file order (values only).
std::vector<std::string> FileKeys(const Bytes& bytes) {
  std::vector<std::string> keys;
  size_t at = 10;  // "QELINI" and the two words
  // Each entry starts with 0x01, so the walk ends at the first other byte or at the end of the
  // data. The steps below must add up to the entry's exact size, or the next key is read from the
  // wrong place.
  while (at < bytes.size() && bytes[at] == 0x01) {
    // The key length is two bytes, low byte first, and the key text follows five bytes into the
    // entry.
    const size_t length = bytes[at + 3] | (bytes[at + 4] << 8);
    keys.emplace_back(bytes.begin() + static_cast<long>(at + 5),
                      bytes.begin() + static_cast<long>(at + 5 + length));
    at += 5 + length;
    const uint8_t kind = bytes[at + 1];
    at += 2;
    // Kind 0x80 has a four-byte header whose last two bytes give the length of what follows. Kind
    // 0x40 takes one byte, and for the others the low four bits are the size. With the nine-letter
    // key fdd0Latch and a value of kind 0x40, the entry is 5 + 9 + 2 + 1 = 17 bytes.
    if (kind == 0x80) {
      at += 4 + (bytes[at + 2] | (bytes[at + 3] << 8));
    } else {
      at += kind == 0x40 ? 1 : (kind & 0x0F);
    }
  }
  return keys;
}

}  // namespace

// A change of count is announced once before and once after with a null drive, however many drives
// it creates. A refused count announces nothing and leaves the drives as they are.
TEST_F(DriveManagerTest, CountsCreateAndDeleteDrivesBetweenOnePairOfNotifications) {
  EXPECT_STREQ(manager_.GetName(), "");
  EXPECT_TRUE(manager_.IsEnabled());
  EXPECT_FALSE(manager_.IsDevice());
  ASSERT_TRUE(manager_.SetFddCount(2));
  EXPECT_EQ(manager_.kinds[emu::kDriveFdd].drives.size(), 2u);
  EXPECT_EQ(manager_.allDrives.size(), 2u);
  EXPECT_EQ(manager_.kinds[emu::kDriveFdd].requestedCount, 2);
  EXPECT_EQ(log_, (std::vector<Notification>{{nullptr, true}, {nullptr, false}}));
  for (emu::CDrive* drive : manager_.allDrives) {
    EXPECT_EQ(drive->owner, &manager_);
    EXPECT_FALSE(drive->hardDisk);
  }

  log_.clear();
  EXPECT_FALSE(manager_.SetFddCount(2));   // the current count
  EXPECT_FALSE(manager_.SetFddCount(-1));  // negative
  EXPECT_FALSE(manager_.SetFddCount(9));   // more than a kind can hold
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(manager_.GetDriveCount(emu::kDriveFdd), 2);

  // Lowering the count ejects and deletes the last drive inside the pair.
  emu::CDrive* second = manager_.GetDrive(emu::kDriveFdd, 1);
  // An image is mounted so that removing the drive also has something to eject; an empty drive
  // would give one pair fewer.
  ASSERT_TRUE(second->Mount(File(u"b.fdd", 100)));
  log_.clear();
  ASSERT_TRUE(manager_.SetFddCount(1));
  // The first pair for the drive comes from the eject and the second from deleting it when it is
  // already empty. Deleting it while mounted would nest the pairs instead, as the destruction test
  // of the drive shows.
  EXPECT_EQ(log_, (std::vector<Notification>{{nullptr, true},
                                             {second, true},
                                             {second, false},
                                             {second, true},
                                             {second, false},
                                             {nullptr, false}}));
  EXPECT_EQ(manager_.allDrives.size(), 1u);

  ASSERT_TRUE(manager_.SetHddCount(1));
  EXPECT_TRUE(manager_.GetDrive(emu::kDriveHdd, 0)->hardDisk);
  // An index past the last drive gives null, and so does a kind that does not exist.
  EXPECT_EQ(manager_.GetDrive(emu::kDriveHdd, 1), nullptr);
  EXPECT_EQ(manager_.GetDrive(7, 0), nullptr);
  EXPECT_TRUE(manager_.SetCount(emu::kDriveFdd, 8));  // 8 is the limit
}

// The list of all drives follows the order of creation across kinds, so an index into it depends
// on the order of these calls. The lookups by kind must lead to the same objects.
TEST_F(DriveManagerTest, AllDrivesInCreationOrderAndLookupByKind) {
  ASSERT_TRUE(manager_.SetFddCount(2));
  ASSERT_TRUE(manager_.SetCartCount(1));
  ASSERT_TRUE(manager_.SetRomCount(1));
  const auto& all = manager_.allDrives;
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], manager_.GetDrive(emu::kDriveFdd, 0));
  EXPECT_EQ(all[1], manager_.GetDrive(emu::kDriveFdd, 1));
  EXPECT_EQ(all[2], manager_.GetDrive(emu::kDriveCart, 0));
  EXPECT_EQ(all[3], manager_.GetDrive(emu::kDriveRom, 0));

  // The lookup changes the text it is given, so it needs a variable. The loop below makes a new
  // one for each case for the same reason.
  common::CAnsiString kind("rom");
  EXPECT_EQ(manager_.GetFirstDriveOfKind(kind), all[3]);
  EXPECT_STREQ(kind.GetAnsi(), "ROM");  // the caller's text is upper-cased
  struct Case {
    const char* kind;
    const emu::CDrive* drive;
  } cases[] = {{"FDD", all[0]},    {"cart", all[2]}, {"FD", nullptr},
               {"CDROM", nullptr}, {"HDD", nullptr}, {"TAPE", nullptr}};
  for (const Case& c : cases) {
    common::CAnsiString text(c.kind);
    EXPECT_EQ(manager_.GetFirstDriveOfKind(text), c.drive) << c.kind;
  }
  common::CAnsiString disk("disk");
  // The second argument is an extra name for the floppy kind; the text is upper-cased before the
  // comparison, so "disk" matches "DISK".
  EXPECT_EQ(manager_.GetFirstDriveOfKind(disk, "DISK"), all[0]);  // a name of the caller's

  EXPECT_FALSE(manager_.IsAnyDriveActive());
  all[2]->writeActivity = true;
  EXPECT_TRUE(manager_.IsAnyDriveActive());
  all[1]->readActivity = true;
  int32_t rate = 0;
  // Start clears the activity marks of reading and writing, as ClearActivity does, and leaves the
  // caller's rate at 0.
  EXPECT_TRUE(manager_.Start(&rate));
  EXPECT_EQ(rate, 0);
  EXPECT_FALSE(manager_.IsAnyDriveActive());
  all[1]->readActivity = true;
  manager_.ClearActivity();
  EXPECT_FALSE(manager_.IsAnyDriveActive());

  // Removing through the list of all drives leaves no pointer behind.
  EXPECT_FALSE(manager_.RemoveDrive(&manager_.allDrives, nullptr));
  // The drive is taken out through the list of all drives, yet it must also vanish from the list
  // of its kind: two floppies become one and four drives become three.
  ASSERT_TRUE(manager_.RemoveDrive(&manager_.allDrives, all[1]));
  EXPECT_EQ(manager_.kinds[emu::kDriveFdd].drives.size(), 1u);
  EXPECT_EQ(manager_.allDrives.size(), 3u);
}

// The bytes are spelled out here once, and FloppyState is then compared with the same saved state.
// That comparison is what lets the later tests trust FloppyState as a description of the format.
TEST_F(DriveManagerTest, OneEmptyFloppyIsTheDocumentedChunk) {
  ASSERT_TRUE(manager_.SetFddCount(1));
  // Written from the format: VER, the group, the counts and drive 0's records.
  // clang-format off
  const Bytes drives = {
      0xF8, 0x81, 0x82, 0x03, 0x00, 'V', 'E', 'R', 0x00, 0x00,
      0xF0, 0x81, 0x86, 0x07, 0x00, '_', 'D', 'R', 'I', 'V', 'E', 'S',
      0xF8, 0x81, 0x85, 0x04, 0x00, 'D', 'C', 'N', 'T', 0x43, 0x01, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, 'F', 'D', 'C', 'N', 'T', 0x43, 0x01, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x87, 0x06, 0x00, 'F', 'D', 'F', 'L', 'E', '0', 0x81, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x00,
      0xF8, 0x81, 0x87, 0x06, 0x00, 'F', 'D', 'S', 'I', 'Z', '0', 0x07, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x87, 0x06, 0x00, 'F', 'D', 'L', 'C', 'H', '0', 0x40, 0x00,
      0xF8, 0x81, 0x87, 0x06, 0x00, 'F', 'D', 'R', 'D', 'D', '0', 0x40, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, 'H', 'D', 'C', 'N', 'T', 0x43, 0x00, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, 'C', 'R', 'C', 'N', 'T', 0x43, 0x00, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, 'C', 'D', 'C', 'N', 'T', 0x43, 0x00, 0x00, 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, 'R', 'M', 'C', 'N', 'T', 0x43, 0x00, 0x00, 0x00, 0x00,
      0xFF, 0x81, 0x86, 0x07, 0x00, '_', 'D', 'R', 'I', 'V', 'E', 'S',
  };
  // clang-format on
  ASSERT_EQ(drives.size(), 187u);
  // An empty path is not zero bytes long in this format: its count is 1 and one two-byte zero
  // follows, as the FDFLE0 record above shows.
  const Bytes saved = Save();
  EXPECT_EQ(saved, InGroup(drives));
  EXPECT_EQ(saved, FloppyState(1, {{u"", 0, false, false}}, 1));

  log_.clear();
  int64_t consumed = 0;
  ASSERT_TRUE(Load(saved, &consumed));
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  emu::CDrive* drive = manager_.GetDrive(emu::kDriveFdd, 0);
  EXPECT_TRUE(drive->path.IsEmpty());
  // The saved read flag is false, but a load marks the drive as read anyway. Path and latch
  // already match, so nothing is remounted and no notification is sent.
  EXPECT_TRUE(drive->readActivity);
  EXPECT_FALSE(drive->latched);
  EXPECT_TRUE(log_.empty());
}

// Version and counts are checked before any drive changes. The states below hold an empty path, so
// a load that went ahead would eject the mounted image and show up in the log.
TEST_F(DriveManagerTest, AStateOfAnotherConfigurationTouchesNoDrive) {
  ASSERT_TRUE(manager_.SetFddCount(1));
  emu::CDrive* drive = manager_.GetDrive(emu::kDriveFdd, 0);
  const common::CPath image = File(u"kept.fdd", 64);
  ASSERT_TRUE(drive->Mount(image));
  log_.clear();
  // Here the total agrees with the manager but the floppy count does not; in the next state it is
  // the other way round. Each count has to be checked by itself.
  const Bytes wrongFloppies = FloppyState(1, {{u"", 0, false, false}, {u"", 0, false, false}}, 2);
  EXPECT_FALSE(Load(wrongFloppies));
  const Bytes wrongTotal = FloppyState(2, {{u"", 0, false, false}}, 1);
  EXPECT_FALSE(Load(wrongTotal));
  Bytes wrongVersion = FloppyState(1, {{u"", 0, false, false}}, 1);
  // The closing record takes the last 5 bytes and the manager's data the 187 before it. The data
  // begins with the VER record, whose value follows five header bytes, three letters and a type
  // byte, so it sits at offset 9.
  wrongVersion[wrongVersion.size() - 5 - 187 + 9] = 1;  // the value of "VER"
  EXPECT_FALSE(Load(wrongVersion));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Text(drive->path), Text(image));
  EXPECT_FALSE(drive->readActivity);
  EXPECT_TRUE(Lines().empty());
}

// A load mounts images, and mounting normally overwrites the last path. Restoring a state is not a
// choice of the user's folder, so both last places must come out unchanged, also when the mount
// fails.
TEST_F(DriveManagerTest, LoadRemountsChangedPathsAndReportsWhatCannotBeMounted) {
  ASSERT_TRUE(manager_.SetFddCount(1));
  emu::CDrive* drive = manager_.GetDrive(emu::kDriveFdd, 0);
  ASSERT_TRUE(drive->Mount(File(u"y.fdd", 300)));
  const common::CPath x = File(u"x.fdd", 200);
  // These are set after the mount above, which would have replaced the last path with its own
  // folder. The texts are not real places, so any overwrite is visible.
  manager_.lastPath = common::CPath("last path");
  manager_.lastFolder = common::CPath("last folder");

  // The state names another file than the mounted one, so y.fdd gives way to x.fdd. The saved size
  // must equal the size of x.fdd, 200 bytes.
  ASSERT_TRUE(Load(FloppyState(1, {{x.GetWide(), 200, true, false}}, 1)));
  EXPECT_EQ(Text(drive->path), Text(x));
  EXPECT_TRUE(drive->latched);
  EXPECT_EQ(manager_.kinds[emu::kDriveFdd].latches[0], true);
  EXPECT_EQ(Text(manager_.lastPath), u"last path");
  EXPECT_EQ(Text(manager_.lastFolder), u"last folder");

  // A saved latch that differs is set with its notifications.
  log_.clear();
  // The path is the same as before, so the image stays mounted and the only pair in the log comes
  // from the latch.
  ASSERT_TRUE(Load(FloppyState(1, {{x.GetWide(), 200, false, true}}, 1)));
  EXPECT_FALSE(drive->latched);
  EXPECT_EQ(log_, (std::vector<Notification>{{drive, true}, {drive, false}}));

  // Paths that cannot be mounted are reported, never opened.
  const std::u16string missing = temp_.Join(u"missing.fdd");
  const std::u16string folder = temp_.Path();
  // One path does not exist, one is a folder and the others have device names or device prefixes.
  // All must end in the same error line, which names the path as it was saved.
  const std::u16string devices[] = {
      missing, folder, u"NUL", u"\\\\.\\PhysicalDrive0", u"\\\\?\\C:\\x.fdd", u"C:\\games\\CON"};
  for (const std::u16string& path : devices) {
    console_.Clear();
    EXPECT_FALSE(Load(FloppyState(1, {{path.c_str(), 0, false, false}}, 1)))
        << frameworktest::Narrow(path);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{"[FDD_0 ERROR] Can not load file \"" +
                                                      frameworktest::Narrow(path) + "\"!",
                                                  kErrorColour}}));
    // The image mounted before is gone as well: a refused path leaves the drive empty and does not
    // fall back to the old file.
    EXPECT_FALSE(drive->image.IsOpen());
    EXPECT_EQ(Text(manager_.lastPath), u"last path");
    EXPECT_EQ(Text(manager_.lastFolder), u"last folder");
  }
}

TEST_F(DriveManagerTest, ASizeThatChangedIsRefused) {
  ASSERT_TRUE(manager_.SetFddCount(1));
  const common::CPath image = File(u"disk.fdd", 737280);
  ASSERT_TRUE(manager_.GetDrive(emu::kDriveFdd, 0)->Mount(image));
  // The path matches the mounted image, so no remount is needed, but the size is still compared:
  // 737280 bytes on disk against 819200 in the state. The message gives the size the state needs.
  EXPECT_FALSE(Load(FloppyState(1, {{image.GetWide(), 819200, true, false}}, 1)));
  EXPECT_EQ(
      Lines(),
      (std::vector<ConsoleLine>{{"[FDD_0 ERROR] Incorrect file \"" +
                                     frameworktest::Narrow(Text(image)) + "\" size (need 819200)!",
                                 kErrorColour}}));
}

// A hard disk writes an extra group after its four records, with the state of its file image and
// of its memory image. That is how the position inside the image survives a save.
TEST_F(DriveManagerTest, AHardDiskCarriesItsImageStates) {
  ASSERT_TRUE(manager_.SetHddCount(1));
  emu::CDrive* disk = manager_.GetDrive(emu::kDriveHdd, 0);
  const common::CPath image = File(u"disk.img", 4096);
  ASSERT_TRUE(disk->Mount(image));
  ASSERT_TRUE(disk->image.Seek(1024));
  disk->readActivity = true;
  CBytes expected;
  expected.U8("VER", 0).Begin("_DRIVES").I32("DCNT", 1).I32("FDCNT", 0).I32("HDCNT", 1);
  // The latch is true because mounting closed it, and the read flag is true because it was set
  // above.
  expected.Wide("HDFLE0", image.GetWide()).U64("HDSIZ0", 4096).Bool("HDLCH0", true);
  expected.Bool("HDRDD0", true).Begin("_HDD0");
  expected.U8("VER", 0).I64("SIZE", 4096).I64("POS", 1024);  // the file image
  // The memory image is not open, so it records size 0 and no position.
  expected.U8("VER", 0).I64("SIZE", 0);                      // the memory image
  expected.End("_HDD0").I32("CRCNT", 0).I32("CDCNT", 0).I32("RMCNT", 0).End("_DRIVES");
  const Bytes saved = Save();
  EXPECT_EQ(saved, InGroup(expected.data));

  // The position is moved away first, so that reading 1024 afterwards proves the load put it back.
  ASSERT_TRUE(disk->image.Seek(0));
  ASSERT_TRUE(Load(saved));
  EXPECT_EQ(disk->image.GetPosition(), 1024);

  // The file changed size since: the size line, before the disk's group.
  ASSERT_TRUE(frameworktest::WriteFileOfSize(Text(image), 2048));
  // Ejecting and mounting again makes the drive take up the new size of 2048. The path still
  // matches the state, so only the size can cause the refusal.
  disk->Eject();
  ASSERT_TRUE(disk->Mount(image));
  EXPECT_FALSE(Load(saved));
  EXPECT_EQ(
      Lines(),
      (std::vector<ConsoleLine>{{"[HDD_0 ERROR] Incorrect file \"" +
                                     frameworktest::Narrow(Text(image)) + "\" size (need 4096)!",
                                 kErrorColour}}));
}

// The manager is filled with drives of four kinds, and the prepared values differ from what a new
// or freshly mounted drive has, so a field dropped on the way would be noticed.
TEST_F(DriveManagerTest, StateRoundTripsWithEveryKind) {
  const common::CPath a = File(u"a.fdd", 819200);
  const common::CPath h = File(u"h.img", 8192);
  const common::CPath r = File(u"r.rom", 512);
  auto factory = [] {
    emu::CDriveManager* manager = new emu::CDriveManager();
    manager->SetFddCount(2);
    manager->SetHddCount(1);
    manager->SetCartCount(1);
    manager->SetRomCount(1);
    return manager;
  };
  auto prepare = [&](emu::CComponent* component) {
    emu::CDriveManager* manager = static_cast<emu::CDriveManager*>(component);
    manager->GetDrive(emu::kDriveFdd, 0)->Mount(a);
    // A closed latch without an image, and below an open latch with one: mounting alone would give
    // neither, so the latch has to be restored from its own record.
    manager->GetDrive(emu::kDriveFdd, 1)->SetLatch(true);
    manager->GetDrive(emu::kDriveHdd, 0)->Mount(h);
    manager->GetDrive(emu::kDriveHdd, 0)->image.Seek(100);
    manager->GetDrive(emu::kDriveRom, 0)->Mount(r);
    manager->GetDrive(emu::kDriveRom, 0)->SetLatch(false);
    // A load marks every drive as read: so does the first tree.
    for (emu::CDrive* drive : manager->allDrives) drive->readActivity = true;
  };
  EXPECT_TRUE(testsupport::StateRoundTrip(factory, prepare));
}

TEST_F(DriveManagerTest, OneEmptyFloppyIsTheDocumentedSettingsFile) {
  ASSERT_TRUE(manager_.SetFddCount(1));
  manager_.lastPath = common::CPath(u"C:\\E\\");
  manager_.lastFolder = common::CPath(u"C:\\E\\");
  const std::u16string path = temp_.Join(u"vector6c.drv");
  ASSERT_TRUE(manager_.SaveSettingsFile(common::CPath(path.c_str())));
  // The keys are in sorted order, which puts fdd0Latch and fdd0Path before fddMax because digits
  // sort before letters. Kinds without drives write only their Max key.
  const Bytes expected = CMapBytes()
                             .Open("QELINI")
                             .U8("cartMax", 0)
                             .U8("cddMax", 0)
                             .Bool("fdd0Latch", false)
                             .Wide("fdd0Path", u"")
                             .U8("fddMax", 1)
                             .U8("hddMax", 0)
                             .Wide("lastFolder", u"C:\\E\\")
                             .Wide("lastPath", u"C:\\E\\")
                             .U8("romMax", 0)
                             .End()
                             .data();
  ASSERT_EQ(expected.size(), 178u);
  EXPECT_EQ(frameworktest::ReadFileBytes(path), expected);
  // An empty file name is refused for both saving and loading.
  EXPECT_FALSE(manager_.SaveSettingsFile(common::CPath()));
  EXPECT_FALSE(manager_.LoadSettingsFile(common::CPath()));
}

TEST_F(DriveManagerTest, SettingsFileKeysAndCounts) {
  common::OverrideProgramFolder(common::CPath(temp_.Path().c_str()), common::CPath("QELEmul"),
                                false);
  ASSERT_TRUE(manager_.SetFddCount(2));
  ASSERT_TRUE(manager_.SetRomCount(1));
  const std::u16string file = temp_.Join(u"vector6c.drv");
  // A map without entries is still a valid settings file. With no Max keys in it the counts follow
  // the existing drives, which is why two floppies and one ROM are written below.
  ASSERT_TRUE(frameworktest::WriteFileBytes(file, CMapBytes().Open("QELINI").End().data()));
  EXPECT_TRUE(manager_.LoadSettingsFile(common::CPath(file.c_str())));
  ASSERT_TRUE(manager_.GetDrive(emu::kDriveFdd, 0)->Mount(File(u"a.fdd", 10)));
  ASSERT_TRUE(manager_.SaveSettingsFile(common::CPath(file.c_str())));
  EXPECT_EQ(FileKeys(frameworktest::ReadFileBytes(file)),
            (std::vector<std::string>{"cartMax", "cddMax", "fdd0Latch", "fdd0Path", "fdd1Latch",
                                      "fdd1Path", "fddMax", "hddMax", "lastFolder", "lastPath",
                                      "rom0Latch", "rom0Path", "romMax"}));

  // A file that knew five floppies keeps them; the count is capped at 8.
  const std::u16string five = temp_.Join(u"five.drv");
  // The file describes more slots than the manager has drives: it has two floppies, while the
  // latch is for slot 3 and the path for slot 4. No drive can hold these values, so the manager
  // must keep them itself.
  ASSERT_TRUE(frameworktest::WriteFileBytes(five, CMapBytes()
                                                      .Open("QELINI")
                                                      .Bool("fdd3Latch", true)
                                                      .Wide("fdd4Path", u"D:\\four.fdd")
                                                      .U8("fddMax", 5)
                                                      .U8("hddMax", 200)
                                                      .End()
                                                      .data()));
  EXPECT_TRUE(manager_.LoadSettingsFile(common::CPath(five.c_str())));
  ASSERT_TRUE(manager_.SaveSettingsFile(common::CPath(five.c_str())));
  const Bytes written = frameworktest::ReadFileBytes(five);
  const std::vector<std::string> keys = FileKeys(written);
  std::vector<std::string> expected = {"cartMax", "cddMax"};
  for (int i = 0; i < 5; ++i) {
    expected.push_back("fdd" + std::to_string(i) + "Latch");
    expected.push_back("fdd" + std::to_string(i) + "Path");
  }
  expected.push_back("fddMax");
  for (int i = 0; i < 8; ++i) {
    expected.push_back("hdd" + std::to_string(i) + "Latch");
    expected.push_back("hdd" + std::to_string(i) + "Path");
  }
  // The file had no ROM keys, yet rom0 is written because the ROM drive still exists. With 2 + 10
  // + 1 + 16 + 6 the list has 35 keys; the 16 come from hddMax 200 being cut to 8.
  for (const char* key : {"hddMax", "lastFolder", "lastPath", "rom0Latch", "rom0Path", "romMax"}) {
    expected.push_back(key);
  }
  EXPECT_EQ(keys, expected);
  // These are the slots remembered for the file, not the number of drives.
  EXPECT_EQ(manager_.kinds[emu::kDriveFdd].maxCount, 5);
  EXPECT_EQ(manager_.kinds[emu::kDriveHdd].maxCount, 8);
  EXPECT_TRUE(manager_.kinds[emu::kDriveFdd].latches[3]);
  EXPECT_EQ(Text(manager_.kinds[emu::kDriveFdd].paths[4]), u"D:\\four.fdd");

  // Reading it again gives the same file.
  EXPECT_TRUE(manager_.LoadSettingsFile(common::CPath(five.c_str())));
  ASSERT_TRUE(manager_.SaveSettingsFile(common::CPath(five.c_str())));
  // Saving what was just read must not add, drop or reorder anything.
  EXPECT_EQ(frameworktest::ReadFileBytes(five), written);
}

// The drives are set to exactly what the file says, including empty. A drive that cannot be
// mounted is reported but does not make the whole read fail.
TEST_F(DriveManagerTest, SettingsFileRemountsImagesAndKeepsTheLastPlaces) {
  const std::u16string program = temp_.Path() + Separator();
  common::OverrideProgramFolder(common::CPath(temp_.Path().c_str()), common::CPath("QELEmul"),
                                false);
  ASSERT_TRUE(manager_.SetFddCount(2));
  ASSERT_TRUE(manager_.SetCartCount(1));
  const common::CPath a = File(u"a.fdd", 10);
  ASSERT_TRUE(frameworktest::MakeFolder(temp_.Join(u"images")));
  const std::u16string images = temp_.Join(u"images") + Separator();
  const std::u16string file = temp_.Join(u"vector6c.drv");
  // Floppy 0: a with its latch open; floppy 1: nothing; the cartridge: a
  // path that cannot be mounted.
  ASSERT_TRUE(frameworktest::WriteFileBytes(file, CMapBytes()
                                                      .Open("QELINI")
                                                      .Wide("cart0Path", u"NUL")
                                                      .Bool("fdd0Latch", false)
                                                      .Wide("fdd0Path", Text(a))
                                                      .Bool("fdd1Latch", true)
                                                      .Wide("lastFolder", temp_.Join(u"gone"))
                                                      .Wide("lastPath", images)
                                                      .End()
                                                      .data()));
  emu::CDrive* first = manager_.GetDrive(emu::kDriveFdd, 0);
  emu::CDrive* second = manager_.GetDrive(emu::kDriveFdd, 1);
  emu::CDrive* cart = manager_.GetDrive(emu::kDriveCart, 0);
  ASSERT_TRUE(second->Mount(File(u"old.fdd", 10)));  // ejected by the read
  EXPECT_TRUE(manager_.LoadSettingsFile(common::CPath(file.c_str())));
  EXPECT_EQ(Text(first->path), Text(a));
  // Mounting closes the latch, so the saved open latch has to be applied after the mount.
  EXPECT_FALSE(first->latched);
  // The file has no path for this drive, which counts as an empty one: old.fdd is ejected, and the
  // closed latch is then taken from the file.
  EXPECT_TRUE(second->path.IsEmpty());
  EXPECT_TRUE(second->latched);
  EXPECT_FALSE(cart->image.IsOpen());
  EXPECT_EQ(
      Lines(),
      (std::vector<ConsoleLine>{{"[CART_0 ERROR] Can not load file \"NUL\"!", kErrorColour}}));
  // The mounts changed neither last place; a folder that is gone became the
  // program folder.
  EXPECT_EQ(Text(manager_.lastPath), images);
  EXPECT_EQ(Text(manager_.lastFolder), program);

  // A missing file leaves the drives alone and the fields reset.
  EXPECT_FALSE(manager_.LoadSettingsFile(common::CPath(temp_.Join(u"none.drv").c_str())));
  EXPECT_EQ(Text(first->path), Text(a));
  EXPECT_EQ(Text(manager_.lastPath), program);
  EXPECT_TRUE(manager_.kinds[emu::kDriveFdd].paths[0].IsEmpty());
}

// Deleting a drive normally notifies its owner, but when the manager itself goes away this must
// not reach changeCallback, whose context may already be gone.
TEST(DriveManager, DestructionDeletesEveryDriveWithoutTellingTheMachine) {
  int calls = 0;
  emu::CDriveManager* manager = new emu::CDriveManager();
  manager->changeCallback = [](void* context, emu::CDrive*, bool) {
    ++*static_cast<int*>(context);
  };
  manager->changeContext = &calls;
  for (int kind = 0; kind < emu::kDriveKindCount; ++kind) ASSERT_TRUE(manager->SetCount(kind, 2));
  // Creating the drives has called the callback, so the count starts again here and covers only
  // the destruction.
  calls = 0;
  delete manager;  // the sanitizer build reports any drive left behind
  EXPECT_EQ(calls, 0);
}
