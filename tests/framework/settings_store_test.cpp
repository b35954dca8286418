/*
 * Tests that a computer's settings survive in both forms they are kept in: a pair of files in a
 * settings folder, and a tagged chunk in a stream. A small computer with one device supplies a few
 * known values, and the expected or incoming bytes are put together with the map and archive
 * builders. The file tests first choose the kind of program folder, which decides where the files
 * are looked up and written. The chunk tests go through a memory stream and also watch the flag
 * that reports a change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/framework/computer.h"
#include "emu/framework/drive_manager.h"
#include "framework/archive_bytes.h"
#include "framework/file_helpers.h"
#include "support/program_folders.h"
#include "framework/value_map_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using frameworktest::CMapBytes;
using frameworktest::Separator;
using frameworktest::Text;

namespace {

// A device with one setting of the machine and one debugging switch, which
// only the settings file carries.
class CSettingsDevice : public emu::CDevice {
 public:
  CSettingsDevice() { SetName("Dev"); }
  // The map gets the addresses of the fields, so this one method serves saving and loading alike.
  // Leaving TraceWriteX unbound when stateOnly is set is what keeps it out of the chunk.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override {
    settings->BindInt32(common::CAnsiString("Speed"), &speed);
    if (!stateOnly) settings->BindBool(common::CAnsiString("TraceWriteX"), &traceWrite);
    return CDevice::BindSettings(settings, stateOnly);
  }
  int32_t speed = 3;
  bool traceWrite = false;
};

class CSettingsComputer : public emu::CComputer {
 public:
  // The parts have to exist before the drive manager is asked for. Without the device the pointer
  // stays null, and the machine then has no key to put into its chunk.
  explicit CSettingsComputer(bool withDevice = true) {
    SetName("Vector-06c w/BIOS");
    CreateParts();
    GetPartDriveManager()->SetFddCount(1);
    if (withDevice) {
      device = new CSettingsDevice();
      AddChild(device, nullptr, nullptr);
    }
  }
  // The name, the model id and the machine id all differ, so the tests show which one counts: the
  // files and the group inside them are called vector6c, after GetMachineId.
  const char* GetModelId() override { return "vector06c_w"; }
  const char* GetMachineId() override { return "vector6c"; }
  CSettingsDevice* device = nullptr;
};

Bytes SaveChunk(emu::CComputer& computer) {
  common::CMemoryStream stream;
  EXPECT_TRUE(stream.Open(0, -1));
  {
    // The archive goes out of scope before the buffer is read. The bytes are then copied out,
    // because the stream is local and ends with the function.
    common::CTaggedArchive archive(&stream, false);
    EXPECT_TRUE(computer.SaveSettingsChunk(archive));
  }
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// consumed is filled in for a failed load too, so a test can see how far the reading got; only a
// failed Attach leaves it alone.
bool LoadChunk(emu::CComputer& computer, const Bytes& bytes, bool* changed,
               int64_t* consumed = nullptr) {
  // Attach gets a modifiable buffer, hence the copy. It is declared before the stream so that it
  // is destroyed after it.
  Bytes copy = bytes;
  common::CMemoryStream stream;
  if (!stream.Attach(copy.data(), static_cast<int64_t>(copy.size()))) return false;
  common::CTaggedArchive archive(&stream, false);
  const bool ok = computer.LoadSettingsChunk(archive, changed);
  if (consumed) *consumed = stream.GetPosition();
  return ok;
}

bool Contains(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

TEST(SettingsStore, TheFirstSaveCreatesTheFolderAndBothFiles) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  const std::u16string settings = folders.Program() + u"settings";
  const std::u16string image = folders.Program() + u"disk.fdd";
  ASSERT_TRUE(frameworktest::WriteFileOfSize(image, 64));
  {
    // This machine is gone before the files are examined and the next one is made, so the second
    // has only the files to learn from.
    CSettingsComputer machine;
    EXPECT_FALSE(machine.LoadSettings());  // nothing there yet
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(settings)));
    machine.device->speed = 7;
    machine.device->traceWrite = true;
    machine.SetStretchScreen(false);
    emu::CDrive* drive = machine.GetPartDriveManager()->GetDrive(emu::kDriveFdd, 0);
    ASSERT_TRUE(drive->Mount(common::CPath(image.c_str())));
    drive->SetLatch(false);
    EXPECT_TRUE(machine.SaveSettings());
  }
  const std::u16string ini = settings + Separator() + u"vector6c.ini";
  const std::u16string drv = settings + Separator() + u"vector6c.drv";
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(drv)));
  // Compared byte for byte, so the order of the entries counts as well as their values. The
  // drive's path and latch do not appear here, so what the next machine knows of them comes from
  // the .drv file.
  EXPECT_EQ(frameworktest::ReadFileBytes(ini), CMapBytes()
                                                   .Open("QELINI")
                                                   .Sub("vector6c")
                                                   // the group binds its
                                                   // devices' keys too
                                                   .I32("Speed", 7)
                                                   .Bool("StretchScreen", false)
                                                   .Bool("TraceWriteX", true)
                                                   .Sub("Dev")
                                                   .I32("Speed", 7)
                                                   .Bool("TraceWriteX", true)
                                                   .End()
                                                   .End()
                                                   .End()
                                                   .data());

  // The next run gets everything back, the drive's image and latch included.
  CSettingsComputer next;
  EXPECT_TRUE(next.LoadSettings());
  EXPECT_EQ(next.device->speed, 7);
  EXPECT_TRUE(next.device->traceWrite);
  EXPECT_FALSE(next.GetStretchScreen());
  emu::CDrive* drive = next.GetPartDriveManager()->GetDrive(emu::kDriveFdd, 0);
  EXPECT_EQ(Text(drive->path), image);
  EXPECT_FALSE(drive->latched);
}

// Each place holds its own number, so a wrong result shows where it came from: 11 from the top
// level, 9 from the other group, 5 from the right one.
TEST(SettingsStore, OnlyTheNodeOfTheSettingsNameIsApplied) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  const std::u16string settings = folders.Program() + u"settings";
  ASSERT_TRUE(frameworktest::MakeFolder(settings));
  const std::u16string ini = settings + Separator() + u"vector6c.ini";
  ASSERT_TRUE(
      frameworktest::WriteFileBytes(ini, CMapBytes()
                                             .Open("QELINI")
                                             .I32("Speed", 11)  // a top-level value: dropped
                                             .Sub("other")
                                             .Bool("StretchScreen", false)
                                             .Sub("Dev")
                                             .I32("Speed", 9)
                                             .End()
                                             .End()
                                             .Sub("vector6c")
                                             .Sub("Dev")
                                             .I32("Speed", 5)
                                             .End()
                                             .End()
                                             .End()
                                             .data()));
  CSettingsComputer machine;
  EXPECT_TRUE(machine.LoadSettings());
  EXPECT_EQ(machine.device->speed, 5);
  // The false stands only in the group "other"; the machine's own group lacks the key, so the
  // initial value stays.
  EXPECT_TRUE(machine.GetStretchScreen());

  // Another name only, or a file that is no settings file: nothing changes.
  ASSERT_TRUE(frameworktest::WriteFileBytes(
      ini,
      CMapBytes().Open("QELINI").Sub("other").Sub("Dev").I32("Speed", 9).End().End().End().data()));
  // A well-formed file without the machine's group still counts as loaded, whereas a wrong opening
  // name below is a failure.
  EXPECT_TRUE(machine.LoadSettings());
  EXPECT_EQ(machine.device->speed, 5);
  ASSERT_TRUE(frameworktest::WriteFileBytes(ini, CMapBytes().Open("QELINX").End().data()));
  EXPECT_FALSE(machine.LoadSettings());
  EXPECT_EQ(machine.device->speed, 5);
}

// Reading falls back to the folder beside the program, while saving goes to the data folder. The
// numbers trace it: 8 is found beside the program and saved to the data folder, then 4 is put
// there while the program's folder still has a file of its own.
TEST(SettingsStore, BelowProgramFilesTheFilesMoveToTheDataFolder) {
  testsupport::CProgramFolders folders;
  folders.Installed();
  const std::u16string s = Separator();
  // The settings file lies only beside the program.
  ASSERT_TRUE(frameworktest::MakeFolder(folders.Program() + u"settings"));
  ASSERT_TRUE(frameworktest::WriteFileBytes(folders.Program() + u"settings" + s + u"vector6c.ini",
                                            CMapBytes()
                                                .Open("QELINI")
                                                .Sub("vector6c")
                                                .Sub("Dev")
                                                .I32("Speed", 8)
                                                .End()
                                                .End()
                                                .End()
                                                .data()));
  CSettingsComputer machine;
  EXPECT_TRUE(machine.LoadSettings());
  EXPECT_EQ(machine.device->speed, 8);
  EXPECT_TRUE(machine.SaveSettings());
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::path(folders.Data() + u"settings" + s + u"vector6c.ini")));
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::path(folders.Data() + u"settings" + s + u"vector6c.drv")));
  // Only the .drv file can show that the save left this folder alone, since the test itself put
  // the .ini file here.
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::path(folders.Program() + u"settings" + s + u"vector6c.drv")));
  // Now the data folder's copy wins.
  ASSERT_TRUE(frameworktest::WriteFileBytes(folders.Data() + u"settings" + s + u"vector6c.ini",
                                            CMapBytes()
                                                .Open("QELINI")
                                                .Sub("vector6c")
                                                .Sub("Dev")
                                                .I32("Speed", 4)
                                                .End()
                                                .End()
                                                .End()
                                                .data()));
  EXPECT_TRUE(machine.LoadSettings());
  EXPECT_EQ(machine.device->speed, 4);
}

TEST(SettingsStore, TheChunkOfAMachineThatBindsNothing) {
  CSettingsComputer machine(false);
  const Bytes image = CMapBytes().Open().Sub("vector6c").End().End().data();
  const Bytes expected = CBytes()
                             .Begin("_EMUINIT")
                             .U64("SIZE", image.size())
                             .Blob("DATA", image.data(), static_cast<uint32_t>(image.size()))
                             .End("_EMUINIT")
                             .data;
  // 13 bytes for the group's begin, 18 for "SIZE", 14 + 23 for "DATA" with the map, and 13 for the
  // end make 81.
  ASSERT_EQ(expected.size(), 81u);
  EXPECT_EQ(SaveChunk(machine), expected);
  // Starts as true so that a load that never writes the flag would fail the check.
  bool changed = true;
  EXPECT_TRUE(LoadChunk(machine, expected, &changed));
  EXPECT_FALSE(changed);

  // A chunk without data is still read.
  const Bytes empty = CBytes().Begin("_EMUINIT").U64("SIZE", 0).End("_EMUINIT").data;
  changed = true;
  EXPECT_TRUE(LoadChunk(machine, empty, &changed));
  EXPECT_FALSE(changed);
}

TEST(SettingsStore, TheChunkCarriesTheMachineSettingsOnly) {
  CSettingsComputer machine;
  machine.device->speed = 6;
  machine.device->traceWrite = true;
  const Bytes chunk = SaveChunk(machine);
  EXPECT_TRUE(Contains(chunk, "Speed"));
  EXPECT_FALSE(Contains(chunk, "TraceWriteX"));
  // StretchScreen belongs to the computer itself and is kept out as well, not just the device's
  // debugging switch.
  EXPECT_FALSE(Contains(chunk, "StretchScreen"));

  bool changed = true;
  EXPECT_TRUE(LoadChunk(machine, chunk, &changed));
  EXPECT_FALSE(changed);  // the same settings
  machine.device->speed = 9;
  machine.device->traceWrite = false;
  // The device now differs from the saved one in both fields. Speed goes from 9 back to 6 and sets
  // the flag; traceWrite was true at the time of saving and yet stays false, because the chunk has
  // no key for it.
  EXPECT_TRUE(LoadChunk(machine, chunk, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(machine.device->speed, 6);
  EXPECT_FALSE(machine.device->traceWrite);  // a state never changes the switches

  common::CValueMap tree;
  // The second argument picks the tree: true leaves out the two keys that the chunk lacks, false
  // includes them as the settings file does.
  ASSERT_TRUE(machine.BuildSettingsTree(&tree, true));
  EXPECT_EQ(tree.FindValue(common::CAnsiString("StretchScreen")), nullptr);
  ASSERT_NE(tree.FindSubMap(common::CAnsiString("Dev")), nullptr);
  EXPECT_EQ(
      tree.FindSubMap(common::CAnsiString("Dev"))->FindValue(common::CAnsiString("TraceWriteX")),
      nullptr);
  common::CValueMap full;
  ASSERT_TRUE(machine.BuildSettingsTree(&full, false));
  EXPECT_NE(full.FindValue(common::CAnsiString("StretchScreen")), nullptr);
  EXPECT_NE(
      full.FindSubMap(common::CAnsiString("Dev"))->FindValue(common::CAnsiString("TraceWriteX")),
      nullptr);
}

TEST(SettingsStore, AStoredSizeIsCheckedBeforeAnythingIsAllocated) {
  CSettingsComputer machine;
  const Bytes image = CMapBytes().Open().Sub("vector6c").End().End().data();
  // The "DATA" entry is well formed in all three cases and only "SIZE" is wrong. The last case is
  // the tight limit: after "SIZE" there are 14 + 23 + 13 = 50 bytes left, and 51 are claimed.
  struct Case {
    const char* what;
    uint64_t size;
  } cases[] = {{"far beyond the stream", UINT64_C(0xFFFFFFFFFFFF)},
               {"the top bit", UINT64_C(0x8000000000000000)},
               {"one more than what follows", 14 + image.size() + 13 + 1}};
  for (const Case& c : cases) {
    const Bytes chunk = CBytes()
                            .Begin("_EMUINIT")
                            .U64("SIZE", c.size)
                            .Blob("DATA", image.data(), static_cast<uint32_t>(image.size()))
                            .End("_EMUINIT")
                            .data;
    bool changed = false;
    int64_t consumed = 0;
    EXPECT_FALSE(LoadChunk(machine, chunk, &changed, &consumed)) << c.what;
    // The size is held against what the stream still has before "DATA" is touched, so the position
    // stays at 31.
    EXPECT_EQ(consumed, 13 + 18) << c.what;  // the group begin and "SIZE", nothing more
  }

  // An image that is no dictionary: read, and the settings count as changed.
  const Bytes garbage = {0x07, 0x07, 0x07, 0x07};
  const Bytes chunk = CBytes()
                          .Begin("_EMUINIT")
                          .U64("SIZE", garbage.size())
                          .Blob("DATA", garbage.data(), 4)
                          .End("_EMUINIT")
                          .data;
  bool changed = false;
  // Unusable content in a well-formed entry is no load error, so the flag is the only sign the
  // caller gets.
  EXPECT_TRUE(LoadChunk(machine, chunk, &changed));
  EXPECT_TRUE(changed);
  // "DATA" of another length than "SIZE" fails.
  const Bytes mismatch = CBytes()
                             .Begin("_EMUINIT")
                             .U64("SIZE", 3)
                             .Blob("DATA", garbage.data(), 4)
                             .End("_EMUINIT")
                             .data;
  // 3 is well within what the stream holds, so the limit tested above does not catch it; the
  // length of "DATA", which is 4, does.
  EXPECT_FALSE(LoadChunk(machine, mismatch, &changed));
}

TEST(SettingsStore, ComputerStateRoundTrips) {
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] {
        CSettingsComputer* machine = new CSettingsComputer();
        machine->SetBusFrequency(0, nullptr, true);  // it has run
        // The cast makes the base class pointer the lambda's return type. The second lambda may
        // cast back because its machines are made here.
        return static_cast<emu::CComponent*>(machine);
      },
      [](emu::CComponent* component) {
        // A load marks every drive as read: so does the first tree.
        CSettingsComputer* machine = static_cast<CSettingsComputer*>(component);
        for (emu::CDrive* drive : machine->GetPartDriveManager()->allDrives) {
          drive->readActivity = true;
        }
      }));
}
