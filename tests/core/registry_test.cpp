// The emulator registry as the core needs it: the prototype lists from the
// factories, the machine models, and creating, switching and removing cores.
#include <gtest/gtest.h>

#include <string>

#include "core/core_rig.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/null_renderer.h"
#include "support/program_folders.h"

namespace {

using coretest::CTestComputer;

// Behaves as a memory renderer except that it reports itself unavailable. Factories() puts it
// first, so a registry that failed to filter it would show two renderers and move "Memory" to
// index 1.
class CUnavailableRenderer : public emu::CMemoryRenderer {
 public:
  bool IsAvailable() override { return false; }
};

// Models "A", an empty entry in place of "B", "C"; then "A" again, where
// the walk ends.
emu::CComputer* ModelChain() {
  // The flag in each pair marks an empty entry: true for "B" gives a null machine that keeps its
  // index, so "C" lands at 2. The closing "A" repeats the first model and adds no fourth entry.
  CTestComputer* first = new CTestComputer(coretest::LoopProgram(), "A", "A");
  first->nextModels = {{"B", true}, {"C", false}, {"A", false}};
  return first;
}

// The order here fixes the indices the tests use. "No Sound" comes ahead of the factory outputs,
// so "One" is 1 and "Two" is 2.
emu::CRegistryFactories Factories() {
  emu::CRegistryFactories factories;
  factories.firstMachine = &ModelChain;
  factories.renderers = {[]() -> emu::CRenderer* { return new CUnavailableRenderer(); },
                         []() -> emu::CRenderer* { return new emu::CMemoryRenderer(); }};
  factories.soundOutputs = {[]() -> emu::CSoundOutput* { return new coretest::CNamedOutput("One"); },
                            []() -> emu::CSoundOutput* { return new coretest::CNamedOutput("Two"); }};
  return factories;
}

// Turns a null name into an empty string, because building a std::string from a null pointer is
// undefined. It also makes the checks compare text and not addresses.
std::string Name(const char* text) { return text ? text : ""; }

class Registry : public testing::Test {
 protected:
  // The folders must be ready before a test body builds its registry. As a fixture member they
  // also outlive that registry, which is a local of the test.
  void SetUp() override { folders_.Plain(); }
  testsupport::CProgramFolders folders_;
};

TEST_F(Registry, WithoutBackEndsItListsNoRenderingAndNoSound) {
  // The outer braces matter: with parentheses the compiler would read this as the declaration of a
  // function named registry.
  emu::CEmulatorRegistry registry{emu::CRegistryFactories()};
  ASSERT_EQ(registry.GetRendererCount(), 1);
  EXPECT_EQ(Name(registry.GetRenderer(0)->GetName()), "No Rendering");
  ASSERT_EQ(registry.GetSoundOutputCount(), 1);
  EXPECT_EQ(Name(registry.GetSoundOutput(0)->GetName()), "No Sound");
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 0);
  EXPECT_EQ(registry.GetMachineCount(), 0);
  // An index of -1 asks for the default machine, but the list is empty, so there is nothing to
  // fall back on.
  EXPECT_EQ(registry.CreateCore(-1), nullptr);
  EXPECT_EQ(Name(registry.familyTitle.GetAnsi()), " / Vector");
  EXPECT_TRUE(registry.IsAgreementPending());
}

TEST_F(Registry, ThePrototypesComeFromTheFactories) {
  emu::CEmulatorRegistry registry(Factories());
  // The unavailable renderer is left out.
  ASSERT_EQ(registry.GetRendererCount(), 1);
  // One available renderer is enough to displace "No Rendering", whereas "No Sound" keeps its
  // place in front of the real outputs.
  EXPECT_EQ(Name(registry.GetRenderer(0)->GetName()), "Memory");
  ASSERT_EQ(registry.GetSoundOutputCount(), 3);
  EXPECT_EQ(Name(registry.GetSoundOutput(0)->GetName()), "No Sound");
  EXPECT_EQ(Name(registry.GetSoundOutput(2)->GetName()), "Two");
  // With no default set, the last output is selected: index 2 of three here, index 0 when "No
  // Sound" stands alone.
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 2);
  EXPECT_EQ(registry.GetSoundOutput(3), nullptr);
  EXPECT_EQ(registry.CloneRenderer(1), nullptr);

  // The models: "A", an empty entry, "C".
  ASSERT_EQ(registry.GetMachineCount(), 3);
  EXPECT_EQ(Name(registry.GetMachine(0)->GetName()), "A");
  EXPECT_EQ(registry.GetMachine(1), nullptr);
  EXPECT_EQ(Name(registry.GetMachine(2)->GetName()), "C");
  EXPECT_EQ(registry.GetMachine(3), nullptr);
  EXPECT_EQ(registry.GetMachine(-1), nullptr);
}

// The defaults are stored as names, not indices. An index without an entry clears the stored name
// instead of keeping the previous one, and the selection then falls back.
TEST_F(Registry, TheDefaultSelectionsFollowValidEntriesOnly) {
  emu::CEmulatorRegistry registry(Factories());
  registry.SetDefaultSound(5);
  EXPECT_TRUE(registry.emuDefaultSound.IsEmpty());
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 2);
  registry.SetDefaultSound(0);
  EXPECT_EQ(Name(registry.emuDefaultSound.GetAnsi()), "No Sound");
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 0);
  registry.SetDefaultScreen(0);
  EXPECT_EQ(Name(registry.emuDefaultScreen.GetAnsi()), "Memory");
  // Only index 0 exists, so the "Memory" stored just before is cleared and the selected renderer
  // falls back to 0.
  registry.SetDefaultScreen(1);
  EXPECT_TRUE(registry.emuDefaultScreen.IsEmpty());
  EXPECT_EQ(registry.GetSelectedRenderer(), 0);
  registry.SetDefaultConfig(2);
  EXPECT_EQ(Name(registry.emuDefaultConfig.GetAnsi()), "C");
  // Index 1 is within the count of 3 but holds the null entry, so it clears "C" just as an index
  // past the end would.
  registry.SetDefaultConfig(1);
  EXPECT_TRUE(registry.emuDefaultConfig.IsEmpty());
}

