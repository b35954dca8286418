// The controller's trace and break lines, its settings keys, the settings
// check and the debugger menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/value_map.h"
#include "devices/fdc_rig.h"
#include "emu/framework/emulator_menu.h"

using devicestest::CFdcRig;
using frameworktest::ConsoleLine;
using Lines = std::vector<ConsoleLine>;

namespace {

// Second field of an expected line: kRead for register reads, kWrite for writes. kBreak marks a
// line caused by a break switch, even when the break is not granted and the text keeps the plain
// "[FDC] " prefix.
constexpr uint32_t kRead = 0xFFAFAF73u;
constexpr uint32_t kWrite = 0xFF00C896u;
constexpr uint32_t kBreak = 0xFFFF4B4Bu;

// Leaves the break switches alone, so accesses are printed but still carried out.
void TraceEverything(emu::CFdcWd179x* fdc) {
  for (int n = 0; n < emu::CFdcWd179x::kRegisterCount; ++n) {
    fdc->traceRead[n] = true;
    fdc->traceWrite[n] = true;
  }
}

ConsoleLine R(const std::string& text) { return {"[FDC] " + text, kRead}; }
ConsoleLine W(const std::string& text) { return {"[FDC] " + text, kWrite}; }

// Grants request 0 and refuses other requests; it leaves both flags untouched.
bool GrantBreak(void*, bool*, bool*, int32_t request) { return request == 0; }

}  // namespace

TEST(FdcTrace, TheLinesOfAVectorSession) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  TraceEverything(rig.fdc);
  // Setup output is dropped here, so the expected list holds just the lines of the accesses below,
  // in the order they are made.
  rig.ClearLines();

  rig.In(CFdcRig::kData);  // no drive yet
  // Until a DRIVE write selects a drive, data and commands are ignored, but each attempt still
  // prints a line with the reason.
  rig.Out(CFdcRig::kData, 0x00);
  rig.Out(CFdcRig::kCommand, 0x00);
  rig.Out(CFdcRig::kDrive, 0x34);
  rig.Statuses(2);
  rig.Out(CFdcRig::kTrack, 2);
  rig.Out(CFdcRig::kSector, 3);
  // With no transfer running, the byte is just kept in the data register, shown as "1/1, buffer".
  // The seek below takes its target, track 7, from there.
  rig.Out(CFdcRig::kData, 7);
  rig.In(CFdcRig::kData);
  rig.Out(CFdcRig::kCommand, 0x17);
  // Sector 3 and track 7 leave both the index and the track 0 bits clear, so the polls give 01h
  // and 20h, not the 07h and 26h seen after the select.
  rig.Statuses(2);
  // A multi-sector read runs to the end of the track: from sector 3 of 5 that is sectors 3, 4 and
  // 5.
  rig.Out(CFdcRig::kCommand, 0x90);
  // The offset is ((7 * 2 + 0) * 5 + 2) * 1024. The line counts what is left after this byte, 1023
  // of 1024.
  rig.In(CFdcRig::kData);  // byte 0 of cylinder 7, head 0, sector 3: offset 73728
  rig.Out(CFdcRig::kCommand, 0xD8);  // busy
  rig.In(CFdcRig::kTrack);
  rig.In(CFdcRig::kSector);
  rig.In(CFdcRig::kDrive);
  rig.In(CFdcRig::kStatus, true);  // peeks print nothing
  rig.In(CFdcRig::kData, true);
  rig.In(CFdcRig::kTrack, true);
  rig.In(CFdcRig::kDrive, true);
  EXPECT_EQ(rig.Lines(), (Lines{
                             R("<=DATA = 00h (ignored)"),
                             W("=>DATA = 00h (not ready, ignored)"),
                             W("=>COMMAND = 00h (unready, ignored)"),
                             W("=>DRIVE = 34h (drive=0, head=0, motor=on)"),
                             R("<=STATUS = 07h (exec cmd)"),
                             R("<=STATUS = 26h (ready to cmd)"),
                             W("=>TRACK = 02h (track=2)"),
                             W("=>SECTOR = 03h (sector=3)"),
                             W("=>DATA = 07h (1/1, buffer)"),
                             R("<=DATA = 07h (1/1, buffer)"),
                             W("=>COMMAND = 17h (Seek to track 7)"),
                             R("<=STATUS = 01h (exec cmd)"),
                             R("<=STATUS = 20h (ready to cmd)"),
                             W("=>COMMAND = 90h (Read 3 sectors from sector=3)"),
                             R("<=DATA = 7Bh (todo=1023 bytes)"),
                             W("=>COMMAND = D8h (unready, ignored)"),
                             R("<=TRACK = 07h (track 7)"),
                             R("<=SECTOR = 03h (sector 3)"),
                             R("<=DRIVE = 34h (drives 4, head=1, motor=on)"),
                         }));
}

