// The console command interpreter: transcripts of commands with the colours
// of their replies, on the media computer with its thread running. Every
// wait on the emulation thread is on a condition with a time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"
#include "core/console_rig.h"
#include "core/core_fixture.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "gui/keys/key_codes.h"
#include "support/file_helpers.h"

namespace {

using coretest::CConsoleLine;
using coretest::CTranscript;
using coretest::kDefaultColour;
using coretest::kRefusalColour;
using coretest::kUnknownColour;
using coretest::WaitFor;

const CConsoleLine kNotActive = {"Error: Emulation should be active to execute this command",
                                 kRefusalColour};
const CConsoleLine kActive = {"Error: Emulation should NOT be active to execute this command",
                              kRefusalColour};
const CConsoleLine kTooMany = {"Error: Too many parameters", kDefaultColour};

CConsoleLine Line(const std::string& text) { return {text, kDefaultColour}; }

// The help, line by line (every key name starts in column 82).
const CTranscript kHelp = {
    {">HELP - Emulation Commands:", coretest::kHelpColour},
    Line("  HELP (or H) - List of commands and keys"),
    Line("  CLS      - Clear console"),
    Line("  START    - Start/continue emulation and switch to emulation window             F5"),
    Line("  GO       - Start/continue emulation and stay in console window                 Ctrl+F5"),
    Line("             When starting emulation, break on the first CPU instruction."),
    Line("  BREAK    - Break emulation and switch to console window                        Ctrl+F12"),
    Line("  DASM     - Disassemble current CPU instruction"),
    Line("  CPU      - Show CPU state (registers, cycles etc.) "),
    Line("  STEP         (or S)   - Execute one CPU instruction                            F7"),
    Line("  STEPOVER     (or SO)  - Execute until next CPU instruction (if can reach it)   F8"),
    Line("  STEPOVEROVER (or SOO) - Execute until next CPU instruction (force it always)   Shift+F8"),
    Line("  SAVE     - Save emulation state to file                                        F11"),
    Line("  LOAD     - Load emulation state from file                                      F12"),
    {"Console Keys:", coretest::kKeysColour},
    Line("  Up/Down              - Move one line up/down in console text"),
    Line("  PageUp/PageDown      - Move one page up/down in console text"),
    Line("  Ctrl+PageUp/PageDown - Move to first/last line in console text"),
    Line("  Left/Right           - Move cursor by one symbol left/right in command line"),
    Line("  Home/End             - Move cursor to first/last symbol in command line"),
    Line("  Backspace            - Remove one symbol before cursor in command line"),
    Line("  Delete               - Delete one symbol at cursor in command line"),
    Line("  Escape               - Clear all text in command line"),
    Line("  Enter                - Execute command in command line"),
};

class Commands : public coretest::CoreTest {
 protected:
  void SetUp() override {
    folders_.Plain();
    rig_.reset(new coretest::CCoreRig(new coretest::CMediaComputer()));
    ASSERT_TRUE(core().StartThread());
  }

  common::CTextConsole& console() { return core().GetConsole(); }
  coretest::CMediaComputer* Media() {
    return static_cast<coretest::CMediaComputer*>(core().GetMachine());
  }

  // The lines one command prints, from an empty console.
  CTranscript Run(const std::string& command) {
    console().Clear();
    console().SetCentred(false);
    core().ExecuteCommand(common::CAnsiString(command.c_str()));
    return coretest::ColouredLines(console());
  }

  // The line of the instruction the CPU stands at.
  std::string InstructionLine() {
    common::CAnsiString line;
    EXPECT_TRUE(core().FormatInstructionLine(line));
    return line.GetAnsi();
  }

  // Waits until a step or a break has ended and the loop stands in its hold.
  bool WaitForBreak() {
    return WaitFor([this] { return core().IsPaused() && core().GetStepCount() == 0; }) &&
           core().HoldAtSafePoint(true) && core().HoldAtSafePoint(false);
  }

  int32_t Pc() {
    core().HoldAtSafePoint(true);
    const int32_t pc = rig_->Cpu()->GetPc();
    core().HoldAtSafePoint(false);
    return pc;
  }

