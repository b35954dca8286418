#pragma once
// A machine with the floppy controller on ports 18h-1Fh and floppy drives on
// the drive manager's floppy slots, and image files in a temporary folder.
// Every image byte tells its offset apart from its neighbours' sectors:
// byte i of a pattern image is PatternByte(i).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/floppy_drive.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/machine.h"
#include "emu/framework/port_map.h"
#include "framework/file_helpers.h"
#include "framework/test_doubles.h"
#include "support/temp_folder.h"

namespace devicestest {

using Bytes = std::vector<uint8_t>;

inline uint8_t PatternByte(uint64_t offset) {
  return static_cast<uint8_t>(offset ^ (offset >> 8) ^ (offset >> 16) ^ 0x5A);
}

inline Bytes PatternImage(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = PatternByte(i);
  return bytes;
}

// The image offset of a sector of a plain image, as the format defines it.
inline uint64_t SectorOffset(uint64_t cylinder, uint64_t head, uint64_t sector, uint64_t heads,
                             uint64_t sectors, uint64_t sectorSize) {
  return ((cylinder * heads + head) * sectors + sector) * sectorSize;
}

// Equal byte strings, or where they first differ.
inline ::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
          << at;
  if (at < actual.size() && at < expected.size()) {
    failure << ": " << int{actual[at]} << " instead of " << int{expected[at]};
  }
  return failure;
}

// The whole image as the drive's image stream holds it (written bytes the
// C runtime still buffers included).
inline Bytes ImageBytes(emu::CDrive* media) {
  const int64_t size = media->image.GetSize();
  Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
  if (!bytes.empty()) {
    EXPECT_EQ(media->image.ReadAt(bytes.data(), 0, size), size);
  }
  return bytes;
}

// Whether the drive was marked in use since the last look (the mark is taken).
inline bool Accessed(emu::CDrive* media) { return media->TakeAccessed(); }

class CFdcRig {
 public:
  static constexpr uint32_t kData = 0x18, kSector = 0x19, kTrack = 0x1A, kCommand = 0x1B,
                            kStatus = 0x1B, kDrive = 0x1C;

  // mode: the controller's interface mode; host: a controller of the test's
  // own (null: a new CFdcWd179x).
  explicit CFdcRig(int32_t mode = 1, int drives = 2, emu::CFdcWd179x* host = nullptr) {
    EXPECT_TRUE(temp.IsValid());
    machine.SetConsole(&console);
    EXPECT_TRUE(machine.CreateParts());
    manager = machine.GetPartDriveManager();
    EXPECT_TRUE(manager->SetFddCount(drives));
    fdc = host ? host : new emu::CFdcWd179x();
    EXPECT_TRUE(machine.AddChild(fdc, nullptr, nullptr));
    EXPECT_TRUE(fdc->SetInterfaceMode(mode));
    EXPECT_TRUE(fdc->AddPorts(0x18));
    for (int i = 0; i < drives; ++i) {
      EXPECT_TRUE(fdc->AddDrive(manager->GetDrive(emu::kDriveFdd, i), nullptr, nullptr));
    }
  }
  ~CFdcRig() {
    if (machine.IsRunning()) machine.Stop();
  }
  CFdcRig(const CFdcRig&) = delete;
  CFdcRig& operator=(const CFdcRig&) = delete;

  std::u16string Path(const std::u16string& name) const { return temp.Join(name); }
  // A pattern image of size bytes; its path.
  std::u16string MakeImage(const std::u16string& name, size_t size) {
    const std::u16string path = Path(name);
    EXPECT_TRUE(frameworktest::WriteFileBytes(path, PatternImage(size)));
    return path;
  }
  static Bytes FileBytes(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary | std::ios::ate);
    if (!in) return Bytes();
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  emu::CDrive* Media(int index) const { return manager->GetDrive(emu::kDriveFdd, index); }
  emu::CFloppyDrive* Drive(int index) const { return fdc->GetDrive(index); }
  bool Mount(int index, const std::u16string& path) {
    return Media(index)->Mount(common::CPath(path.c_str()));
  }
  bool Start() {
    int32_t rate = 0;
    return machine.Start(&rate);
  }

  uint8_t In(uint32_t port, bool peek = false) {
    uint8_t flag = 0;
    return machine.GetPartPortMap()->Read8(port, peek, &flag);
  }
  // A read of the seven-port layout: the value and the CPU's wait flag.
  uint8_t InWait(uint32_t port, uint8_t* flag) {
    return machine.GetPartPortMap()->Read8(port, false, flag);
  }
  void Out(uint32_t port, uint8_t value) { machine.GetPartPortMap()->Write8(port, value); }
  std::vector<int> Statuses(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(In(kStatus));
    return values;
  }
  // Reads count data bytes.
  Bytes ReadData(size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(In(kData));
    return bytes;
  }
  std::vector<frameworktest::ConsoleLine> Lines() { return frameworktest::ConsoleLines(console); }
  void ClearLines() {
    console.FlushPending();
    console.Clear();
  }

  testsupport::CTempFolder temp;  // outlives the machine, which may write back
  common::CTextConsole console;
  emu::CMachine machine;
  emu::CDriveManager* manager = nullptr;
  emu::CFdcWd179x* fdc = nullptr;
};

}  // namespace devicestest
