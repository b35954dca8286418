// Port layouts, the interface mode, the interrupt request and the
// seven-port layout's IRQSTS and MOTOR registers.
#include <gtest/gtest.h>

#include <vector>

#include "devices/fdc_rig.h"
#include "emu/framework/drive.h"
#include "emu/framework/resource_bindings.h"

using devicestest::CFdcRig;

namespace {

// Seven-port layout at 18h.
constexpr uint32_t kStatus7 = 0x18, kCommand7 = 0x18, kTrack7 = 0x19, kSector7 = 0x1A, kData7 = 0x1B,
                   kIrq7 = 0x1C, kUnused7 = 0x1D, kMotor7 = 0x1E;

}  // namespace

TEST(FdcPorts, TheFivePortLayoutAndOneByteAccessesOnly) {
  CFdcRig rig(1, 1);
  ASSERT_TRUE(rig.Start());
  rig.Out(0x19, 4);  // SECTOR (no drive: stored as it is)
  rig.Out(0x1A, 7);  // TRACK
  rig.Out(0x18, 9);  // DATA
  EXPECT_EQ(rig.In(0x19), 4);
  EXPECT_EQ(rig.In(0x1A), 7);
  EXPECT_EQ(rig.In(0x18), 0);  // no drive: ignored
  EXPECT_EQ(rig.fdc->GetDataRegister(), 0);
  rig.Out(0x1C, 0x35);
  EXPECT_EQ(rig.In(0x1C), 0x35);
  for (uint32_t port : {0x1D, 0x1E, 0x1F}) EXPECT_EQ(rig.In(port), 0xFF) << port;
  uint8_t byte = 0;
  uint16_t word = 0;
  EXPECT_FALSE(emu::CFdcWd179x::ReadPort5(static_cast<emu::CDevice*>(rig.fdc), 0x1A, 2, &word,
                                          false));
  EXPECT_FALSE(emu::CFdcWd179x::WritePort5(static_cast<emu::CDevice*>(rig.fdc), 0x1A, 2, &word));
  EXPECT_FALSE(emu::CFdcWd179x::ReadPort5(static_cast<emu::CDevice*>(rig.fdc), 0x1D, 1, &byte,
                                          false));
  // The mode is fixed while the controller runs; ports go with AddPorts.
  EXPECT_FALSE(rig.fdc->SetInterfaceMode(2));
  EXPECT_EQ(rig.fdc->GetInterfaceMode(), 1);
  EXPECT_TRUE(rig.fdc->AddPorts(-1));
  EXPECT_EQ(rig.In(0x1A), 0xFF);
  EXPECT_EQ(rig.fdc->GetBindings()->Find("PORTS"), nullptr);
  EXPECT_TRUE(rig.fdc->AddPorts(0x18));
  EXPECT_EQ(rig.In(0x1A), 7);
  rig.machine.Stop();
  EXPECT_TRUE(rig.fdc->SetInterfaceMode(2));
}

TEST(FdcPorts, TheSevenPortLayout) {
  CFdcRig rig(2, 2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.img", 819200)));
  EXPECT_EQ(rig.In(kMotor7), 1);
  rig.Out(kMotor7, 0);
  EXPECT_EQ(rig.In(kUnused7), 0xFF);
  rig.Out(kSector7, 3);
  rig.Out(kTrack7, 2);
  EXPECT_EQ(rig.In(kSector7), 3);
  EXPECT_EQ(rig.In(kTrack7), 2);
  // Nothing pending: IRQSTS reads 0 and makes the CPU repeat its IN.
  uint8_t wait = 0;
  EXPECT_EQ(rig.InWait(kIrq7, &wait), 0);
  EXPECT_EQ(wait, 1);

  // 01h selects drive 0 (an 80 x 2 x 10 x 512 disk here).
  rig.Out(kIrq7, 0x01);
  ASSERT_EQ(rig.fdc->GetCurrentDrive(), rig.Drive(0));
  EXPECT_EQ(rig.Drive(0)->GetSectorSize(), 512u);
  // The select reads as a positioning command: busy first, then done with
  // the interrupt request, which releases the CPU.
  EXPECT_EQ(rig.InWait(kIrq7, &wait), 0);
  EXPECT_EQ(wait, 1);
  EXPECT_EQ(rig.InWait(kIrq7, &wait), 0);
  EXPECT_EQ(wait, 0);
  EXPECT_EQ(rig.In(kStatus7), 0x20);

  // A running read presents its data as an interrupt.
  rig.Out(kCommand7, 0x80);
  EXPECT_EQ(rig.InWait(kIrq7, &wait), 1);
  EXPECT_EQ(wait, 0);
  for (int i = 0; i < 511; ++i) rig.In(kData7);
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());
  rig.In(kData7);  // the last byte raises the request in this layout
  EXPECT_TRUE(rig.fdc->IsIntrqRaised());

  // 02h names drive 1, which holds no disk: no drive stays selected.
  rig.Out(kSector7, 4);
  rig.Out(kIrq7, 0x02);
  EXPECT_EQ(rig.fdc->GetCurrentDrive(), nullptr);
  EXPECT_EQ(rig.In(kTrack7), 0);
  EXPECT_EQ(rig.In(kSector7), 1);
}

TEST(FdcPorts, ForceInterruptAndTheReadyConditions) {
  CFdcRig rig(1, 2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.fdd", 819200)));
  ASSERT_TRUE(rig.Mount(1, rig.MakeImage(u"b.fdd", 819200)));
  rig.Out(CFdcRig::kDrive, 0x34);
  rig.Statuses(2);

  rig.Out(CFdcRig::kCommand, 0xD8);  // at once
  EXPECT_TRUE(rig.fdc->IsIntrqRaised());
  EXPECT_EQ(rig.fdc->GetInterruptMask(), 0);
  rig.In(CFdcRig::kStatus);  // a status read clears it
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());

  rig.Out(CFdcRig::kCommand, 0xD1);  // when a ready drive is selected
  EXPECT_EQ(rig.fdc->GetInterruptMask(), 1);
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());
  rig.Out(CFdcRig::kDrive, 0x34);  // the current drive again: no new select
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());
  rig.Out(CFdcRig::kDrive, 0x35);
  EXPECT_TRUE(rig.fdc->IsIntrqRaised());
  EXPECT_EQ(rig.fdc->GetInterruptMask(), 0);
  rig.Statuses(2);
  rig.Out(CFdcRig::kDrive, 0x34);
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());  // once only
}

TEST(FdcPorts, TheNotReadyConditionFiresOnceWhenNoDriveIsSelected) {
  CFdcRig rig(2, 2);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Mount(0, rig.MakeImage(u"a.img", 819200)));
  rig.Out(kIrq7, 0x01);
  uint8_t wait = 0;
  rig.InWait(kIrq7, &wait);
  rig.InWait(kIrq7, &wait);
  rig.Out(kCommand7, 0xD2);  // when the drive is not ready
  EXPECT_EQ(rig.fdc->GetInterruptMask(), 2);
  rig.Out(kIrq7, 0x02);
  EXPECT_TRUE(rig.fdc->IsIntrqRaised());
  EXPECT_EQ(rig.fdc->GetInterruptMask(), 0);
  rig.In(kStatus7);
  rig.Out(kIrq7, 0x02);
  EXPECT_FALSE(rig.fdc->IsIntrqRaised());
}