  // Starts the emulation in break at its first instruction.
  void StartInBreak() {
    ASSERT_TRUE(core().StartEmulation(true, true));
    ASSERT_TRUE(core().IsPaused());
  }
};

TEST_F(Commands, HelpIsPrintedExactlyAndOfferedToTheDevices) {
  for (const char* command : {"HELP", "help", "H", "HELP A B", "h 1 \"x\""}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Run(command), kHelp);
  }
  // The devices are asked with the iterator on the word as typed.
  const std::vector<std::string> calls = Media()->Commands()->Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1], "HELP help");
  EXPECT_EQ(calls[4], "HELP h");
  EXPECT_EQ(Run("HELP A B C"), CTranscript{kTooMany});

  for (const CConsoleLine& line : kHelp) {
    const size_t key = line.text.find_first_of("FCS", 70);
    if (line.text.size() > 70 && key != std::string::npos) {
      EXPECT_EQ(key, 81u) << line.text;
      EXPECT_EQ(line.text[80], ' ') << line.text;
    }
  }
}

TEST_F(Commands, RepliesOnAStoppedEmulation) {
  struct Case {
    const char* command;
    CTranscript reply;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"CLS 1", {kTooMany}},
      {"DASM 1", {kTooMany}},
      {"BREAK 1", {kTooMany}},
      {"START 1", {kTooMany}},
      {"GO 1", {kTooMany}},
      {"LOAD 1", {kTooMany}},
      {"MOUNT 1 2 3", {kTooMany}},
      {"123", {Line("Unknown command: 123")}},
      {"\"quoted\" 1", {Line("Unknown command: \"quoted\" 1")}},
      {",", {{"Unknown command: ,", kUnknownColour}}},
      {"foo", {{"Unknown command: FOO", kUnknownColour}}},
      {"a_b", {Line("Error: Illegal symbol at position 1")}},
      {"STEP -1", {Line("Error: Illegal symbol at position 5")}},
      // CPU and SAVE look at the emulation before the parameters; the
      // step commands after them.
      {"CPU", {kNotActive}},
      {"cpu 1", {kNotActive}},
      {"SAVE", {kNotActive}},
      {"SAVE 1 2", {kNotActive}},
      {"STEP 1", {kTooMany}},
      {"STEP", {kNotActive}},
      {"S", {kNotActive}},
      {"SO", {kNotActive}},
      {"stepover", {kNotActive}},
      {"SOO", {kNotActive}},
      {"STEPOVEROVER", {kNotActive}},
      {"DASM", {kNotActive}},
      {"BREAK", {}},
      {"INFO", {Line("Version: Release (with internal debugger support)")}},
      {"info 1 2", {Line("Version: Release (with internal debugger support)")}},
      {"MOUNT", {Line("Error: Less parameters then needed")}},
      {"M FD game.fdd", {Line("Error: Incorrect drive name!")}},
      {"M HDD game.fdd", {Line("Error: Incorrect drive name!")}},
      {"M \"fdd\" game.fdd", {Line("Error: Incorrect drive name!")}},
      {"M fdd \"\"", {Line("Error: Incorrect file name!")}},
      {"M fdd \"", {Line("Error: Incorrect file name!")}},
      {"M fdd 12", {Line("Error: Incorrect file name!")}},
      {"M fdd ,", {Line("Error: Incorrect file name!")}},
      {"M 12", {Line("Error: Incorrect file name!")}},
      {"M fdd missing.fdd", {Line("Error: File not found!")}},
      {"M \"nowhere/missing.fdd\"", {Line("Error: File not found!")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Run(c.command), c.reply);
  }
  EXPECT_FALSE(core().IsActive());
  EXPECT_FALSE(core().IsUiChanged());
  // CLS alone clears the console.
  console().Print(common::CAnsiString("old"), true);
  core().ExecuteCommand(common::CAnsiString("cls"));
  EXPECT_TRUE(coretest::ColouredLines(console()).empty());
}

