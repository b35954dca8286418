// The external ROM: the buffer sizes and the tail by image size, the drive
// flags, the address latch and the data reads with their trace lines, the
// saved state from hand-written bytes, the menu and the settings keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/value_map.h"
#include "devices/board_rig.h"
#include "devices/menu_texts.h"
#include "devices/state_bytes.h"
#include "emu/devices/external_rom.h"
#include "emu/framework/drive.h"
#include "emu/framework/emulator_menu.h"
#include "framework/archive_bytes.h"
#include "support/file_helpers.h"
#include "support/state_roundtrip.h"
#include "support/temp_folder.h"

using frameworktest::CBytes;
using Lines = std::vector<std::string>;

namespace {

// Runs an external ROM in a board machine, with its image mounted in the ROM drive. At the start
// the ROM copies the image to 100h of a zeroed buffer, and reads through a 15-bit address latch
// then return the buffer's bytes. A test mounts first and starts after, because the buffer is
// built from what the drive holds at that time. The saved state carries the buffer size and the
// latch but no image bytes, so a load depends on the mounted image as well.
struct CRomRig : boardtest::CBoardRig {
  CRomRig() {
    rom = new emu::CExternalRom();
    machine.AddChild(rom, nullptr, nullptr);
    Drives()->SetRomCount(1);
    drive = Drives()->GetDrive(emu::kDriveRom, 0);
    rom->SetDrive(drive);
  }
  // An image of size bytes, byte i = i + 1 (low 8 bits).
  bool Mount(size_t size, const char16_t* name = u"a.rom") {
    std::vector<uint8_t> bytes(size);
    // Starting at 1 makes the first image byte differ from the zero fill around it; the values
    // wrap, so byte 255 is 0.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    const std::u16string path = folder.Join(name);
    // A test may mount a second image over the first, so an open one is ejected before the new
    // mount.
    if (drive->image.IsOpen()) drive->Eject();
    return testsupport::WriteFileBytes(path, bytes) && drive->Mount(common::CPath(path.c_str()));
  }
  // The address stays latched after the read, so a call also changes what GetAddress and a saved
  // state show.
  uint8_t At(uint16_t address, bool quiet = false) {
    rom->SetAddress(address);
    return rom->ReadData(quiet);
  }

  testsupport::CTempFolder folder;
  emu::CExternalRom* rom = nullptr;
  emu::CDrive* drive = nullptr;
};

}  // namespace

TEST(ExternalRom, TheBufferIsTheSmallestMultipleOf8KThatHoldsTheImageAt100h) {
  struct Case {
    size_t size;
    int32_t buffer;
    bool tail55;  // 55h still at buffer - 2
    bool tailAA;  // AAh still at buffer - 1
  };
  // The size plus 100h is rounded up to a multiple of 2000h. 1EFEh ends at 1FFEh, just below the
  // two tail bytes; 1EFFh overwrites the 55h, 1F00h both. 1F01h needs 2001h bytes and so gets
  // 4000h, with its tail whole again.
  const Case cases[] = {
      {0x1EFE, 0x2000, true, true},   {0x1EFF, 0x2000, false, true},
      {0x1F00, 0x2000, false, false}, {0x1F01, 0x4000, true, true},
      {0x3F00, 0x4000, false, false}, {0x5F00, 0x6000, false, false},
      {0x7F00, 0x8000, false, false}, {0x0000, 0x2000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.size);
    CRomRig rig;
    ASSERT_TRUE(rig.Mount(c.size));
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(rig.rom->GetBufferSize(), c.buffer);
    EXPECT_EQ(rig.rom->GetImageSize(), static_cast<int32_t>(c.size));
    const uint8_t* buffer = rig.rom->GetBuffer();
    for (int32_t i = 0; i < 0x100; ++i) ASSERT_EQ(buffer[i], 0) << i;
    if (c.size > 0) {
      EXPECT_EQ(buffer[0x100], 1);
      // The last byte has index size - 1, so its value is the low 8 bits of the size.
      EXPECT_EQ(buffer[0x100 + c.size - 1], static_cast<uint8_t>(c.size));
    }
    EXPECT_EQ(buffer[c.buffer - 2] == 0x55, c.tail55);
    EXPECT_EQ(buffer[c.buffer - 1] == 0xAA, c.tailAA);
    // The gap after the image is looked at just where there is one: for 1EFEh the next byte is
    // already the 55h of the tail.
    if (c.size + 0x100 < static_cast<size_t>(c.buffer) - 2) {
      EXPECT_EQ(buffer[0x100 + c.size], 0);
    }
    EXPECT_TRUE(rig.drive->examined);
    EXPECT_TRUE(rig.drive->accepted);
    EXPECT_TRUE(rig.drive->TakeAccessed());
    // An empty image is accepted and marks the drive accessed, but no byte of it is read, so the
    // read activity stays off.
    EXPECT_EQ(rig.drive->readActivity, c.size > 0);
  }
}

