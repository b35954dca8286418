// The console and the registry on the Vector-06C: the registry's machine
// list, cores made from a model id, and a floppy image mounted from the
// console and booted by the BIOS model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console_rig.h"
#include "core/core_rig.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/memory_renderer.h"
#include "support/file_helpers.h"
#include "support/program_folders.h"

namespace {

using coretest::CConsoleLine;
using coretest::CTranscript;
using coretest::kDefaultColour;

// The test below counts two sound outputs with only one factory given here, so the registry
// contributes an entry of its own.
emu::CRegistryFactories VectorFactories() {
  emu::CRegistryFactories factories;
  factories.firstMachine = &emu::CreateFirstMachineModel;
  factories.renderers = {[]() -> emu::CRenderer* { return new emu::CMemoryRenderer(); }};
  factories.soundOutputs = {[]() -> emu::CSoundOutput* { return new coretest::CNamedOutput("Out"); }};
  return factories;
}

// A null pointer becomes an empty string, because building std::string from null is undefined.
// Comparing strings also compares the characters, not the pointers.
std::string Text(const char* text) { return text ? text : ""; }

const CTranscript kInfo = {{"Version: Release (with internal debugger support)", kDefaultColour}};

class VectorConsole : public testing::Test {
 protected:
  void SetUp() override { folders_.Plain(); }

  // Clearing the console first leaves only this command's lines in the result. It suits commands
  // that have written their answer by the time ExecuteCommand returns.
  CTranscript Run(emu::CEmuCore& core, const std::string& command) {
    core.GetConsole().Clear();
    core.ExecuteCommand(common::CAnsiString(command.c_str()));
    return coretest::ColouredLines(core.GetConsole());
  }

  testsupport::CProgramFolders folders_;
};

TEST_F(VectorConsole, CoresAreMadeForTheListedModelsOnly) {
  emu::CEmulatorRegistry registry(VectorFactories());
  // The count includes the separator: slot 1 holds null but keeps its index, so the second model
  // is number 2.
  ASSERT_EQ(registry.GetMachineCount(), 3);
  EXPECT_EQ(Text(registry.GetMachine(0)->GetModelId()), "vector06c_w");
  EXPECT_EQ(registry.GetMachine(1), nullptr);
  EXPECT_EQ(Text(registry.GetMachine(2)->GetModelId()), "vector06c_02");
  ASSERT_EQ(registry.GetRendererCount(), 1);
  ASSERT_EQ(registry.GetSoundOutputCount(), 2);
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 1);

  struct Case {
    const char* setting;
    int32_t index;
    int32_t created;
  } cases[] = {{"vector06c_02", -1, 2}, {"vector06c_w", -1, 0}, {"VECTOR06C_02", -1, 0},
               {"vector6c", -1, 0},     {"", 1, 0},             {"vector06c_02", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.index));
    registry.emuDefaultConfig.AssignAnsi(c.setting);
    emu::CEmuCore* core = registry.CreateCore(c.index);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetConfigIndex(), c.created);
    EXPECT_EQ(Text(core->GetMachine()->GetModelId()),
              Text(registry.GetMachine(c.created)->GetModelId()));
    // CreateCore writes the id of the model it made back to the setting: "vector6c" reads
    // "vector06c_w" afterwards. That is why each round assigns the setting anew.
    EXPECT_EQ(Text(registry.emuDefaultConfig.GetAnsi()), Text(core->GetMachine()->GetModelId()));
    registry.RemoveCore(core);
  }

  // SwitchMachine takes the pointer by reference: it creates a core where there was none, and a
  // refused switch leaves the pointer as it was, null here and model 2 further down.
  emu::CEmuCore* core = nullptr;
  EXPECT_FALSE(registry.SwitchMachine(core, 1));  // the separator
  EXPECT_EQ(core, nullptr);
  ASSERT_TRUE(registry.SwitchMachine(core, 2));
  EXPECT_FALSE(registry.SwitchMachine(core, 1));
  EXPECT_EQ(core->GetConfigIndex(), 2);
  EXPECT_EQ(Text(core->GetMachine()->GetModelId()), "vector06c_02");
}

// A floppy image of 80 cylinders, 2 heads and 5 sectors of 1024 bytes that
// the BIOS model boots: 1 KB loaded at 0100h and started there, MVI A,42h
// then JMP 0100h.
std::vector<uint8_t> BootFloppy() {
  // The header takes the first 128 bytes. Its addresses are stored low byte first, so 00h, 01h
  // means 0100h.
  std::vector<uint8_t> image(128, 0);
  image[0] = 0x00;  // load address 0100h
  image[1] = 0x01;
  image[2] = 0x00;  // start address 0100h
  image[3] = 0x01;
  image[4] = 0x01;  // 1 KB
  const std::vector<uint8_t> program = {0x3E, 0x42, 0xC3, 0x00, 0x01};
  // Appending puts the program at offset 128, directly behind the header.
  image.insert(image.end(), program.begin(), program.end());
  // Zeros fill the rest up to 819200 bytes, the full size of the disk format.
  image.resize(80 * 2 * 5 * 1024, 0);
  return image;
}

