// The core as an object: what it prints at construction, its debug menus,
// replacing the machine, the renderer and the sound output, and the
// machine's settings written when the thread ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/menu.h"
#include "core/core_rig.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/null_renderer.h"
#include "emu/framework/user_agreement.h"
#include "support/program_folders.h"

namespace {

using coretest::CTestComputer;

// Cores are locals of the test bodies, so they are destroyed before registry_ and folders_, which
// they use while they live.
class CoreObject : public testing::Test {
 protected:
  void SetUp() override { folders_.Plain(); }

  // A registry with no prototypes of its own; the test hands the core its
  // machine.
  emu::CEmulatorRegistry registry_{emu::CRegistryFactories()};
  testsupport::CProgramFolders folders_;
};

// The default argument is evaluated at each call, so every core made without a machine gets a
// fresh CTestComputer. Unlike CCoreRig, this passes a registry and no console renderer prototype.
std::unique_ptr<emu::CEmuCore> MakeCore(emu::CEmulatorRegistry* registry,
                                        CTestComputer* machine = new CTestComputer()) {
  return std::unique_ptr<emu::CEmuCore>(
      new emu::CEmuCore(registry, machine, new emu::CMemoryRenderer(), new emu::CSoundOutput(),
                        nullptr));
}

// The expected lines come from printing the agreement into a console of the test's own, so the
// test holds for any wording of it.
TEST_F(CoreObject, ThePendingAgreementTakesThePlaceOfTheMachinesInformation) {
  ASSERT_TRUE(registry_.IsAgreementPending());
  auto pending = MakeCore(&registry_);
  const std::vector<std::string> lines = coretest::ConsoleLines(pending->GetConsole());
  emu::CEmuConsole expected;
  emu::PrintUserAgreement(expected);
  EXPECT_EQ(lines, coretest::ConsoleLines(expected));
  EXPECT_TRUE(pending->GetConsole().IsCentred());
  EXPECT_TRUE(pending->IsConsoleShown());

  // The flag lives in the shared registry and must change before the second core is built, because
  // the text is printed at construction.
  registry_.SetAgreementPending(false);
  auto accepted = MakeCore(&registry_);
  EXPECT_EQ(coretest::ConsoleLines(accepted->GetConsole()),
            std::vector<std::string>{"Computer \"Test Computer\""});
  EXPECT_FALSE(accepted->IsUiChanged());
  EXPECT_FALSE(accepted->IsMediaChanged());
}

TEST_F(CoreObject, TheDebugMenusAreFilledByTheMachine) {
  auto core = MakeCore(&registry_);
  // The id is streamed into the message, since a failure inside the loop would not otherwise say
  // which menu was wrong.
  for (int32_t id : {1, 3, 4, 5, 7, 10, 11}) EXPECT_NE(core->GetMenu(id), nullptr) << id;
  for (int32_t id : {0, 2, 6, 8, 9, 12}) EXPECT_EQ(core->GetMenu(id), nullptr) << id;
  common::CMenu* media = core->GetMenu(11);
  // The single entry comes from CTestDevice::BuildMenu, which adds it for kind 11 alone.
  ASSERT_EQ(media->GetChildCount(), 1);
  EXPECT_EQ(common::CAnsiString(media->GetChild(0)->GetText()).CompareAnsi("Test Media"), 0);

  // The last item of the view menu ignores equal console lines, with the
  // setting.
  common::CMenu* view = core->GetMenu(10);
  ASSERT_GT(view->GetChildCount(), 0);
  // The item is found from the end, so entries added before it do not disturb the test, but one
  // added after it would.
  common::CMenu* ignore = view->GetChild(view->GetChildCount() - 1);
  EXPECT_EQ(ignore->GetTextId(), 39);
  EXPECT_FALSE(ignore->IsChecked());
  EXPECT_FALSE(core->GetConsole().GetIgnoreDuplicates());
  // One activation must move three things together: the registry's setting, the console's flag and
  // the item's check mark. The second activation must bring the first two back.
  ignore->Activate();
  EXPECT_TRUE(registry_.dbgIgnoreConsoleDupStr);
  EXPECT_TRUE(core->GetConsole().GetIgnoreDuplicates());
  EXPECT_TRUE(ignore->IsChecked());
  ignore->Activate();
  EXPECT_FALSE(registry_.dbgIgnoreConsoleDupStr);
  EXPECT_FALSE(core->GetConsole().GetIgnoreDuplicates());

  // Without a machine every menu is empty.
  EXPECT_TRUE(core->SetMachine(nullptr));
  // The menu objects themselves stay, which is why GetMenu can be dereferenced here; only their
  // items go with the machine.
  for (int32_t id : {1, 3, 4, 5, 7, 10, 11}) EXPECT_EQ(core->GetMenu(id)->GetChildCount(), 0);
}

TEST_F(CoreObject, TheMachineIsReplacedOnlyWhileEmulationIsStopped) {
  // With the agreement still pending, neither the settings file nor the machine's banner checked
  // below would appear.
  registry_.SetAgreementPending(false);
  auto core = MakeCore(&registry_);
  ASSERT_TRUE(core->StartThread());
  emu::CComputer* first = core->GetMachine();
  // Handing the core the machine it already has counts as success and must not destroy it, as
  // first is still used below.
  EXPECT_TRUE(core->SetMachine(first));
  ASSERT_TRUE(core->StartEmulation(true, true));
  CTestComputer* second = new CTestComputer(coretest::LoopProgram(), "Second", "second");
  // A refused machine stays usable by the caller: the same pointer is handed over again once
  // emulation has stopped.
  EXPECT_FALSE(core->SetMachine(second));
  EXPECT_EQ(core->GetMachine(), first);
  core->StopEmulation();

  // The old machine's settings are written; the new one prints its banner.
  ASSERT_TRUE(core->SetMachine(second));
  EXPECT_EQ(core->GetMachine(), second);
  // The file is named after the first machine's model id, "testpc". The second one's id is
  // "second", so this file can only hold the settings of the machine that left.
  EXPECT_TRUE(std::filesystem::exists(
      std::filesystem::path(folders_.Data() + u"settings/testpc.ini")));
  EXPECT_EQ(coretest::ConsoleLines(core->GetConsole()),
            std::vector<std::string>{"Computer \"Second\""});
  EXPECT_TRUE(core->GetConsole().IsCentred());
  ASSERT_TRUE(core->StartEmulation(false, false));
  // The banner is centred only until emulation starts; from then on the console is laid out
  // normally.
  EXPECT_FALSE(core->GetConsole().IsCentred());
  core->Shutdown();
}

TEST_F(CoreObject, TheSoundOutputIsReplacedOnlyWhileEmulationIsStopped) {
  auto core = MakeCore(&registry_);
  ASSERT_TRUE(core->StartThread());
  ASSERT_TRUE(core->StartEmulation(true, true));
  emu::CSoundOutput* other = new emu::CSoundOutput();
  // The refusal must leave the output intact, because the same object is accepted after the stop.
  EXPECT_FALSE(core->SetSoundOutput(other));
  core->StopEmulation();
  EXPECT_TRUE(core->SetSoundOutput(other));
  EXPECT_EQ(core->GetSoundOutput(), other);
  // The machine has to follow the core to the new output, or it would go on using the replaced
  // one.
  EXPECT_EQ(core->GetMachine()->GetSoundOutput(), other);
  EXPECT_TRUE(core->SetSoundOutput(other));
  core->Shutdown();
}

TEST_F(CoreObject, WithoutARendererTheCoreDrawsIntoNoRenderingOfItsOwn) {
  auto core = MakeCore(&registry_);
  core->SetRenderer(nullptr, false);
  ASSERT_NE(core->GetScreenRenderer(), nullptr);
  EXPECT_STREQ(core->GetScreenRenderer()->GetName(), "No Rendering");
  EXPECT_EQ(core->GetMachine()->GetScreenRenderer(), nullptr);

  // Declared after core, this renderer is destroyed before it. The core therefore has to let go of
  // it before the test ends, or it would keep a pointer to a dead object.
  emu::CMemoryRenderer mine;
  core->SetRenderer(&mine, false);
  EXPECT_EQ(core->GetScreenRenderer(), &mine);
  EXPECT_EQ(core->GetMachine()->GetScreenRenderer(), &mine);
  core->SetRenderer(nullptr, false);  // gives it back before it goes
}

TEST_F(CoreObject, TheMachinesSettingsAreWrittenWhenTheThreadEndsUnlessTheAgreementIsPending) {
  const std::filesystem::path settings(folders_.Data() + u"settings/testpc.ini");
  {
    // The registry starts with the agreement pending, so this first round must leave no file
    // behind.
    auto core = MakeCore(&registry_);
    ASSERT_TRUE(core->StartThread());
    core->Shutdown();
    EXPECT_EQ(core->GetMachine()->GetCpuCount(), 0);  // its parts are gone
  }
  // Checked after the core is destroyed, so a file written by its destructor would be noticed as
  // well as one written by Shutdown.
  EXPECT_FALSE(std::filesystem::exists(settings));
  registry_.SetAgreementPending(false);
  {
    auto core = MakeCore(&registry_);
    ASSERT_TRUE(core->StartThread());
    core->Shutdown();
  }
  EXPECT_TRUE(std::filesystem::exists(settings));
}

TEST_F(CoreObject, CoresAreCountedWhileTheyLive) {
  // The count is shared by the whole process, so the test compares with the value it finds instead
  // of assuming zero.
  const int32_t before = emu::CEmuCore::GetLiveCoreCount();
  {
    auto a = MakeCore(&registry_);
    auto b = MakeCore(&registry_);
    EXPECT_EQ(emu::CEmuCore::GetLiveCoreCount(), before + 2);
  }
  EXPECT_EQ(emu::CEmuCore::GetLiveCoreCount(), before);
}

}  // namespace
