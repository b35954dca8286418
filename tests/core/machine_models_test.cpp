// The machine models the program offers, as its registry lists them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "support/program_folders.h"

// Builds a registry from the machine factory alone and checks its model list by index, after the
// program folders are set up. The separator is a null entry that still takes a slot, so two models
// give a count of 3 and the second one sits at index 2. Callers must therefore test each entry for
// null.
TEST(MachineModels, TheRegistryListsBothVectorModelsWithASeparator) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  emu::CRegistryFactories factories;
  factories.firstMachine = &emu::CreateFirstMachineModel;
  emu::CEmulatorRegistry registry(factories);
  ASSERT_EQ(registry.GetMachineCount(), 3);
  ASSERT_NE(registry.GetMachine(0), nullptr);
  EXPECT_STREQ(registry.GetMachine(0)->GetNameString().GetAnsi(), "Vector-06c w/BIOS");
  EXPECT_STREQ(registry.GetMachine(0)->GetModelId(), "vector06c_w");
  EXPECT_EQ(registry.GetMachine(1), nullptr);
  ASSERT_NE(registry.GetMachine(2), nullptr);
  EXPECT_STREQ(registry.GetMachine(2)->GetNameString().GetAnsi(), "Vector-06c.02  (1991)");
  EXPECT_STREQ(registry.GetMachine(2)->GetModelId(), "vector06c_02");
  EXPECT_STREQ(registry.GetMachine(2)->GetMachineId(), "vector6c");
}
