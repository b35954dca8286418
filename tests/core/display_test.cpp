// What the GUI thread shows of the core: the instruction line, the status
// line text, the display refresh and the drives.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "core/core_fixture.h"
#include "emu/cpu/cpu.h"
#include "emu/framework/drive_manager.h"
#include "support/program_folders.h"

namespace {

using coretest::CCoreRig;
using coretest::CFakeClock;
using coretest::CTestComputer;
using coretest::WaitFor;

// A CPU whose disassembly the test chooses.
class CScriptedCpu : public emu::CCpu {
 public:
  CScriptedCpu() { SetFrequency(1000000); }
  // A fixed address that shows up in the line whenever the scripted disassembly leaves the address
  // text empty.
  int32_t GetPc() override { return 0x1234; }
  void CheckInterrupts(int32_t) override {}
  uint64_t GetAddressMask() override { return mask; }
  int32_t Disassemble(common::CString& t0, common::CString& t1, common::CString& t2,
                      common::CString& t3, common::CString& t4, common::CString& t5,
                      common::CString& t6, int32_t* n0, int32_t* n1, int32_t* n2, int32_t* n3,
                      int32_t* n4, int32_t* n5, int32_t* n6, int32_t* n7) override {
    // Gathers the separate arguments into arrays so that text[i] and width[i] fill them in order.
    // There is one number more than there are texts: width[0] holds the kind bits, so the width of
    // text[i] is width[i + 1].
    common::CString* texts[7] = {&t0, &t1, &t2, &t3, &t4, &t5, &t6};
    int32_t* numbers[8] = {n0, n1, n2, n3, n4, n5, n6, n7};
    for (int i = 0; i < 7; ++i) texts[i]->AssignAnsi(text[i].c_str());
    for (int i = 0; i < 8; ++i) *numbers[i] = width[i];
    return 1;
  }
  uint64_t mask = 0xFFFF;
  std::string text[7];
  int32_t width[8] = {};
};

class CScriptedComputer : public emu::CComputer {
 public:
  CScriptedComputer() { SetName("Scripted"); }
  bool CreateParts() override {
    if (!CMachine::CreateParts()) return false;
    cpu = new CScriptedCpu();
    return AddChild(cpu, "CPU", "CPU");
  }
  bool UsesSyncFrequency() override { return false; }
  // Null until CreateParts has run. The machine's child list holds the same object.
  CScriptedCpu* cpu = nullptr;
};

// These tests start no thread. They call BeginRun and EndRun themselves, and the fake clock
// outlives each core because the cores are local to the test bodies.
class InstructionLine : public testing::Test {
 protected:
  void SetUp() override { folders_.Plain(); }
  testsupport::CProgramFolders folders_;
  CFakeClock clock_;
};

TEST_F(InstructionLine, TheI8080sLineHasItsFixedColumns) {
  CCoreRig rig;
  rig.core->SetRunClock(&clock_);
  common::CAnsiString line;
  // There is no line to format before BeginRun, and the call says so by returning false.
  EXPECT_FALSE(rig.core->FormatInstructionLine(line));  // not active
  ASSERT_TRUE(rig.core->BeginRun());
  // The padding is the column's width less the text's length: "LXI SP,8000h" has 12 characters in
  // a column of 28, and "SP:=8000h" has 9 in one of 48. The code bytes appear in memory order, 31
  // 00 80, in a column of 8.
  ASSERT_TRUE(rig.core->FormatInstructionLine(line));
  // LXI SP,8000h at 0000h with every flag clear.
  const std::string expected = std::string("[0000]") + " 310080  " + "  LXI SP,8000h" +
                               std::string(28 - 12, ' ') + " -----" + "  SP:=8000h" +
                               std::string(48 - 9, ' ') + " " + " " + "   ";
  EXPECT_EQ(std::string(line.GetAnsi()), expected);
  rig.core->EndRun();
}

TEST_F(InstructionLine, ColumnsAreCutToTheirWidthsAndTheAddressFollowsTheMask) {
  struct Case {
    const char* name;
    uint64_t mask;
    std::string text[7];
    int32_t width[8];  // the kind bits, then the widths of the seven columns
    std::string line;
  };
  // The prefixes of the columns: "[", " ", "  ", " ", "  ", " ", " ".
  const std::string empty = std::string(" ") + "  " + " " + "  " + " " + " ";
  // Short texts are padded: "JMP" in a width of 6 gets three spaces. Long ones end in two dots
  // inside the width, so 50 letters in 48 become 46 and "..", and a text in a column of 0 or 1
  // still yields both dots. Without an address text the program counter is shown with 4, 8 or 16
  // digits, the smallest of these that holds the mask: 24 bits take 8, 40 bits take 16. An address
  // width of 0 leaves it whole, while 2 cuts it to "..".
  const Case cases[] = {
      {"every column", 0xFFFF, {"0100", "C3", "JMP", "SZAPC", "go", "", ""},
       {2, 4, 4, 6, 5, 3, 0, 3},
       std::string("[0100]") + " C3  " + "  JMP   " + " SZAPC" + "  go " + " " + "    "},
      {"an effect longer than its column", 0xFFFF, {"0100", "", "", "", std::string(50, 'e'), "", ""},
       {0, 4, 0, 0, 0, 48, 0, 0},
       std::string("[0100]") + " " + "  " + " " + "  " + std::string(46, 'e') + ".." + " " + " "},
      {"widths 0 and 1 with a text", 0xFFFF, {"0100", "AB", "CD", "", "", "", ""},
       {0, 4, 0, 1, 0, 0, 0, 0},
       std::string("[0100]") + " .." + "  .." + " " + "  " + " " + " "},
      {"no address, 16 bits", 0xFFFF, {}, {}, "[1234]" + empty},
      {"no address, 24 bits", 0xFFFFFF, {}, {}, "[00001234]" + empty},
      {"no address, 40 bits", 0xFFFFFFFFFFull, {}, {}, "[0000000000001234]" + empty},
      {"no address, a column of 2", 0xFFFF, {}, {0, 2, 0, 0, 0, 0, 0, 0}, "[..]" + empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedComputer* machine = new CScriptedComputer();
    emu::CEmuCore core(nullptr, machine, nullptr, nullptr, nullptr);
    core.SetRunClock(&clock_);
    // The core's constructor has already had the machine create its parts, so cpu is set here
    // although BeginRun has not been called.
    machine->cpu->mask = c.mask;
    for (int i = 0; i < 7; ++i) machine->cpu->text[i] = c.text[i];
    for (int i = 0; i < 8; ++i) machine->cpu->width[i] = c.width[i];
    ASSERT_TRUE(core.BeginRun());
    // A fresh string for each case, so no text is carried over from the one before.
    common::CAnsiString line;
    ASSERT_TRUE(core.FormatInstructionLine(line));
    EXPECT_EQ(std::string(line.GetAnsi()), c.line);
    core.EndRun();
  }
}

// A Russian table that knows one text.
class CRussian : public common::CLanguageTable {
 public:
  bool LookUpText(uint32_t id, common::CWideString& out) const override {
    // Text 93 is the word that reads "Speed" in the English status line. For other ids the table
    // reports that it has no text and leaves out unchanged.
    if (id != 93) return false;
    out.AssignWide(u"\u0421\u043a\u043e\u0440\u043e\u0441\u0442\u044c");
    return true;
  }
};

class StatusText : public testing::Test {
 protected:
  void SetUp() override { folders_.Plain(); }
  static std::u16string Text(emu::CEmuCore& core) {
    common::CWideString text;
    // Starts with old text so that GetStatusText has to replace it. Otherwise the empty result
    // expected before the thread starts could come from a call that did nothing.
    text.AssignAnsi("stale");
    core.GetStatusText(text);
    return std::u16string(text.GetWide());
  }
  testsupport::CProgramFolders folders_;
};

TEST_F(StatusText, NameClockAndSpeedWhileActive) {
  CCoreRig rig;
  EXPECT_EQ(Text(*rig.core), u"");  // no thread yet
  ASSERT_TRUE(rig.core->StartThread());
  // The thread alone brings the name and the clock; the speed appears only between StartEmulation
  // and StopEmulation.
  EXPECT_EQ(Text(*rig.core), u"Test Computer (CPU=3.00 MHz)");
  ASSERT_TRUE(rig.core->StartEmulation(true, false));
  // In break mode from the start: no second has been measured yet.
  EXPECT_EQ(Text(*rig.core), u"Test Computer (CPU=3.00 MHz, Speed=0)");

  // The language is global to the process. Selecting it changes the very next status text, without
  // restarting emulation.
  ASSERT_TRUE(common::RegisterLanguageTable(common::kLanguageRussian, new CRussian()));
  common::SelectLanguage(common::kLanguageRussian);
  EXPECT_EQ(Text(*rig.core),
            u"Test Computer (CPU=3.00 MHz, \u0421\u043a\u043e\u0440\u043e\u0441\u0442\u044c=0)");
  // Later tests expect English texts, so both the registered table and the selection are undone
  // here.
  common::ClearLanguageTables();
  common::SelectLanguage(common::kLanguageEnglish);
  rig.core->StopEmulation();
  EXPECT_EQ(Text(*rig.core), u"Test Computer (CPU=3.00 MHz)");
}

TEST_F(StatusText, TheVerticalSyncWarningNeedsAMachineThatWarnsAndTheScreenShown) {
  for (const bool warns : {false, true}) {
    SCOPED_TRACE(warns);
    CTestComputer* machine = new CTestComputer();
    machine->warnsOfVSync = warns;
    CCoreRig rig(machine);
    ASSERT_TRUE(rig.core->StartThread());
    ASSERT_TRUE(rig.core->StartEmulation(true, false));
    // Vertical sync is on in both rounds, so the machine's own answer is the only thing that can
    // make the difference.
    rig.core->GetScreenRenderer()->SetVSync(true);
    const std::u16string expected = warns ? u"Test Computer (CPU=3.00 MHz, Speed=0, VSYNC ON is Slower!)"
                                          : u"Test Computer (CPU=3.00 MHz, Speed=0)";
    EXPECT_EQ(Text(*rig.core), expected);
    // With the console in front the warning goes, even for the machine that warns, since the
    // screen's renderer is no longer what is shown.
    rig.core->ShowConsole(true, false);
    EXPECT_EQ(Text(*rig.core), u"Test Computer (CPU=3.00 MHz, Speed=0)");
  }
}

TEST_F(StatusText, AMachineWithoutANameIsUnknown) {
  CCoreRig rig(new CTestComputer(coretest::LoopProgram(), "", "noname"));
  ASSERT_TRUE(rig.core->StartThread());
  // The empty name is replaced in the text only; the clock is still reported.
  EXPECT_EQ(Text(*rig.core), u"Unknown (CPU=3.00 MHz)");
}

using DisplayRefresh = coretest::ThreadedCoreTest;

TEST_F(DisplayRefresh, OnlyPresentationsOfTheScreenAreCountedIntoFramesPerSecond) {
  emu::CEmuCore& core = *rig_->core;
  // Stopped: the screen is not presented.
  core.ShowConsole(false, false);
  // Having nothing to present still counts as success, so the frame counter is the only thing that
  // tells the cases apart.
  EXPECT_TRUE(core.RefreshDisplay(false, true, 0));
  EXPECT_EQ(core.GetPresentedFrames(), 0);

  // Starting in break mode brings the console back, although the screen was chosen above. It also
  // keeps emulated time still, so no second can end and reset the count during the refreshes
  // below.
  ASSERT_TRUE(core.StartEmulation(true, true));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(core.RefreshDisplay(false, true, 0));
  EXPECT_EQ(core.GetPresentedFrames(), 0);  // the console view
  core.ShowConsole(false, false);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(core.RefreshDisplay(false, true, 0));
  // Seven presentations of the screen count as seven; the three made with the console in front
  // added nothing.
  EXPECT_EQ(core.GetPresentedFrames(), 7);
  // Nothing new to show and no force: nothing presented.
  EXPECT_TRUE(core.RefreshDisplay(false, false, 0));
  EXPECT_EQ(core.GetPresentedFrames(), 7);

  // The next emulated second turns the count into frames per second.
  core.Resume();
  // The core's own thread ends the second, so the test has to poll for it. The 7 presentations
  // become 7 frames per second, and the counter starts again at 0.
  ASSERT_TRUE(WaitFor([&] { return core.GetFramesPerSecond() == 7; }));
  EXPECT_EQ(core.GetPresentedFrames(), 0);
  core.StopEmulation();
}

TEST_F(DisplayRefresh, ReprintingTheInformationReplacesTheConsoleText) {
  emu::CEmuCore& core = *rig_->core;
  // Adds a line that is not part of the information, so the test can see that the old text is
  // removed and not merely added to.
  core.GetConsole().Print(common::CAnsiString("something"), true);
  ASSERT_TRUE(core.IsConsoleShown());
  // The first argument asks for the reprint. The rig has no registry, so the text is the machine's
  // banner and not an agreement.
  EXPECT_TRUE(core.RefreshDisplay(true, false, 0));
  EXPECT_EQ(coretest::ConsoleLines(core.GetConsole()),
            std::vector<std::string>{"Computer \"Test Computer\""});
}

TEST_F(DisplayRefresh, TheDrivesAreReachedOnlyWhileTheThreadLives) {
  emu::CEmuCore& core = *rig_->core;
  emu::CDriveManager* drives = core.GetDriveManager();
  ASSERT_NE(drives, nullptr);
  // Two floppy drives configured, three asked for: the smaller count.
  ASSERT_TRUE(drives->SetFddCount(2));
  drives->kinds[emu::kDriveFdd].requestedCount = 3;
  // Starting at -1 tells a count that was set to 0 from one that was never written.
  int32_t fdd = -1, hdd = -1, cart = -1, cdd = -1, rom = -1;
  EXPECT_EQ(core.GetDriveCounts(&fdd, &hdd, &cart, &cdd, &rom), 2);
  EXPECT_EQ(fdd, 2);
  EXPECT_EQ(hdd, 0);
  EXPECT_EQ(rom, 0);
  EXPECT_NE(core.GetDrive(0), nullptr);
  EXPECT_NE(core.GetDrive(1), nullptr);
  EXPECT_EQ(core.GetDrive(2), nullptr);
  EXPECT_EQ(core.GetDrive(-1), nullptr);

  core.Shutdown();
  // Set back to -1 because the earlier call left 2 here; only then does the check below show that
  // the failed call wrote nothing.
  fdd = -1;
  EXPECT_EQ(core.GetDriveCounts(&fdd, &hdd, &cart, &cdd, &rom), 0);
  EXPECT_EQ(fdd, -1);  // untouched
  EXPECT_EQ(core.GetDrive(0), nullptr);
  // The manager goes with the thread, so the pointer fetched at the start of the test must not be
  // used from here on.
  EXPECT_EQ(core.GetDriveManager(), nullptr);
}

}  // namespace