TEST(FdcTrace, TheLinesOfTheOtherCommands) {
  CFdcRig rig(1, 1);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  rig.Out(CFdcRig::kDrive, 0x34);
  rig.Statuses(2);
  TraceEverything(rig.fdc);
  // Status reads use the switch of the COMMAND index. Turning it off keeps the two polls after
  // each command out of the expected lines.
  rig.fdc->traceRead[emu::CFdcWd179x::kCommand] = false;
  rig.ClearLines();
  // The order matters: 0x20 repeats the last direction, so it prints +1 after 0x40 and -1 after
  // 0x60. The cylinder goes 1, 2, 1, 0, which is why the write below reports track=0.
  const uint8_t commands[] = {0x40, 0x20, 0x60, 0x20, 0x00, 0xF0, 0xD1, 0xDC, 0xC0};
  for (uint8_t command : commands) {
    rig.Out(CFdcRig::kCommand, command);
    rig.Statuses(2);
  }
  rig.Out(CFdcRig::kCommand, 0xA0);
  rig.Out(CFdcRig::kData, 0x41);
  rig.Out(CFdcRig::kData, 0x42);
  // The next SECTOR read answers FFh and uses up the single forced read. The register itself keeps
  // 1, as the read after it shows.
  rig.fdc->SetForcedSectorReads(1);
  rig.In(CFdcRig::kSector);
  EXPECT_EQ(rig.Lines(), (Lines{
                             W("=>COMMAND = 40h (Seek to current track +1)"),
                             W("=>COMMAND = 20h (Seek to current track +1)"),
                             W("=>COMMAND = 60h (Seek to current track -1)"),
                             W("=>COMMAND = 20h (Seek to current track -1)"),
                             W("=>COMMAND = 00h (Seek to zero track)"),
                             W("=>COMMAND = F0h (unknown command, ignored)"),
                             W("=>COMMAND = D1h (Set interrupt mask=1)"),
                             W("=>COMMAND = DCh (Set interrupt mask=4, raise IRQ now)"),
                             W("=>COMMAND = C0h (unknown command, ignored)"),
                             W("=>COMMAND = A0h (Write 1 sectors)"),
                             W("=>DATA = 41h (1/1024, head=0, track=0, sector=1,)"),
                             W("=>DATA = 42h (2/1024, head=0, track=0, sector=1,)"),
                             R("<=SECTOR = FFh (sector 255)"),
                         }));
  EXPECT_EQ(rig.In(CFdcRig::kSector), 1);  // once only
}