TEST_F(Commands, TheFirstCommandClearsTheStartUpText) {
  ASSERT_TRUE(core().GetConsole().IsCentred());
  const CTranscript startUp = coretest::ColouredLines(console());
  ASSERT_FALSE(startUp.empty());
  core().ExecuteCommand(common::CAnsiString(" \t "));
  EXPECT_TRUE(core().GetConsole().IsCentred());
  EXPECT_EQ(coretest::ColouredLines(console()), startUp);

  core().ExecuteCommand(common::CAnsiString("@"));
  EXPECT_FALSE(core().GetConsole().IsCentred());
  EXPECT_EQ(coretest::ColouredLines(console()),
            CTranscript{Line("Error: Illegal symbol at position 0")});

  console().SetCentred(true);
  core().ExecuteCommand(common::CAnsiString("info"));
  EXPECT_FALSE(core().GetConsole().IsCentred());
  EXPECT_EQ(coretest::ColouredLines(console()),
            CTranscript{Line("Version: Release (with internal debugger support)")});
}

TEST_F(Commands, NothingIsDoneWithoutTheEmulationThread) {
  core().Shutdown();
  const CTranscript before = coretest::ColouredLines(console());
  for (const char* command : {"HELP", "GO", "a_b", "foo"}) {
    core().ExecuteCommand(common::CAnsiString(command));
  }
  EXPECT_EQ(coretest::ColouredLines(console()), before);
}

TEST_F(Commands, WordsTheCoreDoesNotKnowGoToTheDevices) {
  EXPECT_EQ(Run("ping x"), CTranscript{});
  EXPECT_EQ(Run("BAD 1 2"), (CTranscript{{"BAD: Incorrect parameter 2", kUnknownColour}}));
  EXPECT_EQ(Run("busy"), CTranscript{kNotActive});
  EXPECT_EQ(Run("Foo \"a b\""), (CTranscript{{"Unknown command: FOO", kUnknownColour}}));
  // A separator is no word a device is asked about.
  EXPECT_EQ(Run(": x"), (CTranscript{{"Unknown command: :", kUnknownColour}}));
  const std::vector<std::string> expected = {"PING x", "BAD 1", "BUSY ", "FOO \"a b\""};
  EXPECT_EQ(Media()->Commands()->Calls(), expected);
}

TEST_F(Commands, RepliesOnARunningEmulation) {
  ASSERT_TRUE(core().StartEmulation(false, false));
  struct Case {
    const char* command;
    CTranscript reply;
  } cases[] = {
      {"MOUNT", {kActive}},
      {"M game.fdd", {kActive}},
      {"CPU 1", {kTooMany}},
      {"SAVE 1", {kTooMany}},
      {"busy", {kActive}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Run(c.command), c.reply);
  }
  EXPECT_FALSE(core().IsPaused());
}

TEST_F(Commands, GoStartsInBreakAndTheDumpsShowTheCpu) {
  const CTranscript go = Run("GO");
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsPaused());
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_TRUE(core().TakeUiChanged());
  EXPECT_EQ(Pc(), 0);
  // The machine's start lines, then the first instruction.
  ASSERT_FALSE(go.empty());
  EXPECT_EQ(go.back(), Line(InstructionLine()));
  EXPECT_EQ(go.back().text.substr(0, 6), "[0000]");

  EXPECT_EQ(Run("DASM"), CTranscript{Line(InstructionLine())});
  common::CStringList dump;
  ASSERT_TRUE(rig_->Machine()->GetCpuDevice(0)->DumpState(&dump, false, nullptr));
  ASSERT_EQ(dump.GetCount(), 2);
  EXPECT_EQ(Run("CPU"), (CTranscript{Line(dump.GetAt(0)->GetAnsi()), Line(dump.GetAt(1)->GetAnsi())}));
  // GO again in break runs on, in the console view.
  EXPECT_EQ(Run("go"), CTranscript{});
  EXPECT_FALSE(core().IsPaused());
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_TRUE(core().TakeUiChanged());
}

