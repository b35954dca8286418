// The RAM disk: the window and stack views of its pages by MODE, the image at
// start, the trace line and breaks, what its stop gives back, the order with
// a watcher of the video pages, the saved state from hand-written bytes, the
// menu and the settings keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/value_map.h"
#include "devices/board_rig.h"
#include "devices/menu_texts.h"
#include "devices/state_bytes.h"
#include "emu/devices/ram_disk.h"
#include "emu/framework/drive.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/memory_renderer.h"
#include "framework/archive_bytes.h"
#include "support/file_helpers.h"
#include "support/state_roundtrip.h"
#include "support/temp_folder.h"

using frameworktest::CBytes;
using Lines = std::vector<std::string>;

namespace {

constexpr uint32_t kPage = emu::CRamDisk::kPageSize;

// A device that watches the writes to the picture pages 32-63 from its
// start to its stop, as the video does.
class CWatcher : public emu::CDevice {
 public:
  CWatcher() { SetName("Watcher"); }
  bool Start(int32_t* rate) override {
    return CDevice::Start(rate) &&
           memoryMap_->SetWriteHandler(32, 32, this, &CWatcher::OnWrite, false);
  }
  void Stop() override {
    memoryMap_->SetWriteHandler(32, 32, this, nullptr, false);
    CDevice::Stop();
  }
  static bool OnWrite(void* context, uint32_t address, uint32_t, const void*) {
    static_cast<CWatcher*>(context)->writes.push_back(address);
    return false;  // the RAM takes the byte
  }
  std::vector<uint32_t> writes;
};

struct CRamDiskRig : boardtest::CBoardRig {
  explicit CRamDiskRig(bool watcher = false, bool start = true) {
    if (watcher) {
      this->watcher = new CWatcher();
      machine.AddChild(this->watcher, nullptr, nullptr);
    }
    disk = new emu::CRamDisk();
    machine.AddChild(disk, nullptr, nullptr);
    Drives()->SetCartCount(1);
    drive = Drives()->GetDrive(emu::kDriveCart, 0);
    disk->SetDrive(drive);
    machine.AttachRenderer(&renderer);
    renderer.SetFrameSize(16, 16, false);
    if (start) {
      EXPECT_TRUE(Start());
    }
  }
  ~CRamDiskRig() {
    Stop();
    machine.AttachRenderer(nullptr);
  }
  void Mode(uint8_t mode) { Out(0x10, mode); }
  bool Mount(const std::vector<uint8_t>& bytes) {
    const std::u16string path = folder.Join(u"disk.edd");
    return testsupport::WriteFileBytes(path, bytes) && drive->Mount(common::CPath(path.c_str()));
  }
  uint32_t Pop(uint16_t address, int32_t size) {
    uint32_t value = 0xDEAD;
    EXPECT_TRUE(cpu->Pop(address, size, &value));
    return value;
  }

  testsupport::CTempFolder folder;
  emu::CMemoryRenderer renderer;
  CWatcher* watcher = nullptr;
  emu::CRamDisk* disk = nullptr;
  emu::CDrive* drive = nullptr;
};

// An image whose every byte tells where it lies.
std::vector<uint8_t> PatternImage() {
  std::vector<uint8_t> bytes(emu::CRamDisk::kSize);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>((i >> 16) * 0x40 + (i >> 8) + i);
  }
  return bytes;
}

}  // namespace

TEST(RamDisk, AfterAnEmptyStartEveryPageReadsE5ThroughWindowAndStack) {
  CRamDiskRig rig;
  EXPECT_GE(rig.busRate, 100);
  EXPECT_EQ(rig.disk->GetMode(), 0);
  for (uint8_t mode : {0x20, 0x21, 0x22, 0x23}) {
    rig.Mode(mode);
    for (uint32_t address : {0xA000u, 0xB7C3u, 0xDFFFu}) {
      EXPECT_EQ(rig.Peek(address), 0xE5) << std::hex << int{mode} << " " << address;
    }
  }
  for (uint8_t mode : {0x10, 0x14, 0x18, 0x1C}) {
    rig.Mode(mode);
    EXPECT_EQ(rig.cpu->stackRead, &emu::CRamDisk::ReadStack);
    EXPECT_EQ(rig.Pop(0x0000, 2), 0xE5E5u);
    EXPECT_EQ(rig.Pop(0x8001, 1), 0xE5u);
  }
}