TEST(FdcTrace, TheDriveLinesOfTheOtherLayouts) {
  struct Case {
    int32_t mode;
    uint8_t value;
    const char* line;
  };
  // In layout 0 the low four bits each stand for a drive, bit 4 is the head and bit 5 the motor:
  // 0x28 sets bits 3 and 5, so drive 3, head 0, motor on. Layout 2 has two drive bits and no motor
  // in this register. In 0x13 both are set and drive 0 is named; in 0x1C neither is, which prints
  // "drives 0".
  const Case cases[] = {
      {0, 0x11, "=>DRIVE = 11h (drive=0, head=1, motor=off)"},
      {0, 0x28, "=>DRIVE = 28h (drive=3, head=0, motor=on)"},
      {0, 0x20, "=>DRIVE = 20h (drives 0, head=0, motor=on)"},
      {2, 0x02, "=>DRIVE = 02h (drive=1, head=0)"},
      {2, 0x13, "=>DRIVE = 13h (drive=0, head=1)"},
      {2, 0x1C, "=>DRIVE = 1Ch (drives 0, head=1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CFdcRig rig(c.mode, 2);
    ASSERT_TRUE(rig.Start());
    TraceEverything(rig.fdc);
    rig.ClearLines();
    // No disk is mounted: the line is decoded from the written value alone.
    rig.Out(0x1C, c.value);
    EXPECT_EQ(rig.Lines(), (Lines{W(c.line)}));
  }
  CFdcRig rig(2, 1);
  ASSERT_TRUE(rig.Start());
  TraceEverything(rig.fdc);
  rig.ClearLines();
  // In layout 2 the port that takes DRIVE on a write answers the interrupt status on a read.
  rig.In(0x1C);
  EXPECT_EQ(rig.Lines(), (Lines{R("<=IRQSTS = 00h (no IRQ)")}));
}

TEST(FdcTrace, AGrantedBreakAbandonsTheAccess) {
  CFdcRig rig(1, 1);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  rig.Out(CFdcRig::kDrive, 0x34);
  rig.Statuses(2);
  rig.machine.SetBreakCallback(GrantBreak, nullptr);
  // The switches are set after the select above, which would otherwise have to pass the break
  // handler's reach; tracing stays off, so the lines below come from the break switches alone.
  rig.fdc->breakWrite[emu::CFdcWd179x::kCommand] = true;
  rig.fdc->breakWrite[emu::CFdcWd179x::kTrack] = true;
  rig.fdc->breakRead[emu::CFdcWd179x::kCommand] = true;
  rig.fdc->breakRead[emu::CFdcWd179x::kData] = true;
  rig.ClearLines();
  // A granted break stops the access before it has an effect: the step does not run, and the later
  // write of 9 leaves the track register at 0.
  rig.Out(CFdcRig::kCommand, 0x40);
  EXPECT_EQ(rig.fdc->GetCommandState(), emu::CFdcWd179x::kIdle);
  EXPECT_EQ(rig.Drive(0)->GetCylinder(), 0u);
  rig.Out(CFdcRig::kTrack, 9);
  EXPECT_EQ(rig.fdc->GetTrackRegister(), 0);
  EXPECT_EQ(rig.In(CFdcRig::kStatus), 0x26);  // the stored status, unchanged
  EXPECT_EQ(rig.In(CFdcRig::kData), 0);
  EXPECT_EQ(rig.Lines(), (Lines{
                             {"[FDC BREAK] =>COMMAND = 40h", kBreak},
                             {"[FDC BREAK] =>TRACK = 09h (track=9)", kBreak},
                             {"[FDC BREAK] <=STATUS", kBreak},
                             {"[FDC BREAK] <=DATA (todo=0 bytes)", kBreak},
                         }));
  // Without a break handler the line is printed and the access goes on.
  rig.machine.SetBreakCallback(nullptr, nullptr);
  rig.ClearLines();
  rig.Out(CFdcRig::kTrack, 9);
  EXPECT_EQ(rig.fdc->GetTrackRegister(), 9);
  EXPECT_EQ(rig.Lines(), (Lines{{"[FDC] =>TRACK = 09h (track=9)", kBreak}}));
}

TEST(FdcTrace, SettingsKeysAndTheSettingsCheck) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CFdcRig rig(mode, 1);
    common::CValueMap settings;
    // Binding creates a key for all seven indexes of each array in both layouts, including those
    // the check below clears in layout 1.
    ASSERT_TRUE(rig.fdc->BindSettings(&settings, false));
    for (const char* array : {"TraceReadREG", "BreakReadREG", "TraceWriteREG", "BreakWriteREG"}) {
      for (int n = 0; n < 7; ++n) {
        const std::string key = std::string(array) + "[" + std::to_string(n) + "]";
        EXPECT_NE(settings.FindValue(common::CAnsiString(key.c_str())), nullptr) << key;
      }
    }
    for (emu::CDebugSwitch* flags :
         {rig.fdc->traceRead, rig.fdc->breakRead, rig.fdc->traceWrite, rig.fdc->breakWrite}) {
      for (int n = 0; n < 7; ++n) flags[n] = true;
    }
    // Layout 1 keeps switches 0 to 4 and has 5 and 6 cleared; layout 2 keeps all seven.
    rig.fdc->ValidateSettings(false);
    for (emu::CDebugSwitch* flags :
         {rig.fdc->traceRead, rig.fdc->breakRead, rig.fdc->traceWrite, rig.fdc->breakWrite}) {
      for (int n = 0; n < 7; ++n) EXPECT_EQ(bool(flags[n]), mode == 2 || n < 5) << n;
    }
    // A new map is needed, since the first one already holds the keys. The user-only pass must not
    // add the debug switches.
    common::CValueMap userOnly;
    rig.fdc->BindSettings(&userOnly, true);
    EXPECT_EQ(userOnly.FindValue(common::CAnsiString("TraceReadREG[0]")), nullptr);
  }
}