TEST(ExternalRom, AnImageAbove7F00hOrNoneLeavesTheRomEmpty) {
  CRomRig big;
  // 7F01h + 100h = 8001h, one byte more than the largest buffer of 8000h.
  ASSERT_TRUE(big.Mount(0x7F01));
  ASSERT_TRUE(big.Start());
  // -1 stands for no buffer; reads then return 0 at the addresses tried here.
  EXPECT_EQ(big.rom->GetBufferSize(), -1);
  EXPECT_FALSE(big.drive->accepted);
  EXPECT_TRUE(big.drive->examined);
  EXPECT_TRUE(big.drive->TakeAccessed());
  EXPECT_FALSE(big.drive->readActivity);
  EXPECT_EQ(big.At(0x0100), 0);

  CRomRig none;
  ASSERT_TRUE(none.Start());
  EXPECT_EQ(none.rom->GetBufferSize(), -1);
  EXPECT_FALSE(none.drive->accepted);
  EXPECT_EQ(none.At(0x0000), 0);

  CRomRig unlatched;
  ASSERT_TRUE(unlatched.Mount(0x100));
  // The image stays mounted, but with the latch off the ROM starts as if the drive were empty.
  unlatched.drive->SetLatch(false);
  ASSERT_TRUE(unlatched.Start());
  EXPECT_EQ(unlatched.rom->GetBufferSize(), -1);
  EXPECT_FALSE(unlatched.drive->accepted);
}

TEST(ExternalRom, AddressLatchAndDataReads) {
  CRomRig rig;
  ASSERT_TRUE(rig.Mount(0x1F00));
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.rom->GetAddress(), 0);
  rig.rom->SetAddressHigh(0xFF);  // bit 7 is not an address bit
  rig.rom->SetAddressLow(0xFF);
  EXPECT_EQ(rig.rom->GetAddress(), 0x7FFF);
  rig.rom->SetAddressHigh(0x12);
  EXPECT_EQ(rig.rom->GetAddress(), 0x12FF);
  rig.rom->SetAddressLow(0x34);
  EXPECT_EQ(rig.rom->GetAddress(), 0x1234);

  rig.rom->traceReadData = true;
  // 1FFFh is the last address of the 2000h buffer and holds image byte 1EFFh, whose value is 00h.
  // The reads past the buffer return 0 as well, so the trace text is what tells them apart.
  EXPECT_EQ(rig.At(0x1FFF), static_cast<uint8_t>(0x1F00));
  EXPECT_EQ(rig.At(0x2000), 0);
  EXPECT_EQ(rig.At(0x7FFF), 0);
  EXPECT_EQ(rig.At(0x0100, true), 1);  // a debugger's look prints nothing
  EXPECT_EQ(rig.Lines(), (Lines{"[EXTROM] <=DATA[1FFFh] = 00h",
                                "[EXTROM] <=DATA[2000h] = 00h (address too big)",
                                "[EXTROM] <=DATA[7FFFh] = 00h (address too big)"}));
  // A stopped ROM reads 0 everywhere.
  rig.rom->Stop();
  EXPECT_EQ(rig.rom->GetBufferSize(), -1);
  rig.rom->traceReadData = false;
  EXPECT_EQ(rig.At(0x0100), 0);
}

// ---- State ---------------------------------------------------------------------