TEST(RamDisk, ModeZeroShowsMainMemoryAndAWriteThereRedrawsTheScreen) {
  CRamDiskRig rig;
  rig.Poke(0xA000, 0x12);
  EXPECT_EQ(rig.Memory()->GetRam()[0xA000], 0x12);
  EXPECT_EQ(rig.Peek(0xA000), 0x12);
  EXPECT_EQ(rig.renderer.GetRedrawCountdown(), 16);
  // With the window on page 1 the same addresses are the RAM disk's; a
  // write there leaves main memory and the screen alone.
  rig.renderer.SetRedrawCountdown(0);
  rig.Mode(0x21);
  EXPECT_EQ(rig.Peek(0xA000), 0xE5);
  rig.Poke(0xA000, 0x34);
  rig.Poke(0xDFFF, 0x56);
  EXPECT_EQ(rig.Memory()->GetRam()[0xA000], 0x12);
  EXPECT_EQ(rig.renderer.GetRedrawCountdown(), 0);
  EXPECT_EQ(rig.disk->GetBuffer()[kPage + 0xA000], 0x34);
  EXPECT_EQ(rig.disk->GetBuffer()[kPage + 0xDFFF], 0x56);
  // Below and above the window main memory stays.
  rig.Poke(0x9FFF, 0x77);
  rig.Poke(0xE000, 0x78);
  EXPECT_EQ(rig.Memory()->GetRam()[0x9FFF], 0x77);
  EXPECT_EQ(rig.Memory()->GetRam()[0xE000], 0x78);
  rig.Mode(0x00);
  EXPECT_EQ(rig.Peek(0xA000), 0x12);
}

TEST(RamDisk, TheStackWrapsAt64KInsideItsPage) {
  CRamDiskRig rig;
  rig.Mode(0x1C);
  // A push with SP = 0000h writes at FFFEh (low) and FFFFh (high).
  ASSERT_TRUE(rig.cpu->Push(0xFFFE, 2, 0x1234));
  uint8_t* page3 = rig.disk->GetBuffer() + 3 * kPage;
  EXPECT_EQ(page3[0xFFFE], 0x34);
  EXPECT_EQ(page3[0xFFFF], 0x12);
  // A 2-byte read at FFFFh takes its high byte from offset 0000h.
  page3[0x0000] = 0xAB;
  EXPECT_EQ(rig.Pop(0xFFFF, 2), 0xAB12u);
  ASSERT_TRUE(rig.cpu->Push(0xFFFF, 2, 0x5678));
  EXPECT_EQ(page3[0xFFFF], 0x78);
  EXPECT_EQ(page3[0x0000], 0x56);
  // Main memory is not touched.
  EXPECT_EQ(rig.Memory()->GetRam()[0xFFFF], 0x00);
  // Stack bit off: the hooks are gone (the context stays the RAM disk's).
  rig.Mode(0x0C);
  EXPECT_EQ(rig.cpu->stackRead, nullptr);
  EXPECT_EQ(rig.cpu->stackWrite, nullptr);
  EXPECT_EQ(rig.cpu->stackContext, rig.disk);
}

TEST(RamDisk, WindowAndStackShowTheSameBytesOfAPage) {
  CRamDiskRig rig;
  rig.Mode(0x14);  // stack on page 1
  ASSERT_TRUE(rig.cpu->Push(0xA000, 2, 0xBEEF));
  ASSERT_TRUE(rig.cpu->Push(0xDFFE, 1, 0x42));
  ASSERT_TRUE(rig.cpu->Push(0x0000, 1, 0x99));
  rig.Mode(0x21);  // window on page 1
  EXPECT_EQ(rig.Peek(0xA000), 0xEF);
  EXPECT_EQ(rig.Peek(0xA001), 0xBE);
  EXPECT_EQ(rig.Peek(0xDFFE), 0x42);
  // Offset 0000h lies outside the window.
  for (uint32_t address = 0xA000; address < 0xE000; address += 0x400) {
    EXPECT_NE(rig.Peek(address), 0x99);
  }
  // Both at once on different pages.
  rig.Poke(0xC000, 0x11);  // page 1
  rig.Mode(0x3A);          // window page 2, stack page 2
  rig.Poke(0xC000, 0x22);
  EXPECT_EQ(rig.Pop(0xC000, 1), 0x22u);
  rig.Mode(0x35);  // window page 1, stack page 1
  EXPECT_EQ(rig.Pop(0xC000, 1), 0x11u);
  EXPECT_EQ(rig.Peek(0xC000), 0x11);
}

