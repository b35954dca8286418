// The Vector-06C's models and their identities, the devices it creates in
// their order with their names, the drives and their file filters, the
// clocks by model, and the teardown of a machine never started.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/string.h"
#include "common/value_map.h"
#include "emu/cpu/i8080.h"
#include "emu/cpu/z80.h"
#include "emu/devices/pit_i8253.h"
#include "emu/devices/ppi_i8255.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/speaker.h"
#include "emu/devices/ram_disk.h"
#include "emu/devices/external_rom.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/vector_video.h"
#include "emu/framework/resource_bindings.h"
#include "vector06c/vector_rig.h"

using vectortest::CModelMachine;
using vectortest::CVectorRig;
using Texts = std::vector<std::string>;

namespace {

// Both helpers return std::string, so that EXPECT_EQ compares the texts and not pointers to them.
std::string Name(emu::CComponent* component) { return component->GetNameString().GetAnsi(); }
std::string ShortId(emu::CComponent* component) { return component->GetShortId().GetAnsi(); }

}  // namespace

// The list of models is walked by asking each one for its successor until null comes back. The
// second and the third share their display name, so the model id is what tells them apart.
TEST(VectorMachine, TheModelsFollowOneAnotherWithTheirNamesAndIds) {
  emu::CVector06cMachine first;
  EXPECT_EQ(Name(&first), "Vector-06c w/BIOS");
  EXPECT_EQ(ShortId(&first), "MB");
  EXPECT_EQ(first.GetModel(), 0);
  EXPECT_STREQ(first.GetModelId(), "vector06c_w");
  EXPECT_STREQ(first.GetMachineId(), "vector6c");
  EXPECT_STREQ(first.GetSettingsName(), "vector6c");
  EXPECT_STREQ(first.GetStateFileName(), "vector06c_w");
  EXPECT_FALSE(first.UsesSyncFrequency());
  EXPECT_FALSE(first.WarnsOfVSync());

  bool separator = false;
  std::unique_ptr<emu::CComputer> second(first.CreateNextModel(&separator));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(separator);
  EXPECT_EQ(Name(second.get()), "Vector-06c.02  (1991)");
  EXPECT_STREQ(second->GetModelId(), "vector6c");

  std::unique_ptr<emu::CComputer> third(second->CreateNextModel(&separator));
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(separator);
  EXPECT_EQ(Name(third.get()), "Vector-06c.02  (1991)");
  EXPECT_STREQ(third->GetModelId(), "vector06c_02");
  EXPECT_STREQ(third->GetMachineId(), "vector6c");

  // Set to true beforehand, so that the false afterwards proves that the call writes the flag even
  // when it returns null.
  separator = true;
  EXPECT_EQ(third->CreateNextModel(&separator), nullptr);
  EXPECT_FALSE(separator);

  std::unique_ptr<emu::CComputer> copy(third->CreateInstance());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetModelId(), "vector06c_02");
  // This model shows the same name as the third, so a copy has to take its identity from the model
  // copied, not from the name.
  std::unique_ptr<emu::CComputer> separatorCopy(second->CreateInstance());
  ASSERT_NE(separatorCopy, nullptr);
  EXPECT_STREQ(separatorCopy->GetModelId(), "vector6c");
  // Models without a name are never made.
  for (int32_t model : {3, 7, 8, 11, 12, -1}) {
    // CModelMachine takes a model number directly, so an unnamed model can exist here as an object
    // although both ways of making one return null.
    CModelMachine other(model);
    EXPECT_EQ(other.CreateInstance(), nullptr) << model;
    EXPECT_EQ(emu::CVector06cMachine::CreateModel(model), nullptr) << model;
  }
  CModelMachine eight(8);
  // There is no next model here either, yet the flag comes back true, unlike after the third model
  // above: the flag and the returned pointer have to be read independently.
  EXPECT_EQ(eight.CreateNextModel(&separator), nullptr);
  EXPECT_TRUE(separator);
}