TEST_F(VectorConsole, AFloppyMountedFromTheConsoleBoots) {
  const std::u16string game = folders_.Temp().Join(u"game.fdd");
  const std::u16string card = folders_.Temp().Join(u"card.rom");
  ASSERT_TRUE(testsupport::WriteFileBytes(game, BootFloppy()));
  ASSERT_TRUE(testsupport::WriteFileOfSize(card, 512, 0x00));
  emu::CEmulatorRegistry registry(VectorFactories());
  registry.SetAgreementPending(false);
  emu::CEmuCore* core = registry.CreateCore(0);
  ASSERT_NE(core, nullptr);
  const std::string gamePath = testsupport::Narrow(game);
  const std::string cardPath = testsupport::Narrow(card);

  EXPECT_EQ(Run(*core, "INFO"), kInfo);
  EXPECT_EQ(Run(*core, "M fdd \"" + gamePath + "\""),
            (CTranscript{{"Done: File \"game.fdd\" successfully mounted to drive fdd", kDefaultColour}}));
  EXPECT_EQ(Run(*core, "M ROM \"" + cardPath + "\""),
            (CTranscript{{"Done: File \"card.rom\" successfully mounted to drive ROM", kDefaultColour}}));
  // The BIOS model has no RAM-disk drive.
  EXPECT_EQ(Run(*core, "M cart \"" + gamePath + "\""),
            (CTranscript{{"Error: Incorrect drive name!", kDefaultColour}}));
  EXPECT_EQ(Run(*core, "M fdd nothing.fdd"),
            (CTranscript{{"Error: File not found!", kDefaultColour}}));
  EXPECT_EQ(Run(*core, "M cdrom \"" + gamePath + "\""),
            (CTranscript{{"Error: Incorrect drive name!", kDefaultColour}}));
  // Three mounts were refused since the floppy went in, one of them on fdd itself. The drive must
  // still hold the first image.
  emu::CDriveManager* drives = core->GetDriveManager();
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(testsupport::Narrow(testsupport::Text(drives->GetDrive(emu::kDriveFdd, 0)->path)),
            gamePath);
  EXPECT_EQ(core->GetDrive(0), drives->GetDrive(emu::kDriveFdd, 0));

  // GO boots the floppy and stands at its first instruction.
  const CTranscript go = Run(*core, "GO");
  // The emulation is active but paused after GO, which the refused mount below depends on.
  ASSERT_TRUE(core->IsPaused());
  ASSERT_EQ(go.size(), 3u);
  EXPECT_EQ(go[0].text, "[INIT] Started emulation of Vector-06c w/BIOS");
  EXPECT_EQ(go[1].text, "[INIT] Boot from file \"game.fdd\" with start at 0100h (pos=0100h, size=1024)");
  // Only the first 33 characters, up to the padded mnemonic, are compared; the rest of the line is
  // left open.
  EXPECT_EQ(go[2].text.substr(0, 33), "[0100] 3E42      MVI A,42h       ");
  // DASM repeats GO's last line because the program counter has not moved.
  EXPECT_EQ(Run(*core, "DASM"), CTranscript{go.back()});
  EXPECT_EQ(Run(*core, "M fdd game.fdd"),
            (CTranscript{{"Error: Emulation should NOT be active to execute this command",
                          coretest::kRefusalColour}}));
  EXPECT_EQ(Run(*core, "INFO"), kInfo);

  // STEP is not sent through Run, since its effect has to be waited for. The core was already
  // paused before the command, so IsPaused alone could pass too early; the step count must have
  // dropped to zero as well.
  core->ExecuteCommand(common::CAnsiString("STEP"));
  ASSERT_TRUE(coretest::WaitFor([core] { return core->IsPaused() && core->GetStepCount() == 0; }));
  // The machine is held while its CPU is read and released before the next command. MVI A,42h is
  // two bytes long, so the step ends at 0102h.
  ASSERT_TRUE(core->HoldAtSafePoint(true));
  EXPECT_EQ(core->GetMachine()->GetCpu(0)->GetPc(), 0x0102);
  core->HoldAtSafePoint(false);
  const CTranscript cpu = Run(*core, "CPU");
  ASSERT_EQ(cpu.size(), 2u);
  EXPECT_NE(cpu[1].text.find("A=42h"), std::string::npos) << cpu[1].text;
  registry.RemoveCore(core);
}

}  // namespace