namespace {

// The state items written by hand. The latch goes low byte first: 3ABCh becomes BCh, 3Ah.
CBytes Items(uint8_t version, int32_t size, uint16_t address) {
  CBytes bytes;
  bytes.DeviceChunks().U8("VER", version).I32("RDSZ", size);
  bytes.Record("RDAR", 0x01).Raw({static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
  return bytes;
}

}  // namespace

TEST(ExternalRomState, ItemsAreTheBufferSizeAndTheLatch) {
  CRomRig rig;
  // 2000h + 100h = 2100h, which rounds up to the 4000h expected in the state.
  ASSERT_TRUE(rig.Mount(0x2000));
  ASSERT_TRUE(rig.Start());
  rig.rom->SetAddress(0x3ABC);
  EXPECT_EQ(soundtest::SaveData(*rig.rom), Items(0, 0x4000, 0x3ABC).data);
  CRomRig empty;
  ASSERT_TRUE(empty.Start());
  EXPECT_EQ(soundtest::SaveData(*empty.rom), Items(0, -1, 0).data);
}

TEST(ExternalRomState, ALoadRebuildsTheRomAndChecksItsSizeAndTheLatch) {
  CRomRig rig;
  ASSERT_TRUE(rig.Mount(0x2000));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(soundtest::LoadData(*rig.rom, Items(0, 0x4000, 0x7FFF).data));
  EXPECT_EQ(rig.rom->GetAddress(), 0x7FFF);
  EXPECT_EQ(rig.rom->GetBufferSize(), 0x4000);
  // The state has no image bytes, so this 1 comes from the mounted file.
  EXPECT_EQ(rig.rom->GetBuffer()[0x100], 1);
  // Bit 15 of the latch, another buffer size or version: refused.
  EXPECT_FALSE(soundtest::LoadData(*rig.rom, Items(0, 0x4000, 0x8000).data));
  EXPECT_FALSE(soundtest::LoadData(*rig.rom, Items(0, 0x2000, 0x0000).data));
  EXPECT_FALSE(soundtest::LoadData(*rig.rom, Items(1, 0x4000, 0x0000).data));
  // The image changed since the state was saved: its size no longer fits.
  ASSERT_TRUE(rig.Mount(0x100, u"b.rom"));
  EXPECT_FALSE(soundtest::LoadData(*rig.rom, Items(0, 0x4000, 0x0000).data));
  // 100h + 100h fits in 2000h, so this state matches the new image. The ROM was not restarted
  // after the mount: the load itself took up the other file, and the refused loads before it did
  // not get in the way.
  EXPECT_TRUE(soundtest::LoadData(*rig.rom, Items(0, 0x2000, 0x0123).data));
  EXPECT_EQ(rig.rom->GetAddress(), 0x0123);
}

TEST(ExternalRomState, SaveLoadSaveIsByteIdentical) {
  CRomRig first;
  ASSERT_TRUE(first.Mount(0x4321));
  ASSERT_TRUE(first.Start());
  first.rom->SetAddress(0x55AA & 0x7FFF);
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*first.rom, &saved));
  CRomRig second;
  // The second ROM reads the first rig's drive, so both build their buffer from the same image;
  // with its own empty drive the sizes would differ and the load would be refused.
  second.rom->SetDrive(first.drive);
  ASSERT_TRUE(second.Start());
  int64_t consumed = 0;
  ASSERT_TRUE(testsupport::LoadComponentState(*second.rom, saved, &consumed));
  // A load that leaves bytes over would put whatever follows in a larger state out of step.
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  testsupport::Bytes again;
  ASSERT_TRUE(testsupport::SaveComponentState(*second.rom, &again));
  EXPECT_EQ(saved, again);
}

// ---- Menu and settings -----------------------------------------------------------

TEST(ExternalRomDebug, MenuAndSettingsKeys) {
  emu::CExternalRom rom;
  emu::CEmulatorMenu root;
  rom.BuildMenu(&root, emu::CDevice::kMenuDebug);
  EXPECT_EQ(menutest::Children(&root),
            (menutest::Texts{"Trace Read DATA", "Trace All", "-", "Break On Read DATA",
                             "Break On All", "-", "<Select All>", "<Clear All>"}));
  rom.traceReadData = true;
  // The menu was built before the flag changed, so its check mark has to follow the field and not
  // a value taken at build time.
  EXPECT_TRUE(root.IsChecked());
  common::CValueMap settings;
  EXPECT_TRUE(rom.BindSettings(&settings, false));
  EXPECT_EQ(settings.GetValueCount(), 2);
  EXPECT_NE(settings.FindValue(common::CAnsiString("TraceReadData")), nullptr);
  EXPECT_NE(settings.FindValue(common::CAnsiString("BreakReadData")), nullptr);
}