TEST(VectorMachine, CreatePartsAddsTheDevicesInTheirOrder) {
  // The rig is not started here: the devices exist as soon as it is constructed.
  CVectorRig rig(2);
  const Texts names = {"CPU I8080",    "Video Device", "Keyboard",       "PIT I8253",
                       "Speaker",      "AY-3-891x",    "PPI_1 I8255",    "PPI_2 I8255",
                       "RAM Disk (EDD)", "External ROM", "FDC WD179X"};
  const Texts ids = {"CPU",   "VID",   "KEYB", "PIT",    "SPEAKER", "AY-3",
                     "PPI_1", "PPI_2", "EDD",  "EXTROM", "FDC"};
  // An ASSERT, because the loop below runs to the child count and would index past the end of
  // names and ids if a device were added to the machine alone.
  ASSERT_EQ(rig.machine.GetChildCount(), static_cast<int>(names.size()));
  for (int i = 0; i < rig.machine.GetChildCount(); ++i) {
    EXPECT_EQ(Name(rig.machine.GetChild(i)), names[static_cast<size_t>(i)]);
    EXPECT_EQ(ShortId(rig.machine.GetChild(i)), ids[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(rig.machine.GetCpuCount(), 1);
  // The CPU has to stay child 0: this test and the one of the clocks look it up by that position.
  emu::CCpuI8080* cpu = dynamic_cast<emu::CCpuI8080*>(rig.machine.GetChild(0));
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->GetTimingModel(), emu::CCpuI8080::kVectorTiming);
  EXPECT_EQ(cpu->GetFrequency(), 3000000);
  emu::CVideoDevice* video = rig.machine.GetVideo();
  // The frame interrupt is bound to line 7 (installed when the machine starts).
  EXPECT_NE(video->GetBindings()->Find("IRQ"), nullptr);
  EXPECT_EQ(video->GetInterruptLine(), 7);
  EXPECT_EQ(video->GetModel(), 0);
  // The three channels count at half the CPU clock: 3000000 / 2 = 1500000.
  for (int i = 0; i < 3; ++i) {
    const emu::CPitChannel* channel = rig.machine.GetPit()->GetChannel(i);
    EXPECT_EQ(channel->ChannelClock, 1500000);
    EXPECT_TRUE(channel->SNDG);
    EXPECT_TRUE(channel->KeepShapeOnSameCount);
  }
  EXPECT_EQ(Name(rig.machine.GetSpeaker()), "Speaker");
  EXPECT_EQ(ShortId(rig.machine.GetSpeaker()), "SPEAKER");
  EXPECT_EQ(Name(rig.machine.GetAy()), "AY-3-891x");
  EXPECT_EQ(ShortId(rig.machine.GetAy()), "AY-3");
  EXPECT_TRUE(rig.machine.GetPpi1()->IsReversed());
  // An 8255 takes four ports, so PPI_1 has 00h-03h and PPI_2 follows directly at 04h.
  EXPECT_EQ(rig.machine.GetPpi1()->GetBasePort(), 0x00);
  EXPECT_EQ(rig.machine.GetPpi2()->GetBasePort(), 0x04);
  emu::CFdcWd179x* fdc = rig.machine.GetFdc();
  EXPECT_EQ(fdc->GetInterfaceMode(), 1);
  ASSERT_EQ(fdc->GetDriveCount(), 2);
  // The floppy drives are children of the controller, not of the machine, which is why they are
  // missing from the eleven names above.
  EXPECT_EQ(Name(fdc->GetChild(0)), "drive0");
  EXPECT_EQ(Name(fdc->GetChild(1)), "drive1");
}

TEST(VectorMachine, TheClocksFollowTheModel) {
  struct Case {
    int32_t model;
    int32_t cpu;
    int32_t pit;
    int32_t videoModel;
    bool z80;
  };
  // The PIT clock is half the CPU clock in every row, as in 2500000 / 2 = 1250000 for model 7.
  // That model also has the other video model, while 10 and 11 differ from model 0 in the CPU
  // type.
  for (const Case& c : {Case{0, 3000000, 1500000, 0, false}, Case{7, 2500000, 1250000, 1, false},
                        Case{8, 3000000, 1500000, 0, false}, Case{10, 3000000, 1500000, 0, true},
                        Case{11, 3000000, 1500000, 0, true}}) {
    SCOPED_TRACE(c.model);
    // Models 7, 8 and 10 refuse to start, but their devices are made with the rig, so the clocks
    // can be checked without a start.
    CVectorRig rig(c.model);
    emu::ICpu* cpu = rig.machine.GetCpu();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetFrequency(), c.cpu);
    EXPECT_EQ(rig.machine.GetPit()->GetChannel(2)->ChannelClock, c.pit);
    EXPECT_EQ(rig.machine.GetVideo()->GetModel(), c.videoModel);
    // The cast gives null for another CPU type, so its result doubles as the check of the type.
    emu::CCpuZ80* z80 = dynamic_cast<emu::CCpuZ80*>(rig.machine.GetChild(0));
    EXPECT_EQ(z80 != nullptr, c.z80);
    if (z80) {
      EXPECT_EQ(Name(z80), "CPU Z80");
      EXPECT_EQ(z80->GetConfiguredInterruptMode(), 3);
    }
  }
}

TEST(VectorMachine, TheDrivesAndTheirFileFilters) {
  struct Case {
    int32_t model;
    int carts;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.model);
    CVectorRig rig(c.model);
    emu::CDriveManager* drives = rig.machine.GetPartDriveManager();
    EXPECT_EQ(drives->GetDriveCount(emu::kDriveFdd), 2);
    EXPECT_EQ(drives->GetDriveCount(emu::kDriveCart), c.carts);
    EXPECT_EQ(drives->GetDriveCount(emu::kDriveRom), 1);
    EXPECT_EQ(drives->GetDriveCount(emu::kDriveHdd), 0);
    auto filters = [](emu::CDrive* drive) {
      Texts texts;
      common::CAnsiString description;
      common::CAnsiString pattern;
      // The filters are asked for by rising index until the call returns false, which marks the
      // end of the list. Joining description and pattern with "|" lets one comparison cover both
      // texts and their order.
      for (int i = 0; drive->GetFileFilter(i, description, pattern); ++i) {
        texts.push_back(std::string(description.GetAnsi()) + "|" + pattern.GetAnsi());
      }
      return texts;
    };
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(filters(drives->GetDrive(emu::kDriveFdd, i)),
                (Texts{"Vector Disk Images|fdd", "Raw Disk Images|img", "Raw Disk Images|ima",
                       "Raw Disk Images|dsk"}));
    }
    emu::CDrive* rom = drives->GetDrive(emu::kDriveRom, 0);
    EXPECT_EQ(filters(rom), Texts{"ROM Executable File|rom"});
    EXPECT_STREQ(rom->name.GetAnsi(), "External ROM");
    EXPECT_STREQ(rom->prefix.GetAnsi(), "ROM:");
    // Pointers are compared here: the device must hold the very drive that the manager lists, not
    // another one of the same name.
    EXPECT_EQ(rig.machine.GetExternalRom()->GetDrive(), rom);
    if (c.carts) {
      emu::CDrive* cart = drives->GetDrive(emu::kDriveCart, 0);
      EXPECT_EQ(filters(cart), (Texts{"RAM Disk Image|img", "RAM Disk Image|edd"}));
      EXPECT_STREQ(cart->name.GetAnsi(), "RAM Disk (EDD)");
      EXPECT_STREQ(cart->prefix.GetAnsi(), "EDD:");
      EXPECT_EQ(rig.machine.GetRamDisk()->GetDrive(), cart);
    } else {
      // Model 0 has the RAM disk device but no cartridge drive for it, so code that asks this
      // device for its drive must expect null.
      EXPECT_EQ(rig.machine.GetRamDisk()->GetDrive(), nullptr);
    }
  }
}