TEST(RamDisk, OnlyAnImageOfExactly262144BytesFillsTheDisk) {
  struct Case {
    size_t size;
    bool accepted;
  };
  for (const Case& c : {Case{emu::CRamDisk::kSize - 1, false}, Case{emu::CRamDisk::kSize + 1, false},
                        Case{emu::CRamDisk::kSize, true}}) {
    SCOPED_TRACE(c.size);
    CRamDiskRig rig(false, false);
    std::vector<uint8_t> image = PatternImage();
    image.resize(c.size, 0x3C);
    ASSERT_TRUE(rig.Mount(image));
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.drive->examined);
    EXPECT_EQ(rig.drive->accepted, c.accepted);
    EXPECT_FALSE(rig.drive->changed);
    EXPECT_TRUE(rig.drive->TakeAccessed());
    EXPECT_EQ(rig.drive->readActivity, c.accepted);
    const uint8_t* buffer = rig.disk->GetBuffer();
    if (c.accepted) {
      EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer));
      rig.Mode(0x23);
      EXPECT_EQ(rig.Peek(0xA5A5), image[3 * kPage + 0xA5A5]);
    } else {
      EXPECT_EQ(std::count(buffer, buffer + emu::CRamDisk::kSize, 0xE5),
                static_cast<long>(emu::CRamDisk::kSize));
    }
  }
  // An image taken out of the latch is not loaded.
  CRamDiskRig rig(false, false);
  ASSERT_TRUE(rig.Mount(PatternImage()));
  rig.drive->SetLatch(false);
  ASSERT_TRUE(rig.Start());
  EXPECT_FALSE(rig.drive->accepted);
  EXPECT_EQ(rig.disk->GetBuffer()[12345], 0xE5);
}

TEST(RamDisk, ModeWritesAreTracedAndABreakKeepsTheMapping) {
  CRamDiskRig rig;
  rig.disk->traceWriteMode = true;
  rig.Mode(0x35);
  rig.Mode(0xC8);
  EXPECT_EQ(rig.Lines(), (Lines{"[EDD] =>MODE = 35h (VRAM zone=1 ON, STACK zone=1 ON)",
                                "[EDD] =>MODE = C8h (VRAM zone=0 OFF, STACK zone=2 OFF)"}));
  rig.grantBreaks = true;
  rig.disk->breakWriteMode = true;
  rig.Mode(0x21);
  EXPECT_EQ(rig.disk->GetMode(), 0xC8);
  EXPECT_FALSE(rig.disk->IsWindowEnabled());
  EXPECT_EQ(rig.Lines(), Lines{"[EDD BREAK] =>MODE = 21h (VRAM zone=1 ON, STACK zone=0 OFF)"});
  // Wider port writes are not the RAM disk's.
  rig.grantBreaks = false;
  rig.disk->breakWriteMode = false;
  rig.machine.GetPartPortMap()->Write16(0x10, 0x0021);
  EXPECT_EQ(rig.disk->GetMode(), 0x21);  // the low byte, split by the port map
}

