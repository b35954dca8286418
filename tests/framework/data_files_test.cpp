/*
 * Checks how a computer finds its data files on disk and how the loads built on that search
 * behave, using real files written below the program and data folders. A test first creates files
 * with Put, usually at positions taken from Places, then calls the machine and compares the
 * result, the loaded bytes and the console lines. The fixture points the machine at its own
 * console before the test body runs, and TakeLines empties that console, so a comparison sees just
 * the lines printed since the last take. The later tests need the machine's parts and its RAM in
 * place before they load to an address.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "common/text_console.h"
#include "emu/framework/computer.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/resource_bindings.h"
#include "framework/file_helpers.h"
#include "support/program_folders.h"
#include "framework/test_doubles.h"

using frameworktest::ConsoleLine;
using frameworktest::Separator;
using frameworktest::Text;
using Lines = std::vector<ConsoleLine>;

namespace {

constexpr uint32_t kErrorColour = 0xFFFF3C3Cu;

class CBootComputer : public emu::CComputer {
 public:
  CBootComputer() { SetName("Vector-06c.02  (1991)"); }
  // Both ids double as folder names below "configs" and are spelled out again in Places, so a
  // change here has to be made there too. The model's folder is searched before the machine's.
  const char* GetModelId() override { return "vector06c_02"; }
  const char* GetMachineId() override { return "vector6c"; }
};

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.SetConsole(&console_); }

  // The eight places of a name, in search order: the four folders of the
  // program folder, then those of the data folder.
  std::vector<std::u16string> Places(const std::u16string& name) const {
    const std::u16string s = Separator();
    std::vector<std::u16string> places;
    // Indexes 0 to 3 belong to the program folder and 4 to 7 to the data folder. Tests pick places
    // by index, so a change of order here changes what they check.
    for (const std::u16string& root : {folders_.Program(), folders_.Data()}) {
      places.push_back(root + u"configs" + s + u"vector06c_02" + s + name);
      places.push_back(root + u"configs" + s + u"vector6c" + s + name);
      places.push_back(root + u"configs" + s + name);
      places.push_back(root + name);
    }
    return places;
  }
  // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails. The
  // calling test is marked as failed but runs on.
  void Put(const std::u16string& path, size_t size, uint8_t fill = 1) {
    ASSERT_TRUE(frameworktest::MakeFolder(std::filesystem::path(path).parent_path().u16string()));
    ASSERT_TRUE(frameworktest::WriteFileOfSize(path, size, fill));
  }
  // Clearing after the copy keeps old lines out of the next comparison. Some tests call this only
  // to throw away output they do not check.
  Lines TakeLines() {
    Lines lines = frameworktest::ConsoleLines(console_);
    console_.Clear();
    return lines;
  }

  // Members are destroyed in reverse order, so the machine, which was given a pointer to the
  // console, goes before the console does.
  testsupport::CProgramFolders folders_;
  common::CTextConsole console_;
  CBootComputer machine_;
};

}  // namespace

TEST_F(DataFilesTest, SearchOrderOverBothRootsAndTheirFourFolders) {
  folders_.Installed();
  const std::vector<std::u16string> places = Places(u"boot.rom");
  // All eight copies exist at the start. A pass of the loop below must find the first one left and
  // then deletes it, so the next search has to move on by exactly one place.
  for (const std::u16string& place : places) Put(place, 4);
  common::CPath found;
  for (const std::u16string& place : places) {
    ASSERT_TRUE(machine_.FindDataFile(common::CPath("boot.rom"), found));
    EXPECT_EQ(Text(found), place);
    std::filesystem::remove(std::filesystem::path(place));
  }
  // The variable still holds the eighth path from the loop, so the check for emptiness proves that
  // a failed search clears its output.
  EXPECT_FALSE(machine_.FindDataFile(common::CPath("boot.rom"), found));
  EXPECT_TRUE(found.IsEmpty());
  EXPECT_TRUE(TakeLines().empty());  // the search prints nothing

  // A name with a sub-folder is looked up below each folder.
  const std::u16string s = Separator();
  // Index 5 is 4 + 1, the "vector6c" folder below the data folder, so all four program folders
  // have to miss first.
  const std::u16string nested = Places(u"roms" + s + u"a.bin")[5];
  Put(nested, 4);
  ASSERT_TRUE(machine_.FindDataFile(common::CPath((u"roms" + s + u"a.bin").c_str()), found));
  EXPECT_EQ(Text(found), nested);

  // Without the data folder the second pass is skipped.
  std::filesystem::remove_all(std::filesystem::path(folders_.Data()));
  EXPECT_FALSE(machine_.FindDataFile(common::CPath((u"roms" + s + u"a.bin").c_str()), found));
}

TEST_F(DataFilesTest, NamesThatLeaveTheSearchFoldersAreNotSearched) {
  folders_.Plain();
  const std::u16string s = Separator();
  // This file lies directly in a searched folder and its plain name would be found. The refusals
  // below therefore come from the form of the name and not from a missing file.
  Put(folders_.Program() + u"secret.rom", 4);
  Put(folders_.Program() + u"configs" + s + u"x.rom", 4);
  const std::u16string absolute = folders_.Program() + u"secret.rom";
  common::CPath found;
  // Both kinds of slash and the drive prefixes are listed whatever Separator() returns, so the
  // same names must be refused on any platform.
  const std::u16string refused[] = {
      absolute,
      u"configs" + s + u".." + s + u"secret.rom",
      u"vector6c/../../secret.rom",
      u"vector6c\\..\\..\\secret.rom",
      u"..",
      s + u"secret.rom",
      u"C:secret.rom",
      u"C:\\secret.rom",
  };
  for (const std::u16string& name : refused) {
    // Filled anew before each call, otherwise an output left untouched could pass for one that was
    // emptied.
    found = common::CPath("not emptied");
    EXPECT_FALSE(machine_.FindDataFile(common::CPath(name.c_str()), found))
        << frameworktest::Narrow(name);
    EXPECT_TRUE(found.IsEmpty());
  }
  // Dots inside names are fine.
  Put(folders_.Program() + u"a..b.rom", 4);
  EXPECT_TRUE(machine_.FindDataFile(common::CPath("a..b.rom"), found));
  // A part made of a single dot stays in the same folder, unlike "..", so this name leads to the
  // same x.rom as the next line.
  EXPECT_TRUE(machine_.FindDataFile(common::CPath((u"." + s + u"x.rom").c_str()), found));
  EXPECT_TRUE(machine_.FindDataFile(common::CPath("x.rom"), found));
  // An empty name finds nothing, although joined to a folder it would give the path of the folder
  // itself.
  EXPECT_FALSE(machine_.FindDataFile(common::CPath(), found));

  // Such a name counts as not found for the open.
  common::CFileStream stream;
  EXPECT_EQ(machine_.OpenDataFile(stream, common::CAnsiString("Boot Loader"),
                                  common::CPath(absolute.c_str()), common::CPath(), common::CPath(),
                                  common::CPath(), common::CPath(), false),
            0);
  EXPECT_FALSE(stream.IsOpen());
}

TEST_F(DataFilesTest, EmptyFilesAreSkippedForTheNextName) {
  folders_.Plain();
  Put(Places(u"vector06c.rom")[0], 0);      // empty, in the first folder
  // The fill bytes tell the files apart: reading 7 would mean that the search went on to this
  // copy, reading 9 that it moved on to the second name.
  Put(Places(u"vector06c.rom")[3], 16, 7);  // a later copy of the same name
  Put(Places(u"vector.epr")[2], 16, 9);
  common::CFileStream stream;
  // The result is the position of the name that was used, counted from 1, with 0 for failure. The
  // empty file ends the search for "vector06c.rom", so "vector.epr" is used and the answer is 2.
  const int used =
      machine_.OpenDataFile(stream, common::CAnsiString("Boot Loader"),
                            common::CPath("vector06c.rom"), common::CPath("vector.epr"),
                            common::CPath("kish2.bin"), common::CPath(), common::CPath(), true);
  EXPECT_EQ(used, 2);
  ASSERT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.GetPosition(), 0);
  uint8_t byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(TakeLines(), (Lines{{"[INIT] Loaded file \"vector.epr\" (Boot Loader)", 0xFFC8C8C8u}}));
}

TEST_F(DataFilesTest, TheBootRomLimit) {
  folders_.Plain();
  const common::CAnsiString description("Boot Loader");
  // One byte over the limit of 32768. Unlike an empty file, one that is too big ends the load at
  // once: "vector.epr" exists but is not tried, and the answer is 0.
  Put(Places(u"vector06c.rom")[1], 32769);
  Put(Places(u"vector.epr")[1], 100);
  common::CMemoryStream target;
  EXPECT_EQ(machine_.LoadDataFile(target, 0, 32768, description, common::CPath("vector06c.rom"),
                                  common::CPath("vector.epr"), common::CPath("kish2.bin"),
                                  common::CPath(), common::CPath()),
            0);
  EXPECT_FALSE(target.IsOpen());
  EXPECT_EQ(
      TakeLines(),
      (Lines{{"[ERROR] File \"vector06c.rom\" is too big to be loaded (>32768)!", kErrorColour}}));

  // The same path now holds exactly 32768 bytes, which shows that the limit itself is still
  // allowed.
  Put(Places(u"vector06c.rom")[1], 32768, 0x5A);
  EXPECT_EQ(machine_.LoadDataFile(target, 0, 32768, description, common::CPath("vector06c.rom"),
                                  common::CPath("vector.epr"), common::CPath("kish2.bin"),
                                  common::CPath(), common::CPath()),
            1);
  ASSERT_TRUE(target.IsOpen());
  EXPECT_EQ(target.GetSize(), 32768);
  EXPECT_EQ(target.GetPosition(), 0);
  EXPECT_EQ(target.GetGrowthStep(), -1);
  EXPECT_EQ(target.GetBuffer()[0], 0x5A);
  EXPECT_EQ(target.GetBuffer()[32767], 0x5A);
  const Lines loaded = TakeLines();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].text, "[INIT] File \"vector06c.rom\" loaded to memory (Boot Loader)");

  // The two numbers are the smallest and the largest size. The file has 100 bytes, less than 200,
  // and the target still holds the previous load when the call begins.
  EXPECT_EQ(
      machine_.LoadDataFile(target, 200, 0, description, common::CPath("vector.epr"),
                            common::CPath(), common::CPath(), common::CPath(), common::CPath()),
      0);
  EXPECT_EQ(
      TakeLines(),
      (Lines{{"[ERROR] File \"vector.epr\" is too small to be loaded (<200)!", kErrorColour}}));
  EXPECT_FALSE(target.IsOpen());  // the earlier content is gone
  // With both limits 0 the same 100 bytes are accepted, so a maximum of 0 means no upper limit.
  EXPECT_EQ(
      machine_.LoadDataFile(target, 0, 0, description, common::CPath("vector.epr"), common::CPath(),
                            common::CPath(), common::CPath(), common::CPath()),
      1);
}

TEST_F(DataFilesTest, TheLinesForNamesThatAreNotFound) {
  folders_.Plain();
  const common::CAnsiString description("Boot Loader");
  const common::CPath a("a.rom"), b("b.rom"), c("c.rom"), d("d.rom"), e("e.rom"), none;
  // The first empty name ends the list, and names after it are neither tried nor printed. So "no
  // name" prints nothing although a and b are given, and "one, then a gap" never mentions c. A
  // single name gets one line; several get a heading and a line each, with " or " after all but
  // the last.
  struct Case {
    const char* what;
    const common::CPath* names[5];
    Lines lines;
  } cases[] = {
      {"no name", {&none, &a, &b, &none, &none}, {}},
      {"one",
       {&a, &none, &none, &none, &none},
       {{"[ERROR] File \"a.rom\" (Boot Loader) not found!", kErrorColour}}},
      {"one, then a gap",
       {&a, &none, &c, &none, &none},
       {{"[ERROR] File \"a.rom\" (Boot Loader) not found!", kErrorColour}}},
      {"three",
       {&a, &b, &c, &none, &none},
       {{"[ERROR] No one of files found (Boot Loader): ", kErrorColour},
        {"   \"a.rom\" or ", kErrorColour},
        {"   \"b.rom\" or ", kErrorColour},
        {"   \"c.rom\"", kErrorColour}}},
      {"five",
       {&a, &b, &c, &d, &e},
       {{"[ERROR] No one of files found (Boot Loader): ", kErrorColour},
        {"   \"a.rom\" or ", kErrorColour},
        {"   \"b.rom\" or ", kErrorColour},
        {"   \"c.rom\" or ", kErrorColour},
        {"   \"d.rom\" or ", kErrorColour},
        {"   \"e.rom\"", kErrorColour}}},
  };
  for (const Case& k : cases) {
    common::CFileStream stream;
    EXPECT_EQ(machine_.OpenDataFile(stream, description, *k.names[0], *k.names[1], *k.names[2],
                                    *k.names[3], *k.names[4], false),
              0)
        << k.what;
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(TakeLines(), k.lines) << k.what;
  }
}

TEST_F(DataFilesTest, LoadingIntoTheMemoryMap) {
  folders_.Plain();
  // The parts are created before the memory map is used, and the RAM is allocated before its
  // pointer is taken. Its 0x10000 bytes give the addresses 0 to 0xFFFF.
  ASSERT_TRUE(machine_.CreateParts());
  machine_.BindDevices(&machine_);
  ASSERT_TRUE(machine_.GetPartMemoryMap()->AllocateRam(0x10000, 0));
  uint8_t* ram = machine_.GetPartMemoryMap()->GetRam();
  const common::CAnsiString description("ROM");
  const common::CPath none;
  frameworktest::WriteFileBytes(folders_.Program() + u"four.bin", {1, 2, 3, 4});
  frameworktest::WriteFileBytes(folders_.Program() + u"even.bin", {0xA0, 0xA1});
  frameworktest::WriteFileBytes(folders_.Program() + u"odd.bin", {0xB0, 0xB1});
  frameworktest::WriteFileBytes(folders_.Program() + u"three.bin", {7, 7, 7});
  const common::CPath four("four.bin");

  EXPECT_EQ(machine_.LoadDataFileAt(0x100, 0, 0, description, four, none, none, none, none), 1);
  EXPECT_EQ(ram[0x100], 1);
  EXPECT_EQ(ram[0x103], 4);
  EXPECT_EQ(TakeLines().back().text,
            "[INIT] File \"four.bin\" loaded to memory at position 100h (ROM)");
  // This variant answers with a byte count instead of the name's position. Only 1 and 2 fit at
  // 0xFFFE and 0xFFFF, yet the answer is 4, the size of the file and not the number of bytes
  // stored.
  EXPECT_EQ(machine_.LoadDataFileBytesAt(0xFFFE, 0, 0, description, four, none, none, none, none),
            4);  // cut at the end of the RAM
  EXPECT_EQ(ram[0xFFFF], 2);
  TakeLines();
  // The first address behind the RAM is refused outright, where a start inside it is only cut.
  EXPECT_EQ(machine_.LoadDataFileAt(0x10000, 0, 0, description, four, none, none, none, none), 0);
  EXPECT_EQ(TakeLines(),
            (Lines{{"[ERROR] Can not load file \"four.bin\" to memory at position 10000h (ROM)!",
                    kErrorColour}}));
  // The file ends just below the given address: 0x8000 - 4 = 0x7FFC for its first byte and 0x7FFF
  // for its last.
  EXPECT_EQ(machine_.LoadDataFileBelow(0x8000, 0, 0, description, four, none, none, none, none), 1);
  EXPECT_EQ(ram[0x7FFC], 1);
  EXPECT_EQ(ram[0x7FFF], 4);
  // Four bytes below address 3 would have to start at -1, so the load fails.
  EXPECT_EQ(machine_.LoadDataFileBelow(3, 0, 0, description, four, none, none, none, none), 0);

  uint8_t buffer[8] = {};
  // The data lands at the start of the buffer, which has only 8 bytes, so 0x200 is not an offset
  // into it.
  EXPECT_EQ(
      machine_.LoadDataFileToBuffer(buffer, 0x200, 0, 0, description, four, none, none, none, none),
      4);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(
      machine_.LoadDataFileToBuffer(nullptr, 0, 0, 0, description, four, none, none, none, none),
      0);
  TakeLines();

  // The two files are interleaved byte by byte, the first one on the even offsets: A0 at 0x300, B0
  // at 0x301, A1 at 0x302, B1 at 0x303.
  EXPECT_TRUE(machine_.LoadDataFilePairAt(0x300, description, common::CPath("even.bin"),
                                          common::CPath("odd.bin"), none, none));
  EXPECT_EQ((std::vector<uint8_t>(ram + 0x300, ram + 0x304)),
            (std::vector<uint8_t>{0xA0, 0xB0, 0xA1, 0xB1}));
  EXPECT_EQ(TakeLines().back().text,
            "[INIT] Files \"even.bin\" and \"odd.bin\" loaded to memory at position 300h (ROM)");
  // Both files count towards the start address: 0x1000 - (2 + 2) = 0xFFC.
  EXPECT_TRUE(machine_.LoadDataFilePairBelow(0x1000, description, common::CPath("even.bin"),
                                             common::CPath("odd.bin")));
  EXPECT_EQ(ram[0xFFC], 0xA0);
  EXPECT_EQ(ram[0xFFF], 0xB1);
  TakeLines();
  // Two bytes against three cannot be interleaved completely, so the pair is refused with an
  // error.
  EXPECT_FALSE(machine_.LoadDataFilePairAt(0x300, description, common::CPath("even.bin"),
                                           common::CPath("three.bin"), none, none));
  EXPECT_EQ(TakeLines(),
            (Lines{{"[ERROR] Files \"even.bin\" and \"three.bin\" should have equal sizes!",
                    kErrorColour}}));
}

TEST_F(DataFilesTest, DeclaringTheInterruptLine) {
  machine_.DeclareIrq(5, false, 1);
  emu::CResourceBinding* irq = machine_.GetBindings()->Find("IRQ");
  ASSERT_NE(irq, nullptr);
  EXPECT_EQ(irq->kind, emu::kResourceSignal);
  EXPECT_EQ(irq->defaultValue, 5);
  // A line of -1 takes the earlier declaration away again instead of storing -1 as its default.
  machine_.DeclareIrq(-1, false, 1);
  EXPECT_EQ(machine_.GetBindings()->Find("IRQ"), nullptr);
}