TEST_F(Registry, ACoreIsMadeForTheMachineTheSettingNames) {
  // An index of -1 follows the setting, and an unknown or empty name gives machine 0. The empty
  // entry at 1 also falls back to 0, but 3, past the end, gives no core at all.
  struct Case {
    const char* setting;
    int32_t index;
    int32_t created;  // -1: none
  } cases[] = {
      {"C", -1, 2}, {"nothing", -1, 0}, {"", -1, 0}, {"", 1, 0}, {"", 2, 2}, {"", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.index));
    // Each case needs its own registry, since creating a core rewrites the default configuration
    // that the next case would read.
    emu::CEmulatorRegistry registry(Factories());
    registry.emuDefaultConfig.AssignAnsi(c.setting);
    registry.emuFastInit = true;
    emu::CEmuCore* core = registry.CreateCore(c.index);
    if (c.created < 0) {
      EXPECT_EQ(core, nullptr);
      EXPECT_EQ(registry.GetCoreCount(), 0);
      continue;
    }
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetConfigIndex(), c.created);
    EXPECT_EQ(Name(core->GetMachine()->GetName()), Name(registry.GetMachine(c.created)->GetName()));
    // The model id of the machine really made replaces the setting, so "nothing" has become "A" by
    // now.
    EXPECT_EQ(Name(registry.emuDefaultConfig.GetAnsi()), Name(core->GetMachine()->GetModelId()));
    EXPECT_TRUE(core->GetFastInit().Get());
    // CreateCore hands the core back with its thread already running; the test does not call
    // StartThread itself.
    EXPECT_TRUE(core->IsAlive());
    EXPECT_EQ(Name(core->GetSoundOutput()->GetName()), "Two");
    EXPECT_EQ(registry.GetCoreCount(), 1);
    registry.RemoveCore(core);
    EXPECT_EQ(registry.GetCoreCount(), 0);
  }
}

// The switch keeps the caller's core pointer usable but leaves the emulation stopped, so a caller
// who wants it to run on must start it again.
TEST_F(Registry, SwitchingTheMachineStopsTheEmulationAndDoesNotStartIt) {
  emu::CEmulatorRegistry registry(Factories());
  emu::CEmuCore* core = nullptr;
  // The pointer is passed by reference: it goes in null and comes back set to the new core.
  ASSERT_TRUE(registry.SwitchMachine(core, 0));  // no core yet: one is made
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(core->StartEmulation(false, false));
  ASSERT_TRUE(registry.SwitchMachine(core, 2));
  EXPECT_FALSE(core->IsActive());
  EXPECT_EQ(core->GetConfigIndex(), 2);
  EXPECT_EQ(Name(core->GetMachine()->GetName()), "C");
  // Unlike CreateCore, which falls back to machine 0 for this index, a switch refuses it and
  // leaves the core on machine 2.
  EXPECT_FALSE(registry.SwitchMachine(core, 1));  // the empty entry
  EXPECT_EQ(core->GetConfigIndex(), 2);
  // The registry shuts its cores down when it goes.
}

TEST_F(Registry, OnlyAListedMachineCanBeSwitchedTo) {
  emu::CEmulatorRegistry registry(Factories());
  emu::CEmuCore* core = nullptr;
  // Without a core no core is made for an index without a machine.
  for (int32_t index : {1, 3, -1}) {
    // The three indices are the empty entry, one past the end, and -1, which CreateCore would take
    // as the default machine but a switch does not.
    EXPECT_FALSE(registry.SwitchMachine(core, index)) << index;
    EXPECT_EQ(core, nullptr);
  }
  EXPECT_EQ(registry.GetCoreCount(), 0);
  ASSERT_TRUE(registry.SwitchMachine(core, 2));
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->GetConfigIndex(), 2);
  // The same indices fail with a core present too, and the checks below show that it keeps machine
  // "C" and stays the only core.
  for (int32_t index : {1, 3, -1}) EXPECT_FALSE(registry.SwitchMachine(core, index)) << index;
  EXPECT_EQ(Name(core->GetMachine()->GetName()), "C");
  EXPECT_EQ(registry.GetCoreCount(), 1);
}

// RemoveCore accepts a core the registry never counted, and the listed one must be unaffected by
// it.
TEST_F(Registry, ACoreThatIsNotListedIsStillShutDownAndDeleted) {
  emu::CEmulatorRegistry registry(Factories());
  emu::CEmuCore* listed = registry.CreateCore(0);
  ASSERT_NE(listed, nullptr);
  // Calling the constructor directly bypasses CreateCore, so the registry's count stays at 1. The
  // thread is started next so that the removal has a live core to shut down.
  emu::CEmuCore* stray = new emu::CEmuCore(&registry, new CTestComputer(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(stray->StartThread());
  registry.RemoveCore(stray);
  EXPECT_EQ(registry.GetCoreCount(), 1);
  // Removing null is allowed and changes nothing. The listed core is left for the registry to shut
  // down at the end of the test.
  registry.RemoveCore(nullptr);
  EXPECT_EQ(registry.GetCoreCount(), 1);
}

}  // namespace