TEST(RamDisk, StopGivesBackTheStackAndTheWindowBeforeItFreesTheBuffer) {
  CRamDiskRig rig;
  rig.Mode(0x31);
  rig.disk->Stop();
  EXPECT_EQ(rig.disk->GetBuffer(), nullptr);
  EXPECT_EQ(rig.cpu->stackRead, nullptr);
  EXPECT_EQ(rig.cpu->stackWrite, nullptr);
  const emu::CMemoryMap::PageEntry& entry = rig.Memory()->GetPageTable()[40];
  EXPECT_EQ(entry.flags & (emu::CMemoryMap::kReadHandler | emu::CMemoryMap::kWriteHandler), 0u);
  rig.Poke(0xA000, 0x66);
  EXPECT_EQ(rig.Peek(0xA000), 0x66);
  // A MODE write while stopped reaches nothing.
  rig.disk->WriteMode(0x31, false);
  EXPECT_FALSE(rig.disk->IsWindowEnabled());
  EXPECT_FALSE(rig.disk->IsStackEnabled());
}

TEST(RamDisk, AWatcherOfThePicturePagesKeepsSeeingThemAcrossStartsAndStops) {
  CRamDiskRig rig(true);
  // Window off: the watcher sees writes inside and outside the window.
  rig.Poke(0x8000, 1);
  rig.Poke(0xA000, 2);
  rig.Poke(0xE000, 3);
  EXPECT_EQ(rig.watcher->writes, (std::vector<uint32_t>{0x8000, 0xA000, 0xE000}));
  EXPECT_EQ(rig.Memory()->GetRam()[0xA000], 2);
  EXPECT_EQ(rig.renderer.GetRedrawCountdown(), 0);  // the watcher's business
  // Window on: writes there are the RAM disk's alone.
  rig.Mode(0x20);
  rig.Poke(0xA000, 4);
  EXPECT_EQ(rig.watcher->writes.size(), 3u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    rig.Stop();
    ASSERT_TRUE(rig.Start());
    rig.watcher->writes.clear();
    rig.Poke(0xA000, 5);
    rig.Poke(0xDFFF, 6);
    rig.Mode(0x20);
    rig.Poke(0xA000, 7);
    EXPECT_EQ(rig.watcher->writes, (std::vector<uint32_t>{0xA000, 0xDFFF}));
    EXPECT_EQ(rig.Memory()->GetRam()[0xA000], 5);
  }
  // The RAM disk stops first and gives the watcher its pages back; the
  // watcher's own stop then leaves plain RAM.
  rig.disk->Stop();
  rig.watcher->writes.clear();
  rig.Poke(0xA000, 8);
  EXPECT_EQ(rig.watcher->writes, std::vector<uint32_t>{0xA000});
  rig.watcher->Stop();
  for (uint32_t page = 32; page < 64; ++page) {
    EXPECT_EQ(rig.Memory()->GetPageTable()[page].flags &
                  (emu::CMemoryMap::kReadHandler | emu::CMemoryMap::kWriteHandler),
              0u)
        << page;
  }
}

// ---- State ---------------------------------------------------------------------

TEST(RamDiskState, ItemsAreTheWholeBufferAndTheMode) {
  CRamDiskRig rig;
  rig.Mode(0x34);
  rig.Poke(0xA000, 0x5A);  // page 0 at A000h
  std::vector<uint8_t> contents(emu::CRamDisk::kSize, 0xE5);
  contents[0xA000] = 0x5A;
  CBytes expected;
  expected.DeviceChunks().U8("VER", 0).Blob("RDDA", contents.data(), emu::CRamDisk::kSize);
  expected.U8("RDMO", 0x34);
  EXPECT_EQ(soundtest::SaveData(*rig.disk), expected.data);
}

TEST(RamDiskState, ALoadRestoresContentsAndBothMappingsAtOnce) {
  std::vector<uint8_t> contents = PatternImage();
  CBytes bytes;
  bytes.DeviceChunks().U8("VER", 0).Blob("RDDA", contents.data(), emu::CRamDisk::kSize);
  bytes.U8("RDMO", 0x3B);  // window page 3, stack page 2
  CRamDiskRig rig;
  ASSERT_TRUE(soundtest::LoadData(*rig.disk, bytes.data));
  EXPECT_EQ(rig.disk->GetMode(), 0x3B);
  EXPECT_EQ(rig.Peek(0xB123), contents[3 * kPage + 0xB123]);
  EXPECT_EQ(rig.Pop(0x4321, 1), contents[2 * kPage + 0x4321]);
  EXPECT_EQ(rig.cpu->stackRead, &emu::CRamDisk::ReadStack);
}

