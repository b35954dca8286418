// The Vector-06C's saved state: the machine's own items from hand-written
// bytes, the refusal of another model's state, and save -> load -> save of
// the whole running machine, which is byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/state_bytes.h"
#include "emu/devices/ram_disk.h"
#include "emu/framework/interrupt_service.h"
#include "framework/archive_bytes.h"
#include "support/program_folders.h"
#include "support/state_roundtrip.h"
#include "vector06c/vector_rig.h"

using frameworktest::CBytes;
using vectortest::Bytes;
using vectortest::CVectorRig;
using vectortest::Pattern;

namespace {

// The machine's part of its group: the device chunks, the computer's
// "_MCH", then its own items.
CBytes MachineItems(uint8_t model, bool mapped, int32_t pending, uint8_t version = 0) {
  CBytes bytes;
  bytes.DeviceChunks().Begin("_MCH").U8("VER", 0).End("_MCH");
  bytes.U8("VER", version).U8("MMDL", model).Bool("MMDL", mapped).I32("IRQC", pending);
  return bytes;
}

// A program that keeps changing memory, the screen and the timer: it
// counts in 8000h..BFFFh, sets the palette, scrolls and programs channel 0.
const Bytes kBusyProgram = {
    0x31, 0x00, 0x01,  // LXI SP,0100h
    0x3E, 0x36, 0xD3, 0x08, 0x3E, 0x10, 0xD3, 0x0B, 0x3E, 0x02, 0xD3, 0x0B,  // timer 0
    0x21, 0x00, 0x80,  // loop: LXI H,8000h
    0x34,              // next: INR M
    0x23,              // INX H
    0x7C,              // MOV A,H
    0xD3, 0x03,        // OUT 03h (scroll)
    0xD3, 0x0C,        // OUT 0Ch (palette)
    0xFE, 0xC0,        // CPI C0h
    0xC2, 0x12, 0x01,  // JNZ next
    0xC3, 0x0F, 0x01,  // JMP loop
};

}  // namespace

TEST(VectorState, TheMachinesItemsFollowTheComputersGroup) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, kBusyProgram, u"busy.rom"));
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(soundtest::SaveData(rig.machine), MachineItems(0, false, 0).data);
  rig.machine.GetPartInterruptService()->SetLine(7, true);
  EXPECT_EQ(soundtest::SaveData(rig.machine), MachineItems(0, false, 1).data);
}

TEST(VectorState, TheItemsLoadAndAnotherModelIsRefused) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, kBusyProgram, u"busy.rom"));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(soundtest::LoadData(rig.machine, MachineItems(0, false, 1).data));
  EXPECT_EQ(rig.machine.GetPendingInterrupts(), 1);
  // Model 0 has no boot ROM that a state could find mapped.
  for (const CBytes& bytes : {MachineItems(2, false, 0), MachineItems(0, false, 2),
                              MachineItems(0, false, -1), MachineItems(0, false, 0, 1),
                              MachineItems(0, true, 0)}) {
    EXPECT_FALSE(soundtest::LoadData(rig.machine, bytes.data));
    EXPECT_EQ(rig.machine.GetPendingInterrupts(), 1);
    EXPECT_EQ(rig.machine.GetModel(), 0);
    EXPECT_FALSE(rig.machine.IsBootRomMapped());
  }
}

TEST(VectorState, AStateSavedDuringTheBootResumesWithTheRomMapped) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  ASSERT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector06c.rom",
                                          Bytes{0xC3, 0x00, 0x00, 0x5A}));
  CVectorRig rig(2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(soundtest::LoadData(rig.machine, MachineItems(2, false, 0).data));
  EXPECT_FALSE(rig.machine.IsBootRomMapped());
  rig.Ram()[0x0003] = 0x11;
  EXPECT_EQ(rig.Read(0x0003), 0x11);
  ASSERT_TRUE(soundtest::LoadData(rig.machine, MachineItems(2, true, 0).data));
  EXPECT_TRUE(rig.machine.IsBootRomMapped());
  EXPECT_EQ(rig.Read(0x0003), 0x5A);
}