TEST(VectorMachine, CreatingThePartsAgainReplacesTheDevices) {
  CVectorRig rig(0);
  rig.machine.DestroyParts();
  // Once the parts are destroyed the accessor gives null, not a pointer to the deleted device.
  EXPECT_EQ(rig.machine.GetVideo(), nullptr);
  EXPECT_EQ(rig.machine.GetChildCount(), 0);
  ASSERT_TRUE(rig.machine.CreateParts());
  // The second call finds the devices of the first still in place. It has to replace them: adding
  // to them would give 22 children, 4 floppy drives or 2 CPUs, which the three counts below would
  // show.
  ASSERT_TRUE(rig.machine.CreateParts());
  EXPECT_EQ(rig.machine.GetChildCount(), 11);
  EXPECT_EQ(rig.machine.GetFdc()->GetDriveCount(), 2);
  EXPECT_EQ(rig.machine.GetCpuCount(), 1);
  rig.machine.AttachRenderer(&rig.renderer);
  EXPECT_TRUE(rig.machine.GetVideo() != nullptr);
}

TEST(VectorMachine, AMachineNeverStartedIsDeletedWhole) {
  // The sanitizers see every device, part and drive freed once.
  for (int32_t model : {0, 2, 7, 10}) {
    // The machine is deleted at the end of each pass without a Start or Stop, so the destructor
    // has to release the parts by itself.
    std::unique_ptr<CModelMachine> machine(new CModelMachine(model));
    ASSERT_TRUE(machine->CreateParts());
  }
  // CreateParts is not called here, so the destructor also runs on a machine whose parts were not
  // asked for.
  std::unique_ptr<CModelMachine> bare(new CModelMachine(2));
}

TEST(VectorMachine, TheUseZ80KeyIsBoundButChangesNothing) {
  CVectorRig rig(0);
  common::CValueMap settings;
  // The second argument chooses between the full set of keys (false) and a basic one (true), which
  // leaves UseZ80 out.
  EXPECT_TRUE(rig.machine.BindSettings(&settings, false));
  EXPECT_NE(settings.FindValue(common::CAnsiString("UseZ80")), nullptr);
  EXPECT_NE(settings.FindValue(common::CAnsiString("StretchScreen")), nullptr);
  // A fresh map is needed, because the first one already holds UseZ80 from the full binding.
  common::CValueMap basic;
  EXPECT_TRUE(rig.machine.BindSettings(&basic, true));
  EXPECT_EQ(basic.FindValue(common::CAnsiString("UseZ80")), nullptr);
  // The devices' keys sit in nodes of their own names.
  common::CValueMap tree;
  ASSERT_TRUE(rig.machine.BuildSettingsTree(&tree, false));
  // The nodes are found by the devices' full names, not their short ids, so renaming a device also
  // changes the node its settings are kept under.
  EXPECT_NE(tree.FindSubMap(common::CAnsiString("PPI_1 I8255")), nullptr);
  EXPECT_NE(tree.FindSubMap(common::CAnsiString("RAM Disk (EDD)")), nullptr);
  EXPECT_NE(tree.FindSubMap(common::CAnsiString("External ROM")), nullptr);
}