TEST_F(Commands, StepsRunOneInstructionOrOverACall) {
  StartInBreak();
  // 0000 LXI SP, 0003 MVI A, 0005 OUT, 0007 INR A, 0008 CALL 0010h, 000B JMP 0005h.
  struct Step {
    const char* command;
    int32_t pc;
  } steps[] = {
      {"STEP", 0x0003}, {"s", 0x0005}, {"SO", 0x0007},  // no call: one instruction
      {"S", 0x0008},    {"stepover", 0x000B},           // over the call and its subroutine
      {"SO", 0x0005},   {"S", 0x0007},   {"S", 0x0008},
      {"SOO", 0x000B},  {"S", 0x0005},   {"SO", 0x0007}, {"S", 0x0008}, {"STEPOVEROVER", 0x000B},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    Run(step.command);
    ASSERT_TRUE(WaitForBreak());
    EXPECT_EQ(Pc(), step.pc);
    // The run loop prints the line of the instruction it stopped at.
    const CTranscript lines = coretest::ColouredLines(console());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Line(InstructionLine()));
  }
  // Forced over a jump, the loop runs until the address behind it, which
  // this program never reaches.
  const uint32_t writes = rig_->Device()->writes.load();
  EXPECT_EQ(Run("SOO"), CTranscript{});
  ASSERT_TRUE(WaitFor([&] { return rig_->Device()->writes.load() > writes + 10; }));
  EXPECT_FALSE(core().IsPaused());
  const CTranscript brk = Run("BREAK");
  EXPECT_TRUE(core().IsPaused());
  EXPECT_EQ(brk, CTranscript{Line(InstructionLine())});
}

TEST_F(Commands, BreakAndStartSwitchTheViews) {
  // START on a stopped emulation: running, in the emulation view.
  EXPECT_EQ(Run("start"), CTranscript{Line("[INIT] Started emulation of Media Computer")});
  EXPECT_TRUE(core().IsActive());
  EXPECT_FALSE(core().IsPaused());
  EXPECT_FALSE(core().IsConsoleShown());
  EXPECT_TRUE(core().TakeUiChanged());
  ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() > 10; }));

  const CTranscript brk = Run("BREAK");
  EXPECT_TRUE(core().IsPaused());
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_TRUE(core().TakeUiChanged());
  EXPECT_EQ(brk, CTranscript{Line(InstructionLine())});
  // BREAK in break only prints the line again.
  EXPECT_EQ(Run("BREAK"), brk);
  EXPECT_FALSE(core().IsUiChanged());

  EXPECT_EQ(Run("START"), CTranscript{});
  EXPECT_FALSE(core().IsPaused());
  EXPECT_FALSE(core().IsConsoleShown());
  EXPECT_TRUE(core().TakeUiChanged());
}

TEST_F(Commands, SaveAndLoadUseTheStateFile) {
  StartInBreak();
  Run("S");
  ASSERT_TRUE(WaitForBreak());
  ASSERT_EQ(Pc(), 3);
  const CTranscript save = Run("SAVE");
  EXPECT_EQ(save, (CTranscript{{"State saved to file \"mediapc.sav\"", coretest::kInfoColour}}));
  const std::u16string states = folders_.Data() + u"states" + testsupport::Separator();
  EXPECT_FALSE(testsupport::ReadFileBytes(states + u"mediapc.sav").empty());

  Run("S");
  ASSERT_TRUE(WaitForBreak());
  ASSERT_EQ(Pc(), 5);
  const CTranscript load = Run("load");
  ASSERT_FALSE(load.empty());
  EXPECT_EQ(load.back(), (CConsoleLine{"State loaded from file \"mediapc.sav\"",
                                       coretest::kInfoColour}));
  EXPECT_EQ(Pc(), 3);
}