namespace {

// Lists one level of a menu, with "-" for a separator. Submenus show up by title only and have to
// be passed in themselves.
std::vector<std::string> Texts(common::CMenu* menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu->GetChildCount(); ++i) {
    common::CMenu* item = menu->GetChild(i);
    texts.push_back(item->IsSeparator() ? "-" : common::CAnsiString(item->GetText()).GetAnsi());
  }
  return texts;
}

}  // namespace

TEST(FdcTrace, TheDebuggerMenu) {
  using TextList = std::vector<std::string>;
  // Writes and reads alternate, so index 5 is "Read DRIVE", the entry that layout 2 replaces with
  // "Read IRQSTS" below.
  const TextList registers = {"Write COMMAND", "Read STATUS",  "Write DATA",  "Read DATA",
                            "Write DRIVE",   "Read DRIVE",   "Write TRACK", "Read TRACK",
                            "Write SECTOR",  "Read SECTOR"};
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CFdcRig rig(mode, 2);
    emu::CEmulatorMenu menu;
    rig.fdc->BuildMenu(&menu, emu::CDevice::kMenuDebug);
    EXPECT_EQ(Texts(&menu), (TextList{"Trace Registers", "Trace All", "-", "Break On Registers",
                                    "Break On All", "-", "Select All", "Clear All"}));
    TextList trace = registers;
    TextList brk = registers;
    if (mode == 2) {
      trace[5] = brk[5] = "Read IRQSTS";
      trace.push_back("Write MOTOR");
      trace.push_back("Read MOTOR");
    }
    for (TextList* list : {&trace, &brk}) {
      list->push_back("-");
      list->push_back("Select All");
      list->push_back("Clear All");
    }
    // Separators count as children: 0 and 3 are the register submenus, 1 and 4 the "All" items, 6
    // and 7 Select All and Clear All.
    EXPECT_EQ(Texts(menu.GetChild(0)), trace);
    EXPECT_EQ(Texts(menu.GetChild(3)), brk);

    // "Trace All" selects every trace switch; the menu shows checked.
    EXPECT_FALSE(menu.GetChild(0)->IsChecked());
    EXPECT_TRUE(menu.GetChild(1)->Activate());
    // All seven indexes are switched on in both layouts, though the layout 1 submenu lists five
    // registers. The break switches must stay off.
    for (int n = 0; n < 7; ++n) {
      EXPECT_TRUE(rig.fdc->traceRead[n]);
      EXPECT_TRUE(rig.fdc->traceWrite[n]);
      EXPECT_FALSE(rig.fdc->breakRead[n]);
    }
    // The submenu's check mark follows the switches without the menu being built again.
    EXPECT_TRUE(menu.GetChild(0)->IsChecked());
    EXPECT_TRUE(menu.GetChild(4)->Activate());
    EXPECT_TRUE(rig.fdc->breakWrite[6]);
    EXPECT_TRUE(menu.GetChild(7)->Activate());  // Clear All
    // Trace and break switches are all on by now, so this shows that Clear All reaches both
    // groups.
    for (emu::CDebugSwitch* flags :
         {rig.fdc->traceRead, rig.fdc->breakRead, rig.fdc->traceWrite, rig.fdc->breakWrite}) {
      for (int n = 0; n < 7; ++n) EXPECT_FALSE(flags[n]);
    }
    EXPECT_TRUE(menu.GetChild(6)->Activate());  // Select All
    EXPECT_TRUE(rig.fdc->breakRead[3]);
  }
}