namespace {

// Where two states part: the offset and the last tags before it.
std::string Where(const testsupport::Bytes& a, const testsupport::Bytes& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::string tags;
  for (size_t i = at > 200 ? at - 200 : 0; i < at; ++i) {
    const char c = static_cast<char>(a[i]);
    tags += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return "from byte " + std::to_string(at) + " after \"" + tags + "\"";
}

// Saves the whole machine of first, loads it into a fresh machine of the
// same model started for a state load, saves that again: equal bytes.
// The drives' activity flags are the indicators' (a loaded drive shows
// activity once): they are cleared before each save.
bool Save(CVectorRig& rig, testsupport::Bytes* bytes) {
  rig.machine.GetPartDriveManager()->ClearActivity();
  return testsupport::SaveComponentState(rig.machine, bytes);
}

void ExpectWholeRoundTrip(CVectorRig& first, int32_t model) {
  testsupport::Bytes saved;
  ASSERT_TRUE(Save(first, &saved));
  CVectorRig second(model);
  second.machine.SetLoadingStateFile(true);
  ASSERT_TRUE(second.Start());
  second.machine.SetLoadingStateFile(false);
  int64_t consumed = 0;
  common::CAnsiString reason;
  ASSERT_TRUE(testsupport::LoadComponentState(second.machine, saved, &consumed, &reason))
      << reason.GetAnsi() << " after " << consumed;
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  testsupport::Bytes again;
  ASSERT_TRUE(Save(second, &again));
  EXPECT_EQ(saved.size(), again.size());
  EXPECT_TRUE(saved == again) << Where(saved, again);
  // The loaded machine runs on as the first one does (the sound streams
  // start their blocks afresh after a load, so only the emulated machine is
  // compared).
  first.Run(5);
  second.Run(5);
  EXPECT_TRUE(std::equal(first.Ram(), first.Ram() + 0x10000, second.Ram()));
  EXPECT_EQ(first.Cpu()->regs.pc, second.Cpu()->regs.pc);
  EXPECT_EQ(first.Cpu()->regs.hl, second.Cpu()->regs.hl);
  EXPECT_EQ(first.Cpu()->GetCycles(), second.Cpu()->GetCycles());
  EXPECT_EQ(first.renderer.GetFrameEnds() > 0, second.renderer.GetFrameEnds() > 0);
}

}  // namespace

TEST(VectorState, SaveLoadSaveOfTheRunningModel0IsByteIdentical) {
  CVectorRig first;
  ASSERT_TRUE(first.Mount(emu::kDriveRom, kBusyProgram, u"busy.rom"));
  ASSERT_TRUE(first.Start());
  first.Run(7);
  first.machine.SetHostKey(0x41, true);
  ExpectWholeRoundTrip(first, 0);
}

TEST(VectorState, SaveLoadSaveOfTheRunningModel2IsByteIdentical) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  // The boot ROM copies nothing: it jumps straight into the busy program
  // that follows it in the ROM and runs it from the ROM pages.
  Bytes rom = {0xC3, 0x03, 0x00};
  Bytes busy = kBusyProgram;
  busy[28] = 0x15;  // the jumps of the program moved from 0100h to 0003h
  busy[29] = 0x00;
  busy[31] = 0x12;
  busy[32] = 0x00;
  rom.insert(rom.end(), busy.begin(), busy.end());
  ASSERT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector06c.rom", rom));
  CVectorRig first(2);
  std::vector<uint8_t> disk(emu::CRamDisk::kSize);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i >> 9);
  ASSERT_TRUE(first.Mount(emu::kDriveCart, disk, u"disk.edd"));
  ASSERT_TRUE(first.Start());
  first.Out(0x10, 0x2D);
  first.Run(9);
  ExpectWholeRoundTrip(first, 2);
}

TEST(VectorState, AWholeStateOfModel2IsRefusedByModel0) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  ASSERT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector06c.rom",
                                          Bytes{0xC3, 0x00, 0x00}));
  CVectorRig two(2);
  ASSERT_TRUE(two.Start());
  two.Run(2);
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(two.machine, &saved));
  CVectorRig zero(0);
  zero.machine.SetLoadingStateFile(true);
  ASSERT_TRUE(zero.Start());
  EXPECT_FALSE(testsupport::LoadComponentState(zero.machine, saved));
  EXPECT_EQ(zero.machine.GetModel(), 0);
}
