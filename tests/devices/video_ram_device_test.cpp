// The video-RAM device: its block, the "MEMORY" binding's address mapping
// and the "_VIDP" chunk.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/video_fixture.h"
#include "emu/devices/video_ram_device.h"
#include "emu/framework/memory_map.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CVideoRamDevice;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// A started device of sizeKb with its block filled from a pattern.
CVideoRamDevice* StartedDevice(int32_t sizeKb, uint32_t mask) {
  CVideoRamDevice* device = new CVideoRamDevice();
  device->SetName("Page");
  EXPECT_TRUE(device->SetSize(sizeKb, mask));
  int32_t rate = 0;
  EXPECT_TRUE(device->Start(&rate));
  for (int32_t i = 0; i < device->GetSize(); ++i) {
    device->GetBlock()[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  return device;
}

// The bytes of the device's whole group as a state holds it.
Bytes VidpGroup(int32_t size, uint32_t mask, const std::vector<uint8_t>* memory,
                uint8_t version = 1) {
  CBytes bytes;
  bytes.ComponentHead("Page", true).DeviceChunks().Begin("_VIDP").U8("VER", version);
  bytes.I32("MSZ", size).I32("MSK", static_cast<int32_t>(mask));
  if (memory) bytes.Blob("MEM", memory->data(), static_cast<uint32_t>(memory->size()));
  bytes.End("_VIDP").End("Page");
  return bytes.data;
}

}  // namespace

TEST(VideoRamDevice, BindingMapsAddressesThroughBaseAndMask) {
  // An 8 KB page mapped over 8000h-BFFFh with a mask of FFFFh: the upper
  // half of the range lies beyond the block.
  videotest::CVideoMachine machine;
  CVideoRamDevice* page = new CVideoRamDevice();
  ASSERT_TRUE(machine.AddChild(page, "Page", "PG"));
  ASSERT_TRUE(page->SetSize(8, 0xFFFF));
  ASSERT_TRUE(page->SetMemoryMapping(32, 16, true, 1));
  ASSERT_TRUE(machine.StartAll());
  // The start's reset with flag 80h set the base to the first page.
  EXPECT_EQ(page->GetBaseAddress(), 0x8000);
  emu::CMemoryMap* memory = machine.GetPartMemoryMap();

  struct Case {
    uint32_t address;
    int32_t offset;  // -1: beyond the block
  };
  const Case cases[] = {{0x8000, 0}, {0x8123, 0x123}, {0x9FFF, 0x1FFF}, {0xA000, -1},
                        {0xBFFF, -1}};
  uint8_t value = 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ++value;
    memory->WriteByte(c.address, value);
    if (c.offset >= 0) {
      EXPECT_EQ(page->GetBlock()[c.offset], value);
      EXPECT_EQ(memory->ReadByte(c.address, false), value);
    } else {
      // Nothing lies there: the write is dropped, the RAM below stays, and
      // the read gives FFh.
      EXPECT_EQ(machine.Ram()[c.address], 0);
      EXPECT_EQ(memory->ReadByte(c.address, false), 0xFF);
    }
    // The RAM under the mapping is never written.
    EXPECT_EQ(machine.Ram()[c.address], 0);
  }
  machine.Stop();
}

TEST(VideoRamDevice, SizeZeroHasNoBlockAndSizeChangesOnlyWhileStopped) {
  CVideoRamDevice device;
  device.SetName("Page");
  int32_t rate = 0;
  ASSERT_TRUE(device.Start(&rate));
  EXPECT_EQ(device.GetBlock(), nullptr);
  EXPECT_FALSE(device.SetSize(4, 0xFFF));
  Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(device, &bytes));
  EXPECT_EQ(bytes, VidpGroup(0, 0xFFFFFFFFu, nullptr));
  device.Stop();
  EXPECT_FALSE(device.SetSize(-1, 0));
  ASSERT_TRUE(device.SetSize(4, 0xFFF));
  ASSERT_TRUE(device.Start(&rate));
  ASSERT_NE(device.GetBlock(), nullptr);
  EXPECT_EQ(device.GetSize(), 4096);
  device.Stop();
  EXPECT_EQ(device.GetBlock(), nullptr);
}

TEST(VideoRamDevice, ChunkBytesAndRefusedChunks) {
  std::unique_ptr<CVideoRamDevice> device(StartedDevice(1, 0x3FF));
  std::vector<uint8_t> memory(1024);
  for (int i = 0; i < 1024; ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
  Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(*device, &bytes));
  EXPECT_EQ(bytes, VidpGroup(1024, 0x3FF, &memory));

  // Loaded into a device of the same size, the block takes the bytes.
  std::unique_ptr<CVideoRamDevice> other(StartedDevice(1, 0x3FF));
  std::vector<uint8_t> loaded(1024, 0x5A);
  ASSERT_TRUE(testsupport::LoadComponentState(*other, VidpGroup(1024, 0x1FF, &loaded)));
  EXPECT_EQ(other->GetBlock()[1023], 0x5A);
  EXPECT_EQ(other->GetMask(), 0x1FFu);

  // A chunk of another size (a huge one included) or version, and a block
  // of the wrong length, are refused.
  std::vector<uint8_t> shorter(1023, 0);
  std::vector<uint8_t> larger(2048, 0);
  const Bytes refused[] = {VidpGroup(2048, 0x7FF, &larger), VidpGroup(0x7FFFFC00, 0, nullptr),
                           VidpGroup(1024, 0x3FF, &shorter), VidpGroup(0, 0xFFFFFFFFu, nullptr),
                           VidpGroup(1024, 0x3FF, &memory, 2)};
  for (const Bytes& chunk : refused) {
    std::unique_ptr<CVideoRamDevice> target(StartedDevice(1, 0x3FF));
    EXPECT_FALSE(testsupport::LoadComponentState(*target, chunk));
    EXPECT_EQ(target->GetSize(), 1024);
  }
}

TEST(VideoRamDevice, SaveLoadSaveGivesTheSameBytes) {
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] { return static_cast<emu::CComponent*>(StartedDevice(2, 0x7FF)); },
      [](emu::CComponent* component) {
        static_cast<CVideoRamDevice*>(component)->GetBlock()[2047] = 0xEE;
      }));
}