// What a user does with states from the console: errors are reported and
// nothing is lost, whether the emulation runs or not.
TEST_F(Commands, LoadAndSaveFromTheConsoleLoseNothing) {
  StartInBreak();
  Run("S");
  ASSERT_TRUE(WaitForBreak());
  ASSERT_EQ(Run("SAVE"), (CTranscript{{"State saved to file \"mediapc.sav\"", coretest::kInfoColour}}));
  const std::u16string file =
      folders_.Data() + u"states" + testsupport::Separator() + u"mediapc.sav";
  const std::vector<uint8_t> saved = testsupport::ReadFileBytes(file);
  ASSERT_FALSE(saved.empty());

  // LOAD typed before the emulation is started starts it from the file.
  core().StopEmulation();
  ASSERT_FALSE(core().IsActive());
  EXPECT_EQ(Run("LOAD").back(),
            (CConsoleLine{"State loaded from file \"mediapc.sav\"", coretest::kInfoColour}));
  EXPECT_TRUE(core().IsActive());
  EXPECT_FALSE(core().IsPaused());
  EXPECT_TRUE(core().TakeMediaChanged());
  core().Pause(false);

  // A damaged file is refused and the emulation stays exactly as it was.
  Run("S");
  ASSERT_TRUE(WaitForBreak());
  const std::vector<uint8_t> before = coretest::SaveBytes(core());
  std::vector<uint8_t> damaged = saved;
  damaged.resize(damaged.size() / 2);
  ASSERT_TRUE(testsupport::WriteFileBytes(file, damaged));
  const CConsoleLine refused = {
      "[ERROR] Error while loading state from file \"mediapc.sav\" (incorrect version or format)",
      0xFFFF3C3Cu};
  EXPECT_EQ(Run("LOAD").back(), refused);
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsPaused());
  EXPECT_EQ(coretest::SaveBytes(core()), before);
  // The file that was refused is still there as it was.
  EXPECT_EQ(testsupport::ReadFileBytes(file), damaged);

  // On a stopped emulation it stays stopped.
  core().StopEmulation();
  EXPECT_EQ(Run("LOAD").back(), refused);
  EXPECT_FALSE(core().IsActive());

  // A save that cannot be written keeps the previous file.
  ASSERT_TRUE(core().StartEmulation(true, true));
  ASSERT_TRUE(testsupport::WriteFileBytes(file, saved));
  ASSERT_TRUE(testsupport::MakeFolder(file + u".tmp"));
  EXPECT_EQ(Run("SAVE"), (CTranscript{{"[ERROR] Error while saving state to file \"mediapc.sav\"",
                                       0xFFFF3C3Cu}}));
  EXPECT_EQ(testsupport::ReadFileBytes(file), saved);
  EXPECT_TRUE(core().IsActive());
}

class Mount : public Commands {
 protected:
  std::u16string ImagePath(const std::u16string& name) {
    return folders_.Temp().Join(name);
  }
  emu::CDrive* Drive(int kind, int index) {
    return core().GetDriveManager()->GetDrive(kind, index);
  }
  std::string MountedPath(int kind, int index) {
    return testsupport::Narrow(testsupport::Text(Drive(kind, index)->path));
  }
};

TEST_F(Mount, FilesAreMountedByPathOrFoundAmongTheDataFiles) {
  const std::u16string first = ImagePath(u"first.fdd");
  const std::u16string second = ImagePath(u"second.img");
  ASSERT_TRUE(testsupport::WriteFileOfSize(first, 819200));
  ASSERT_TRUE(testsupport::WriteFileOfSize(second, 819200));
  const std::u16string s = testsupport::Separator();
  const std::u16string configs = folders_.Program() + u"configs" + s + u"mediapc";
  ASSERT_TRUE(testsupport::MakeFolder(configs));
  ASSERT_TRUE(testsupport::WriteFileOfSize(configs + s + u"game.fdd", 819200));
  ASSERT_TRUE(testsupport::WriteFileOfSize(configs + s + u"card.rom", 1024));

  // One parameter: the first drive of all.
  const std::string firstPath = testsupport::Narrow(first);
  EXPECT_EQ(Run("M \"" + firstPath + "\""),
            CTranscript{Line("Done: File \"first.fdd\" successfully mounted to drive FirstDrive")});
  EXPECT_EQ(MountedPath(emu::kDriveFdd, 0), firstPath);
  EXPECT_TRUE(Drive(emu::kDriveFdd, 0)->latched);
  // A mounted drive takes the new file in place of the old one.
  const std::string secondPath = testsupport::Narrow(second);
  EXPECT_EQ(Run("mount fdd \"" + secondPath),
            CTranscript{Line("Done: File \"second.img\" successfully mounted to drive fdd")});
  EXPECT_EQ(MountedPath(emu::kDriveFdd, 0), secondPath);
  EXPECT_TRUE(Drive(emu::kDriveFdd, 1)->path.IsEmpty());
  // A name the current folder does not hold is looked for among the
  // machine's data files, also behind a folder that does not exist.
  EXPECT_EQ(Run("M game.fdd"),
            CTranscript{Line("Done: File \"game.fdd\" successfully mounted to drive FirstDrive")});
  EXPECT_EQ(MountedPath(emu::kDriveFdd, 0), testsupport::Narrow(configs + s + u"game.fdd"));
  EXPECT_EQ(Run("M Rom \"nowhere/card.rom\""),
            CTranscript{Line("Done: File \"card.rom\" successfully mounted to drive Rom")});
  EXPECT_EQ(MountedPath(emu::kDriveRom, 0), testsupport::Narrow(configs + s + u"card.rom"));
  // A folder is no file.
  EXPECT_EQ(Run("M \"" + testsupport::Narrow(folders_.Temp().Path()) + "\""),
            CTranscript{Line("Error: File not found!")});
  EXPECT_EQ(MountedPath(emu::kDriveFdd, 0), testsupport::Narrow(configs + s + u"game.fdd"));
}