TEST(RamDiskState, ARefusedLoadLeavesContentsAndMode) {
  CRamDiskRig rig;
  rig.Mode(0x21);
  rig.Poke(0xA000, 0x77);
  std::vector<uint8_t> contents(emu::CRamDisk::kSize, 0x00);
  CBytes shortBlob;
  shortBlob.DeviceChunks().U8("VER", 0).Blob("RDDA", contents.data(), 1024).U8("RDMO", 0);
  CBytes badVersion;
  badVersion.DeviceChunks().U8("VER", 1);
  CBytes noMode;
  noMode.DeviceChunks().U8("VER", 0).Blob("RDDA", contents.data(), emu::CRamDisk::kSize);
  for (const frameworktest::Bytes& bytes : {shortBlob.data, badVersion.data, noMode.data}) {
    EXPECT_FALSE(soundtest::LoadData(*rig.disk, bytes));
    EXPECT_EQ(rig.disk->GetMode(), 0x21);
    EXPECT_EQ(rig.Peek(0xA000), 0x77);
  }
  // A stopped RAM disk has no buffer to load into.
  rig.Stop();
  CBytes good;
  good.DeviceChunks().U8("VER", 0).Blob("RDDA", contents.data(), emu::CRamDisk::kSize);
  good.U8("RDMO", 0);
  EXPECT_FALSE(soundtest::LoadData(*rig.disk, good.data));
}

TEST(RamDiskState, SaveLoadSaveIsByteIdentical) {
  CRamDiskRig first;
  first.Mode(0x14);
  ASSERT_TRUE(first.cpu->Push(0x1234, 2, 0xCAFE));
  first.Mode(0x23);
  first.Poke(0xC000, 0x42);
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*first.disk, &saved));
  CRamDiskRig second;
  int64_t consumed = 0;
  ASSERT_TRUE(testsupport::LoadComponentState(*second.disk, saved, &consumed));
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  testsupport::Bytes again;
  ASSERT_TRUE(testsupport::SaveComponentState(*second.disk, &again));
  EXPECT_EQ(saved, again);
}

// ---- Menu and settings -----------------------------------------------------------

TEST(RamDiskDebug, MenuAndSettingsKeys) {
  using menutest::Child;
  using menutest::Children;
  emu::CRamDisk disk;
  emu::CEmulatorMenu root;
  disk.BuildMenu(&root, emu::CDevice::kMenuDebug);
  EXPECT_EQ(Children(&root),
            (menutest::Texts{"Trace Write MODE", "Trace All", "-", "Break On Write MODE",
                             "Break On All", "-", "<Select All>", "<Clear All>"}));
  EXPECT_FALSE(root.IsChecked());
  disk.breakWriteMode = true;
  EXPECT_TRUE(Child(&root, "Break On Write MODE")->IsChecked());
  EXPECT_TRUE(root.IsChecked());
  EXPECT_TRUE(Child(&root, "<Clear All>")->Activate());
  EXPECT_FALSE(disk.breakWriteMode.Get());
  EXPECT_TRUE(Child(&root, "Trace All")->Activate());
  EXPECT_TRUE(disk.traceWriteMode.Get());
  EXPECT_FALSE(disk.breakWriteMode.Get());
  EXPECT_TRUE(Child(&root, "<Select All>")->Activate());
  EXPECT_TRUE(disk.breakWriteMode.Get());

  common::CValueMap settings;
  EXPECT_TRUE(disk.BindSettings(&settings, false));
  EXPECT_EQ(settings.GetValueCount(), 2);
  EXPECT_NE(settings.FindValue(common::CAnsiString("TraceWriteMODE")), nullptr);
  EXPECT_NE(settings.FindValue(common::CAnsiString("BreakWriteMODE")), nullptr);
  common::CValueMap basic;
  EXPECT_TRUE(disk.BindSettings(&basic, true));
  EXPECT_EQ(basic.GetValueCount(), 0);
}