// The main window refreshes its Drives menu and indicators when the media
// change, whether through its own menu or through the console.
TEST_F(Mount, AMountFromTheConsoleTellsTheFrontEnd) {
  const std::u16string image = ImagePath(u"disk.fdd");
  ASSERT_TRUE(testsupport::WriteFileOfSize(image, 819200));
  core().TakeMediaChanged();
  core().TakeUiChanged();
  EXPECT_EQ(Run("M fdd \"" + testsupport::Narrow(image) + "\""),
            CTranscript{Line("Done: File \"disk.fdd\" successfully mounted to drive fdd")});
  EXPECT_TRUE(core().TakeMediaChanged());
  EXPECT_TRUE(Drive(emu::kDriveFdd, 0)->changed);
  // A refused command changes nothing.
  EXPECT_EQ(Run("M fdd missing.fdd"), CTranscript{Line("Error: File not found!")});
  EXPECT_FALSE(core().TakeMediaChanged());
}

class ConsoleKeys : public Commands {
 protected:
  void Press(int key) {
    core().OnHostKey(key, true);
    core().OnHostKey(key, false);
  }
  void PressWith(int modifier, int key) {
    core().OnHostKey(modifier, true);
    Press(key);
    core().OnHostKey(modifier, false);
  }
};

TEST_F(ConsoleKeys, FunctionKeysRunTheirCommands) {
  // Ctrl+F5: GO, staying in the console.
  PressWith(gui::KeyLeftControl, gui::KeyF5);
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsPaused());
  EXPECT_TRUE(core().IsConsoleShown());
  Press(gui::KeyF7);
  ASSERT_TRUE(WaitForBreak());
  EXPECT_EQ(Pc(), 3);
  Press(gui::KeyF8);
  ASSERT_TRUE(WaitForBreak());
  EXPECT_EQ(Pc(), 5);
  for (int i = 0; i < 2; ++i) {
    Press(gui::KeyF7);
    ASSERT_TRUE(WaitForBreak());
  }
  ASSERT_EQ(Pc(), coretest::kCallAddress);
  Press(gui::KeyF8);  // over the call
  ASSERT_TRUE(WaitForBreak());
  ASSERT_EQ(Pc(), coretest::kJumpAddress);
  // Shift+F8 over the jump: running until an address never reached.
  PressWith(gui::KeyRightShift, gui::KeyF8);
  EXPECT_FALSE(core().IsPaused());
  PressWith(gui::KeyRightControl, gui::KeyF12);
  EXPECT_TRUE(core().IsPaused());
  // F5: on, in the emulation view, where Ctrl+F12 breaks again.
  Press(gui::KeyF5);
  EXPECT_FALSE(core().IsPaused());
  EXPECT_FALSE(core().IsConsoleShown());
  PressWith(gui::KeyLeftControl, gui::KeyF12);
  EXPECT_TRUE(core().IsPaused());
  EXPECT_TRUE(core().IsConsoleShown());
  EXPECT_EQ(coretest::ColouredLines(console()).back(), Line(InstructionLine()));
}

TEST_F(ConsoleKeys, EnterRunsTheLineTypedInTheConsole) {
  for (int key : {gui::KeyA + ('I' - 'A'), gui::KeyA + ('N' - 'A'), gui::KeyA + ('F' - 'A'),
                  gui::KeyA + ('O' - 'A')}) {
    Press(key);
  }
  EXPECT_EQ(std::string(console().GetInputLine().GetAnsi()), "INFO");
  Press(gui::KeyEnter);
  EXPECT_EQ(coretest::ColouredLines(console()),
            CTranscript{Line("Version: Release (with internal debugger support)")});
  // In the emulation view the keys belong to the machine.
  ASSERT_TRUE(core().StartEmulation(false, false));
  Press(gui::KeyA);
  EXPECT_EQ(std::string(console().GetInputLine().GetAnsi()), "INFO");
}

}  // namespace
